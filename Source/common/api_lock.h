// One library-wide lock: it serialises every export and the close that follows the removal of
// the open camera, so device state, graph objects and the extension-unit channel's shared request
// and buffer are never used by two threads at once. Recursive, because host callbacks run with it
// held and may call exports on the same thread.
#pragma once

#include <mutex>

std::recursive_mutex &ApiLock();

using ApiLockGuard = std::lock_guard<std::recursive_mutex>;
