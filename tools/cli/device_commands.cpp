// list, info, version, formats, format set.
#include "commands.h"
#include "console.h"
#include "errors.h"
#include "formats.h"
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

std::wstring ToolPath()
{
    wchar_t path[MAX_PATH * 4] = {};
    GetModuleFileNameW(nullptr, path, static_cast<DWORD>(std::size(path)));
    return path;
}

} // namespace

int RunList(const Invocation &)
{
    const std::vector<Camera> cameras = ListCameras();
    Print(Format("%u camera(s)", static_cast<unsigned>(cameras.size())));
    for (const Camera &camera : cameras) {
        Print(Format("  [%u] %s", static_cast<unsigned>(camera.index), camera.name.c_str()));
        Print("      " + camera.path);
    }
    return 0;
}

void PrintCameraInfo(Session &session)
{
    const Camera &camera = session.Opened();
    Print(Format("camera [%u] %s", static_cast<unsigned>(camera.index), camera.name.c_str()));
    Print("path " + camera.path);
    Print(std::string("vendor channel ") + (session.VendorChannel() ? "open" : "not available"));
    if (!session.VendorChannel()) {
        Print("firmware version not available (no vendor channel)");
        Print("unique id not available (no vendor channel)");
        return;
    }
    const FirmwareVersion &version = session.Firmware();
    Print(Format("firmware version %d.%d.%d.%d", static_cast<int>(version.major),
                 static_cast<int>(version.minor), static_cast<int>(version.revision),
                 static_cast<int>(version.build)));
    wchar_t id[UVCCAM_UNIQUE_ID_BUFFER] = {};
    Check("GetUniqueID", Uvccam().GetUniqueID(id));
    Print("unique id " + Utf8(id));
}

int RunInfo(const Invocation &invocation)
{
    Session session(invocation.camera, CameraNeed::Required, false);
    PrintCameraInfo(session);
    return 0;
}

int RunVersion(const Invocation &)
{
    Print("uvccam.exe " + OrUnknown(FileVersion(ToolPath())));
    Print(Format("uvccam.dll %s (%s)", OrUnknown(FileVersion(Uvccam().path)).c_str(),
                 Utf8(Uvccam().path).c_str()));
    Print(Format("built with uvccam.h %d.%d.%d", UVCCAM_VERSION_MAJOR, UVCCAM_VERSION_MINOR,
                 UVCCAM_VERSION_PATCH));
    return 0;
}

void PrintPinFormats(bool still)
{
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
    Session session(invocation.camera, CameraNeed::Required, false);
    PrintPinFormats(invocation.Has("--still"));
    return 0;
}

int RunFormatSet(const Invocation &invocation)
{
    const bool still = invocation.Has("--still");
    const std::vector<std::string> &args = invocation.arguments;
    const ImageProperty format = FormatArgument(args[0], args[1], args[2]);
    Session session(invocation.camera, CameraNeed::Required, false);
    SelectFormat(still, format);
    Print(Format("%s pin: current %s", still ? "still" : "video",
                 FormatText(CurrentFormat(still)).c_str()));
    return 0;
}

} // namespace cli
