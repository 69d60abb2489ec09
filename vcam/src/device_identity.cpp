/*
 * Derives everything that tells one camera from another from its model and serial number alone,
 * with no counter or stored state, so the same pair gives the same result in every process and
 * every run. One hash feeds the path, the unique identifier and the picture mark; a change to the
 * hash or its input therefore changes all three for every camera.
 */
#include "device_identity.h"

#include <cwchar>
#include <cwctype>

namespace vcam {

namespace {

// FNV-1a over the text's characters.
std::uint32_t Hash(const std::wstring &text)
{
    std::uint32_t hash = 2166136261u;
    for (wchar_t c : text) {
        hash ^= static_cast<std::uint32_t>(c);
        hash *= 16777619u;
    }
    return hash;
}

std::wstring Lower(std::wstring text)
{
    for (auto &c : text)
        c = static_cast<wchar_t>(std::towlower(c));
    return text;
}

constexpr wchar_t kDefaultSerialPrefix[] = L"VC";
constexpr unsigned kDefaultSerialDigits = 6;

} // namespace

bool ValidSerial(const std::wstring &serial)
{
    if (serial.empty() || serial.size() > kMaxSerialChars)
        return false;
    // iswalnum may accept letters beyond ASCII, depending on the locale; the limit of 0x80 keeps
    // those out.
    for (wchar_t c : serial)
        if (!(std::iswalnum(c) && c < 0x80) && c != L'-' && c != L'_' && c != L'.')
            return false;
    return true;
}

std::wstring DefaultSerial(unsigned n)
{
    wchar_t text[16];
    // The remainder keeps the number at six digits, so 1000005 gives VC000005, the same as 5.
    std::swprintf(text, 16, L"%ls%06u", kDefaultSerialPrefix, n % 1000000u);
    return text;
}

unsigned DefaultSerialNumber(const std::wstring &serial)
{
    const std::size_t prefix = std::wcslen(kDefaultSerialPrefix);
    // Only the exact form that DefaultSerial writes counts: VC000042 gives 42, VC42 gives 0.
    // VC000000 gives 0 too and can't be told from a foreign serial.
    if (serial.size() != prefix + kDefaultSerialDigits || serial.compare(0, prefix, kDefaultSerialPrefix) != 0)
        return 0;
    unsigned n = 0;
    for (std::size_t i = prefix; i < serial.size(); ++i) {
        if (serial[i] < L'0' || serial[i] > L'9')
            return 0;
        n = n * 10 + static_cast<unsigned>(serial[i] - L'0');
    }
    return n;
}

DeviceIdentity IdentityOf(const DeviceModel &model, const std::wstring &serial)
{
    DeviceIdentity identity;
    identity.serial = serial;
    // The interface's instance: the hash of its parent, the USB device, whose instance is the
    // serial number; the model (a variant of one vendor's and product's ids) counts too.
    const std::uint32_t hash = Hash(std::wstring(model.vendorId) + L"&" + model.productId + L"&" +
                                    std::to_wstring(model.id) + L"\\" + Lower(serial));
    wchar_t text[256];
    std::swprintf(text, 256,
                  L"\\\\?\\usb#vid_%ls&pid_%ls&mi_00#7&%08x&0&0000#"
                  L"{65e8773d-8f56-11d0-a3b9-00a0c9223196}\\global",
                  model.vendorId, model.productId, hash);
    identity.path = text;
    // The serial keeps its case here; names of registry keys are compared without regard to it.
    std::swprintf(text, 256, L"vcam#%ls#%d", serial.c_str(), model.id);
    identity.keyName = text;
    // "VCAM" and four bytes that differ from camera to camera.
    identity.uniqueId = {0x56,
                         0x43,
                         0x41,
                         0x4D,
                         static_cast<std::uint8_t>(hash >> 24),
                         static_cast<std::uint8_t>(hash >> 16),
                         static_cast<std::uint8_t>(hash >> 8),
                         static_cast<std::uint8_t>(hash)};
    // Folds both halves into 16 bits: 0x12345678 gives 0x1234 ^ 0x5678 = 0x444C.
    identity.mark = static_cast<std::uint16_t>((hash >> 16) ^ hash);
    return identity;
}

} // namespace vcam
