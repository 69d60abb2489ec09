/*
 * Runs one vendor control from its table row: builds the request in the camera's shared 32-byte
 * buffer, sends it as a SET, fetches the reply with a GET into the same buffer and judges the
 * row's status byte. The row runners wrap this in camera.lock, the device check, the row's
 * exception handling, the failure record and the log lines. Request and reply share
 * camera.xuBuffer and camera.xuProperty, so a transaction must finish before another begins.
 * Values must be read out of the buffer before the next request overwrites them.
 */
#include "xu_transaction.h"

#include <cstring>

#include "debug_log.h"
#include "guarded_call.h"
#include "library_state.h"
#include "xu_channel.h"

namespace {

// Bytes 0 to 7; with XuClear::First8 bytes 8 to 31 still hold the previous reply when the request
// goes out.
constexpr size_t kFirstClearedBytes = 8;

void ClearXuBuffer(Camera &camera, XuClear clear)
{
    switch (clear) {
    case XuClear::All:
        std::memset(camera.xuBuffer, 0, sizeof(camera.xuBuffer));
        break;
    case XuClear::First8:
        std::memset(camera.xuBuffer, 0, kFirstClearedBytes);
        break;
    case XuClear::None:
        break;
    }
}

// The camera sends and takes every multi-byte value most significant byte first.
void PutBigEndian(BYTE *at, uint32_t value, uint8_t width)
{
    // For 0x1234 at width 2 the shifts are 8 and 0, giving 0x12 then 0x34. Bits above the width
    // are dropped silently.
    for (uint8_t i = 0; i < width; ++i)
        at[i] = static_cast<BYTE>(value >> (8 * (width - 1 - i)));
}

// The result is not sign-extended: bytes FF FE at width 2 give 65534, not -2. Only a 4-byte value
// can turn negative when cast to int32_t.
uint32_t GetBigEndian(const BYTE *at, uint8_t width)
{
    uint32_t value = 0;
    for (uint8_t i = 0; i < width; ++i)
        value = (value << 8) | at[i];
    return value;
}

// Reads the buffer as it stands at the time of the call, so it belongs after the GET.
int TraceArgument(Camera &camera, XuTraceArg argument, uint8_t commandId)
{
    switch (argument) {
    case XuTraceArg::ReplyHead:
        return camera.xuBuffer[0];
    case XuTraceArg::ReplyByte1:
        return camera.xuBuffer[1];
    case XuTraceArg::CommandId:
        return commandId;
    }
    return 0;
}

// Serves both directions: the flags last put in by FillXuProperty decide whether xuBuffer is sent
// or filled. The caller has to check pKsControl first.
HRESULT SendXuProperty(Camera &camera)
{
    ULONG bytesReturned = 0; // the camera's count is not looked at
    return camera.pKsControl->KsProperty(&camera.xuProperty.Property, sizeof(camera.xuProperty), camera.xuBuffer,
                                    sizeof(camera.xuBuffer), &bytesReturned);
}

template <typename Body>
XuOutcome RunRoutine(const XuRoutine &routine, Body &&body)
{
    // The exception passes through to the guarded call in the row runner, which ends the export
    // with UVCCAM_FAILED.
    if (routine.catches == XuCatch::Nothing)
        return body();
    const wchar_t *text = routine.catches == XuCatch::Text ? routine.exceptionText : nullptr;
    return CatchDirect(text, XuOutcome::Failed, body);
}

// What a host's GetLastFailureText says of a reply that refused, or of none.
void RecordXuOutcome(const char *exportName, XuOutcome outcome)
{
    if (outcome != XuOutcome::Succeeded)
        RecordFailure(exportName, outcome == XuOutcome::Refused ? Failure::VendorRefused
                                                                : Failure::VendorCallFailed);
}

int32_t Report(const XuLines &lines, bool succeeded, int32_t shown)
{
    if (lines.result != nullptr)
        DebugLog(1, lines.result, succeeded ? 1 : 0);
    if (succeeded) {
        DebugLog(1, lines.passed, shown);
        return UVCCAM_OK;
    }
    if (lines.failed != nullptr)
        DebugLog(1, lines.failed);
    return UVCCAM_FAILED;
}

} // namespace

// Every field is set anew because all requests share this one structure. The node comes from
// camera.xuNodeId, which the topology walk stores when the channel opens.
void FillXuProperty(Camera &camera, ULONG selector, ULONG flags)
{
    camera.xuProperty.Property.Set = kXuPropertySet;
    camera.xuProperty.Property.Id = selector;
    camera.xuProperty.Property.Flags = flags;
    camera.xuProperty.NodeId = camera.xuNodeId;
    camera.xuProperty.Reserved = 0;
}

// The caller fills xuBuffer beforehand and finds the reply there afterwards. A failed SET ends the
// exchange without a GET, so the buffer then holds no reply to this command.
bool ExchangeXuBuffer(Camera &camera, ULONG selector, HRESULT &lastResult, const XuReplyTrace *trace,
                      uint8_t commandId)
{
    FillXuProperty(camera, selector, kXuSetFlags);
    if (!camera.pKsControl) {
        DebugLog(1, L"SetVideoControlTRV :: g_pKsControl is invalid %x\n",
                 static_cast<unsigned>(lastResult));
        return Failed(false, nullptr, Failure::VendorChannelClosed);
    }
    lastResult = SendXuProperty(camera);
    if (FAILED(lastResult)) {
        DebugLog(1, L"Unable to obtain extension unit %x\n", static_cast<unsigned>(lastResult));
        return Failed(false, nullptr, Failure::VendorCallFailed, lastResult);
    }
    FillXuProperty(camera, selector, kXuGetFlags);
    if (!camera.pKsControl)
        return false;
    lastResult = SendXuProperty(camera);
    // Logged ahead of the failure check, so after a failed GET the traced bytes may still be those
    // of the request.
    if (trace != nullptr)
        DebugLog(1, trace->format, TraceArgument(camera, trace->first, commandId),
                 TraceArgument(camera, trace->second, commandId));
    if (FAILED(lastResult)) {
        DebugLog(1, L"Unable to obtain extension unit %x\n", static_cast<unsigned>(lastResult));
        return Failed(false, nullptr, Failure::VendorCallFailed, lastResult);
    }
    return true;
}

// Setters pass an empty read span and getters an empty sent span. Refused means a reply came with
// a status other than 1; Failed means the exchange broke off.
XuOutcome RunXuCommand(Camera &camera, const XuCommand &command, std::span<const uint32_t> sent,
                       std::span<uint32_t> read)
{
    ClearXuBuffer(camera, command.clear);
    camera.xuBuffer[kXuCommandIdByte] = command.commandId;
    if (command.operation != XU_OP_NONE)
        camera.xuBuffer[kXuOperationByte] = command.operation;
    const XuValues &request = command.request;
    // Under SetCameraControlByteCommand a value of 200 lands at byte 3, after command and
    // operation. Values of width 2 starting at byte 3 would sit at 3 and 5. The row must keep
    // first + count * width within the 32 bytes.
    for (size_t i = 0; i < request.count && i < sent.size(); ++i)
        PutBigEndian(&camera.xuBuffer[request.first + i * request.width], sent[i], request.width);

    HRESULT lastResult = S_OK;
    if (!ExchangeXuBuffer(camera, command.selector, lastResult, command.replyTrace, command.commandId))
        return XuOutcome::Failed;

    const XuValues &reply = command.reply;
    // Decoded before the status is judged, so a refused reply still fills read; RunGetterRow
    // relies on this for XuOutputs::AsReplied.
    for (size_t i = 0; i < reply.count && i < read.size(); ++i)
        read[i] = GetBigEndian(&camera.xuBuffer[reply.first + i * reply.width], reply.width);
    if (command.valueTrace != nullptr && !read.empty())
        DebugLog(1, command.valueTrace, static_cast<int32_t>(read[0]));
    return camera.xuBuffer[command.statusByte] == kXuStatusSuccess ? XuOutcome::Succeeded
                                                              : XuOutcome::Refused;
}

int32_t RunSetterRow(Camera &camera, const XuControl &row, std::span<const uint32_t> values)
{
    return GuardedCallLoggingAfter(camera.lock, row.lines.exception, UVCCAM_FAILED, [&]() -> int32_t {
        const int32_t shown = values.empty() ? 0 : static_cast<int32_t>(values[0]);
        if (row.lines.before != nullptr)
            DebugLog(1, row.lines.before, shown);
        // Checked under the lock and before the buffer is touched. The row's opening line has been
        // logged by then.
        if (!camera.bDeviceOpen)
            return Failed(UVCCAM_NO_DEVICE, row.exportName, Failure::NoDevice);
        const XuOutcome outcome =
            RunRoutine(row.routine, [&] { return RunXuCommand(camera, row.command, values, {}); });
        RecordXuOutcome(row.exportName, outcome);
        return Report(row.lines, outcome == XuOutcome::Succeeded, shown);
    });
}

int32_t RunGetterRow(Camera &camera, const XuControl &row, std::span<uint32_t> values, bool &written)
{
    // Cleared ahead of the guarded call, so a missing device or an exception leaves it false.
    written = false;
    return GuardedCallLoggingAfter(camera.lock, row.lines.exception, UVCCAM_FAILED, [&]() -> int32_t {
        if (!camera.bDeviceOpen)
            return Failed(UVCCAM_NO_DEVICE, row.exportName, Failure::NoDevice);
        const XuOutcome outcome =
            RunRoutine(row.routine, [&] { return RunXuCommand(camera, row.command, {}, values); });
        RecordXuOutcome(row.exportName, outcome);
        // A refused reply of an AsReplied row delivers its values although the call returns
        // UVCCAM_FAILED. A Failed outcome never delivers.
        written = outcome == XuOutcome::Succeeded ||
                  (outcome == XuOutcome::Refused && row.outputs == XuOutputs::AsReplied);
        const int32_t shown = values.empty() ? 0 : static_cast<int32_t>(values.back());
        return Report(row.lines, outcome == XuOutcome::Succeeded, shown);
    });
}
