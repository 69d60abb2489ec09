// The platform headers the vcam's COM classes share, in the order they need.
#pragma once

#include <windows.h>
// strmif.h brings ddraw.h, which must come before ksmedia.h.
#include <strmif.h>
#include <amvideo.h>
#include <uuids.h>
#include <vfwmsgs.h>
#include <ks.h>
#include <ksmedia.h>
#include <ksproxy.h>
#include <wrl/client.h>

#include "platform_extras.h"

using Microsoft::WRL::ComPtr;

// ksproxy.h declares IKsControl without an identifier for __uuidof.
__CRT_UUID_DECL(IKsControl, 0x28F54685, 0x06FD, 0x11D2, 0xB2, 0x7A, 0x00, 0xA0, 0xC9, 0x22, 0x31,
                0x96)

namespace vcam {

// The extension unit's property set {A8E5782B-36E6-4FA1-87F8-83E32B323124}.
constexpr GUID kXuPropertySet = {
    0xA8E5782B, 0x36E6, 0x4FA1, {0x87, 0xF8, 0x83, 0xE3, 0x2B, 0x32, 0x31, 0x24}};

} // namespace vcam

namespace vcam {

// Owns a VARIANT.
class Variant {
public:
    Variant() { VariantInit(&value_); }
    Variant(const Variant &) = delete;
    Variant &operator=(const Variant &) = delete;
    ~Variant() { VariantClear(&value_); }
    VARIANT *Get() { return &value_; }

private:
    VARIANT value_;
};

} // namespace vcam
