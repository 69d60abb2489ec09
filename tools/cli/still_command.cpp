// still: stills of the running preview to files.
#include "commands.h"
#include "console.h"
#include "errors.h"
#include "files.h"
#include "formats.h"
#include "library.h"
#include "numbers.h"
#include "session.h"
#include "still_image.h"
#include "text.h"

namespace cli {

namespace {

// still.jpg, 3 -> still-3.jpg
std::string NumberedFile(const std::string &file, int number)
{
    const size_t slash = file.find_last_of("\\/");
    const size_t dot = file.find_last_of('.');
    // A dot counts only after the last separator: "shots.v2\still" with 3 becomes
    // "shots.v2\still-3", because its dot at 5 lies before the backslash at 8.
    const bool hasExtension = dot != std::string::npos && (slash == std::string::npos || dot > slash);
    // Without an extension this is the end of the name, and the second substr below is then empty.
    const size_t at = hasExtension ? dot : file.size();
    return file.substr(0, at) + Format("-%d", number) + file.substr(at);
}

} // namespace

// Needs an open camera with its preview running. It asks for one still, pumps messages until the
// queue holds something, and hands over the oldest.
std::vector<unsigned char> AwaitStill(Session &session, int seconds)
{
    Check("CaptureStillFrame", [] { return Uvccam().CaptureStillFrame(); });
    // Removal ends the wait as well; otherwise an unplugged camera would be noticed only when the
    // time is up. The longest timeout RunStill accepts, 600 s, is 600000 ms and fits a DWORD.
    const WaitEnd end = session.PumpUntil(
        [&] { return session.StillsWaiting() > 0 || session.CameraRemoved(); },
        static_cast<DWORD>(seconds) * 1000);
    // Tested before the switch because Done can mean either a still or a removal. A removal wins
    // even if a still came in.
    if (session.CameraRemoved())
        throw Failure("the camera was removed");
    switch (end) {
    case WaitEnd::Done:
        break;
    case WaitEnd::TimedOut:
        throw Failure(Format("no still arrived within %d s of CaptureStillFrame (--log shows what "
                             "the camera answered)",
                             seconds));
    case WaitEnd::Interrupted:
        throw Failure("interrupted before the still arrived");
    case WaitEnd::WindowClosed:
        throw Failure("the window was closed before the still arrived");
    }
    std::vector<std::vector<unsigned char>> stills = session.TakeStills();
    // Done without a removal means the queue held at least one still, so front() exists.
    // TakeStills has emptied the queue, so further stills in it are dropped here and not returned
    // by the next call.
    return std::move(stills.front());
}

// The file's extension decides: .bmp asks for a conversion, which only the two packed YUV formats
// have, and any other name gets the bytes just as the camera delivered them.
void WriteStill(const std::vector<unsigned char> &still, const ImageProperty &format,
                const std::string &file, const std::string &label)
{
    const std::string name = FormatName(format);
    const bool packed = name == "YUY2" || name == "UYVY";
    const bool bitmap = EndsWithIgnoringCase(file, ".bmp");
    // Refused before anything is written, so no file appears under a misleading name. An MJPG
    // still named still.bmp ends here with the advice to use .jpg.
    if (bitmap && !packed)
        throw Failure(Format("the still pin delivers %s stills, which are not written as a bitmap: "
                             "name the file %s",
                             name.empty() ? "unnamed" : name.c_str(),
                             name == "MJPG" ? ".jpg" : "otherwise"));
    if (bitmap) {
        const std::vector<uint8_t> converted = PackedYuvToBitmap(
            still.data(), still.size(), format.width, format.height,
            name == "YUY2" ? PackedYuv::Yuy2 : PackedYuv::Uyvy);
        // An empty result means that the byte count does not fit the picture size. These formats
        // take two bytes per pixel, so 640 x 480 needs 614400.
        if (converted.empty())
            throw Failure(Format("the still has %u bytes, not the %u of a %d x %d %s picture",
                                 static_cast<unsigned>(still.size()),
                                 static_cast<unsigned>(PackedYuvBytes(format.width, format.height)),
                                 static_cast<int>(format.width), static_cast<int>(format.height),
                                 name.c_str()));
        WriteFileBytes(file, converted);
        Print(Format("%s: %u bytes %s %d x %d -> %s (bitmap)", label.c_str(),
                     static_cast<unsigned>(still.size()), name.c_str(),
                     static_cast<int>(format.width), static_cast<int>(format.height),
                     file.c_str()));
        return;
    }
    // YUY2 and UYVY stills also come here under a name other than .bmp, and are then stored as raw
    // pixels without a header.
    WriteFileBytes(file, still);
    Print(Format("%s: %u bytes %s %d x %d -> %s", label.c_str(), static_cast<unsigned>(still.size()),
                 name.empty() ? "----" : name.c_str(), static_cast<int>(format.width),
                 static_cast<int>(format.height), file.c_str()));
}

int RunStill(const Invocation &invocation)
{
    const std::string &file = invocation.arguments[0];
    // Stays empty without --format, and the still pin's format is then left as it is.
    std::optional<ImageProperty> format;
    if (const std::vector<std::string> *values = invocation.Option("--format"))
        format = FormatArgument((*values)[0], (*values)[1], (*values)[2]);
    int count = 1;
    if (const std::vector<std::string> *values = invocation.Option("--count"))
        count = static_cast<int>(IntegerArgument((*values)[0], "--count", 1, 1000));
    // Applies to each still, not to the whole run: 3 stills with 5 s each may wait up to 15 s.
    int timeout = 5;
    if (const std::vector<std::string> *values = invocation.Option("--timeout"))
        timeout = static_cast<int>(IntegerArgument((*values)[0], "--timeout", 1, 600));

    // Opened after the options are parsed, so a malformed one ends the command before the camera
    // is touched. The window is shown, and closing it ends a wait for a still.
    Session session(invocation.camera, CameraNeed::Required, true);
    // The format is chosen before the preview starts, which is when the stills below become
    // available.
    if (format)
        SelectFormat(true, *format);
    Check("StartPreview", [&] { return Uvccam().StartPreview(); });
    // Read back instead of taken from the option, so that WriteStill has a name and size also when
    // --format was not given.
    const ImageProperty current = CurrentFormat(true);
    // Each still is written before the next is requested, so a failure at the third leaves the
    // first two files in place. A single still keeps the given name; with a count of 3, still.jpg
    // becomes still-1.jpg to still-3.jpg.
    for (int i = 1; i <= count; ++i) {
        const std::vector<unsigned char> still = AwaitStill(session, timeout);
        WriteStill(still, current, count == 1 ? file : NumberedFile(file, i),
                   Format("still %d of %d", i, count));
    }
    // Reached only when every still was written. After an exception the session's destructor
    // closes the camera, which also stops the preview.
    Check("StopPreview", [&] { return Uvccam().StopPreview(); });
    return 0;
}

} // namespace cli
