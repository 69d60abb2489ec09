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

} // namespace vcam
