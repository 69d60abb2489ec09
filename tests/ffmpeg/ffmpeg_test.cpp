// ffmpeg (its dshow input) as an independent client of the virtual camera: what it lists, what it
// captures in every format, the rates it gets, one client at a time with the library, and the end
// of a capture when the camera is unplugged.
#include <gtest/gtest.h>

#include <windows.h>
#include <dshow.h>
#include <wrl/client.h>

#include <cstdio>
#include <regex>
#include <string>
#include <vector>

#include "tool_process.h"
#include "vcam_fixture.h"

using Microsoft::WRL::ComPtr;

namespace {

const std::wstring kFfmpeg = L"..\\ffmpeg\\ffmpeg.exe";

std::string Narrow(const std::wstring &text)
{
    return std::string(text.begin(), text.end());
}

std::wstring TempFile(const wchar_t *name)
{
    wchar_t temp[MAX_PATH + 1] = {};
    GetTempPathW(MAX_PATH + 1, temp);
    return std::wstring(temp) + L"uvccam-ffmpeg-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
           name;
}

// One capture mode as ffmpeg names it, and the frame interval the camera declares for it.
struct Mode {
    const char *option; // -vcodec or -pixel_format
    const char *value;
    int width, height;
    int fps;
};

const Mode kModes[] = {
    {"-vcodec", "mjpeg", 1920, 1080, 30},     {"-vcodec", "mjpeg", 1280, 720, 30},
    {"-vcodec", "mjpeg", 640, 480, 30},       {"-pixel_format", "yuyv422", 640, 480, 30},
    {"-pixel_format", "yuyv422", 1280, 720, 10}, {"-pixel_format", "yuyv422", 320, 240, 30},
    {"-pixel_format", "uyvy422", 640, 480, 30}, {"-pixel_format", "bgr0", 640, 480, 30},
    {"-pixel_format", "bgr0", 320, 240, 30},
};

std::string Describe(const Mode &m)
{
    return std::string(m.value) + " " + std::to_string(m.width) + "x" + std::to_string(m.height) +
           "@" + std::to_string(m.fps);
}

class Ffmpeg : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (GetFileAttributesW(Program().c_str()) == INVALID_FILE_ATTRIBUTES)
            FAIL() << "ffmpeg.exe is missing beside the build tree: ./run setup fetches it";
    }

    static std::wstring Program()
    {
        wchar_t self[MAX_PATH * 4] = {};
        GetModuleFileNameW(nullptr, self, MAX_PATH * 4);
        std::wstring folder = self;
        return folder.substr(0, folder.find_last_of(L"\\/") + 1) + kFfmpeg;
    }

    // A standing camera (every process serves it) named for the test, so ffmpeg finds it by name.
    std::wstring AddCamera(const std::wstring &name, bool videoInfo2 = false)
    {
        VcamCameraOptions options;
        VcamDefaultCameraOptions(&options);
        options.name = name.c_str();
        options.videoInfo2 = videoInfo2 ? 1 : 0;
        wchar_t path[512] = {};
        if (VcamAddStandingCamera(&options, path, 512) != 0)
            ADD_FAILURE() << "the camera could not be added";
        return path;
    }

    static std::vector<std::string> CaptureArgs(const std::string &name, const Mode &m)
    {
        return {"-hide_banner", "-nostdin", "-f", "dshow", m.option, m.value, "-video_size",
                std::to_string(m.width) + "x" + std::to_string(m.height), "-framerate",
                std::to_string(m.fps), "-i", "video=" + name};
    }

    ComApartment com;
    VcamDevices devices;
};

// The capabilities as the camera's capture pin declares them, in ffmpeg's words.
std::vector<std::string> DeclaredCapabilities(const std::wstring &path)
{
    std::vector<std::string> lines;
    ForEachVideoInputDevice([&](IMoniker *moniker, const std::wstring &candidate) {
        if (candidate != path)
            return true;
        ComPtr<IBaseFilter> filter;
        if (FAILED(moniker->BindToObject(nullptr, nullptr, IID_PPV_ARGS(&filter))))
            return false;
        ComPtr<IPin> pin;
        ComPtr<IAMStreamConfig> config;
        if (FAILED(filter->FindPin(L"Capture", &pin)) || FAILED(pin.As(&config)))
            return false;
        int count = 0, size = 0;
        config->GetNumberOfCapabilities(&count, &size);
        for (int i = 0; i < count; ++i) {
            AM_MEDIA_TYPE *type = nullptr;
            VIDEO_STREAM_CONFIG_CAPS caps = {};
            if (config->GetStreamCaps(i, &type, reinterpret_cast<BYTE *>(&caps)) != S_OK)
                continue;
            const GUID subtype = type->subtype;
            CoTaskMemFree(type->pbFormat);
            CoTaskMemFree(type);
            const char *what = subtype == MEDIASUBTYPE_MJPG   ? "vcodec=mjpeg"
                               : subtype == MEDIASUBTYPE_YUY2 ? "pixel_format=yuyv422"
                               : subtype == MEDIASUBTYPE_UYVY ? "pixel_format=uyvy422"
                               : subtype == MEDIASUBTYPE_RGB32 ? "pixel_format=bgr0"
                                                              : "?";
            char line[200];
            std::snprintf(line, sizeof(line), "%s  min s=%ldx%ld fps=%g max s=%ldx%ld fps=%g", what,
                          caps.MinOutputSize.cx, caps.MinOutputSize.cy,
                          1e7 / caps.MaxFrameInterval, caps.MaxOutputSize.cx,
                          caps.MaxOutputSize.cy, 1e7 / caps.MinFrameInterval);
            lines.push_back(line);
        }
        return false;
    });
    return lines;
}

// What ffmpeg's -list_options prints for the capture pin, without its prefixes.
std::vector<std::string> ListedOptions(const std::string &err)
{
    std::vector<std::string> lines;
    const std::regex option(R"(\]\s+((vcodec|pixel_format)=.*\S)\s*$)");
    for (const std::string &line : SplitLines(err)) {
        std::smatch match;
        if (std::regex_search(line, match, option))
            lines.push_back(match[1]);
    }
    return lines;
}

// The frame number the pattern carries in its bottom band, read from an RGB24 picture.
unsigned FrameNumber(const unsigned char *rgb, int width, int height)
{
    unsigned number = 0;
    const unsigned char *row = rgb + static_cast<size_t>(height - 2) * width * 3;
    for (int cell = 0; cell < 16; ++cell)
        number = (number << 1) | (row[(cell * width / 16 + width / 32) * 3] > 128 ? 1u : 0u);
    return number;
}

// Whether the top row shows the eight bars (white, yellow, cyan, green, magenta, red, blue, black).
bool ShowsTheBars(const unsigned char *rgb, int width)
{
    static const unsigned char bars[8][3] = {{255, 255, 255}, {255, 255, 0}, {0, 255, 255},
                                             {0, 255, 0},     {255, 0, 255}, {255, 0, 0},
                                             {0, 0, 255},     {0, 0, 0}};
    const unsigned char *row = rgb + static_cast<size_t>(2) * width * 3;
    for (int bar = 0; bar < 8; ++bar) {
        const unsigned char *p = row + (bar * width / 8 + width / 16) * 3;
        for (int c = 0; c < 3; ++c)
            if (std::abs(p[c] - bars[bar][c]) > 48)
                return false;
    }
    return true;
}

} // namespace

TEST_F(Ffmpeg, ListsTheCamera)
{
    AddCamera(L"ffmpeg Listed Camera");
    ToolResult listed = RunTool(kFfmpeg, {"-hide_banner", "-list_devices", "true", "-f", "dshow",
                                          "-i", "dummy"});
    EXPECT_NE(listed.err.find("\"ffmpeg Listed Camera\""), std::string::npos) << listed.err;
}

TEST_F(Ffmpeg, ListsTheCapabilitiesTheCameraDeclares)
{
    for (bool videoInfo2 : {false, true}) {
        const std::wstring name = videoInfo2 ? L"ffmpeg VideoInfo2 Camera" : L"ffmpeg Camera";
        const std::wstring path = AddCamera(name, videoInfo2);
        const std::vector<std::string> declared = DeclaredCapabilities(path);
        ASSERT_EQ(declared.size(), videoInfo2 ? 18u : 9u);
        ToolResult listed = RunTool(kFfmpeg, {"-hide_banner", "-list_options", "true", "-f",
                                              "dshow", "-i", "video=" + Narrow(name)});
        EXPECT_EQ(ListedOptions(listed.err), declared) << listed.err;
    }
}

TEST_F(Ffmpeg, CapturesEveryFormatWithTheRightPictureAndNoFrameMissing)
{
    AddCamera(L"ffmpeg Capture Camera");
    for (const Mode &mode : kModes) {
        const std::wstring out = TempFile(L"frames.rgb");
        std::vector<std::string> args = CaptureArgs("ffmpeg Capture Camera", mode);
        for (const char *a : {"-frames:v", "12", "-pix_fmt", "rgb24", "-f", "rawvideo", "-y"})
            args.push_back(a);
        args.push_back(Narrow(out));
        ToolResult captured = RunTool(kFfmpeg, args);
        ASSERT_EQ(captured.exitCode, 0u) << Describe(mode) << "\n" << captured.err;
        const std::string frames = ReadWholeFile(out);
        DeleteFileW(out.c_str());
        const size_t frameBytes = static_cast<size_t>(mode.width) * mode.height * 3;
        ASSERT_EQ(frames.size(), frameBytes * 12) << Describe(mode);
        const auto *bytes = reinterpret_cast<const unsigned char *>(frames.data());
        unsigned previous = FrameNumber(bytes, mode.width, mode.height);
        for (int i = 0; i < 12; ++i) {
            const unsigned char *frame = bytes + frameBytes * i;
            EXPECT_TRUE(ShowsTheBars(frame, mode.width)) << Describe(mode) << " frame " << i;
            const unsigned number = FrameNumber(frame, mode.width, mode.height);
            if (i > 0) {
                EXPECT_EQ(number, previous + 1) << Describe(mode) << " frame " << i;
            }
            previous = number;
        }
    }
}

// The rate from ffmpeg's own time stamps (it stamps each sample with the graph's clock as it
// arrives), over the frames after the first second.
TEST_F(Ffmpeg, GetsTheDeclaredMjpgRates)
{
    AddCamera(L"ffmpeg Rate Camera");
    const std::regex stamp(R"(n:\s*(\d+)\s+pts:\s*\d+\s+pts_time:([0-9.]+))");
    for (const Mode &mode : kModes) {
        if (std::string(mode.value) != "mjpeg")
            continue;
        std::vector<std::string> args = CaptureArgs("ffmpeg Rate Camera", mode);
        for (const char *a : {"-t", "5", "-vf", "showinfo", "-f", "null", "-"})
            args.push_back(a);
        ToolResult captured = RunTool(kFfmpeg, args);
        ASSERT_EQ(captured.exitCode, 0u) << captured.err;
        std::vector<std::pair<int, double>> stamps;
        for (const std::string &line : SplitLines(captured.err)) {
            std::smatch match;
            if (std::regex_search(line, match, stamp))
                stamps.emplace_back(std::stoi(match[1]), std::stod(match[2]));
        }
        ASSERT_GT(stamps.size(), 60u) << Describe(mode) << "\n" << captured.err;
        const auto &first = stamps[30], &last = stamps.back();
        const double rate = (last.first - first.first) / (last.second - first.second);
        EXPECT_NEAR(rate, mode.fps, mode.fps * 0.02) << Describe(mode);
        std::printf("[ffmpeg] %s: %.2f frames a second\n", Describe(mode).c_str(), rate);
    }
}

// The camera for uvccam's --camera: its path up to the interface class (the instance names it).
std::string Selector(const std::wstring &path)
{
    return Narrow(path.substr(0, path.find(L"#{")));
}

// One client at a time, as the class driver allows: the library's preview in one process, then
// ffmpeg in another; then the other way round. A client that dies while streaming frees it.
TEST_F(Ffmpeg, OneClientAtATimeWithTheLibrary)
{
    const std::wstring path = AddCamera(L"ffmpeg Shared Camera");
    // The capture in the camera's current format, the one the library's preview leaves it in.
    const std::vector<std::string> capture = {"-hide_banner", "-nostdin", "-f",      "dshow",
                                              "-i",           "video=ffmpeg Shared Camera",
                                              "-t",           "30",       "-f",      "null", "-"};
    {
        ToolProcess preview({"--camera", Selector(path), "preview", "--seconds", "8"});
        ASSERT_TRUE(preview.WaitForOutput("previewing", 30000));
        ToolProcess refused(kFfmpeg, capture);
        EXPECT_TRUE(refused.WaitForErrorOutput("Could not run graph", 30000));
        refused.Kill();
        // The preview goes on to its end: the refused client took nothing from it.
        EXPECT_EQ(preview.Finish(30000).exitCode, 0u);
    }
    // The library's stills need frames: none comes while ffmpeg has the camera. (The graph of
    // Windows answers the camera's refusal from IMediaControl::Run, and StartPreview answers -1;
    // Wine 8's graph lets the renderer's pending pause hide a source's failure.)
    const std::string still = Narrow(TempFile(L"still.jpg"));
    {
        ToolProcess ffmpeg(kFfmpeg, capture);
        ASSERT_TRUE(ffmpeg.WaitForErrorOutput("frame=", 30000));
        ToolResult refused = RunTool({"--camera", Selector(path), "still", still, "--timeout", "3"});
        EXPECT_EQ(refused.exitCode, 1u) << refused.err;
        EXPECT_FALSE(ffmpeg.Ended()) << "ffmpeg lost the camera to the second client";
        // ffmpeg dies with the camera in its hands.
        ffmpeg.Kill();
    }
    ToolResult freed = RunTool({"--camera", Selector(path), "still", still, "--timeout", "10"});
    EXPECT_EQ(freed.exitCode, 0u) << freed.err;
    DeleteFileW(WidePath(still).c_str());
}

TEST_F(Ffmpeg, AnUnplugEndsTheCaptureWithAnError)
{
    const std::wstring path = AddCamera(L"ffmpeg Unplugged Camera");
    std::vector<std::string> capture = CaptureArgs("ffmpeg Unplugged Camera", kModes[2]);
    for (const char *a : {"-t", "60", "-f", "null", "-"})
        capture.push_back(a);
    ToolProcess ffmpeg(kFfmpeg, capture);
    ASSERT_TRUE(ffmpeg.WaitForErrorOutput("frame=", 30000));
    const ULONGLONG unplugged = GetTickCount64();
    ASSERT_EQ(VcamUnplugStanding(path.c_str(), 0), 0);
    ToolResult ended = ffmpeg.Finish(20000);
    EXPECT_LT(GetTickCount64() - unplugged, 20000u) << "the capture went on";
    EXPECT_NE(ended.err.find("I/O error"), std::string::npos) << ended.err;
}
