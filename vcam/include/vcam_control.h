/*
 * vcam_control.h - the control API of vcam.dll, the virtual camera used by the tests, the demo
 * and the benchmarks. Plain C exports (cdecl). A test loads vcam.dll from the same folder as the
 * COM server registration points to, so the module it controls is the one the system device
 * enumerator binds.
 *
 * Devices are registered under the video input device category in the registry of the process's
 * own Wine prefix; a test adds what it needs and removes it afterwards (VcamRemoveAllDevices).
 * Device state (control values, firmware state) lives in the process and persists across filter
 * instances of the same device until the device is removed.
 */
#ifndef VCAM_CONTROL_H
#define VCAM_CONTROL_H

#include <windows.h>

#ifdef VCAM_BUILDING_DLL
#define VCAM_API
#else
#define VCAM_API __declspec(dllimport)
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Device models. */
enum VcamModel {
    VCAM_MODEL_SUPPORTED = 0,          /* the supported camera: both pins, extension unit */
    VCAM_MODEL_NO_STILL_PIN = 1,       /* the same camera without a still pin */
    VCAM_MODEL_NO_XU_NODE = 2,         /* no KSNODETYPE_DEV_SPECIFIC node in its topology */
    VCAM_MODEL_XU_NO_NODE_INSTANCE = 3, /* the node exists, CreateNodeInstance fails */
    VCAM_MODEL_XU_NO_KSCONTROL = 4,    /* the node instance answers no IKsControl */
    VCAM_MODEL_OTHER_VENDOR = 5        /* a camera of another vendor and product */
};

/* Pins. */
enum { VCAM_PIN_CAPTURE = 0, VCAM_PIN_STILL = 1 };

/* Registers the COM server (HKCR\CLSID\{...}\InprocServer32 -> this module's path). Idempotent.
 * 0 on success. */
VCAM_API int __cdecl VcamRegisterServer(void);

/* Adds a device. path: the DevicePath to register, or null for a generated realistic USB
 * interface path carrying the model's vid_XXXX&pid_YYYY (lower case). name: the FriendlyName,
 * or null for a default. The actual path is copied to pathOut (pathOutChars wide characters,
 * may be null). Answers a device id >= 0, or a negative value on failure. */
VCAM_API int __cdecl VcamAddDevice(int model, const wchar_t *path, const wchar_t *name,
                                   wchar_t *pathOut, int pathOutChars);
/* Adds a standing device: an entry that the vcam of every process serves, as a real camera is
 * there for every process (the demo registers one, then runs a host in another process). Each
 * process that opens it has the device's state of its own, with default firmware and controls;
 * the observation and fault calls do not reach it. VcamRemoveAllDevices removes it. 0, or -1. */
VCAM_API int __cdecl VcamAddStandingDevice(int model, const wchar_t *path, const wchar_t *name,
                                           wchar_t *pathOut, int pathOutChars);
/* Removes a device's registration and forgets its state (no notification). 0, or -1 unknown id. */
VCAM_API int __cdecl VcamRemoveDevice(int id);
/* Removes every device that this vcam registered in the prefix (also left over by earlier runs). */
VCAM_API void __cdecl VcamRemoveAllDevices(void);

/* Unplug: stops streaming, makes every further call of the device's objects fail as a removed
 * device does, removes the registration, and sends WM_DEVICECHANGE DBT_DEVICEREMOVECOMPLETE with a
 * DEV_BROADCAST_DEVICEINTERFACE_W naming the device path (KSCATEGORY_CAPTURE) to the process's
 * top-level windows. 0, or -1. */
VCAM_API int __cdecl VcamUnplug(int id);
/* Unplugs a standing device as its removal shows to every process: removes the registration whose
 * DevicePath is path (letter case aside), stops the device where this process serves it, and
 * sends WM_DEVICECHANGE DBT_DEVICEREMOVECOMPLETE as VcamUnplug does, to the top-level and
 * message-only windows of the process processId (0: of every process). Other processes that
 * serve the device keep their state and streams until they let it go. 0, or -1 when no standing
 * device has that path. */
VCAM_API int __cdecl VcamUnplugStanding(const wchar_t *path, DWORD processId);
/* Sends WM_DEVICECHANGE (event: DBT_DEVICEARRIVAL or DBT_DEVICEREMOVECOMPLETE) with a
 * DEV_BROADCAST_DEVICEINTERFACE_W of KSCATEGORY_CAPTURE naming path to one window, from the calling
 * thread, and returns when the window has handled it; no device changes. 0, or -1 for a null
 * path. */
VCAM_API int __cdecl VcamSendDeviceChange(HWND window, WPARAM event, const wchar_t *path);
/* Plug in: adds a device as VcamAddDevice does and sends DBT_DEVICEARRIVAL the same way. */
VCAM_API int __cdecl VcamPlugIn(int model, const wchar_t *path, const wchar_t *name,
                                wchar_t *pathOut, int pathOutChars);

/* What the device's objects answer once it is unplugged or removed: every call of its filters,
 * pins, control interfaces and node objects, except those a graph needs to let go of the filter
 * (Stop, Pause from running, Disconnect, the information and enumeration calls).
 * HRESULT_FROM_WIN32(ERROR_DEVICE_NOT_CONNECTED). */
#define VCAM_E_DEVICE_REMOVED ((HRESULT)0x8007048FL)

/* ---- faults ---- */
/* The next count extension-unit property calls (KsProperty) of the device fail with hr. */
VCAM_API int __cdecl VcamFailPropertyCalls(int id, int count, HRESULT hr);
/* Every following extension-unit reply carries this status byte at the command's status position;
 * status -1 restores normal replies. */
VCAM_API int __cdecl VcamSetReplyStatus(int id, int status);
/* IAMStreamConfig::SetFormat of the pin answers E_FAIL while refuse is non-zero. */
VCAM_API int __cdecl VcamRefuseSetFormat(int id, int pin, int refuse);
/* IAMVideoControl::SetMode with the trigger flag answers E_FAIL while refuse is non-zero. */
VCAM_API int __cdecl VcamRefuseTrigger(int id, int refuse);
/* IAMVideoControl::GetFrameRateList answers E_FAIL while fail is non-zero. */
VCAM_API int __cdecl VcamFailFrameRateList(int id, int fail);
/* QueryInterface for iid on the device's filter (and its pins) answers E_NOINTERFACE while fail is
 * non-zero. */
VCAM_API int __cdecl VcamFailInterface(int id, REFIID iid, int fail);

/* The next Stop of a filter of the device that is running or paused first handles the messages
 * other threads send to the stopping thread's windows, until one has been handled or ms passed
 * (as a driver's stop that waits for the hardware does, in an apartment that pumps). */
VCAM_API int __cdecl VcamHoldNextStop(int id, DWORD ms);

/* ---- firmware state ----
 * Range controls (selector 7) answer their five values in the order current, minimum, maximum,
 * default, step; a SET outside minimum..maximum answers status 0 and keeps the value. A device
 * starts with the firmware version bytes 02 05 01 03 00 17 and the unique identifier bytes
 * 56 43 41 4D 20 26 hh ll (hh ll: the device id, so every device differs). */
/* The six bytes the firmware version report carries at reply bytes 1 to 6. */
VCAM_API int __cdecl VcamSetFirmwareVersionBytes(int id, const BYTE bytes[6]);
/* The eight bytes of the unique identifier: the first request's reply carries bytes 0 to 3 at
 * reply bytes 1 to 4, the second request's reply carries bytes 4 to 7 at reply bytes 2 to 5. */
VCAM_API int __cdecl VcamSetUniqueIdBytes(int id, const BYTE bytes[8]);

/* ---- observation ---- */
typedef struct VcamWireRecord {
    GUID set;          /* Property.Set of the request */
    ULONG selector;    /* Property.Id */
    ULONG flags;       /* Property.Flags */
    ULONG nodeId;      /* KSP_NODE.NodeId */
    ULONG propertyLength; /* length the caller gave for the property */
    ULONG dataLength;  /* length the caller gave for the data buffer */
    BYTE request[32];  /* the data buffer as it arrived */
    BYTE reply[32];    /* the data buffer as it left */
    HRESULT result;    /* what KsProperty answered */
    DWORD threadId;    /* the calling thread */
} VcamWireRecord;

/* The wire log of a device's extension-unit requests, oldest first. */
VCAM_API int __cdecl VcamWireLogCount(int id);
VCAM_API int __cdecl VcamWireLogGet(int id, int index, VcamWireRecord *record);
VCAM_API void __cdecl VcamWireLogClear(int id);

/* COM objects of the vcam alive now (filters, pins, enumerators, node objects, ...). */
VCAM_API LONG __cdecl VcamLiveObjects(void);
/* Release calls of the device's filter objects (a filter, its pins and its parts) made on the
 * thread since the device was added. */
VCAM_API LONG __cdecl VcamFilterReleasesOnThread(int id, DWORD threadId);
/* Samples delivered downstream on a pin of the device since it was added. */
VCAM_API LONG __cdecl VcamFramesDelivered(int id, int pin);

#ifdef __cplusplus
}
#endif

#endif /* VCAM_CONTROL_H */
