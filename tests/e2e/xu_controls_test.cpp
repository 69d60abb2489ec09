// Every vendor control as a host calls it, against the virtual camera's firmware, read back from
// the camera's wire log.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <thread>

#include "xu_host.h"

// Has to precede the include, which expands it for each control. The address in the table stays
// null here, so the fixture resolves the export by name in SetUp.
#define XU_EXPORT(name) #name, nullptr
#include "xu_wire_cases.h"

namespace {

// Runs once per wire case. SetUp opens the camera and finds the export, the test body primes the
// library's buffer and makes the call, and the wire log then shows what was transferred.
class XuOnCamera : public ::testing::TestWithParam<XuWireCase> {
protected:
    void SetUp() override
    {
        Host().OpenCamera();
        address_ = Host().Export(GetParam().name);
        ASSERT_NE(address_, nullptr) << "uvccam.dll does not export " << GetParam().name;
    }
    // Undoes the status of 0 that the refusal test sets. It runs after a failed assertion too, so
    // a refusal does not carry over into the next case.
    void TearDown() override { VcamSetReplyStatus(Host().camera.id, -1); }

    // Leaves a reply with many non-zero bytes in the library's buffer (the white balance's five
    // values) and answers it, then clears the wire log.
    std::vector<BYTE> Prime()
    {
        uint16_t v[5];
        EXPECT_EQ(UVCCAM_FN(Host().dll, GetWhiteBalance)(&v[0], &v[1], &v[2], &v[3], &v[4]), 0);
        const std::vector<VcamWireRecord> wire = WireLog(Host().camera.id);
        VcamWireLogClear(Host().camera.id);
        // The last record is the GET, whose reply is what stays in the library's buffer. The
        // fallback also has 32 bytes, so copying the result into previous stays within bounds.
        return wire.empty() ? std::vector<BYTE>(32, 0) : Reply(wire.back());
    }

    int32_t Call(uint32_t *outputs)
    {
        const XuWireCase &c = GetParam();
        return c.setter ? CallXuSetter(c, address_) : CallXuGetter(c, address_, outputs);
    }

    void *address_ = nullptr;
};

} // namespace

TEST_P(XuOnCamera, SendsItsCommandAndHandsBackTheReply)
{
    const XuWireCase &c = GetParam();
    // Primed before the capture starts, so the log lines of the white balance call are not
    // counted.
    const std::vector<BYTE> primed = Prime();
    BYTE previous[32];
    std::copy(primed.begin(), primed.end(), previous);
    LogCapture log;
    uint32_t outputs[5] = {};

    EXPECT_EQ(Call(outputs), 0);

    const std::vector<VcamWireRecord> wire = WireLog(Host().camera.id);
    ASSERT_EQ(wire.size(), 2u);
    for (size_t i = 0; i < wire.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(IsEqualGUID(wire[i].set, kCameraXuSet));
        EXPECT_EQ(wire[i].selector, c.selector);
        // The SET goes first and the GET second. Both flags combine the kernel streaming topology
        // bit, 0x10000000, with the type: 2 for SET and 1 for GET.
        EXPECT_EQ(wire[i].flags, i == 0 ? 0x10000002u : 0x10000001u);
        EXPECT_EQ(wire[i].nodeId, wire[0].nodeId);
        EXPECT_EQ(wire[i].propertyLength, 32u);
        EXPECT_EQ(wire[i].dataLength, 32u);
        EXPECT_EQ(wire[i].result, S_OK) << "the camera took the request on its vendor node";
    }
    // The expected request is built on top of the previous reply, because the buffer is reused and
    // bytes the command does not write still hold the old values.
    EXPECT_EQ(Request(wire[0]), XuExpectedRequest(c, previous));
    // The GET sends out the same buffer, so its request must equal what the SET left there.
    EXPECT_EQ(Request(wire[1]), Reply(wire[0]));
    if (!c.setter) {
        EXPECT_EQ(std::vector<uint32_t>(outputs, outputs + c.outputCount),
                  XuExpectedOutputs(c, wire[1].reply));
    }
    // The success line shows one value: a setter's first argument, or 0 if it takes none, and a
    // getter's last output, such as outputs[4] of five.
    const int shown = c.setter ? (c.arguments.empty() ? 0 : static_cast<int>(c.arguments[0]))
                               : static_cast<int>(outputs[c.outputCount - 1]);
    EXPECT_EQ(log.Count(XuFormat(c.passed, shown)), 1u);
}

TEST_P(XuOnCamera, ACameraThatRefusesGivesMinus1)
{
    const XuWireCase &c = GetParam();
    // Must run before the status is forced to 0, since priming expects its own call to succeed.
    Prime();
    VcamSetReplyStatus(Host().camera.id, 0);
    LogCapture log;
    uint32_t outputs[5] = {};

    EXPECT_EQ(Call(outputs), -1);

    const std::vector<VcamWireRecord> wire = WireLog(Host().camera.id);
    // The refusal arrives in the GET's reply, so both transfers still take place and the status
    // byte at statusAt is what turns the result into -1.
    ASSERT_EQ(wire.size(), 2u);
    EXPECT_EQ(wire[1].reply[c.statusAt], 0);
    // Some getters hand over the reply's values even when refused, and others leave the outputs
    // alone. The untouched ones are compared with the sentinel, not with the zeros that outputs
    // starts with.
    if (!c.setter && c.writesOnRefusal) {
        EXPECT_EQ(std::vector<uint32_t>(outputs, outputs + c.outputCount),
                  XuExpectedOutputs(c, wire[1].reply));
    } else if (!c.setter) {
        for (int i = 0; i < c.outputCount; ++i)
            EXPECT_EQ(outputs[i], XuSentinel(c));
    }
    if (c.failed != nullptr) {
        EXPECT_EQ(log.Count(c.failed), 1u);
    }
}

INSTANTIATE_TEST_SUITE_P(Controls, XuOnCamera, ::testing::ValuesIn(XuWireCases()),
                         [](const auto &info) { return XuCaseName(info.param); });

TEST(XuOnCameraExamples, TheUniqueIdentifier)
{
    XuHost &host = Host();
    host.OpenCamera();
    const BYTE id[8] = {0x11, 0x22, 0x33, 0x44, 0xA0, 0xB1, 0x0C, 0x0D};
    ASSERT_EQ(VcamSetUniqueIdBytes(host.camera.id, id), 0);
    VcamWireLogClear(host.camera.id);
    wchar_t text[UVCCAM_UNIQUE_ID_BUFFER] = {};

    ASSERT_EQ(UVCCAM_FN(host.dll, GetUniqueID)(text), 0);

    // The last four bytes come first: A0 B1 0C 0D, then 11 22 33 44. Each byte takes two digits,
    // so 0x0C keeps its leading zero.
    EXPECT_EQ(std::wstring(text), L"A0B10C0D11223344");
    const std::vector<VcamWireRecord> wire = WireLog(host.camera.id);
    // Two SET and GET pairs. Records 0 and 2 are the SETs, and byte 1 of the request tells them
    // apart: 0 in the first, 1 in the second.
    ASSERT_EQ(wire.size(), 4u);
    for (const VcamWireRecord &r : wire)
        EXPECT_EQ(r.selector, 2u);
    EXPECT_EQ(Request(wire[0]), std::vector<BYTE>(32, 0));
    EXPECT_EQ(wire[2].request[1], 1);
}

TEST(XuOnCameraExamples, TheFirmwareVersion)
{
    XuHost &host = Host();
    host.OpenCamera();
    // Major and minor take one byte each; revision and build take two, high byte first. So 01 00
    // reads as 256 and 00 2A as 42, and a swapped byte order would show.
    const BYTE version[6] = {1, 2, 0x01, 0x00, 0x00, 0x2A};
    ASSERT_EQ(VcamSetFirmwareVersionBytes(host.camera.id, version), 0);
    VcamWireLogClear(host.camera.id);
    FirmwareVersion record = {};

    ASSERT_EQ(UVCCAM_FN(host.dll, GetFirmwareVersion)(&record), 0);

    EXPECT_EQ(record.major, 1);
    EXPECT_EQ(record.minor, 2);
    EXPECT_EQ(record.revision, 256);
    EXPECT_EQ(record.build, 42);
    const std::vector<VcamWireRecord> wire = WireLog(host.camera.id);
    ASSERT_EQ(wire.size(), 1u) << "a single GET, no SET first";
    EXPECT_EQ(wire[0].selector, 1u);
    EXPECT_EQ(wire[0].flags, 0x10000001u);
}

TEST(XuOnCameraExamples, ValuesComeBackAsTheyWereSet)
{
    XuHost &host = Host();
    host.OpenCamera();

    ASSERT_EQ(UVCCAM_FN(host.dll, SetExposure)(0x00002710), 0);
    int32_t exposure[5] = {};
    ASSERT_EQ(UVCCAM_FN(host.dll, GetExposure)(&exposure[0], &exposure[1], &exposure[2],
                                                &exposure[3], &exposure[4]),
              0);
    EXPECT_EQ(exposure[0], 0x2710); // the camera reports the current value first

    // A negative value with more than 16 significant bits, so a lost sign or a truncated width
    // would show in the value read back.
    ASSERT_EQ(UVCCAM_FN(host.dll, SetOrlaCamExposureCompensation)(-1234567), 0);
    int32_t compensation = 0;
    ASSERT_EQ(UVCCAM_FN(host.dll, GetOrlaCamExposureCompensation)(&compensation), 0);
    EXPECT_EQ(compensation, -1234567);

    // Four different values, so that two swapped coordinates cannot pass unnoticed.
    ASSERT_EQ(UVCCAM_FN(host.dll, SetOrlaCamExpRoiMode)(9, 8, 7, 6), 0);
    uint8_t roi[4] = {};
    ASSERT_EQ(UVCCAM_FN(host.dll, GetOrlaCamExpRoiMode)(&roi[0], &roi[1], &roi[2], &roi[3]), 0);
    EXPECT_EQ(std::vector<uint8_t>(roi, roi + 4), (std::vector<uint8_t>{9, 8, 7, 6}));

    // The compensation is still -1234567 from above, so reading 0 afterwards shows that the
    // restore changed it.
    ASSERT_EQ(UVCCAM_FN(host.dll, RestoreDefault)(), 0);
    ASSERT_EQ(UVCCAM_FN(host.dll, GetOrlaCamExposureCompensation)(&compensation), 0);
    EXPECT_EQ(compensation, 0) << "the camera's default";
}

TEST(XuOnCameraExamples, FourHostThreadsNeverInterleaveTransactions)
{
    XuHost &host = Host();
    host.OpenCamera();
    VcamWireLogClear(host.camera.id);
    // Stays below 256 because the brightness thread casts the round to uint8_t; up to 249 each
    // round has a value of its own.
    constexpr int kRounds = 250;
    const UvccamDll &dll = host.dll;
    // Each thread owns one control, so its own round trips must come back exact.
    const std::vector<std::function<bool(int)>> work = {
        [&](int i) {
            uint8_t mode = 0xEE;
            // The && chain fixes the order: set, then get, then compare. Round 13 sets mode 5 and
            // must read 5 back.
            return UVCCAM_FN(dll, SetOrlaCamSceneMode)(static_cast<uint8_t>(i % 8)) == 0 &&
                   UVCCAM_FN(dll, GetOrlaCamSceneMode)(&mode) == 0 && mode == i % 8;
        },
        [&](int i) {
            uint8_t v[5] = {};
            return UVCCAM_FN(dll, SetBrightness)(static_cast<uint8_t>(i)) == 0 &&
                   UVCCAM_FN(dll, GetBrightness)(&v[0], &v[1], &v[2], &v[3], &v[4]) == 0 &&
                   v[0] == static_cast<uint8_t>(i);
        },
        [&](int i) {
            int32_t value = 0;
            return UVCCAM_FN(dll, SetOrlaCamExposureCompensation)(-i) == 0 &&
                   UVCCAM_FN(dll, GetOrlaCamExposureCompensation)(&value) == 0 && value == -i;
        },
        [&](int i) {
            uint16_t v[5] = {};
            const uint16_t gamma = static_cast<uint16_t>(100 + i);
            return UVCCAM_FN(dll, SetGamma)(gamma) == 0 &&
                   UVCCAM_FN(dll, GetGamma)(&v[0], &v[1], &v[2], &v[3], &v[4]) == 0 &&
                   v[0] == gamma;
        },
    };
    // One int per thread, so no two threads write the same element and no lock is needed. A
    // vector<bool> would not do, as its elements can share a byte.
    std::vector<int> wrong(work.size(), 0);
    std::vector<std::thread> threads;
    for (size_t t = 0; t < work.size(); ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < kRounds; ++i)
                wrong[t] += work[t](i) ? 0 : 1;
        });
    for (std::thread &thread : threads)
        thread.join();

    EXPECT_EQ(wrong, std::vector<int>(work.size(), 0));
    const std::vector<VcamWireRecord> wire = WireLog(host.camera.id);
    // Four threads, 250 rounds, a set and a get call per round and two transfers per call: 4000
    // records.
    ASSERT_EQ(wire.size(), work.size() * kRounds * 2 * 2);
    // Steps over the log in pairs. A transfer from another thread between a SET and its GET would
    // break the flag or thread check of that pair.
    for (size_t i = 0; i < wire.size(); i += 2) {
        SCOPED_TRACE(i);
        ASSERT_EQ(wire[i].flags, 0x10000002u);
        ASSERT_EQ(wire[i + 1].flags, 0x10000001u) << "each SET is followed by its own GET";
        ASSERT_EQ(wire[i + 1].threadId, wire[i].threadId);
        ASSERT_EQ(wire[i + 1].selector, wire[i].selector);
        ASSERT_EQ(Request(wire[i + 1]), Reply(wire[i]));
        // The camera echoes byte 1 of the request in its reply, which ties the answer to this
        // command even where two controls share a selector.
        ASSERT_EQ(wire[i + 1].reply[1], wire[i].request[1]) << "the reply is for this command";
    }
}
