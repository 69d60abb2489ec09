// What a host reads about the library through the loaded DLL: the text of a failure on its
// thread, the text of a return code, the log callback beside the debugger output, the version.
#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "host_window.h"
#include "log_capture.h"
#include "uvccam_dll.h"
#include "vcam_fixture.h"

namespace {

// Drives the loaded DLL as a host does and checks what it tells about itself: the calling thread's
// failure record, return codes in words, log texts and the version. The fixture registers a window
// and idle callbacks before a test, then clears the log callback and closes the camera after it.
// Most tests make a call and read the record on the same thread, since the record belongs to the
// thread. The log tests pass their state through the callback's context pointer, so the
// registration has to end before that state does.
void __cdecl IgnoreStatus(int32_t *) {}
void __cdecl IgnoreFrame(unsigned char *, int32_t *) {}

// Cuts each wide character down to one char, which keeps ASCII text such as the device paths and
// messages used here but not other characters.
std::string Narrow(const std::wstring &text) { return std::string(text.begin(), text.end()); }

// A path of the camera's form that no device has.
constexpr char kNoSuchPath[] =
    "\\\\?\\usb#vid_2bd9&pid_0011&mi_00#9&deadbeef&0&0000#{65e8773d-8f56-11d0-a3b9-00a0c9223196}"
    "\\global";

class Diagnostics : public ::testing::Test {
protected:
    void SetUp() override
    {
        // When this fails GoogleTest skips the test body but still runs TearDown.
        ASSERT_EQ(UVCCAM_FN(dll, InitializeDShow)(window.Handle(), IgnoreStatus, IgnoreFrame), 0);
    }
    void TearDown() override
    {
        // Comes before the close: if an assertion ended a test early, its callback state was a
        // local that is already gone, and closing the camera may write log lines.
        UVCCAM_FN(dll, SetLogCallback)(nullptr, nullptr, UVCCAM_LOG_OFF);
        // The answer is ignored, as UVCCAM_NO_DEVICE is normal for a test that opened no camera or
        // closed it itself.
        UVCCAM_FN(dll, DeinitializeDevice)();
    }

    // The calling thread's last failure as a host reads it: the size first, then the text.
    std::wstring LastFailure() const
    {
        // The size counts the terminator: "StartPreview: no camera is open" has 31 characters and
        // gives 32, an empty text gives 1.
        const int32_t needed = UVCCAM_FN(dll, GetLastFailureText)(nullptr, 0);
        EXPECT_GE(needed, 1);
        // Filled with '#' so that the terminator found below must have been written by the
        // library. Without one, find gives npos and resize throws, which fails the test.
        std::wstring text(static_cast<size_t>(needed > 0 ? needed : 1), L'#');
        EXPECT_EQ(UVCCAM_FN(dll, GetLastFailureText)(text.data(), needed), needed);
        text.resize(text.find(L'\0'));
        return text;
    }
    // Reads the same record as LastFailure; 0 means that the failure had no platform code behind
    // it.
    int32_t LastCode() const { return UVCCAM_FN(dll, GetLastFailureCode)(); }

    // A fatal assertion in here leaves only this helper, so the calling test goes on after a
    // failed open. The expected answer is a parameter because InitializeDevice can report a
    // failure with the camera open.
    void Open(const VcamDevice &device, int32_t expected = UVCCAM_DEVICE_READY)
    {
        ASSERT_EQ(UVCCAM_FN(dll, InitializeDevice)(Narrow(device.path).c_str()), expected);
    }

    // Declared first, so it is destroyed last: the DLL is still loaded while the window and the
    // virtual devices go.
    UvccamDll dll;
    VcamDevices devices;
    HostWindow window{320, 240};
};

struct FailureCase {
    const char *what;
    // Answers int64_t so that calls with different return types fit one table; the one that
    // returns a pointer is folded to 0 or 1.
    std::function<int64_t(const UvccamDll &)> call;
    int64_t answer;
    const wchar_t *text;
    // When it is not 0, the text ends with the same value in hexadecimal, as E_POINTER does with
    // 0x80004003.
    int32_t code;
};

} // namespace

TEST_F(Diagnostics, EachFailureWithoutACameraSaysWhatFailed)
{
    // The rows share one fixture in which no camera is ever opened, so each call also has to
    // replace the record that the row before it left.
    const FailureCase cases[] = {
        {"no camera for the preview", [](const UvccamDll &d) { return UVCCAM_FN(d, StartPreview)(); },
         UVCCAM_NO_DEVICE, L"StartPreview: no camera is open", 0},
        {"no camera to stop", [](const UvccamDll &d) { return UVCCAM_FN(d, StopPreview)(); },
         UVCCAM_NO_DEVICE, L"StopPreview: no camera is open", 0},
        {"no camera to close",
         [](const UvccamDll &d) { return UVCCAM_FN(d, DeinitializeDevice)(); }, UVCCAM_NO_DEVICE,
         L"DeinitializeDevice: no camera is open", 0},
        {"no camera for a still",
         [](const UvccamDll &d) { return UVCCAM_FN(d, CaptureStillFrame)(); }, UVCCAM_NO_DEVICE,
         L"CaptureStillFrame: no camera is open", 0},
        {"no camera for a vendor control",
         [](const UvccamDll &d) { return UVCCAM_FN(d, SetBrightness)(3); }, UVCCAM_NO_DEVICE,
         L"SetBrightness: no camera is open", 0},
        {"a null out-pointer, checked before the camera",
         [](const UvccamDll &d) {
             // Four of the five pointers are valid, so a single null is enough to be refused. No
             // camera is open either, yet the answer is not UVCCAM_NO_DEVICE.
             uint8_t v = 0;
             return UVCCAM_FN(d, GetBrightness)(&v, &v, nullptr, &v, &v);
         },
         UVCCAM_FAILED, L"GetBrightness: a required argument is null (0x80004003)",
         static_cast<int32_t>(E_POINTER)},
        {"a null identifier buffer", [](const UvccamDll &d) { return UVCCAM_FN(d, GetUniqueID)(nullptr); },
         UVCCAM_FAILED, L"GetUniqueID: a required argument is null (0x80004003)",
         static_cast<int32_t>(E_POINTER)},
        {"a null format record",
         [](const UvccamDll &d) { return UVCCAM_FN(d, SetImageProperty)(0, nullptr); },
         UVCCAM_FAILED, L"SetImageProperty: a required argument is null (0x80004003)",
         static_cast<int32_t>(E_POINTER)},
        {"a null path", [](const UvccamDll &d) { return UVCCAM_FN(d, InitializeDevice)(nullptr); },
         UVCCAM_DEVICE_OPEN_FAILED, L"InitializeDevice: a required argument is null (0x80004003)",
         static_cast<int32_t>(E_POINTER)},
        {"a path no camera has",
         [](const UvccamDll &d) { return UVCCAM_FN(d, InitializeDevice)(kNoSuchPath); },
         UVCCAM_DEVICE_OPEN_FAILED, L"InitializeDevice: no supported camera has that device path", 0},
        {"a null count",
         [](const UvccamDll &d) {
             // A null list becomes 0, the answer this row expects, and a list would become 1.
             return UVCCAM_FN(d, GetAvailableDevices)(nullptr) == nullptr ? 0 : 1;
         },
         0, L"GetAvailableDevices: a required argument is null (0x80004003)",
         static_cast<int32_t>(E_POINTER)},
        {"a null callback",
         [](const UvccamDll &d) {
             // The window value 1 is made up but not null, which leaves the status callback as the
             // only missing argument.
             return UVCCAM_FN(d, InitializeDShow)(reinterpret_cast<HWND>(1), nullptr, IgnoreFrame);
         },
         UVCCAM_MISSING, L"InitializeDShow: a required argument is null (0x80004003)",
         static_cast<int32_t>(E_POINTER)},
    };
    for (const FailureCase &c : cases) {
        SCOPED_TRACE(c.what);
        // The call has to come first and the reads after it on this thread. Reading the code last
        // also shows that reading the text does not clear it.
        EXPECT_EQ(c.call(dll), c.answer);
        EXPECT_EQ(LastFailure(), c.text);
        EXPECT_EQ(LastCode(), c.code);
    }
}

TEST_F(Diagnostics, EachCallStartsTheRecordAfreshAndEachThreadHasItsOwn)
{
    ASSERT_EQ(UVCCAM_FN(dll, StartPreview)(), UVCCAM_NO_DEVICE);
    ASSERT_EQ(LastFailure(), L"StartPreview: no camera is open");

    // Reading it changes nothing; another thread has nothing of it.
    EXPECT_EQ(LastFailure(), L"StartPreview: no camera is open");
    // These starting values differ from the expected empty text and 0, so the checks fail if the
    // thread never wrote them.
    std::wstring other = L"unread";
    int32_t otherCode = -1;
    // The thread is joined at once, so the locals it writes by reference can be read afterwards
    // without a lock.
    std::thread([&] {
        other = LastFailure();
        otherCode = LastCode();
    }).join();
    EXPECT_EQ(other, L"");
    EXPECT_EQ(otherCode, 0);

    // A call that succeeds leaves no failure behind.
    devices.Add(VCAM_MODEL_SUPPORTED);
    int32_t count = 0;
    DeviceListEntry *list = UVCCAM_FN(dll, GetAvailableDevices)(&count);
    ASSERT_NE(list, nullptr);
    // Released before the record is read, so neither the listing nor the release may leave a
    // failure.
    UVCCAM_FN(dll, ReleaseDeviceList)(list);
    EXPECT_EQ(LastFailure(), L"");
    // The terminator alone.
    EXPECT_EQ(UVCCAM_FN(dll, GetLastFailureText)(nullptr, 0), 1);
}

TEST_F(Diagnostics, TheOpenCameraSaysWhyItsCallsFail)
{
    const VcamDevice camera = devices.Add(VCAM_MODEL_SUPPORTED);
    VcamLibrary &vcam = devices.Vcam();
    // The preview is never started in this test; the first check and the format checks at the end
    // depend on that.
    Open(camera);

    EXPECT_EQ(UVCCAM_FN(dll, StopPreview)(), UVCCAM_NOT_RUNNING);
    EXPECT_EQ(LastFailure(), L"StopPreview: the preview is not running");

    // The camera answers with a failing status byte.
    ASSERT_EQ(vcam.SetReplyStatus(camera.id, 0), 0);
    EXPECT_EQ(UVCCAM_FN(dll, SetContrast)(5), UVCCAM_FAILED);
    EXPECT_EQ(LastFailure(), L"SetContrast: the camera refused the vendor command");
    // The refusal is a status byte from the camera, not a platform error, so there is no code to
    // report.
    EXPECT_EQ(LastCode(), 0);
    // Takes the forced status away, so that the failures below come only from the errors injected
    // there.
    ASSERT_EQ(vcam.SetReplyStatus(camera.id, -1), 0);

    // The request never reaches the camera: the platform's code, and what it means where it
    // says more than the step.
    const struct {
        // HRESULT_FROM_WIN32 puts the Win32 number in the low word: ERROR_BUSY is 170, or 0xAA,
        // which gives 0x800700AA. Two rows share the same words, and only the code tells them
        // apart.
        HRESULT code;
        const wchar_t *text;
    } refusals[] = {
        {E_FAIL, L"GetGain: the vendor command could not be sent to the camera (0x80004005)"},
        {HRESULT_FROM_WIN32(ERROR_BUSY),
         L"GetGain: the camera is in use by another application (0x800700AA)"},
        {HRESULT_FROM_WIN32(ERROR_NO_SYSTEM_RESOURCES),
         L"GetGain: the camera is in use by another application (0x800705AA)"},
        {HRESULT_FROM_WIN32(ERROR_DEVICE_NOT_CONNECTED),
         L"GetGain: the camera is no longer connected (0x8007048F)"},
    };
    for (const auto &refusal : refusals) {
        SCOPED_TRACE(Narrow(refusal.text));
        // Armed again in each round, for one call, just before the GetGain that is to meet it.
        ASSERT_EQ(vcam.FailPropertyCalls(camera.id, 1, refusal.code), 0);
        uint8_t v[5] = {};
        EXPECT_EQ(UVCCAM_FN(dll, GetGain)(&v[0], &v[1], &v[2], &v[3], &v[4]), UVCCAM_FAILED);
        EXPECT_EQ(LastFailure(), refusal.text);
        // HRESULT is a long, so the cast only changes the type and keeps the bits.
        EXPECT_EQ(LastCode(), static_cast<int32_t>(refusal.code));
    }

    // The format is set, but hosts hear -1 when the preview was not running before.
    ImageProperty current = {};
    // Setting the camera's own current format rules out an unknown format as the reason for the -1
    // below.
    ASSERT_EQ(UVCCAM_FN(dll, GetCurrentImageProperty)(0, &current), UVCCAM_OK);
    EXPECT_EQ(UVCCAM_FN(dll, SetImageProperty)(0, &current), UVCCAM_FAILED);
    EXPECT_EQ(LastFailure(), L"SetImageProperty: the format is set, but the preview was not "
                             L"running before (it stays stopped)");
    ImageProperty unlisted = current;
    // Only the width is changed, so the size is the one thing that can fail to match.
    unlisted.width = 4321;
    EXPECT_EQ(UVCCAM_FN(dll, SetImageProperty)(0, &unlisted), UVCCAM_FAILED);
    EXPECT_EQ(LastFailure(),
              L"SetImageProperty: the pin has no format of that size (the preview stays stopped)");
}

TEST_F(Diagnostics, CamerasWithoutPartsSayWhatIsMissing)
{
    {
        const VcamDevice camera = devices.Add(VCAM_MODEL_NO_XU_NODE);
        Open(camera);
        // A set and a get are both tried, as the reason must be the same while the name in front
        // follows the export called.
        EXPECT_EQ(UVCCAM_FN(dll, SetBrightness)(3), UVCCAM_FAILED);
        EXPECT_EQ(LastFailure(),
                  L"SetBrightness: the camera's vendor channel (extension unit) is not open");
        FirmwareVersion version;
        EXPECT_EQ(UVCCAM_FN(dll, GetFirmwareVersion)(&version), UVCCAM_FAILED);
        EXPECT_EQ(LastFailure(),
                  L"GetFirmwareVersion: the camera's vendor channel (extension unit) is not open");
        // Has to succeed, because the next block opens a different camera through the same
        // library.
        ASSERT_EQ(UVCCAM_FN(dll, DeinitializeDevice)(), UVCCAM_OK);
    }
    {
        const VcamDevice camera = devices.Add(VCAM_MODEL_NO_STILL_PIN);
        Open(camera);
        EXPECT_EQ(UVCCAM_FN(dll, CaptureStillFrame)(), UVCCAM_FAILED);
        EXPECT_EQ(LastFailure(), L"CaptureStillFrame: the camera has no still capture");
        ASSERT_EQ(UVCCAM_FN(dll, DeinitializeDevice)(), UVCCAM_OK);
    }
    {
        // Open, but its topology cannot be reached: InitializeDevice's 0 with the camera open.
        const IID topologyInfo = {0x720D4AC0, 0x7533, 0x11D0,
                                  {0xA5, 0xD6, 0x28, 0xDB, 0x04, 0xC1, 0x00, 0x00}};
        const VcamDevice camera = devices.Add(VCAM_MODEL_SUPPORTED);
        // Armed before the open, since InitializeDevice is the call that meets the failure.
        ASSERT_EQ(devices.Vcam().FailInterface(camera.id, topologyInfo, 1), 0);
        Open(camera, UVCCAM_DEVICE_OPEN_FAILED);
        EXPECT_EQ(LastFailure(), L"InitializeDevice: the camera is open, but its vendor channel "
                                 L"(extension unit) cannot be reached");
        // UVCCAM_OK proves that the camera was open in spite of the failed answer; without one
        // this call gives UVCCAM_NO_DEVICE.
        EXPECT_EQ(UVCCAM_FN(dll, DeinitializeDevice)(), UVCCAM_OK);
    }
}

TEST_F(Diagnostics, ReturnCodesInWords)
{
    // The last two rows hold values outside the set of codes: they get a fixed text too, not an
    // empty one.
    const struct {
        int32_t code;
        const wchar_t *text;
    } cases[] = {
        {UVCCAM_OK, L"success"},
        {UVCCAM_FAILED, L"failed"},
        {UVCCAM_NO_DEVICE, L"no camera is open"},
        {UVCCAM_NOT_RUNNING, L"the preview is not running"},
        {UVCCAM_MISSING, L"a required argument or the status callback is missing"},
        {UVCCAM_NO_FRAME, L"no preview frame has come yet"},
        {-3, L"not a return code of the library"},
        {7, L"not a return code of the library"},
    };
    for (const auto &c : cases) {
        // The longest text here has 53 characters, so with its terminator it takes 54 of the 80.
        wchar_t text[80];
        const int32_t needed = UVCCAM_FN(dll, GetReturnCodeText)(c.code, text, 80);
        EXPECT_EQ(std::wstring(text), c.text);
        // The size includes the terminator, so "success" gives 8.
        EXPECT_EQ(needed, static_cast<int32_t>(wcslen(c.text) + 1));
    }
}

namespace {

// What the log callback received, with the thread that wrote each text.
struct Received {
    // Guards the three vectors, which grow together: index i is the same write in each of them.
    std::mutex lock;
    std::vector<std::wstring> texts;
    std::vector<int32_t> levels;
    std::vector<DWORD> threads;
};

void __cdecl Collect(void *context, int32_t level, const wchar_t *text)
{
    auto *received = static_cast<Received *>(context);
    std::lock_guard<std::mutex> guard(received->lock);
    // Makes a copy, so the text can be compared after the callback has returned.
    received->texts.emplace_back(text);
    received->levels.push_back(level);
    // Taken inside the callback, so it names the thread on which the library made the call.
    received->threads.push_back(GetCurrentThreadId());
}

} // namespace

TEST_F(Diagnostics, TheLogCallbackHearsWhatTheDebuggerHearsInOrder)
{
    const VcamDevice camera = devices.Add(VCAM_MODEL_SUPPORTED);
    Received received;
    // Listens from before the registration until after its end. The lists can only be equal if
    // SetLogCallback itself writes no line that just one side hears.
    LogCapture debugger;
    ASSERT_EQ(UVCCAM_FN(dll, SetLogCallback)(Collect, &received, UVCCAM_LOG_ALL), UVCCAM_OK);

    Open(camera);
    ASSERT_EQ(UVCCAM_FN(dll, StartPreview)(), UVCCAM_OK);
    uint8_t v[5] = {};
    ASSERT_EQ(UVCCAM_FN(dll, GetBrightness)(&v[0], &v[1], &v[2], &v[3], &v[4]), UVCCAM_OK);
    ASSERT_EQ(UVCCAM_FN(dll, StopPreview)(), UVCCAM_OK);
    ASSERT_EQ(UVCCAM_FN(dll, DeinitializeDevice)(), UVCCAM_OK);
    // Ended before the comparison, so nothing is added while the lists are read and the library no
    // longer points at the local state.
    ASSERT_EQ(UVCCAM_FN(dll, SetLogCallback)(nullptr, nullptr, UVCCAM_LOG_OFF), UVCCAM_OK);

    std::lock_guard<std::mutex> guard(received.lock);
    // Every write, as written and in order: the callback's texts are the debugger's lines. The
    // streaming threads write nothing here, so both lists are this thread's.
    EXPECT_EQ(received.texts, debugger.Lines());
    // Keeps two empty or nearly empty lists from passing as equal.
    EXPECT_GT(received.texts.size(), 20u);
    for (size_t i = 0; i < received.texts.size(); ++i) {
        // No call in this run fails, so no text carries the failure level.
        EXPECT_EQ(received.levels[i], UVCCAM_LOG_ALL);
        EXPECT_EQ(received.threads[i], GetCurrentThreadId());
    }
}

TEST_F(Diagnostics, TheLogCallbackAtTheFailureLevelHearsEachFailureOnce)
{
    const VcamDevice camera = devices.Add(VCAM_MODEL_SUPPORTED);
    Received received;
    ASSERT_EQ(UVCCAM_FN(dll, SetLogCallback)(Collect, &received, UVCCAM_LOG_FAILURES), UVCCAM_OK);

    EXPECT_EQ(UVCCAM_FN(dll, StartPreview)(), UVCCAM_NO_DEVICE);
    // The open and the start succeed and so must add nothing at this level.
    Open(camera);
    ASSERT_EQ(UVCCAM_FN(dll, StartPreview)(), UVCCAM_OK);
    ASSERT_EQ(devices.Vcam().SetReplyStatus(camera.id, 0), 0);
    EXPECT_EQ(UVCCAM_FN(dll, SetGameMode)(1), UVCCAM_FAILED);
    EXPECT_EQ(UVCCAM_FN(dll, SetLogCallback)(nullptr, nullptr, UVCCAM_LOG_OFF), UVCCAM_OK);
    // The preview is already running, and starting it again still answers UVCCAM_OK.
    EXPECT_EQ(UVCCAM_FN(dll, StartPreview)(), UVCCAM_OK); // heard by nobody

    std::lock_guard<std::mutex> guard(received.lock);
    // A failure's log line is the text of its record with a line end added.
    EXPECT_EQ(received.texts, (std::vector<std::wstring>{
                                  L"StartPreview: no camera is open\r\n",
                                  L"SetGameMode: the camera refused the vendor command\r\n"}));
    EXPECT_EQ(received.levels, (std::vector<int32_t>{UVCCAM_LOG_FAILURES, UVCCAM_LOG_FAILURES}));
}

TEST_F(Diagnostics, VendorLinesReachTheCallbackOnTheThreadThatWritesThem)
{
    const VcamDevice camera = devices.Add(VCAM_MODEL_SUPPORTED);
    Open(camera);
    Received received;
    ASSERT_EQ(UVCCAM_FN(dll, SetLogCallback)(Collect, &received, UVCCAM_LOG_ALL), UVCCAM_OK);

    // The vendor controls write their lines after the library's lock: each thread's own lines
    // reach the callback on that thread, in the order that thread wrote them.
    constexpr int kThreads = 3;
    constexpr int kCalls = 20;
    // Sized before the threads start, so each one writes its own slot without a lock and the
    // vector never moves.
    std::vector<DWORD> ids(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            // The index t is captured by value because the loop goes on changing it while the
            // thread runs.
            ids[t] = GetCurrentThreadId();
            for (int i = 0; i < kCalls; ++i)
                UVCCAM_FN(dll, SetLEDBrightness)(static_cast<uint8_t>(i));
        });
    // After the joins no vendor call is left running, and the ids can be read here.
    for (std::thread &thread : threads)
        thread.join();
    ASSERT_EQ(UVCCAM_FN(dll, SetLogCallback)(nullptr, nullptr, UVCCAM_LOG_OFF), UVCCAM_OK);

    // One thread's calls alone, as a reference for what each thread must have written.
    LogCapture reference;
    // The same values 0 to 19 in the same order as in each thread, now with the callback cleared,
    // so only the capture hears them.
    for (int i = 0; i < kCalls; ++i)
        UVCCAM_FN(dll, SetLEDBrightness)(static_cast<uint8_t>(i));
    std::lock_guard<std::mutex> guard(received.lock);
    for (int t = 0; t < kThreads; ++t) {
        // Picks one thread's lines out of the mixed list and keeps their order; how the threads
        // interleaved does not matter.
        std::vector<std::wstring> own;
        for (size_t i = 0; i < received.texts.size(); ++i)
            if (received.threads[i] == ids[t])
                own.push_back(received.texts[i]);
        EXPECT_EQ(own, reference.Lines()) << "thread " << t;
    }
}

namespace {

// A callback that registers another one from inside, and counts the texts of the calls it makes.
struct Reentrant {
    const UvccamDll *dll = nullptr;
    // Counts the entries into the callback, which must end at 1.
    std::atomic<int> calls{0};
    std::atomic<int> refused{0};
};

void __cdecl RegisterFromInside(void *context, int32_t, const wchar_t *)
{
    auto *state = static_cast<Reentrant *>(context);
    // The first entry sees 0 and goes on. A later one is only counted and returns, which also
    // keeps the callback from calling itself without end.
    if (state->calls++ != 0)
        return;
    // Refused, and the lines of a call made in here go to the debugger only.
    if (UVCCAM_FN(*state->dll, SetLogCallback)(nullptr, nullptr, UVCCAM_LOG_OFF) == UVCCAM_FAILED)
        ++state->refused;
    // Fails for want of a camera, and so writes the very lines that the callback must not hear.
    UVCCAM_FN(*state->dll, StartPreview)();
}

} // namespace

TEST_F(Diagnostics, TheLogCallbackCannotReplaceItselfAndDoesNotHearItsOwnCalls)
{
    Reentrant state;
    state.dll = &dll;
    LogCapture debugger;
    ASSERT_EQ(UVCCAM_FN(dll, SetLogCallback)(RegisterFromInside, &state, UVCCAM_LOG_ALL),
              UVCCAM_OK);
    // Writes a single failure line, which is the one call the callback gets.
    EXPECT_EQ(UVCCAM_FN(dll, StopPreview)(), UVCCAM_NO_DEVICE);
    // The same call that was refused inside the callback is accepted outside it.
    EXPECT_EQ(UVCCAM_FN(dll, SetLogCallback)(nullptr, nullptr, UVCCAM_LOG_OFF), UVCCAM_OK);

    EXPECT_EQ(state.refused.load(), 1);
    // StopPreview writes no line without a camera; the only texts are StartPreview's and the
    // failure lines, of which the callback heard its own call's none.
    EXPECT_TRUE(debugger.Contains(L"StartPreview ++\r\n"));
    // The inner lines did reach the debugger, so a count of 1 means they were kept from the
    // callback, not that there were none.
    EXPECT_EQ(state.calls.load(), 1);
    // The levels 3 and -1 are refused, so Collect is never called with this null context.
    EXPECT_EQ(UVCCAM_FN(dll, SetLogCallback)(Collect, nullptr, 3), UVCCAM_FAILED);
    EXPECT_EQ(UVCCAM_FN(dll, SetLogCallback)(Collect, nullptr, -1), UVCCAM_FAILED);
}

namespace {

// A callback that holds its caller inside until released, and tells whether the state it uses
// was let go of while it still ran.
struct Held {
    // Both events are manual-reset and start unset: once set they stay so, and a wait that begins
    // later still passes.
    HANDLE entered = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    // Set by the host once the replacement has returned, as if it had freed the state.
    std::atomic<bool> letGo{false};
    std::atomic<bool> usedAfterLetGo{false};
    ~Held()
    {
        CloseHandle(entered);
        CloseHandle(release);
    }
};

void __cdecl HoldInside(void *context, int32_t, const wchar_t *)
{
    auto *held = static_cast<Held *>(context);
    SetEvent(held->entered);
    // The time-out of 10 seconds lets a broken run end instead of hanging.
    WaitForSingleObject(held->release, 10000);
    // Checked after the wait: true here means that the replacement returned while this call was
    // still inside.
    if (held->letGo.load())
        held->usedAfterLetGo = true;
}

} // namespace

TEST_F(Diagnostics, ReplacingTheLogCallbackWaitsForItsCallsOnOtherThreads)
{
    Held held;
    ASSERT_EQ(UVCCAM_FN(dll, SetLogCallback)(HoldInside, &held, UVCCAM_LOG_FAILURES), UVCCAM_OK);
    // A failure on another thread is held inside the callback.
    std::thread writer([&] { UVCCAM_FN(dll, StartPreview)(); });
    // The writer must be inside the callback before the replacement starts, or there would be no
    // call for it to wait for.
    ASSERT_EQ(WaitForSingleObject(held.entered, 10000), WAIT_OBJECT_0);

    // The host lets go of the callback's state as soon as the replacement returns.
    std::atomic<bool> replacing{false};
    std::thread replacer([&] {
        replacing = true;
        EXPECT_EQ(UVCCAM_FN(dll, SetLogCallback)(nullptr, nullptr, UVCCAM_LOG_OFF), UVCCAM_OK);
        // Runs only after SetLogCallback has returned, which is what the check in HoldInside
        // relies on.
        held.letGo = true;
    });
    // Holds the release back until the replacing thread is running.
    while (!replacing.load())
        SwitchToThread();
    SetEvent(held.release);
    // Both threads use locals of this test, so they are joined before those go out of scope.
    replacer.join();
    writer.join();
    EXPECT_FALSE(held.usedAfterLetGo.load());
}

TEST_F(Diagnostics, TheLoadedLibraryTellsItsVersionAndFlavour)
{
    LibraryVersion version = {};
    ASSERT_EQ(UVCCAM_FN(dll, GetLibraryVersion)(&version), UVCCAM_OK);
    EXPECT_EQ(version.major, UVCCAM_VERSION_MAJOR);
    EXPECT_EQ(version.minor, UVCCAM_VERSION_MINOR);
    EXPECT_EQ(version.patch, UVCCAM_VERSION_PATCH);
    // A DLL loads only into a process of its own bitness, so the test's pointer size tells which
    // flavour to expect.
    EXPECT_EQ(version.flavour, sizeof(void *) == 8 ? UVCCAM_FLAVOUR_X64 : UVCCAM_FLAVOUR_X86);
    EXPECT_EQ(UVCCAM_FN(dll, GetLibraryVersion)(nullptr), UVCCAM_FAILED);
}
