// The firewall at every export: run the body under the API lock and a catch-all for the
// exceptions of the library's own code, write the export's exception text and answer its failure
// value. Structured exceptions (access violations and the like) are not caught. The caller's
// floating-point control state is the same after the export as before it.
#pragma once

#include <cstdint>

#include "api_lock.h"
#include "camera.h"
#include "debug_log.h"
#include "export_scope.h"
#include "failure_record.h"
#include "floating_point_state.h"
#include "frame_delivery.h"
#include "hand_over.h"
#include "library_state.h"
#include "uvccam.h"

#include <type_traits>
#include <utility>

// Where the text of a caught exception goes.
enum class ExceptionLine {
    Logged, // through DebugLog
    Direct, // straight to the debugger output
};

// The one catch-all: the body's result, or after an exception the failure value, once the text is
// written (nothing for a null text). The result type is the body's, so the failure value
// converts to it.
template <ExceptionLine line, typename Body, typename Result = std::invoke_result_t<Body &>>
Result CatchAll(const wchar_t *exceptionText, std::type_identity_t<Result> failure,
                Body &&body) noexcept
{
    try {
        return std::forward<Body>(body)();
    } catch (...) {
        if (exceptionText == nullptr)
            return failure;
        if constexpr (line == ExceptionLine::Direct) {
            WriteDirect(exceptionText);
        } else {
            try {
                DebugLog(1, exceptionText);
            } catch (...) {
            }
        }
        return failure;
    }
}

// For internal routines, whose callers hold the lock already.
template <typename Body, typename Result = std::invoke_result_t<Body &>>
Result CatchLogged(const wchar_t *exceptionText, std::type_identity_t<Result> failure,
                   Body &&body) noexcept
{
    return CatchAll<ExceptionLine::Logged>(exceptionText, failure, std::forward<Body>(body));
}
template <typename Body, typename Result = std::invoke_result_t<Body &>>
Result CatchDirect(const wchar_t *exceptionText, std::type_identity_t<Result> failure,
                   Body &&body) noexcept
{
    return CatchAll<ExceptionLine::Direct>(exceptionText, failure, std::forward<Body>(body));
}

// An export's body: the logged catch-all around the body under lock (a camera's lock: the API
// lock for the flat API's camera, a handle's own), counted as one export of the calling thread.
// The count outlives the lock: what waits for another thread once the lock is given back still
// counts as inside the export, so messages that come meanwhile wait.
template <typename Body, typename Result = std::invoke_result_t<Body &>>
Result GuardedCallOn(std::recursive_mutex &lock, const wchar_t *exceptionText,
                     std::type_identity_t<Result> failure, Body &&body) noexcept
{
    FloatingPointStateKeeper floatingPointState;
    ExportScope scope;
    return CatchLogged(exceptionText, failure, [&lock, &body]() -> Result {
        ApiLockGuard guard(lock);
        StartFailureRecord();
        return body();
    });
}

// The same under the API lock: the flat API's exports.
template <typename Body, typename Result = std::invoke_result_t<Body &>>
Result GuardedCall(const wchar_t *exceptionText, std::type_identity_t<Result> failure,
                   Body &&body) noexcept
{
    return GuardedCallOn(ApiLock(), exceptionText, failure, std::forward<Body>(body));
}

// An export that stops, rebuilds or releases the graph. Inside the FrameCallback it would stop
// the camera the callback belongs to from the callback's own thread: its checks that need no graph
// answer there (precheck: -2, -4, -1 or 0), and the body is handed to the thread that opened the
// camera, to run once the callback has returned. Anywhere else it runs as any export does.
template <typename Precheck, typename Body>
int32_t GraphExport(const wchar_t *exportName, const wchar_t *exceptionText, Precheck precheck,
                    Body body, bool tiedToCamera = true) noexcept
{
    if (!InsideFrameCallback())
        return GuardedCall(exceptionText, UVCCAM_FAILED, body);
    return CatchLogged(exceptionText, UVCCAM_FAILED, [&] {
        const unsigned openSerial = tiedToCamera ? DefaultCamera().deviceOpenSerial.load() : 0;
        return HandOverFromFrameCallback(exportName, precheck(), openSerial,
                                         [exceptionText, body] {
                                             GuardedCall(exceptionText, UVCCAM_FAILED, body);
                                         });
    });
}

// The same (on lock), with the call's debugger output kept while the lock is held and written, in the same
// order, once it is released: for the short calls that hosts make from several threads at once,
// whose lines would otherwise be most of the time they hold the lock.
template <typename Body, typename Result = std::invoke_result_t<Body &>>
Result GuardedCallLoggingAfter(std::recursive_mutex &lock, const wchar_t *exceptionText,
                               std::type_identity_t<Result> failure, Body &&body) noexcept
{
    DeferredLog lines;
    return GuardedCallOn(lock, exceptionText, failure, std::forward<Body>(body));
}
