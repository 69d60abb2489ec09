// The standard controls on a fake processing unit and camera terminal: which interface and
// property each identifier reaches, the flags, and the record's layout and mode fields.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "camera.h"
#include "stream_fixture.h"
#include "uvccam.h"

namespace {

// Puts a fake processing unit and a fake camera terminal behind the default camera, so the
// exported set and get calls end up in recorded call lists. Each test scripts the fakes' answers,
// makes the call, then checks the return code, the calls received, the record's bytes or the log.
// Unless a test changes them, the fakes succeed, with capability flags 3, current value 7 and
// current flags 1.
class StandardControls : public StreamOnFakes {
protected:
    void SetUp() override
    {
        StreamOnFakes::SetUp();
        DefaultCamera().pVideoProcAmp = &procAmp;
        DefaultCamera().pCameraControl = &cameraControl;
    }
    // The calls either unit received, with the unit's name in front.
    std::vector<std::string> Calls() const
    {
        // The list is grouped by unit, not by time: a processing unit call stands before a camera
        // call even if it came later. Order is kept only within one unit.
        std::vector<std::string> all;
        for (const auto &c : procAmp.calls)
            all.push_back("procamp " + c.op + " " + std::to_string(c.property) + " " +
                          std::to_string(c.value) + " " + std::to_string(c.flags));
        for (const auto &c : cameraControl.calls)
            all.push_back("camera " + c.op + " " + std::to_string(c.property) + " " +
                          std::to_string(c.value) + " " + std::to_string(c.flags));
        return all;
    }
    void ClearCalls()
    {
        // Only the recordings go; scripted results and values stay, so a loop can clear between
        // cases without setting the fakes up again.
        procAmp.calls.clear();
        cameraControl.calls.clear();
    }
};

CameraControlInfo Sentinel()
{
    CameraControlInfo info;
    // Fills every byte with a pattern that no test expects as a result. A field the library leaves
    // alone then reads 0x5A5A5A5A and cannot pass for a written 0 or 1.
    std::memset(&info, 0x5A, sizeof(info));
    return info;
}

} // namespace

TEST_F(StandardControls, EachIdentifierReachesItsUnitAndProperty)
{
    struct Case {
        int32_t id;
        const char *unit;
        long property;
    };
    // In these rows 0, 1, 9 and 13 keep their number as the property, and the others go to the
    // camera terminal less 14: 18 gives 4, 10 gives -4, -1 gives -15. INT_MIN less 14 wraps round
    // to 2147483634, so no identifier here is turned away for its range.
    const Case cases[] = {
        {0, "procamp", 0},   {1, "procamp", 1},   {9, "procamp", 9},
        {13, "procamp", 13}, // power-line frequency
        {10, "camera", -4},  {11, "camera", -3},  {12, "camera", -2}, // not the processing unit
        {14, "camera", 0},   {18, "camera", 4},   {20, "camera", 6},  {21, "camera", 7},
        {-1, "camera", -15}, {INT_MIN, "camera", 2147483634}, // wraps
    };
    for (const Case &c : cases) {
        // The comparison below is against the exact list, so calls left from the previous case
        // would fail it.
        ClearCalls();
        EXPECT_EQ(SetCameraControlProperty(c.id, 128, 0), 0) << c.id;
        CameraControlInfo info = Sentinel();
        EXPECT_EQ(GetCameraControlProperty(c.id, &info), 0) << c.id;
        const std::string p = std::string(c.unit) + " ";
        const std::string n = std::to_string(c.property);
        // One set makes one call, and one get asks for the range first and the value second. The
        // zeros after GetRange and Get are what the fake records for calls that carry no value or
        // flags. For identifier 18 the first entry is "camera Set 4 128 2".
        EXPECT_EQ(Calls(), (std::vector<std::string>{p + "Set " + n + " 128 2",
                                                     p + "GetRange " + n + " 0 0",
                                                     p + "Get " + n + " 0 0"}))
            << c.id;
    }
}

TEST_F(StandardControls, AutoModeChoosesTheFlagsAndTheValuePassesUnchanged)
{
    struct Case {
        int32_t id, value, autoMode;
        const char *call;
    };
    // Mode 0 sends flag 2 (manual) and the other modes here send flag 1 (automatic). The value
    // goes along in automatic mode too, and neither a negative value nor INT_MIN is clamped to the
    // unit's range.
    const Case cases[] = {
        {0, 128, 0, "procamp Set 0 128 2"},
        {18, -6, 1, "camera Set 4 -6 1"},
        {7, 4600, -3, "procamp Set 7 4600 1"}, // any non-zero mode is automatic
        {20, INT_MIN, 0, "camera Set 6 -2147483648 2"},
    };
    for (const Case &c : cases) {
        ClearCalls();
        EXPECT_EQ(SetCameraControlProperty(c.id, c.value, c.autoMode), 0);
        EXPECT_EQ(Calls(), std::vector<std::string>{c.call});
    }
}

TEST_F(StandardControls, TheRecordPutsMaximumBeforeMinimum)
{
    // The first five expected numbers all differ, so two of those fields changing places would
    // show.
    procAmp.rangeMinimum = -64;
    procAmp.rangeMaximum = 64;
    procAmp.rangeStep = 1;
    procAmp.rangeDefault = 3;
    procAmp.rangeCapsFlags = 2;
    procAmp.currentValue = -17;
    procAmp.currentFlags = 2;
    CameraControlInfo info = Sentinel();
    ASSERT_EQ(GetCameraControlProperty(0, &info), 0);
    // Reads the record as seven consecutive 32-bit integers, because callers depend on the layout
    // and not on the field names: maximum, minimum, default, current, step, then the two mode
    // fields. Both mode fields are 0 here since both flags are 2.
    const int32_t *fields = reinterpret_cast<const int32_t *>(&info);
    EXPECT_EQ(std::vector<int32_t>(fields, fields + 7),
              (std::vector<int32_t>{64, -64, 3, -17, 1, 0, 0}));
    EXPECT_TRUE(log.Lines().empty());
}

TEST_F(StandardControls, AutoFieldsAreZeroOnlyForExactlyManual)
{
    struct Case {
        long capsFlags, currentFlags;
        int32_t autoSupported, autoEnabled;
    };
    // A mode field is 0 only when its flags equal 2. Flags of 0 therefore read as 1, and so do
    // flags of 3, where the manual bit is set as well. The last row, 2 and 1, shows that each
    // field follows its own flags.
    const Case cases[] = {
        {3, 1, 1, 1}, {2, 2, 0, 0}, {1, 1, 1, 1}, {0, 0, 1, 1}, {3, 3, 1, 1}, {2, 1, 0, 1},
    };
    for (const Case &c : cases) {
        cameraControl.rangeCapsFlags = c.capsFlags;
        cameraControl.currentFlags = c.currentFlags;
        CameraControlInfo info = Sentinel();
        ASSERT_EQ(GetCameraControlProperty(18, &info), 0);
        EXPECT_EQ(info.autoSupported, c.autoSupported) << c.capsFlags;
        EXPECT_EQ(info.autoEnabled, c.autoEnabled) << c.currentFlags;
    }
}

TEST_F(StandardControls, AFailedRangeStillAnswersTheValue)
{
    struct Case {
        int32_t id;
        const wchar_t *line;
    };
    // The log names the processing unit but not the camera terminal, so the two texts differ.
    // Identifier 15 is camera property 1.
    const Case cases[] = {{5, L"GetCameraControlProperty VideoProcAmp GetRange 0x80004005 "},
                          {15, L"GetCameraControlProperty GetRange 0x80004005 "}};
    procAmp.rangeResult = E_FAIL;
    cameraControl.rangeResult = E_FAIL;
    for (const Case &c : cases) {
        log.Clear();
        CameraControlInfo info = Sentinel();
        EXPECT_EQ(GetCameraControlProperty(c.id, &info), 0);
        // The value still comes from the Get that follows the failed GetRange: 7 is the fake's
        // default, and its current flags of 1 make autoEnabled 1 below.
        EXPECT_EQ(info.currentValue, 7);
        EXPECT_EQ(info.autoSupported, 0); // the flags were left as "manual only"
        EXPECT_EQ(info.autoEnabled, 1);
        const auto lines = log.Lines();
        ASSERT_EQ(lines.size(), 2u);
        // Only the start of the line is compared, up to the result code; the text after it is left
        // open.
        EXPECT_EQ(lines[0].rfind(c.line, 0), 0u) << std::string(c.line, c.line + wcslen(c.line));
        EXPECT_EQ(lines[0].substr(lines[0].size() - 2), L"\r\n");
    }
}

TEST_F(StandardControls, AnUnreadableValueWritesOnlyAutoSupported)
{
    struct Case {
        int32_t id;
        const wchar_t *line;
    };
    const Case cases[] = {{9, L"GetCameraControlProperty VideoProcAmp Get 0x80004005 "},
                          {19, L"GetCameraControlProperty Get 0x80004005 "}};
    // GetRange still succeeds with capability flags 3, which is where the single written field,
    // autoSupported, gets its 1.
    procAmp.getResult = E_FAIL;
    cameraControl.getResult = E_FAIL;
    for (const Case &c : cases) {
        log.Clear();
        CameraControlInfo info = Sentinel();
        EXPECT_EQ(GetCameraControlProperty(c.id, &info), -1);
        CameraControlInfo expected = Sentinel();
        expected.autoSupported = 1;
        // Comparing the whole record proves that the range, although it was read, is not stored
        // when the value cannot be read.
        EXPECT_EQ(std::memcmp(&info, &expected, sizeof(info)), 0);
        ASSERT_FALSE(log.Lines().empty());
        EXPECT_EQ(log.Lines()[0].rfind(c.line, 0), 0u);
    }
}

TEST_F(StandardControls, ARefusedSetIsLoggedWithOneTextForBothUnits)
{
    procAmp.setResult = E_INVALIDARG;
    cameraControl.setResult = E_INVALIDARG;
    // One identifier for each unit: 1 is processing unit property 1, and 17 is camera property 3.
    for (int32_t id : {1, 17}) {
        log.Clear();
        EXPECT_EQ(SetCameraControlProperty(id, 1000, 0), -1);
        ASSERT_FALSE(log.Lines().empty());
        EXPECT_EQ(log.Lines()[0].rfind(L"SetCameraControlProperty Set 0x80070057 ", 0), 0u);
    }
}

TEST_F(StandardControls, BothUnitsAreNeededWhicheverTheIdentifierSelects)
{
    DefaultCamera().pCameraControl.Reset();
    CameraControlInfo info = Sentinel();
    // Identifiers 0 and 13 belong to the unit that is still there, yet they fail as well.
    for (int32_t id : {0, 13, 18}) {
        EXPECT_EQ(SetCameraControlProperty(id, 1, 0), -1);
        EXPECT_EQ(GetCameraControlProperty(id, &info), -1);
    }
    DefaultCamera().pCameraControl = &cameraControl;
    DefaultCamera().pVideoProcAmp.Reset();
    EXPECT_EQ(SetCameraControlProperty(18, 1, 0), -1);
    EXPECT_EQ(GetCameraControlProperty(18, &info), -1);
    // Nothing was sent to the remaining unit either, so the check for both comes before any call.
    EXPECT_TRUE(Calls().empty());
    const CameraControlInfo untouched = Sentinel();
    EXPECT_EQ(std::memcmp(&info, &untouched, sizeof(info)), 0);
}

TEST_F(StandardControls, NoDeviceComesBeforeEveryOtherCheck)
{
    // With the device open, a null record answers -1. The same call after closing answers -2,
    // which shows that the device check comes first.
    EXPECT_EQ(GetCameraControlProperty(0, nullptr), -1);
    DefaultCamera().bDeviceOpen = false;
    CameraControlInfo info = Sentinel();
    EXPECT_EQ(GetCameraControlProperty(0, nullptr), -2);
    EXPECT_EQ(GetCameraControlProperty(18, &info), -2);
    EXPECT_EQ(SetCameraControlProperty(0, 128, 0), -2);
    // A missing unit alone would answer -1; with the device closed the answer stays -2.
    DefaultCamera().pVideoProcAmp.Reset();
    EXPECT_EQ(SetCameraControlProperty(0, 128, 0), -2);
    EXPECT_TRUE(Calls().empty());
}
