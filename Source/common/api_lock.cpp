/*
 * Builds the mutex on the first call and hands that same one to every caller.
 */
#include "api_lock.h"

std::recursive_mutex &ApiLock()
{
    static std::recursive_mutex lock;
    return lock;
}
