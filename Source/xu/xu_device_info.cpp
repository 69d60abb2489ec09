// The firmware version and the unique identifier: requests of their own under selectors 1 and 2.
#include <windows.h>
#include <strsafe.h>

#include <cstring>

#include "debug_log.h"
#include "guarded_call.h"
#include "library_state.h"
#include "uvccam.h"
#include "xu_channel.h"
#include "xu_transaction.h"

namespace {

// The bound GetUniqueID writes under, in bytes: the host's buffer is UVCCAM_UNIQUE_ID_BUFFER wide
// characters at least.
constexpr size_t kUniqueIdBufferBytes = UVCCAM_UNIQUE_ID_BUFFER * sizeof(wchar_t);
constexpr size_t kHalfIdChars = 9; // 8 hexadecimal digits and the terminator

// A single GET into a reply buffer of its own: the version read leaves camera.xuBuffer, which another
// control's next request may go out over, as it was.
bool ReadFirmwareVersion(Camera &camera, FirmwareVersion *version)
{
    DebugLog(1, L"ReadFirmwareVersion ++...\r\n");
    if (version == nullptr) {
        DebugLog(1, L"ReadFirmwareVersion NULL...\r\n");
        return false;
    }
    if (!camera.pKsControl) {
        DebugLog(1, L"ReadFirmwareVersion:: g_pKsControl is NULL\n");
        return Failed(false, nullptr, Failure::VendorChannelClosed);
    }
    DebugLog(1, L"ReadFirmwareVersion:: Node ID = %d, Property ID = %d\n", camera.xuNodeId,
             XU_SELECTOR_FIRMWARE_VERSION);
    BYTE reply[kXuBufferBytes] = {};
    FillXuProperty(camera, XU_SELECTOR_FIRMWARE_VERSION, kXuGetFlags);
    ULONG bytesReturned = 0;
    const HRESULT hr = camera.pKsControl->KsProperty(&camera.xuProperty.Property, sizeof(camera.xuProperty),
                                                reply, sizeof(reply), &bytesReturned);
    if (FAILED(hr)) {
        DebugLog(1, L"GetFirmwareVersion:: Unable to obtain firmware version, HRESULT = 0x%08X\n",
                 static_cast<unsigned>(hr));
        return Failed(false, nullptr, Failure::VendorCallFailed, hr);
    }
    DebugLog(1, L"ReadFirmwareVersion Success!\n");
    version->major = reply[1];
    version->minor = reply[2];
    version->revision = reply[3] * 256 + reply[4];
    version->build = reply[5] * 256 + reply[6];
    return true;
}

// Two SET/GET pairs under selector 2. The second request goes out over the first reply with only
// byte 1 changed, so nothing may use the channel between the two (the caller holds the API lock).
// The replies carry no status byte.
bool GetCameraUniqueID(Camera &camera, wchar_t *buffer)
{
    try {
        HRESULT lastResult = S_OK;
        std::memset(camera.xuBuffer, 0, sizeof(camera.xuBuffer));
        if (!ExchangeXuBuffer(camera, XU_SELECTOR_UNIQUE_ID, lastResult, nullptr, 0))
            return false;
        wchar_t low[kHalfIdChars] = {};
        (void)StringCchPrintfW(low, kHalfIdChars, L"%02X%02X%02X%02X", camera.xuBuffer[1],
                               camera.xuBuffer[2], camera.xuBuffer[3], camera.xuBuffer[4]);

        camera.xuBuffer[kXuCommandIdByte] = 1;
        if (!ExchangeXuBuffer(camera, XU_SELECTOR_UNIQUE_ID, lastResult, nullptr, 1))
            return false;
        wchar_t high[kHalfIdChars] = {};
        (void)StringCchPrintfW(high, kHalfIdChars, L"%02X%02X%02X%02X", camera.xuBuffer[2],
                               camera.xuBuffer[3], camera.xuBuffer[4], camera.xuBuffer[5]);

        (void)StringCbPrintfW(buffer, kUniqueIdBufferBytes, L"%s%s", high, low);
        return true;
    } catch (...) {
        SetLastError(kExceptionLastError);
        WriteDirect(L"Exception GetCameraUniqueID:...\r\n");
        return false;
    }
}

} // namespace

int32_t CameraFirmwareVersion(Camera &camera, FirmwareVersion *version)
{
    return GuardedCallLoggingAfter(camera.lock, L"Exception GetFirmwareVersion...\r\n", UVCCAM_FAILED, [&]() -> int32_t {
        try {
            DebugLog(1, L"GetFirmwareVersion ++...\r\n");
            if (version == nullptr) {
                DebugLog(1, L"GetFirmwareVersion null...\r\n");
                return Failed(UVCCAM_FAILED, "GetFirmwareVersion", Failure::NullArgument,
                              E_POINTER);
            }
            if (!camera.bDeviceOpen)
                return Failed(UVCCAM_NO_DEVICE, "GetFirmwareVersion", Failure::NoDevice);
            if (ReadFirmwareVersion(camera, version)) {
                DebugLog(1, L"GetFirmwareVersion Succeess\r\n");
                return UVCCAM_OK;
            }
            DebugLog(1, L"GetFirmwareVersion falied...\r\n");
            return Failed(UVCCAM_FAILED, "GetFirmwareVersion", Failure::VendorCallFailed);
        } catch (...) {
            SetLastError(kExceptionLastError); // ahead of the export's exception line
            throw;
        }
    });
}

int32_t CameraUniqueID(Camera &camera, wchar_t *buffer)
{
    if (buffer == nullptr)
        return Failed(UVCCAM_FAILED, "GetUniqueID", Failure::NullArgument, E_POINTER);
    return GuardedCallLoggingAfter(camera.lock, L"Exception GetUniqueID...\r\n", UVCCAM_FAILED, [&]() -> int32_t {
        if (!camera.bDeviceOpen)
            return Failed(UVCCAM_NO_DEVICE, "GetUniqueID", Failure::NoDevice);
        if (GetCameraUniqueID(camera, buffer)) {
            DebugLog(1, L"GetUniqueID is passed...\r\n");
            return UVCCAM_OK;
        }
        DebugLog(1, L"GetUniqueID is failed...\r\n");
        return Failed(UVCCAM_FAILED, "GetUniqueID", Failure::VendorCallFailed);
    });
}

int32_t GetFirmwareVersion(FirmwareVersion *version)
{
    return CameraFirmwareVersion(DefaultCamera(), version);
}

int32_t GetUniqueID(wchar_t *buffer) { return CameraUniqueID(DefaultCamera(), buffer); }
