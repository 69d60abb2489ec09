// A camera's identity: its model and serial number, and what follows from them as the system
// shows a USB camera: the device path, the registry entry's name, the unique identifier and the
// mark in its pictures. The same camera plugged in again is the same device; two cameras are two.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "device_model.h"

namespace vcam {

// Serial numbers: 1 to 32 letters, digits, '-', '_' or '.', as a USB string descriptor of a
// camera holds them; anything else (a backslash would name another registry key) is refused.
constexpr std::size_t kMaxSerialChars = 32;
bool ValidSerial(const std::wstring &serial);

// The serial given to a camera added without one: "VC" and six digits, number n.
std::wstring DefaultSerial(unsigned n);
// The number of a default serial, or 0 for any other serial.
unsigned DefaultSerialNumber(const std::wstring &serial);

struct DeviceIdentity {
    std::wstring serial;
    std::wstring keyName; // the video input category's Instance subkey
    std::wstring path;    // the device interface path, lower case as Windows writes it
    std::array<std::uint8_t, 8> uniqueId;
    std::uint16_t mark; // the camera's mark in its pictures
};

// The identity of the model's camera with that (valid) serial number. The entry's name begins
// with the serial, so cameras given default serials are listed in the order they were added.
DeviceIdentity IdentityOf(const DeviceModel &model, const std::wstring &serial);

} // namespace vcam
