/*
 * Lets a thread wait, on a handle or for a limited time, while still handling messages sent to its
 * windows: it wakes on QS_SENDMESSAGE, and a peek that removes nothing dispatches them.
 */
#include "message_wait.h"

namespace vcam {

void WaitHandlingSentMessages(HANDLE handle)
{
    for (;;) {
        DWORD result = MsgWaitForMultipleObjects(1, &handle, FALSE, INFINITE, QS_SENDMESSAGE);
        if (result != WAIT_OBJECT_0 + 1)
            return; // signalled, or the wait itself failed
        MSG message;
        // Peeking dispatches the pending sent messages and removes nothing.
        PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
    }
}

void HandleSentMessagesFor(DWORD ms)
{
    const ULONGLONG deadline = GetTickCount64() + ms;
    for (;;) {
        if (HIWORD(GetQueueStatus(QS_SENDMESSAGE)) & QS_SENDMESSAGE) {
            MSG message;
            PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
            return;
        }
        const ULONGLONG now = GetTickCount64();
        // Past this check now is below deadline, so the remaining time below cannot wrap round.
        if (now >= deadline)
            return;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(deadline - now),
                                  QS_SENDMESSAGE);
    }
}

} // namespace vcam
