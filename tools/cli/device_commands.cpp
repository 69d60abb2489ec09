// list, info, version, formats, format set.
#include "commands.h"
#include "console.h"
#include "errors.h"
#include "formats.h"
#include "json_output.h"
#include "library.h"
#include "session.h"
#include "text.h"
#include "version_info.h"

namespace cli {

namespace {

std::string OrUnknown(const std::string &version)
{
    return version.empty() ? "(no version resource)" : version;
}

// Comes from the header's macros, so it is fixed when the tool is built and says nothing of the
// DLL found at run time.
std::string HeaderVersion()
{
    return Format("%d.%d.%d", UVCCAM_VERSION_MAJOR, UVCCAM_VERSION_MINOR, UVCCAM_VERSION_PATCH);
}

// Lets a JSON reader tell "not known" from a text: an empty string becomes null.
Json OrNull(const std::string &text)
{
    return text.empty() ? Json(nullptr) : Json(text);
}

} // namespace

// Lists without opening a camera. None attached is a valid answer here: "0 camera(s)", or an empty
// array, and a result of 0.
int RunList(const Invocation &invocation)
{
    const std::vector<Camera> cameras = ListCameras();
    if (invocation.json) {
        Json list = Json::array();
        for (const Camera &camera : cameras)
            list.push_back(CameraJson(camera));
        PrintJson(Json{{"cameras", list}});
        return 0;
    }
    Print(Format("%u camera(s)", static_cast<unsigned>(cameras.size())));
    for (const Camera &camera : cameras) {
        Print(Format("  [%u] %s", static_cast<unsigned>(camera.index), camera.name.c_str()));
        Print("      " + camera.path);
    }
    return 0;
}

// Asks the camera nothing when the vendor channel is missing and returns the empty texts, which
// RunInfo turns into null and PrintCameraInfo into "not available".
CameraIdentity ReadIdentity(Session &session)
{
    CameraIdentity identity;
    identity.vendorChannel = session.VendorChannel();
    if (!identity.vendorChannel)
        return identity;
    const FirmwareVersion &version = session.Firmware();
    identity.firmware =
        Format("%d.%d.%d.%d", static_cast<int>(version.major), static_cast<int>(version.minor),
               static_cast<int>(version.revision), static_cast<int>(version.build));
    // Zeroed first, so the buffer holds a terminated, empty text before the library writes to it.
    wchar_t id[UVCCAM_UNIQUE_ID_BUFFER] = {};
    Check("GetUniqueID", [&] { return Uvccam().GetUniqueID(id); });
    identity.uniqueId = Utf8(id);
    return identity;
}

void PrintCameraInfo(Session &session)
{
    const Camera &camera = session.Opened();
    Print(Format("camera [%u] %s", static_cast<unsigned>(camera.index), camera.name.c_str()));
    Print("path " + camera.path);
    // Read after the name and path are printed, so these are still shown when reading the identity
    // fails.
    const CameraIdentity identity = ReadIdentity(session);
    Print(std::string("vendor channel ") + (identity.vendorChannel ? "open" : "not available"));
    if (!identity.vendorChannel) {
        Print("firmware version not available (no vendor channel)");
        Print("unique id not available (no vendor channel)");
        return;
    }
    Print("firmware version " + identity.firmware);
    Print("unique id " + identity.uniqueId);
}

int RunInfo(const Invocation &invocation)
{
    Session session(invocation.camera, CameraNeed::Required, false);
    if (!invocation.json) {
        PrintCameraInfo(session);
        return 0;
    }
    // Everything is read before anything is printed, so a failure leaves no partial JSON on
    // stdout.
    const CameraIdentity identity = ReadIdentity(session);
    Json info = CameraJson(session.Opened());
    info["vendor_channel"] = identity.vendorChannel;
    info["firmware_version"] = OrNull(identity.firmware);
    info["unique_id"] = OrNull(identity.uniqueId);
    PrintJson(info);
    return 0;
}

// Also when the DLL does not load (main() lets this command run then): the versions tell why.
int RunVersion(const Invocation &invocation)
{
    // Kept until the end: the versions are printed whether or not the DLL loaded, and only then
    // does the load error become the command's failure.
    std::string loadError;
    try {
        LoadUvccam();
    } catch (const Failure &failure) {
        loadError = failure.what();
    }
    const std::wstring tool = ToolPath();
    const std::string dllVersion = DllVersion();
    if (invocation.json) {
        PrintJson(Json{{"tool",
                        {{"version", OrNull(FileVersion(tool))},
                         {"flavour", ToolFlavour()},
                         {"path", Utf8(tool)}}},
                       {"dll",
                        {{"version", OrNull(dllVersion)},
                         {"flavour", OrNull(DllFlavour())},
                         {"path", Utf8(UvccamPath())},
                         {"loaded", loadError.empty()}}},
                       {"header", {{"version", HeaderVersion()}}}});
    } else {
        Print(Format("uvccam.exe %s %s", OrUnknown(FileVersion(tool)).c_str(), ToolFlavour()));
        // Both branches become a temporary std::string that lives until the end of the whole
        // statement, so its c_str() is still valid while Format and Print run.
        Print(Format("uvccam.dll %s %s (%s)", OrUnknown(dllVersion).c_str(),
                     (DllFlavour().empty() ? "(not a Windows DLL)" : DllFlavour()).c_str(),
                     Utf8(UvccamPath()).c_str()));
        Print("built with uvccam.h " + HeaderVersion());
    }
    if (!loadError.empty())
        throw Failure(loadError);
    return 0;
}

void PrintPinFormats(bool still)
{
    // The list and the current format are separate queries. The star is placed by comparing the
    // two; should no entry match, none is marked and the last line still names the current format.
    const std::vector<ImageProperty> formats = PinFormats(still);
    const ImageProperty current = CurrentFormat(still);
    Print(Format("%s pin: %u format(s)", still ? "still" : "video",
                 static_cast<unsigned>(formats.size())));
    for (const ImageProperty &format : formats)
        Print(std::string(SameFormat(format, current) ? "* " : "  ") + FormatText(format));
    Print("current: " + FormatText(current));
}

int RunFormats(const Invocation &invocation)
{
    const bool still = invocation.Has("--still");
    Session session(invocation.camera, CameraNeed::Required, false);
    if (!invocation.json) {
        PrintPinFormats(still);
        return 0;
    }
    const ImageProperty current = CurrentFormat(still);
    Json list = Json::array();
    // The same comparison as in the printed list, given as a "current" flag on each entry. The
    // format in force also stands by itself beside the list.
    for (const ImageProperty &format : PinFormats(still)) {
        Json entry = FormatJson(format);
        entry["current"] = SameFormat(format, current);
        list.push_back(entry);
    }
    PrintJson(Json{
        {"pin", still ? "still" : "video"}, {"formats", list}, {"current", FormatJson(current)}});
    return 0;
}

int RunFormatSet(const Invocation &invocation)
{
    const bool still = invocation.Has("--still");
    const std::vector<std::string> &args = invocation.arguments;
    // Parsed before the camera is opened, so wrong arguments never disturb it.
    const ImageProperty format = FormatArgument(args[0], args[1], args[2]);
    Session session(invocation.camera, CameraNeed::Required, false);
    SelectFormat(still, format);
    // Queries the pin again instead of echoing the arguments, so the line shows the format that is
    // in force after the selection.
    Print(Format("%s pin: current %s", still ? "still" : "video",
                 FormatText(CurrentFormat(still)).c_str()));
    return 0;
}

} // namespace cli
