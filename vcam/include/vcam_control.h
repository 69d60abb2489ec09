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

/* A camera is its model and its serial number: the device path, the registry entry, the unique
 * identifier the extension unit reports (56 43 41 4D and four bytes of the camera's own) and a
 * mark in its pictures all follow from the two, so the same camera added again (after its
 * removal or unplug) is the same device, and two cameras are two. */
typedef struct VcamCameraOptions {
    int model;              /* VcamModel */
    const wchar_t *serial;  /* 1 to 32 of A-Z a-z 0-9 - _ . ; null: the next default serial
                             * ("VC" and six digits) not in use, so cameras added without one are
                             * listed in the order they were added */
    const wchar_t *path;    /* the DevicePath to register; null: the path that follows from model
                             * and serial, a realistic USB interface path carrying the model's
                             * vid_XXXX&pid_YYYY (lower case) */
    const wchar_t *name;    /* the FriendlyName; null: the model's default name */
    int startupDelayMs;     /* from the start of streaming to the first frame, as a sensor takes
                             * to start; -1: 150 ms. Tests that time the library set 0. */
    int mjpgWithoutHuffmanTables; /* non-zero: MJPG frames and stills carry no DHT segment (the
                             * decoder takes the standard tables), as many UVC cameras send them */
    int videoInfo2;         /* non-zero: every format of both pins is also offered as a
                             * FORMAT_VideoInfo2 type, right after its FORMAT_VideoInfo one */
    int announce;           /* non-zero: the arrival is announced (DBT_DEVICEARRIVAL), to this
                             * process's windows for VcamAddCamera, to every process's for
                             * VcamAddStandingCamera */
} VcamCameraOptions;

/* The options of the supported camera with every default (model VCAM_MODEL_SUPPORTED). */
VCAM_API void __cdecl VcamDefaultCameraOptions(VcamCameraOptions *options);
/* Adds a camera of this process: answers its id >= 0, or -1 for a null or invalid option, a
 * camera (model and serial) that is plugged in already, or 25 cameras of the process at once. The
 * actual path goes to pathOut (pathOutChars wide characters, may be null). A device of this
 * process that was unplugged with the same path hears that it is back (EC_DEVICE_LOST 1). */
VCAM_API int __cdecl VcamAddCamera(const VcamCameraOptions *options, wchar_t *pathOut,
                                   int pathOutChars);
/* Adds a standing camera (see VcamAddStandingDevice) with these options. 0, or -1. */
VCAM_API int __cdecl VcamAddStandingCamera(const VcamCameraOptions *options, wchar_t *pathOut,
                                           int pathOutChars);
/* The first frame of a stream of the device that starts from now on comes ms later. 0, or -1. */
VCAM_API int __cdecl VcamSetStartupDelay(int id, int ms);

/* Adds a device (VcamAddCamera with the defaults and this model, path and name). Answers a
 * device id >= 0, or a negative value on failure. */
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
/* Plugs an unplugged standing camera in again: its entry comes back as it was, the processes that
 * still have filters of it in a graph hear EC_DEVICE_LOST 1, and DBT_DEVICEARRIVAL goes to the
 * windows of process processId (0: of every process). 0, or -1 when no unplugged standing camera
 * has that path. */
VCAM_API int __cdecl VcamPlugStanding(const wchar_t *path, DWORD processId);
/* Removes a standing camera, plugged in or unplugged, with no notification. 0, or -1. */
VCAM_API int __cdecl VcamRemoveStanding(const wchar_t *path);

/* What a stream of a removed camera sees: its filter stops sending and posts EC_DEVICE_LOST with
 * param1 its IUnknown (uncounted: the graph holds the filter) and param2 0 to the graph it is in,
 * through the graph's IMediaEventSink; when the camera is plugged in again, param2 1. For a
 * standing camera this happens in every process that serves it. */

/* While a filter of a camera is paused or running, Pause and Run of every other filter of the
 * same camera (the same path), in this process or another, answer VCAM_E_DEVICE_IN_USE and it
 * sends nothing, as the class driver refuses a second application; it may stream once the first
 * stops, is released, or its process ends. */
#define VCAM_E_DEVICE_IN_USE ((HRESULT)0x800705AAL) /* HRESULT_FROM_WIN32(ERROR_NO_SYSTEM_RESOURCES) */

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

/* Faults of a standing camera, which every process that serves it shows. */
typedef struct VcamStandingFaults {
    int failPropertyCalls;      /* the next N extension-unit property calls of each process fail */
    HRESULT failPropertyResult; /* ... with this (0: E_FAIL) */
    int replyStatus;            /* every extension-unit reply carries this status; -1: normal */
    int refuseSetFormat;        /* bit 0: the capture pin's SetFormat answers E_FAIL; bit 1: the still
                                 * pin's */
    int refuseTrigger;          /* non-zero: IAMVideoControl::SetMode with the trigger flag fails */
    int failFrameRateList;      /* non-zero: IAMVideoControl::GetFrameRateList fails */
} VcamStandingFaults;
/* Sets the faults of the plugged-in standing camera path (letter case aside); a zeroed record
 * with replyStatus -1 clears them. 0, or -1. */
VCAM_API int __cdecl VcamSetStandingFaults(const wchar_t *path, const VcamStandingFaults *faults);

/* The next Stop of a filter of the device that is running or paused first handles the messages
 * other threads send to the stopping thread's windows, until one has been handled or ms passed
 * (as a driver's stop that waits for the hardware does, in an apartment that pumps). */
VCAM_API int __cdecl VcamHoldNextStop(int id, DWORD ms);

/* ---- firmware state ----
 * Range controls (selector 7) answer their five values in the order current, minimum, maximum,
 * default, step; a SET outside minimum..maximum answers status 0 and keeps the value. A device
 * starts with the firmware version bytes 02 05 01 03 00 17 and the unique identifier bytes
 * 56 43 41 4D and four bytes that follow from its model and serial, so every camera differs. */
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

/* The cameras registered in the prefix, by any process: plugged in first, then the unplugged
 * standing ones. Fills up to capacity records (texts cut to fit) and answers how many there are. */
typedef struct VcamCameraInfo {
    wchar_t path[512];
    wchar_t name[128];
    wchar_t serial[33];
    int model;
    int plugged;  /* 1 plugged in, 0 unplugged */
    int standing; /* 1 every process serves it, 0 a camera of the process that added it */
    int startupDelayMs;
    int mjpgWithoutHuffmanTables;
    int videoInfo2;
} VcamCameraInfo;
VCAM_API int __cdecl VcamListCameras(VcamCameraInfo *cameras, int capacity);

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
