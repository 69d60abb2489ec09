// The firewall at every export: run the body under the API lock and a catch-all for the
// exceptions of the library's own code, write the export's exception text and answer its failure
// value. Structured exceptions (access violations and the like) are not caught.
#pragma once

#include "api_lock.h"
#include "debug_log.h"

#include <type_traits>
#include <utility>

// The result type is the body's, so the failure value converts to it.
template <typename Body, typename Result = std::invoke_result_t<Body &>>
Result GuardedCall(const wchar_t *exceptionText, std::type_identity_t<Result> failure,
                   Body &&body) noexcept
{
    try {
        ApiLockGuard lock(ApiLock());
        return std::forward<Body>(body)();
    } catch (...) {
        try {
            DebugLog(1, exceptionText);
        } catch (...) {
        }
        return failure;
    }
}

// The same catch-all for an internal routine whose exception text goes straight to the debugger
// output instead of through DebugLog; no lock (its caller holds it).
template <typename Body, typename Result = std::invoke_result_t<Body &>>
Result CatchDirect(const wchar_t *exceptionText, std::type_identity_t<Result> failure,
                   Body &&body) noexcept
{
    try {
        return std::forward<Body>(body)();
    } catch (...) {
        WriteDirect(exceptionText);
        return failure;
    }
}

// The same for an internal routine that logs its exception text through DebugLog.
template <typename Body, typename Result = std::invoke_result_t<Body &>>
Result CatchLogged(const wchar_t *exceptionText, std::type_identity_t<Result> failure,
                   Body &&body) noexcept
{
    try {
        return std::forward<Body>(body)();
    } catch (...) {
        try {
            DebugLog(1, exceptionText);
        } catch (...) {
        }
        return failure;
    }
}
