/*
 * Brings up the library and one camera in a fixed order, window, InitializeDShow, device list,
 * choice, InitializeDevice, and takes them down in reverse. The library's callbacks carry no
 * context, so they reach the session through file-level variables: statuses go to the session on
 * the tool's thread, stills to a queue under a mutex because they come from a streaming thread.
 * PumpUntil ties the two together by dispatching window messages and waking when a still's event
 * is set. A caller starts something, pumps until its condition holds, then takes what has
 * gathered.
 */
#include "session.h"

#include <mutex>

#include "clock.h"
#include "console.h"
#include "errors.h"
#include "library.h"
#include "numbers.h"
#include "platform_errors.h"
#include "text.h"
#include "window.h"

namespace cli {

namespace {

// Set by the constructor and cleared by Close. There is one pointer for the whole process, so the
// callbacks can serve only one live session at a time.
Session *g_session = nullptr;

// Stills arrive on the still branch's streaming thread.
std::mutex g_stillsMutex;
std::vector<std::vector<unsigned char>> g_stills;
// Auto-reset, created by the first session and kept for later ones. A wait that it ends also
// resets it, so whether a still is there is read from the queue, not from the event.
HANDLE g_stillArrived = nullptr;

} // namespace

std::vector<Camera> ListCameras()
{
    // Starts at -1 so that a null list with the count untouched (no device) can be told from a
    // null list with a count written (a failure).
    int32_t count = -1;
    DeviceListEntry *list = Uvccam().GetAvailableDevices(&count);
    if (list == nullptr) {
        if (count == -1)
            return {}; // no video input device at all
        throw Failure(Format("GetAvailableDevices answered no list (count %d: the properties of a "
                             "camera could not be read; --log shows why)",
                             static_cast<int>(count)));
    }
    std::vector<Camera> cameras;
    // The index is the position in the library's list. Names and paths are copied into strings
    // here because the list is released right after the loop.
    for (int32_t i = 0; i < count && i < UVCCAM_MAX_DEVICES; ++i)
        cameras.push_back({static_cast<size_t>(i), AnsiToUtf8(list[i].friendlyName),
                           AnsiToUtf8(list[i].devicePath), list[i].devicePath});
    Uvccam().ReleaseDeviceList(list);
    return cameras;
}

void CheckCameraSelector(const std::string &selector)
{
    if (!selector.empty() && !ParseInteger(selector, 0, 1 << 30) &&
        selector.compare(0, 2, "\\\\") != 0)
        throw UsageError(Format("--camera takes an index that 'uvccam list' shows or the beginning "
                                "of a device path (\\\\?\\usb#...), not '%s'",
                                selector.c_str()));
}

// The result refers into cameras, so that vector must outlive it; Session copies the entry into
// camera_.
const Camera &ChooseCamera(const std::vector<Camera> &cameras, const std::string &selector)
{
    if (selector.empty()) {
        if (cameras.empty())
            throw Failure("no camera attached");
        return cameras.front();
    }
    if (const std::optional<int64_t> index = ParseInteger(selector, 0, 1 << 30)) {
        // With 2 cameras attached, 0 and 1 pass and 2 fails.
        if (static_cast<size_t>(*index) >= cameras.size())
            throw Failure(Format("no camera %lld (%u attached)", static_cast<long long>(*index),
                                 static_cast<unsigned>(cameras.size())));
        return cameras[static_cast<size_t>(*index)];
    }
    CheckCameraSelector(selector);
    const Camera *found = nullptr;
    unsigned matches = 0;
    // Goes on after the first match so that an ambiguous beginning is refused with its number of
    // matches instead of silently opening the first.
    for (const Camera &camera : cameras)
        if (StartsWithIgnoringCase(camera.path, selector)) {
            found = found != nullptr ? found : &camera;
            ++matches;
        }
    if (matches == 0)
        throw Failure(Format("no attached camera has a path that begins with '%s'",
                             selector.c_str()));
    if (matches > 1)
        throw Failure(Format("%u attached cameras have a path that begins with '%s': give more of "
                             "the path, or an index",
                             matches, selector.c_str()));
    return *found;
}

Session::Session(const std::string &cameraSelector, CameraNeed need, bool showWindow)
{
    g_session = this;
    if (g_stillArrived == nullptr)
        g_stillArrived = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    window_ = CreateToolWindow(showWindow);
    if (window_ == nullptr)
        throw Failure(Format("cannot create the tool's window (%s)",
                             ErrorInWords(GetLastError()).c_str()));
    // A destructor does not run for an object whose constructor throws, so whatever was started
    // has to be closed here before the exception goes on.
    try {
        Check("InitializeDShow", [&] { return Uvccam().InitializeDShow(window_, OnStatus, OnFrame); });
        libraryStarted_ = true;
        const std::vector<Camera> cameras = ListCameras();
        // The library stays started without a camera in this case. A selector that names a camera
        // goes on to ChooseCamera, which throws when nothing is attached.
        if (cameras.empty() && need == CameraNeed::IfAttached && cameraSelector.empty())
            return;
        camera_ = ChooseCamera(cameras, cameraSelector);
        const LibraryCall open;
        const int64_t start = NowMicroseconds();
        const int32_t opened = Uvccam().InitializeDevice(camera_.ansiPath.c_str());
        openMilliseconds_ = MillisecondsSince(start);
        // 0 is both a failure and an open camera without its extension unit; the format count,
        // which changes nothing, answers "no device open" only in the first case.
        if (opened != UVCCAM_DEVICE_READY &&
            Uvccam().GetImageProperty(0, nullptr) == UVCCAM_NO_DEVICE)
            LibraryFailed("InitializeDevice", opened, &open, "the camera could not be opened");
        openedReady_ = opened == UVCCAM_DEVICE_READY;
        hasCamera_ = true;
    } catch (...) {
        Close();
        throw;
    }
}

Session::~Session()
{
    Close();
}

// Each step depends on its own flag, so this also works for a constructor that stopped halfway.
// The camera goes before the library, and the window last because the library was given it as its
// host. A removed camera is skipped, as the library closes that one itself.
void Session::Close()
{
    if (hasCamera_ && !removed_)
        Uvccam().DeinitializeDevice(); // also stops a preview that still runs
    hasCamera_ = false;
    if (libraryStarted_)
        Uvccam().DeinitializeDShow();
    libraryStarted_ = false;
    DestroyToolWindow(window_);
    window_ = nullptr;
    g_session = nullptr;
}

bool Session::VendorChannel()
{
    // -1 means not asked, 0 no, 1 yes. A "no" is kept as well, so the getter is called at most
    // once per session, and not at all unless InitializeDevice answered ready.
    if (vendorChannel_ < 0)
        vendorChannel_ =
            hasCamera_ && openedReady_ && Uvccam().GetFirmwareVersion(&firmware_) == UVCCAM_OK;
    return vendorChannel_ != 0;
}

void Session::RequireVendorChannel()
{
    if (!VendorChannel())
        throw Failure("the camera is open without its vendor channel (extension unit): vendor "
                      "controls cannot be reached");
}

// The condition is tested before interruption, closing and timeout, so it wins when several hold
// at once, and it is tested at least once even with a timeout of 0. OnStatus can run during the
// dispatch, so done() sees statuses from the same round.
WaitEnd Session::PumpUntil(const std::function<bool()> &done, DWORD timeoutMs)
{
    const ULONGLONG start = GetTickCount64();
    for (;;) {
        MSG message;
        // The queue is emptied before waiting, because the wait below wakes for new input and not
        // for messages that an earlier peek already saw and left.
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
        if (done())
            return WaitEnd::Done;
        if (Interrupted())
            return WaitEnd::Interrupted;
        if (CloseRequested())
            return WaitEnd::WindowClosed;
        DWORD wait = INFINITE;
        if (timeoutMs != INFINITE) {
            // With a timeout of 5000 ms and 1200 ms gone, the next wait is 3800 ms. The comparison
            // comes first so that the unsigned subtraction cannot wrap.
            const ULONGLONG elapsed = GetTickCount64() - start;
            if (elapsed >= timeoutMs)
                return WaitEnd::TimedOut;
            wait = static_cast<DWORD>(timeoutMs - elapsed);
        }
        const HANDLE events[] = {InterruptEvent(), g_stillArrived};
        // The result is not needed: whatever ended the wait, the loop tests every condition again.
        MsgWaitForMultipleObjects(2, events, FALSE, wait, QS_ALLINPUT);
    }
}

std::vector<int32_t> Session::TakeStatuses()
{
    // No lock here, unlike for the stills: statuses_ is filled and taken on the tool's thread.
    std::vector<int32_t> taken;
    taken.swap(statuses_);
    return taken;
}

std::vector<std::vector<unsigned char>> Session::TakeStills()
{
    std::lock_guard<std::mutex> lock(g_stillsMutex);
    std::vector<std::vector<unsigned char>> taken;
    // Swapping under the lock empties the queue without copying images, so the streaming thread is
    // held up only briefly.
    taken.swap(g_stills);
    return taken;
}

size_t Session::StillsWaiting() const
{
    std::lock_guard<std::mutex> lock(g_stillsMutex);
    return g_stills.size();
}

// Runs on the tool's thread: the library sends statuses to the window, or reports 3 and 4 from
// inside the export that caused them.
void __cdecl Session::OnStatus(int32_t *status)
{
    if (g_session == nullptr || status == nullptr)
        return;
    g_session->statuses_.push_back(*status);
    if (*status == UVCCAM_STATUS_OPEN_DEVICE_REMOVED)
        g_session->removed_ = true; // the library closes the camera when this returns
}

// Runs on the streaming thread, which must not call into the library.
void __cdecl Session::OnFrame(unsigned char *image, int32_t *length)
{
    if (image == nullptr || length == nullptr || *length <= 0)
        return;
    {
        std::lock_guard<std::mutex> lock(g_stillsMutex);
        // The bytes are copied, so the queue does not depend on the library's buffer after the
        // callback returns.
        g_stills.emplace_back(image, image + *length);
    }
    // Set after the still is queued and the lock released, so the woken thread finds the still and
    // does not run into a held mutex.
    SetEvent(g_stillArrived);
}

} // namespace cli
