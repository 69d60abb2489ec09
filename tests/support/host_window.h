// A real top-level window on the test thread, with waits that pump its messages.
#pragma once

#include <windows.h>

#include <functional>
#include <vector>

class HostWindow {
public:
    HostWindow(int width = 640, int height = 480);
    ~HostWindow();
    HostWindow(const HostWindow &) = delete;
    HostWindow &operator=(const HostWindow &) = delete;

    HWND Handle() const { return hwnd_; }

    // WM_COMMAND messages that reached the window's own procedure: (wParam, lParam).
    struct Command {
        WPARAM wParam;
        LPARAM lParam;
    };
    const std::vector<Command> &Commands() const { return commands_; }

    // Posts a sentinel message to the window and handles this thread's messages until it has
    // come: every message posted to this thread before it (the library's drains among them) has
    // been handled too. The sign that nothing more will come of an event already handled.
    bool AwaitSentinel();

private:
    static LRESULT CALLBACK Proc(HWND, UINT, WPARAM, LPARAM);
    HWND hwnd_ = nullptr;
    std::vector<Command> commands_;
    unsigned sentinelsPosted_ = 0;
    unsigned sentinelsCome_ = 0;
};

// A procedure a host (or a framework) puts above the library's on a window, forwarding every
// message; it notes the WM_COMMAND messages it saw. One at a time.
class WindowOverlay {
public:
    explicit WindowOverlay(HWND window);
    int Commands() const { return static_cast<int>(commands_.size()); }
    // The status codes (lParam) of the status messages (WM_COMMAND 1100) it saw.
    std::vector<LPARAM> Statuses() const;

private:
    static LRESULT CALLBACK Proc(HWND, UINT, WPARAM, LPARAM);
    static inline WindowOverlay *instance_ = nullptr;
    WNDPROC below_ = nullptr;
    std::vector<HostWindow::Command> commands_;
};

// Pumps this thread's messages until condition() holds or timeoutMs passes; true when it held.
bool PumpUntil(const std::function<bool()> &condition, DWORD timeoutMs = 5000);

// Pumps this thread's messages for a while (lets posted work run; not a wait for a condition).
void PumpFor(DWORD ms);

// The library's hidden window for device events in this process (its notification thread's), or
// null while that thread has not made it yet.
HWND LibraryNotificationWindow();

// The calling thread is still in the single-threaded apartment it entered (a host thread whose
// apartment the library left one time too many is not).
bool StillInTheApartment();
