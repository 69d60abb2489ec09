// The camera's extension-unit wire protocol: its property set, control selectors and the command
// buffer's fixed positions. Shared by the channel, the transaction engine and the command table.
#pragma once

#include <windows.h>
// strmif.h brings ddraw.h, which must come before ksmedia.h; ksproxy.h needs ks.h.
#include <strmif.h>
#include <ks.h>
#include <ksmedia.h>
#include <ksproxy.h>

#include <cstddef>
#include <cstdint>

// {A8E5782B-36E6-4FA1-87F8-83E32B323124}: the property set the extension unit answers.
inline constexpr GUID kXuPropertySet = {
    0xA8E5782B, 0x36E6, 0x4FA1, {0x87, 0xF8, 0x83, 0xE3, 0x2B, 0x32, 0x31, 0x24}};

// Control selectors (Property.Id).
enum XuSelector : ULONG {
    XU_SELECTOR_FIRMWARE_VERSION = 1,
    XU_SELECTOR_UNIQUE_ID = 2,
    XU_SELECTOR_ORLA_CONTROLS = 6,
    XU_SELECTOR_CAMERA_CONTROLS = 7,
};

// The operation byte of selector 7 commands.
enum XuOperation : uint8_t {
    XU_OP_NONE = 0, // the command writes no operation byte (save-settings, every selector 6 command)
    XU_OP_GET = 1,
    XU_OP_SET = 2,
};

// Every request is a SET that carries the command, followed by a GET that brings the reply back
// in the same buffer; both go to the extension-unit node of the topology.
constexpr ULONG kXuSetFlags = KSPROPERTY_TYPE_SET | KSPROPERTY_TYPE_TOPOLOGY; // 0x10000002
constexpr ULONG kXuGetFlags = KSPROPERTY_TYPE_GET | KSPROPERTY_TYPE_TOPOLOGY; // 0x10000001

constexpr size_t kXuBufferBytes = 32;
constexpr size_t kXuCommandIdByte = 1;
constexpr size_t kXuOperationByte = 2;
constexpr uint8_t kXuStatusSuccess = 1;

static_assert(sizeof(KSP_NODE) == 32, "the property request is 32 bytes on the wire");
