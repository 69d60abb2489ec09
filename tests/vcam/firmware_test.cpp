// The extension unit's firmware: every selector and command, value widths and byte order,
// five-value replies, status positions, persistence and the test switches of the firmware.
#include <gtest/gtest.h>

#include <initializer_list>
#include <utility>

#include "firmware.h"

using vcam::Firmware;
using vcam::XuData;

namespace {

// The eight bytes all differ, so a reply that carries the wrong half or a swapped order cannot
// match by chance. The UniqueId test expects the first four for half 0 and the last four for half
// 1.
constexpr std::array<std::uint8_t, 8> kId = {0x11, 0x22, 0x33, 0x44, 0xA0, 0xB1, 0x0C, 0x0D};

// A 32-byte command: (position, byte) pairs, zeros elsewhere.
XuData Command(std::initializer_list<std::pair<int, std::uint8_t>> bytes)
{
    // The braces zero the whole buffer, and the tests rely on that for positions they don't list.
    // A position listed twice keeps its last value, and positions are not range-checked here.
    XuData data{};
    for (const auto &[position, value] : bytes)
        data[static_cast<std::size_t>(position)] = value;
    return data;
}

// Folds the bytes from the left, each step moving the earlier ones up by eight bits: 00 00 12 34
// gives 0x1234. Width may be at most 4; with more, the first bytes would be shifted out.
std::uint32_t BigEndian(const XuData &data, int offset, int width)
{
    std::uint32_t value = 0;
    for (int i = 0; i < width; ++i)
        value = (value << 8) | data[static_cast<std::size_t>(offset + i)];
    return value;
}

// Works from the last byte back, taking the low eight bits each time. For gamma, 0x01C2 at offset
// 3 with width 2 puts 0xC2 in byte 4, then 0x01 in byte 3. Bits that don't fit the width are
// dropped silently.
void PutBigEndian(XuData &data, int offset, int width, std::uint32_t value)
{
    for (int i = width - 1; i >= 0; --i, value >>= 8)
        data[static_cast<std::size_t>(offset + i)] = static_cast<std::uint8_t>(value);
}

// SET, then the GET that brings the reply, as the library sends them.
XuData Transact(Firmware &firmware, unsigned long selector, const XuData &command)
{
    // This has to be EXPECT, as ASSERT would need a void function. A refused SET is recorded as a
    // failure and the GET still runs.
    EXPECT_TRUE(firmware.Set(selector, command));
    return firmware.Get(selector);
}

// ---- selector 7, range controls ----

struct RangeCase {
    const char *name;
    std::uint8_t command;
    int width;
    // Five values start at byte 3 and the status follows them, so it sits at 3 + 5 * width: 8 for
    // one byte, 13 for two, 23 for four.
    int status; // reply byte of the status
    std::uint32_t minimum, maximum, defaultValue, step;
    // Zero in outOfRange means that the control has no such value, and the out-of-range test skips
    // that row. A real bad value of zero therefore can't be put in this column.
    std::uint32_t inRange, outOfRange;
};

// The wide rows need values whose bytes differ, so that a wrong byte order shows. Gamma's 0x01C2
// is 450, inside 100 to 500, and 0x0200 is 512, just outside. White balance's 0x1234 is 4660,
// which also fits its step of 10. Exposure's bad value 0x01000000 would read as 1, a legal value,
// if its bytes were reversed.
const RangeCase kRangeCases[] = {
    {"brightness", 0x01, 1, 8, 0, 255, 128, 1, 200, 0 /* none: every byte is in range */},
    {"contrast", 0x02, 1, 8, 0, 100, 50, 1, 77, 101},
    {"saturation", 0x03, 1, 8, 0, 100, 64, 1, 3, 250},
    {"sharpness", 0x04, 1, 8, 0, 7, 3, 1, 6, 8},
    {"gain", 0x08, 1, 8, 0, 100, 0, 1, 99, 200},
    {"gamma", 0x05, 2, 13, 100, 500, 300, 1, 0x01C2, 0x0200},
    {"white balance", 0x06, 2, 13, 2800, 6500, 4600, 10, 0x1234, 0x2000},
    {"exposure", 0x0B, 4, 23, 1, 10000, 312, 1, 0x00002345, 0x01000000},
};

class RangeControl : public ::testing::TestWithParam<RangeCase> {};

TEST_P(RangeControl, GetAnswersFiveBigEndianValuesAndStatusOneAtItsPosition)
{
    const RangeCase &c = GetParam();
    Firmware firmware(kId);
    XuData reply = Transact(firmware, 7, Command({{1, c.command}, {2, vcam::kOpGet}}));
    EXPECT_EQ(reply[1], c.command);
    // current, minimum, maximum, default, step
    const std::uint32_t expected[5] = {c.defaultValue, c.minimum, c.maximum, c.defaultValue,
                                       c.step};
    // Value k starts at byte 3 + k * width. The white balance default, k = 3, is therefore read
    // from bytes 9 and 10 and must be 4600.
    for (int k = 0; k < 5; ++k)
        EXPECT_EQ(BigEndian(reply, 3 + k * c.width, c.width), expected[k]) << "value " << k;
    EXPECT_EQ(reply[static_cast<std::size_t>(c.status)], 1);
    // Nothing may follow the status: for exposure, bytes 24 to 31 must stay zero.
    for (std::size_t i = static_cast<std::size_t>(c.status) + 1; i < reply.size(); ++i)
        EXPECT_EQ(reply[i], 0) << "byte " << i;
    EXPECT_EQ(vcam::StatusPosition(7, c.command), c.status);
}

TEST_P(RangeControl, SetInRangeBecomesCurrentAndStays)
{
    const RangeCase &c = GetParam();
    Firmware firmware(kId);
    XuData set = Command({{1, c.command}, {2, vcam::kOpSet}});
    // A new value goes into the request at the place where the reply carries the current one.
    PutBigEndian(set, 3, c.width, c.inRange);
    XuData reply = Transact(firmware, 7, set);
    EXPECT_EQ(BigEndian(reply, 3, c.width), c.inRange);
    // The request holds zeros here, so for a control with a nonzero minimum, such as gamma with
    // 100, a reply that merely echoed the request would fail.
    EXPECT_EQ(BigEndian(reply, 3 + c.width, c.width), c.minimum);
    EXPECT_EQ(reply[static_cast<std::size_t>(c.status)], 1);

    // The reply to the SET could show the new value without storing it. A separate GET, and then
    // the direct query, prove that it was kept.
    reply = Transact(firmware, 7, Command({{1, c.command}, {2, vcam::kOpGet}}));
    EXPECT_EQ(BigEndian(reply, 3, c.width), c.inRange);
    EXPECT_EQ(firmware.RangeValue(c.command), c.inRange);
}

TEST(RangeControls, ASetOutOfRangeFailsWithStatusZeroAndKeepsTheValue)
{
    // A loop instead of TEST_P, since one row has to be left out. Each row gets its own firmware,
    // and the name is streamed into the checks because the test name no longer tells the rows
    // apart.
    for (const RangeCase &c : kRangeCases) {
        if (c.outOfRange == 0)
            continue; // brightness: every byte is in range
        Firmware firmware(kId);
        XuData set = Command({{1, c.command}, {2, vcam::kOpSet}});
        PutBigEndian(set, 3, c.width, c.outOfRange);
        XuData reply = Transact(firmware, 7, set);
        EXPECT_EQ(reply[static_cast<std::size_t>(c.status)], 0) << c.name;
        // A refused SET still answers with values, and the current one is the old one, here the
        // default since the firmware is new.
        EXPECT_EQ(BigEndian(reply, 3, c.width), c.defaultValue) << c.name;
        EXPECT_EQ(firmware.RangeValue(c.command), c.defaultValue) << c.name;
    }
}

TEST_P(RangeControl, AnOperationOtherThanGetOrSetFails)
{
    const RangeCase &c = GetParam();
    Firmware firmware(kId);
    XuData reply = Transact(firmware, 7, Command({{1, c.command}, {2, 3}}));
    EXPECT_EQ(reply[static_cast<std::size_t>(c.status)], 0);
}

INSTANTIATE_TEST_SUITE_P(Selector7, RangeControl, ::testing::ValuesIn(kRangeCases),
                         [](const auto &info) {
                             // GoogleTest accepts only ASCII letters, digits and underscores in
                             // parameter names, and they must be unique, so "white balance"
                             // becomes "white_balance".
                             std::string name = info.param.name;
                             for (auto &ch : name)
                                 if (ch == ' ')
                                     ch = '_';
                             return name;
                         });

TEST(RangeControlBytes, ExposureTravelsMostSignificantByteFirst)
{
    // The bytes are written out by hand instead of going through PutBigEndian and BigEndian. If
    // both helpers had the order wrong, they would agree with each other and the table tests could
    // still pass. 0x1234 is 4660, within exposure's 1 to 10000.
    Firmware firmware(kId);
    XuData reply = Transact(
        firmware, 7, Command({{1, 0x0B}, {2, 2}, {3, 0x00}, {4, 0x00}, {5, 0x12}, {6, 0x34}}));
    EXPECT_EQ(reply[23], 1);
    EXPECT_EQ(firmware.RangeValue(0x0B), 0x1234u);
    EXPECT_EQ(reply[5], 0x12);
    EXPECT_EQ(reply[6], 0x34);
}

// ---- selector 7, state controls, save settings, unknown commands ----

struct StateCase {
    const char *name;
    std::uint8_t command;
    std::uint8_t defaultValue;
};

// The test writes 0x5A, which is 90 and differs from each default here. A new row whose default is
// 0x5A would make the read-back prove nothing.
const StateCase kStateCases[] = {
    {"auto_white_balance", 0x07, 1}, {"auto_exposure", 0x0C, 1}, {"led_state", 0x0D, 1},
    {"led_brightness", 0x0E, 80},    {"game_mode", 0x14, 0},
};

class StateControl : public ::testing::TestWithParam<StateCase> {};

TEST_P(StateControl, AnswersOneByteAtThreeAndStatusAtFourAndKeepsASetValue)
{
    const StateCase &c = GetParam();
    Firmware firmware(kId);
    XuData reply = Transact(firmware, 7, Command({{1, c.command}, {2, vcam::kOpGet}}));
    EXPECT_EQ(reply[3], c.defaultValue);
    EXPECT_EQ(reply[4], 1);
    EXPECT_EQ(vcam::StatusPosition(7, c.command), 4);

    reply = Transact(firmware, 7, Command({{1, c.command}, {2, vcam::kOpSet}, {3, 0x5A}}));
    EXPECT_EQ(reply[3], 0x5A);
    EXPECT_EQ(reply[4], 1);
    reply = Transact(firmware, 7, Command({{1, c.command}, {2, vcam::kOpGet}}));
    EXPECT_EQ(reply[3], 0x5A);
    EXPECT_EQ(firmware.StateValue(c.command), 0x5A);
}

INSTANTIATE_TEST_SUITE_P(Selector7, StateControl, ::testing::ValuesIn(kStateCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(SaveSettings, AnswersStatusAtByteTwoWhateverTheRequestCarriesThere)
{
    Firmware firmware(kId);
    // Checked before the command, so that the true result at the end can only come from the
    // command itself.
    EXPECT_FALSE(firmware.SettingsSaved());
    // The library clears nothing first: byte 2 still holds the previous reply's operation.
    XuData reply = Transact(firmware, 7, Command({{0, 0x77}, {1, 0x0F}, {2, 0x01}, {3, 0x99}}));
    EXPECT_EQ(reply[2], 1);
    EXPECT_EQ(vcam::StatusPosition(7, 0x0F), 2);
    EXPECT_TRUE(firmware.SettingsSaved());
}

TEST(UnknownCommands, FailWithStatusZeroAtTheSelectorsPosition)
{
    // Most of these sit right beside known commands, where a range check that is one too wide
    // would show: 0x09 and 0x0A lie between gain and exposure, and 0x1C follows the anti_flicker
    // write 0x1B.
    const std::pair<unsigned long, std::uint8_t> cases[] = {
        {7, 0x00}, {7, 0x09}, {7, 0x0A}, {7, 0x10}, {7, 0x13}, {7, 0xFF},
        {6, 0x00}, {6, 0x0B}, {6, 0x0C}, {6, 0x11}, {6, 0x1C}, {6, 0xFE},
    };
    for (const auto &[selector, command] : cases) {
        // A new firmware for each case, because the override set at the end of the round would
        // otherwise change the status of the next one.
        Firmware firmware(kId);
        // A status override of 1 shows where the position is; without it the status is 0.
        XuData reply = Transact(firmware, selector, Command({{1, command}, {2, 1}}));
        const std::size_t position = selector == 7 ? 8 : 6;
        EXPECT_EQ(reply[position], 0) << selector << "/" << int(command);
        EXPECT_EQ(vcam::StatusPosition(selector, command), static_cast<int>(position));
        firmware.SetStatusOverride(1);
        EXPECT_EQ(firmware.Get(selector)[position], 1) << selector << "/" << int(command);
    }
}

TEST(UnknownSelectors, GoThroughAndAnswerNothing)
{
    for (unsigned long selector : {0ul, 3ul, 4ul, 5ul, 8ul, 255ul}) {
        Firmware firmware(kId);
        // Transact also expects the SET to succeed, so an unknown selector accepts a command. The
        // request has nonzero bytes, so an all-zero reply shows that it isn't echoed.
        XuData reply = Transact(firmware, selector, Command({{1, 0x01}, {2, 1}}));
        EXPECT_EQ(reply, XuData{}) << selector;
    }
}

TEST(Replies, EachSelectorKeepsItsOwnPendingReply)
{
    Firmware firmware(kId);
    EXPECT_EQ(firmware.Get(7), XuData{}) << "no command yet";
    firmware.Set(7, Command({{1, 0x01}, {2, 1}}));
    // Sent before the first reply is read. With one buffer shared by both selectors, the GET on 7
    // would return this reply, whose status is at byte 6 and not at byte 8.
    firmware.Set(6, Command({{1, 0x01}}));
    EXPECT_EQ(firmware.Get(7)[8], 1);
    EXPECT_EQ(firmware.Get(7)[1], 0x01);
    EXPECT_EQ(firmware.Get(6)[6], 1);
    // A GET answers again until the next SET.
    EXPECT_EQ(firmware.Get(7), firmware.Get(7));
}

// ---- selector 6 ----

struct ModelCase {
    const char *name;
    std::uint8_t read, write;
    // The widths count bytes from byte 2 on: how many a read returns and how many a write takes.
    // They can differ, as for frame_rate, which reads two and writes one.
    int readWidth, writeWidth;
    std::array<std::uint8_t, 4> defaults;
};

const ModelCase kModelCases[] = {
    {"scene", 0x01, 0x02, 1, 1, {0, 0, 0, 0}},
    {"effects", 0x03, 0x04, 1, 1, {0, 0, 0, 0}},
    {"denoise", 0x05, 0x06, 1, 1, {4, 0, 0, 0}},
    {"exposure_roi", 0x07, 0x08, 4, 4, {1, 0, 0, 0}},
    {"burst", 0x09, 0x0A, 1, 1, {1, 0, 0, 0}},
    {"flip", 0x0D, 0x0E, 1, 1, {0, 0, 0, 0}},
    {"exposure_compensation", 0x13, 0x14, 4, 4, {0, 0, 0, 0}},
    {"frame_rate", 0x15, 0x16, 2, 1, {30, 30, 0, 0}},
    {"anti_flicker", 0x1A, 0x1B, 1, 1, {1, 0, 0, 0}},
};

class ModelControl : public ::testing::TestWithParam<ModelCase> {};

TEST_P(ModelControl, ReadsAtBytesTwoToFiveWithStatusAtSixAndKeepsWhatIsWritten)
{
    const ModelCase &c = GetParam();
    Firmware firmware(kId);
    XuData reply = Transact(firmware, 6, Command({{1, c.read}}));
    EXPECT_EQ(reply[1], c.read);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(reply[static_cast<std::size_t>(2 + i)],
                  i < c.readWidth ? c.defaults[static_cast<std::size_t>(i)] : 0)
            << "byte " << 2 + i;
    EXPECT_EQ(reply[6], 1);

    const std::uint8_t written[4] = {0xC1, 0xC2, 0xC3, 0xC4};
    XuData set = Command({{1, c.write}});
    for (int i = 0; i < c.writeWidth; ++i)
        set[static_cast<std::size_t>(2 + i)] = written[i];
    // For a four-byte control this lands on byte 6, the status position, so a status copied from
    // the request would show. For frame_rate it lands on byte 3, whose stored value has to
    // survive.
    set[2 + c.writeWidth] = 0xEE; // beyond the value: ignored
    reply = Transact(firmware, 6, set);
    EXPECT_EQ(reply[6], 1);

    reply = Transact(firmware, 6, Command({{1, c.read}}));
    for (int i = 0; i < c.readWidth; ++i) {
        // Only the written bytes change. After the write, frame_rate must read 0xC1 followed by
        // its old second byte, 30.
        std::uint8_t expected =
            i < c.writeWidth ? written[i] : c.defaults[static_cast<std::size_t>(i)];
        EXPECT_EQ(reply[static_cast<std::size_t>(2 + i)], expected) << "byte " << 2 + i;
    }
    EXPECT_EQ(reply[6], 1);
}

INSTANTIATE_TEST_SUITE_P(Selector6, ModelControl, ::testing::ValuesIn(kModelCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(ModelControlBytes, ANegativeExposureCompensationKeepsItsTwosComplementBytes)
{
    Firmware firmware(kId);
    // FF FF FF FE reads back as 0xFFFFFFFE, which is -2 as a signed 32-bit number.
    Transact(firmware, 6, Command({{1, 0x14}, {2, 0xFF}, {3, 0xFF}, {4, 0xFF}, {5, 0xFE}}));
    XuData reply = Transact(firmware, 6, Command({{1, 0x13}}));
    EXPECT_EQ(static_cast<std::int32_t>(BigEndian(reply, 2, 4)), -2);
}

TEST(RestoreDefault, ByteTwoOneRestoresEveryControlAndAnythingElseFails)
{
    Firmware firmware(kId);
    Transact(firmware, 7, Command({{1, 0x01}, {2, 2}, {3, 9}}));
    // One change goes to each kind of control: range, state and model. On selector 7 command 0x14
    // is game_mode, while on selector 6 the same number writes exposure_compensation.
    Transact(firmware, 7, Command({{1, 0x14}, {2, 2}, {3, 1}}));
    Transact(firmware, 6, Command({{1, 0x02}, {2, 5}}));

    XuData reply = Transact(firmware, 6, Command({{1, 0xFF}, {2, 0}}));
    EXPECT_EQ(reply[6], 0);
    // The refused request must not have restored anything, so brightness still holds the 9 set
    // above.
    EXPECT_EQ(firmware.RangeValue(0x01), 9u);

    reply = Transact(firmware, 6, Command({{1, 0xFF}, {2, 1}}));
    EXPECT_EQ(reply[6], 1);
    EXPECT_EQ(firmware.RangeValue(0x01), 128u);
    EXPECT_EQ(firmware.StateValue(0x14), 0);
    EXPECT_EQ(firmware.ModelValue(0x01)[0], 0);
}

// ---- selectors 2 and 1 ----

TEST(UniqueId, TwoRequestsCarryTheLowAndTheHighHalf)
{
    Firmware firmware(kId);
    // First: a cleared buffer, command 0 at byte 1.
    XuData first = Transact(firmware, 2, XuData{});
    EXPECT_EQ(first[1], 0x11);
    EXPECT_EQ(first[2], 0x22);
    EXPECT_EQ(first[3], 0x33);
    EXPECT_EQ(first[4], 0x44);
    // Second: not cleared, byte 1 = 1, the rest as the first reply left it.
    XuData second = first;
    // Byte 1 selects the half but holds 0x11 from the first reply, so it must be overwritten. The
    // low half came back in bytes 1 to 4; the high half comes back one place later, in bytes 2 to
    // 5.
    second[1] = 1;
    second = Transact(firmware, 2, second);
    EXPECT_EQ(second[2], 0xA0);
    EXPECT_EQ(second[3], 0xB1);
    EXPECT_EQ(second[4], 0x0C);
    EXPECT_EQ(second[5], 0x0D);
}

TEST(UniqueId, FollowsTheBytesATestSets)
{
    Firmware firmware(kId);
    firmware.SetUniqueIdBytes({1, 2, 3, 4, 5, 6, 7, 8});
    EXPECT_EQ(Transact(firmware, 2, XuData{})[4], 4);
    EXPECT_EQ(Transact(firmware, 2, Command({{1, 1}}))[5], 8);
}

TEST(FirmwareVersion, IsOneGetOfSixBytesAndTakesNoSet)
{
    Firmware firmware(kId);
    XuData reply = firmware.Get(1);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(reply[static_cast<std::size_t>(1 + i)],
                  Firmware::kDefaultVersion[static_cast<std::size_t>(i)]);
    firmware.SetVersionBytes({1, 2, 0x01, 0x00, 0x00, 0x2A});
    reply = firmware.Get(1);
    EXPECT_EQ(reply[1], 1);
    EXPECT_EQ(reply[2], 2);
    // The last four version bytes form two big-endian pairs: 01 00 is 256 and 00 2A is 42.
    EXPECT_EQ(reply[3] * 256 + reply[4], 256);
    EXPECT_EQ(reply[5] * 256 + reply[6], 42);
    // Selector 1 refuses a SET, unlike the unknown selectors, which accept one.
    EXPECT_FALSE(firmware.Set(1, XuData{}));
}

// ---- the status switch ----

TEST(StatusOverride, ReplacesTheStatusOfEveryReplyAtItsPositionUntilReset)
{
    Firmware firmware(kId);
    firmware.SetStatusOverride(0);
    EXPECT_EQ(Transact(firmware, 7, Command({{1, 0x01}, {2, 1}}))[8], 0);
    EXPECT_EQ(Transact(firmware, 7, Command({{1, 0x06}, {2, 1}}))[13], 0);
    EXPECT_EQ(Transact(firmware, 7, Command({{1, 0x0B}, {2, 1}}))[23], 0);
    EXPECT_EQ(Transact(firmware, 7, Command({{1, 0x0D}, {2, 1}}))[4], 0);
    EXPECT_EQ(Transact(firmware, 7, Command({{1, 0x0F}}))[2], 0);
    EXPECT_EQ(Transact(firmware, 6, Command({{1, 0x01}}))[6], 0);
    // Values still come back; selectors without a status byte are untouched.
    EXPECT_EQ(Transact(firmware, 7, Command({{1, 0x01}, {2, 1}}))[3], 128);
    EXPECT_EQ(Transact(firmware, 2, XuData{})[1], 0x11);
    EXPECT_EQ(firmware.Get(1)[1], Firmware::kDefaultVersion[0]);

    // The pending reply on selector 7 is the brightness GET from above, so its status is at byte
    // 8. The override reaches it without a new SET.
    firmware.SetStatusOverride(7);
    EXPECT_EQ(firmware.Get(7)[8], 7) << "a reply already pending";
    // Minus one switches the override off; zero can't do that, because it is itself a status the
    // tests force.
    firmware.SetStatusOverride(-1);
    EXPECT_EQ(Transact(firmware, 7, Command({{1, 0x01}, {2, 1}}))[8], 1);
}

} // namespace
