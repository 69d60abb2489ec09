// A camera that another process streams from: the stream and the doctor say it is in use by
// another application, whichever client holds it (another uvccam, or ffmpeg's DirectShow input),
// and the camera streams again once that client is gone.
#include <gtest/gtest.h>

#include "camera_fixture.h"

namespace {

// Another process with the camera streaming, and the sign that it streams.
struct Holder {
    const char *name;
    std::wstring program; // from the test program's folder
    std::vector<std::string> args;
    std::string sign;     // what its output holds once frames flow
    bool signOnStderr;
};

void PrintTo(const Holder &holder, std::ostream *os)
{
    *os << holder.name;
}

class HeldElsewhere : public Camera, public testing::WithParamInterface<Holder> {};

TEST_P(HeldElsewhere, StreamAndDoctorSayTheCameraIsInUse)
{
    const Holder &holder = GetParam();
    if (GetFileAttributesW((ToolFolder() + holder.program).c_str()) == INVALID_FILE_ATTRIBUTES)
        FAIL() << "the holder's program is missing: ./run setup fetches ffmpeg";
    {
        ToolProcess held(holder.program, holder.args);
        ASSERT_TRUE(holder.signOnStderr ? held.WaitForErrorOutput(holder.sign, 30000)
                                        : held.WaitForOutput(holder.sign, 30000))
            << holder.name << " did not stream";

        const ToolResult stream = RunTool({"stream", "--seconds", "3"});
        EXPECT_EQ(stream.exitCode, 1u) << stream.out << stream.err;
        const std::vector<std::string> errors = stream.ErrLines();
        ASSERT_EQ(errors.size(), 1u) << stream.err;
        EXPECT_NE(errors[0].find("the camera is in use by another application"), std::string::npos)
            << errors[0];

        const ToolResult doctor = RunTool({"doctor"}, 120000);
        EXPECT_EQ(doctor.exitCode, 1u) << doctor.out;
        const std::vector<std::string> lines = doctor.OutLines();
        EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string &line) {
            return line.starts_with("fail     in use: in use by another application");
        })) << doctor.out;
        EXPECT_EQ(doctor.ErrLines(),
                  std::vector<std::string>{"uvccam: doctor: 1 check(s) failed (see above)"});

        EXPECT_FALSE(held.Ended()) << holder.name << " lost the camera to the second client";
        held.Kill();
    }
    const ToolResult freed = RunTool({"stream", "--seconds", "1"});
    EXPECT_EQ(freed.exitCode, 0u) << freed.err;
}

INSTANTIATE_TEST_SUITE_P(
    Tool, HeldElsewhere,
    testing::Values(Holder{"uvccam", L"uvccam.exe", {"stream", "--seconds", "120"}, "1 s: ", false},
                    Holder{"ffmpeg",
                           L"..\\ffmpeg\\ffmpeg.exe",
                           {"-hide_banner", "-nostdin", "-f", "dshow", "-i",
                            "video=Virtual UVC Camera", "-t", "120", "-f", "null", "-"},
                           "frame=",
                           true}));

} // namespace
