// The transaction engine: one SET that carries a 32-byte command in camera.xuBuffer, one GET that
// brings the reply back in the same buffer, and the export logic that runs any command table row.
// Every transaction runs under the camera's lock (the export logic takes it), because every
// transaction shares camera.xuProperty and camera.xuBuffer.
#pragma once

#include <cstdint>
#include <span>

#include "uvccam.h"
#include "xu_command_table.h"

struct Camera;

enum class XuOutcome {
    Failed,    // no reply: no channel, or a property call failed
    Refused,   // the reply arrived, its status byte is not 1
    Succeeded, // the reply's status byte is 1
};

// Fills camera.xuProperty for one half of a transaction on the extension-unit node.
void FillXuProperty(Camera &camera, ULONG selector, ULONG flags);

// Sends camera.xuBuffer as a SET under selector and reads the reply back into it with a GET. lastResult
// carries the last property call's result in and out: the missing-channel line shows it. trace,
// when given, is logged right after the GET whatever it returned. True when the reply is in.
bool ExchangeXuBuffer(Camera &camera, ULONG selector, HRESULT &lastResult, const XuReplyTrace *trace,
                      uint8_t commandId);

// One transaction: clear, request bytes, SET, GET, the reply's values into read (row's count
// of them), the status byte. sent holds the request's values (row's count of them).
XuOutcome RunXuCommand(Camera &camera, const XuCommand &command, std::span<const uint32_t> sent,
                       std::span<uint32_t> read);

// A setter export from the device check on, under the camera's lock and the row's catches:
// 0, -1 or -2. values: the row's request values. The lock keeps two transactions from
// interleaving on the shared buffer, and the close after a removal from freeing the node under
// one in flight.
int32_t RunSetterRow(Camera &camera, const XuControl &row, std::span<const uint32_t> values);

// A getter export after its pointer checks, the same way. values receives the row's reply values;
// written tells whether the host's outputs take them (the row's output rule).
int32_t RunGetterRow(Camera &camera, const XuControl &row, std::span<uint32_t> values, bool &written);

// GetFirmwareVersion and GetUniqueID on a camera, under its lock: 0, -1, -2.
int32_t CameraFirmwareVersion(Camera &camera, FirmwareVersion *version);
int32_t CameraUniqueID(Camera &camera, wchar_t *buffer);

// The vendor controls by their UVCCAM_VENDOR_* identifier, for the camera handle API: the getter
// writes the flat getter's values in its order (cut to the control's width) and answers their
// count, or the getter's failure; the setter takes count values (the flat setter's arguments).
int32_t GetVendorControl(Camera &camera, int32_t control, int32_t *values);
int32_t SetVendorControl(Camera &camera, int32_t control, const int32_t *values, int32_t count);
