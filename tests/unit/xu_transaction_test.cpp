// The transaction engine beyond one row at a time: the generic forms, the lines that only some
// rows log, what one control leaves in the buffer for the next, and serialisation.
#include <gtest/gtest.h>

#include <functional>
#include <thread>
#include <utility>

#include "camera.h"
#include "api_lock.h"
#include "log_capture.h"
#include "uvccam.h"
#include "xu_engine_fixture.h"
#include "xu_transaction.h"

namespace {

using XuTransactionTest = XuEngineTest;

// Drops the lines that equal the given text in full and keeps the others in order, repeats
// included. The tests below pass the bare line break, so that their expected lists hold only the
// lines with words.
std::vector<std::wstring> Without(const std::vector<std::wstring> &lines, const wchar_t *dropped)
{
    std::vector<std::wstring> kept;
    for (const std::wstring &line : lines)
        if (line != dropped)
            kept.push_back(line);
    return kept;
}

} // namespace

// One pass per generic form: the request must be 32 zero bytes apart from the positions in
// written, and the outputs must be consecutive reply bytes. For command 0x21 read through selector
// 7, bytes 1 and 2 go out as 0x21 and 1, and the five outputs are reply bytes 3 to 7, that is 0x83
// to 0x87.
TEST_F(XuTransactionTest, TheGenericFormsSendTheirBytesAndLogTheReply)
{
    // Any command identifier, also one no row uses, goes out in the form's shape.
    struct Form {
        const char *name;
        XuCommand command;
        ULONG selector;
        // The entry for byte 1, the command, has to come first: the expected log line takes its
        // control number from written[0].
        std::vector<std::pair<int, BYTE>> written; // position, value
        uint8_t statusAt;
        std::vector<uint32_t> sent;
        size_t outputs;
        // Counted in reply bytes, and used only when outputs is above 0.
        uint8_t outputFirst;
    };
    const Form forms[] = {
        {"SetCameraControlByte", SetCameraControlByteCommand(0x21), 7,
         {{1, 0x21}, {2, 2}, {3, 0x99}}, 8, {0x99}, 0, 0},
        {"GetCameraControlBytes", GetCameraControlBytesCommand(0x21), 7, {{1, 0x21}, {2, 1}}, 8,
         {}, 5, 3},
        {"SetOrlaControlByte", SetOrlaControlByteCommand(0x31), 6, {{1, 0x31}, {2, 0x77}}, 6,
         {0x77}, 0, 0},
        {"GetOrlaControlByte", GetOrlaControlByteCommand(0x30), 6, {{1, 0x30}}, 6, {}, 1, 2},
    };
    for (const Form &form : forms) {
        SCOPED_TRACE(form.name);
        node.ClearCalls();
        // The pattern has to be restored before the new status goes in. Otherwise the 1 that an
        // earlier form put at byte 8 would still be there when a form with its status at byte 6
        // runs, and a read of the wrong status byte could pass.
        ResetReply();
        AnswerWithStatus(form.statusAt, 1);
        LogCapture log;
        std::vector<uint32_t> outputs(form.outputs, 0);

        EXPECT_EQ(RunXuCommand(DefaultCamera(), form.command, form.sent, outputs), XuOutcome::Succeeded);

        const std::vector<XuCall> calls = node.Calls();
        // One SET and one GET. The test stops here on any other count, because the lines below
        // index into the calls.
        ASSERT_EQ(calls.size(), 2u);
        std::vector<BYTE> request(32, 0); // the generic forms clear all 32 bytes
        for (const auto &[at, value] : form.written)
            request[at] = value;
        EXPECT_EQ(Bytes(calls[0].request), request);
        EXPECT_EQ(calls[0].property.Property.Id, form.selector);
        for (size_t i = 0; i < form.outputs; ++i)
            EXPECT_EQ(outputs[i], reply[form.outputFirst + i]);
        // The 51 is reply byte 0, 0x33 in decimal. The control number is decimal too, so command
        // 0x21 shows up as 33.
        const std::wstring line = L"GetVideoControlRequestTRV 51 for control " +
                                  std::to_wstring(form.written[0].second) + L" \n";
        EXPECT_EQ(log.Count(line), 1u);
    }
}

// The same call runs with status 1 and then with status 0 at byte 8. The reply line appears both
// times, since the GET itself succeeds; the status alone changes the result line, the closing line
// and the return value.
TEST_F(XuTransactionTest, SetContrastLogsTheRoutinesResultAheadOfItsLine)
{
    AnswerWithStatus(8, 1);
    {
        // The inner scope ends this capture before the second one is made, so each comparison sees
        // the lines of a single call.
        LogCapture log;
        ASSERT_EQ(SetContrast(10), UVCCAM_OK);
        EXPECT_EQ(Without(log.Lines(), L"\r\n"),
                  (std::vector<std::wstring>{L"GetVideoControlRequestTRV 51 for control 2 \n",
                                             L"SetContrastValue result...1\r\n",
                                             L"SetContrastValue passed...\r\n"}));
    }
    AnswerWithStatus(8, 0);
    LogCapture log;
    ASSERT_EQ(SetContrast(10), UVCCAM_FAILED);
    EXPECT_EQ(Without(log.Lines(), L"\r\n"),
              (std::vector<std::wstring>{L"GetVideoControlRequestTRV 51 for control 2 \n",
                                         L"SetContrastValue result...0\r\n",
                                         L"SetContrastValue failed...\r\n"}));
}

// The value 3 appears in a line ahead of the transaction and again in the success line. Control 14
// is the command byte in decimal, 0x0E.
TEST_F(XuTransactionTest, SetOrlaCamFlipModeLogsTheValueInsteadOfAPlainSuccessLine)
{
    AnswerWithStatus(6, 1);
    LogCapture log;
    ASSERT_EQ(SetOrlaCamFlipMode(3), UVCCAM_OK);
    EXPECT_EQ(Without(log.Lines(), L"\r\n"),
              (std::vector<std::wstring>{L"SetOrlaCamFlipMode uFlipMode...3\r\n",
                                         L"GetVideoControlRequestTRV 51 for control 14 \n",
                                         L"Lumora::SetOrlaCamFlipMode passed uFlipMode...3\r\n"}));
}

TEST_F(XuTransactionTest, TheFrameRateReadLogsReplyBytesZeroAndOneAndItsSecondValue)
{
    // These bytes are set before AnswerWithStatus, which copies the whole reply into the node; a
    // later change to reply alone would not reach it. Byte 1 is only logged, while bytes 2 and 3
    // come back as the two values.
    reply[1] = 0x07;
    reply[2] = 30;
    reply[3] = 15;
    AnswerWithStatus(6, 1);
    uint8_t first = 0;
    uint8_t second = 0;
    LogCapture log;

    ASSERT_EQ(GetOrlaCamFrameRateControlVal(&first, &second), UVCCAM_OK);

    EXPECT_EQ(first, 30);
    EXPECT_EQ(second, 15);
    EXPECT_EQ(Without(log.Lines(), L"\r\n"),
              (std::vector<std::wstring>{L"GetFrameRateValueOrla 51 , 7 \n",
                                         L"GetOrlaCamFrameRateControlVal passed...15\r\n"}));
}

TEST_F(XuTransactionTest, TheFrameRateReadLogsItsReplyLineAlsoWhenTheGetFails)
{
    // The results are used up one per call, so the SET succeeds and the GET fails. The outputs
    // must then keep the 9 they start with, and E_FAIL shows up in the log as 80004005.
    node.results = {S_OK, E_FAIL};
    DefaultCamera().xuBuffer[0] = 0x12; // no clearing, and no reply: the line shows the request's bytes
    uint8_t first = 9;
    uint8_t second = 9;
    LogCapture log;

    EXPECT_EQ(GetOrlaCamFrameRateControlVal(&first, &second), UVCCAM_FAILED);

    EXPECT_EQ(log.Count(L"GetFrameRateValueOrla 18 , 21 \n"), 1u); // byte 1 is the command 0x15
    EXPECT_EQ(log.Count(L"Unable to obtain extension unit 80004005\n"), 1u);
    EXPECT_EQ(first, 9);
    EXPECT_EQ(second, 9);
}

// Both reads decode the same reply in different ways. Bytes 2 to 5 taken together, highest byte
// first, are 0xFFFFFFFE, which is -2 as a signed 32-bit value; byte 2 on its own is the unsigned
// 255.
TEST_F(XuTransactionTest, TheWrittenOutReadsLogTheirFirstValue)
{
    reply[2] = 0xFF; // exposure compensation -2, and 255 as the first region parameter
    reply[3] = 0xFF;
    reply[4] = 0xFF;
    reply[5] = 0xFE;
    AnswerWithStatus(6, 1);
    int32_t compensation = 0;
    uint8_t p[4] = {};
    LogCapture log;

    ASSERT_EQ(GetOrlaCamExposureCompensation(&compensation), UVCCAM_OK);
    ASSERT_EQ(GetOrlaCamExpRoiMode(&p[0], &p[1], &p[2], &p[3]), UVCCAM_OK);

    EXPECT_EQ(compensation, -2);
    EXPECT_EQ(log.Count(L"GetExposureCompensationOrla -2 \n"), 1u);
    EXPECT_EQ(log.Count(L"GetExpRoiModeOrla 255 \n"), 1u);
}

TEST_F(XuTransactionTest, AControlThatClearsNothingSendsWhatThePreviousReplyLeft)
{
    // GetGamma clears everything and leaves its reply; SetGamma then writes only bytes 1 to 4.
    AnswerWithStatus(13, 1);
    uint16_t v[5];
    ASSERT_EQ(GetGamma(&v[0], &v[1], &v[2], &v[3], &v[4]), UVCCAM_OK);
    // Taken before ClearCalls empties the record. This is what the GET left in the shared buffer,
    // so it is also what SetGamma starts from.
    const XuBytes gammaReply = node.Calls().back().reply;
    node.ClearCalls();

    ASSERT_EQ(SetGamma(0xBEEF), UVCCAM_OK);

    // Bytes other than 1 to 4 must go out as the last reply left them, including 0x33 at byte 0
    // and the old status 1 at byte 13. A clearing step added to SetGamma would change what is sent
    // and fail here.
    XuBytes expected = gammaReply;
    expected[1] = 0x05;
    expected[2] = 0x02;
    expected[3] = 0xBE;
    expected[4] = 0xEF;
    EXPECT_EQ(node.Calls().front().request, expected);
}

TEST_F(XuTransactionTest, SaveSettingsSendsOnlyItsCommandAndReadsItsStatusAtByte2)
{
    AnswerWithStatus(2, 1);
    ASSERT_EQ(SetSaveCameraSettings(), UVCCAM_OK);
    // The starting point is the fixture's previous pattern, 0x40 + i, because no transaction has
    // yet run in this test.
    XuBytes expected;
    std::copy(std::begin(previous), std::end(previous), expected.begin());
    expected[1] = 0x0F; // byte 2 keeps the previous reply's 0x42
    EXPECT_EQ(node.Calls().front().request, expected);

    // 0x82 is the pattern's own value at byte 2, so this takes the success status away again. The
    // two bytes set next need the explicit copy below, since AnswerWithStatus has already copied
    // the reply by then.
    AnswerWithStatus(2, 0x82);
    reply[8] = 1;
    reply[4] = 1; // a status in any other place does not count
    std::copy(std::begin(reply), std::end(reply), node.getReply.begin());
    LogCapture log;
    EXPECT_EQ(SetSaveCameraSettings(), UVCCAM_FAILED);
    EXPECT_FALSE(log.Contains(L"SaveCameraSettings")) << "no failure line of its own";
}

TEST_F(XuTransactionTest, TheDocumentedByteOrders)
{
    // The status for the exposure controls is at byte 23. The value bytes are changed after this
    // call, hence the second copy into the node.
    AnswerWithStatus(23, 1);
    reply[3] = 0x12;
    reply[4] = 0x34;
    reply[5] = 0x56;
    reply[6] = 0x78;
    std::copy(std::begin(reply), std::end(reply), node.getReply.begin());

    // Multi-byte values go out highest byte first: 0x0A0B0C0D puts 0x0A at byte 3 and 0x0D at byte
    // 6. The read below uses the same order, so 0x12, 0x34, 0x56, 0x78 from byte 3 on give
    // 0x12345678.
    ASSERT_EQ(SetExposure(0x0A0B0C0D), UVCCAM_OK);
    const XuBytes sent = node.Calls().front().request;
    EXPECT_EQ((std::vector<BYTE>{sent[3], sent[4], sent[5], sent[6]}),
              (std::vector<BYTE>{0x0A, 0x0B, 0x0C, 0x0D}));

    int32_t v[5];
    ASSERT_EQ(GetExposure(&v[0], &v[1], &v[2], &v[3], &v[4]), UVCCAM_OK);
    EXPECT_EQ(v[0], 0x12345678);
    EXPECT_EQ(v[1], static_cast<int32_t>(0x8788898A)); // bytes 7 to 10 of the reply pattern

    node.ClearCalls();
    AnswerWithStatus(13, 1);
    ASSERT_EQ(SetGamma(0x1234), UVCCAM_OK);
    const XuBytes gamma = node.Calls().front().request;
    EXPECT_EQ((std::vector<BYTE>{gamma[2], gamma[3], gamma[4]}),
              (std::vector<BYTE>{0x02, 0x12, 0x34}));

    node.ClearCalls();
    AnswerWithStatus(6, 1);
    ASSERT_EQ(RestoreDefault(), UVCCAM_OK);
    // All bytes but two are expected to be zero although the buffer still held the gamma reply,
    // which shows that RestoreDefault, unlike SetGamma, clears the buffer first.
    XuBytes restore{};
    restore[1] = 0xFF;
    restore[2] = 0x01;
    EXPECT_EQ(node.Calls().front().request, restore);
}

// In two's complement -123456 is 0xFFFE1DC0, sent highest byte first in bytes 2 to 5. Reading
// those bytes back must restore the sign.
TEST_F(XuTransactionTest, ANegativeExposureCompensationComesBackTheSame)
{
    AnswerWithStatus(6, 1);
    ASSERT_EQ(SetOrlaCamExposureCompensation(-123456), UVCCAM_OK);
    const XuBytes sent = node.Calls().front().request;
    EXPECT_EQ((std::vector<BYTE>{sent[2], sent[3], sent[4], sent[5]}),
              (std::vector<BYTE>{0xFF, 0xFE, 0x1D, 0xC0}));

    // A camera that hands the stored value back in the same four bytes.
    XuBytes echo = node.getReply;
    // The end of the range is exclusive, so bytes 2 to 5 are copied and the status 1 at byte 6
    // stays in place for the read.
    std::copy(sent.begin() + 2, sent.begin() + 6, echo.begin() + 2);
    node.getReply = echo;
    int32_t value = 0;
    ASSERT_EQ(GetOrlaCamExposureCompensation(&value), UVCCAM_OK);
    EXPECT_EQ(value, -123456);
}

TEST_F(XuTransactionTest, ConcurrentControlsNeverInterleaveOnTheWire)
{
    AnswerWithStatus(6, 1);
    reply[8] = 1;   // so the selector 7 byte controls succeed too
    reply[13] = 1;
    std::copy(std::begin(reply), std::end(reply), node.getReply.begin());
    node.yieldInCalls = true;
    constexpr int kRounds = 150;
    // The reads check a value as well as the result, to notice a buffer that another control wrote
    // to before the outputs were taken. SetGamma, for instance, puts 0x02 at byte 2, where the
    // flip mode read expects 0x82.
    std::vector<std::function<bool(int)>> work = {
        [](int i) { return SetOrlaCamSceneMode(static_cast<uint8_t>(i)) == UVCCAM_OK; },
        [](int) {
            uint8_t v[5];
            return GetBrightness(&v[0], &v[1], &v[2], &v[3], &v[4]) == UVCCAM_OK && v[0] == 0x83;
        },
        [](int i) { return SetGamma(static_cast<uint16_t>(i)) == UVCCAM_OK; },
        [](int) {
            uint8_t mode = 0;
            return GetOrlaCamFlipMode(&mode) == UVCCAM_OK && mode == 0x82;
        },
    };
    // One int per thread, written by that thread alone and read after the joins, so it needs no
    // lock. A std::vector<bool> would not do, because its neighbouring elements can share a byte.
    std::vector<int> failures(work.size(), 0);
    std::vector<std::thread> threads;
    // The lambda takes t by value because the loop goes on changing it; what it takes by reference
    // lives until after the joins.
    for (size_t t = 0; t < work.size(); ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < kRounds; ++i)
                failures[t] += work[t](i) ? 0 : 1;
        });
    for (std::thread &thread : threads)
        thread.join();

    EXPECT_EQ(failures, std::vector<int>(work.size(), 0));
    const std::vector<XuCall> calls = node.Calls();
    // Four threads, 150 rounds and two calls a round make 1200. The even count also keeps calls[i
    // + 1] within range below.
    ASSERT_EQ(calls.size(), work.size() * kRounds * 2);
    for (size_t i = 0; i < calls.size(); i += 2) {
        SCOPED_TRACE(i);
        ASSERT_FALSE(calls[i].IsGet());
        ASSERT_TRUE(calls[i + 1].IsGet()) << "a SET is followed by its own GET";
        ASSERT_EQ(calls[i + 1].threadId, calls[i].threadId);
        ASSERT_EQ(calls[i + 1].property.Property.Id, calls[i].property.Property.Id);
        // The GET must start from exactly the bytes its SET left. A difference would mean that
        // something wrote to the shared buffer between the two calls.
        ASSERT_EQ(calls[i + 1].request, calls[i].reply);
    }
}

namespace {

// Whether another thread could take the API lock at each debugger write of this thread.
std::vector<bool> *g_lockFreeAtWrite = nullptr;

// A vectored handler sees exceptions of the whole process, so it filters by code and does nothing
// while no vector is set. It runs on the thread that raised the exception, before that thread goes
// on, and so samples the lock at the moment of the write.
LONG CALLBACK NoteTheLockAtWrite(EXCEPTION_POINTERS *pointers)
{
    const DWORD code = pointers->ExceptionRecord->ExceptionCode;
    if (g_lockFreeAtWrite != nullptr && (code == DBG_PRINTEXCEPTION_C || code == 0x4001000A)) {
        bool free = false;
        // The attempt needs a second thread: a recursive mutex would let its owner in again, and
        // for a plain std::mutex trying from the owner is undefined. The join makes the answer
        // available before it is read.
        std::thread([&free] {
            free = ApiLock().try_lock();
            if (free)
                ApiLock().unlock();
        }).join();
        g_lockFreeAtWrite->push_back(free);
    }
    // Passes the exception on, so that the write is still handled as it would be without this
    // handler.
    return EXCEPTION_CONTINUE_SEARCH;
}

} // namespace

TEST_F(XuTransactionTest, AControlsLinesGoOutOnlyOnceItHasReleasedTheApiLock)
{
    AnswerWithStatus(6, 1);
    // The lines themselves and their order are those the control always wrote, also when its
    // routine catches an exception.
    const std::vector<std::wstring> succeeding = {L"GetVideoControlRequestTRV 51 for control 2 \n",
                                                  L"\r\n", L"SetOrlaCamSceneMode passed...\r\n",
                                                  L"\r\n"};
    // Call 0 is the SET, so when it throws there is no reply, and the list has no reply line.
    const std::vector<std::wstring> failing = {L"Exception SetSceneModeOrla...\r\n",
                                               L"SetOrlaCamSceneMode failed...\r\n", L"\r\n"};
    for (bool fails : {false, true}) {
        SCOPED_TRACE(fails ? "failing" : "succeeding");
        node.ClearCalls();
        node.throwOnCall = fails ? 0 : -1;
        LogCapture log;
        std::vector<bool> lockFree;
        void *handler = AddVectoredExceptionHandler(1, NoteTheLockAtWrite);
        // Set just around the call under test and cleared before anything is checked, so only the
        // control's own writes are noted and the pointer does not outlive the vector.
        g_lockFreeAtWrite = &lockFree;
        const int32_t result = SetOrlaCamSceneMode(3);
        g_lockFreeAtWrite = nullptr;
        RemoveVectoredExceptionHandler(handler);

        EXPECT_EQ(result, fails ? UVCCAM_FAILED : UVCCAM_OK);
        // Without this check, a handler that noted nothing would pass the next line, where two
        // empty vectors compare equal.
        ASSERT_FALSE(lockFree.empty());
        EXPECT_EQ(lockFree, std::vector<bool>(lockFree.size(), true));
        EXPECT_EQ(log.Lines(), fails ? failing : succeeding);
        // One note per captured line, four when succeeding and three when failing, so no line
        // escaped the lock check.
        EXPECT_EQ(log.Lines().size(), lockFree.size());
    }
}
