/*
 * uvccam.h - host interface of uvccam.dll, the library for one USB Video Class camera model.
 *
 * A library with plain exported functions (cdecl, undecorated names), built twice from the same
 * sources: x86 (32-bit, for 32-bit host processes) and x64 (for 64-bit host processes). The two
 * DLLs have the same name, the same exports and the same behaviour; a process loads the one of its
 * own kind. There are no handles: one host window, one pair of callbacks and at most one open
 * camera per process.
 *
 * What differs between the two builds: pointers (callbacks, the out-pointers and texts the exports
 * take, the block GetAvailableDevices returns) and window handles (HWND), 4 bytes in x86 and 8 in
 * x64; WPARAM and LPARAM of the status message likewise. What does not: every record
 * (DeviceListEntry 520 bytes, ImageProperty 20, CameraControlInfo 28, FirmwareVersion 16,
 * LibraryVersion 16, with the same field offsets), the int32_t, uint8_t and uint16_t arguments and
 * results, the status code, double, and wchar_t (2 bytes). x64 has one calling convention: the
 * compiler takes UVCCAM_CALL (__cdecl) there as that convention, so a host declares every function
 * the same way for both.
 *
 * Order of use: InitializeDShow from the thread that owns the host window; GetAvailableDevices;
 * InitializeDevice with the devicePath of one entry; format and control calls; StartPreview;
 * CaptureStillFrame (stills arrive through the FrameCallback); StopPreview; DeinitializeDevice;
 * DeinitializeDShow.
 *
 * Return codes (unless an export says otherwise):
 *    0 success                                   (UVCCAM_OK)
 *   -1 failure: a required pointer is null, a platform call failed, a needed object is missing
 *      (UVCCAM_FAILED)
 *   -2 no device is open                         (UVCCAM_NO_DEVICE)
 *   -4 StopPreview: the preview is not running   (UVCCAM_NOT_RUNNING)
 *   -5 InitializeDShow: an argument is null; StartPreview: no status callback (UVCCAM_MISSING)
 *   -6 GetLatestPreviewFrame: no frame has come yet (UVCCAM_NO_FRAME)
 * The vendor-control getters check their out-pointers first (-1), then the open device (-2).
 * GetReturnCodeText puts a code in words; GetLastFailureText says what failed.
 *
 * Threads: every export may be called from any thread; the library serialises them. Call the
 * device and graph exports from the thread that called InitializeDShow (its COM apartment holds
 * the graph); that call also gives the thread a message-only window of the library's own.
 *  - DeviceStatusCallback: statuses 3 and 4 arrive inside the export that caused them, on its
 *    thread, while the library holds its lock there: the callback may call the library, but must
 *    not wait for another thread that calls it. Statuses 0, 1 and 2 arrive on the host window's
 *    thread, never inside an export of that thread: one that comes while an export runs there (a
 *    graph stop or a COM call handles sent messages while it waits) is delivered once the export
 *    has returned, each once and in the order sent.
 *  - The close after the open camera was unplugged runs on the thread that opened it, once, after
 *    the status-2 callback: through the host window when it runs the library's procedure, else
 *    through the library's own window. When neither is on that thread, or that thread has not
 *    handled its messages for 2 seconds since the removal, the camera counts as closed (exports
 *    answer -2) and that thread's next library call, or its next message, releases the graph.
 *  - FrameCallback: on a thread of the library's, never on a graph's streaming thread and never
 *    under the library's lock; it receives a copy of the still. The getters, the controls and
 *    CaptureStillFrame work inside it as anywhere. StopPreview, DeinitializeDevice,
 *    SetImageProperty and DeinitializeDShow called inside it answer at once: what needs no graph
 *    is checked and answered as a direct call would (-2, -4, -1); otherwise the call is handed to
 *    the thread that opened the camera, runs there after the callback has returned (with the
 *    statuses of a direct call; dropped if that camera was closed and another opened meanwhile),
 *    and answers 0; -1 (and one line of debugger output) when that thread has no library window.
 *    InitializeDevice is refused at once while a camera is open. DeinitializeDevice returns once
 *    every still the camera delivered has reached the FrameCallback and the callback has returned
 *    (at most 5 seconds; called inside another export's status callback: once that export
 *    returns), handling the messages other threads send meanwhile.
 *
 * The video renderer's Direct3D device is made once and kept from open to open until
 * DeinitializeDShow: after InitializeDShow, the first listing that finds a supported camera, or its
 * arrival, starts one short-lived thread of the library's that makes it ahead of the open (it
 * calls none of the host's callbacks, the log callback included: it writes no debugger output),
 * and an InitializeDevice that comes meanwhile waits for it. Kept while no camera is open, it
 * holds a few megabytes and, under Wine, one thread of Direct3D's (measured there: 4 MB and one
 * thread, besides Media Foundation's and Direct3D's DLLs, which stay loaded once loaded, as after
 * any open).
 *
 * Floating point: every export leaves the calling thread's x87 control word (precision, rounding,
 * exception masks), its x87 exception flags and its SSE control and status register as it found
 * them, although the platform's video renderer changes them while it makes its Direct3D device.
 *
 * Diagnostics go to the debugger output (OutputDebugStringW), and to a log callback when the host
 * registers one (SetLogCallback). The vendor controls write theirs once they have released the
 * library's lock, so the lines of two threads' calls may interleave; each call's own lines keep
 * their order. After a failed call, GetLastFailureText says on the same thread what failed.
 *
 * The library needs only the system's own DLLs to load. Media Foundation (MF.dll, EVR.dll), which
 * draws the preview, is loaded at the first InitializeDevice, or by the thread above before it:
 * where it is absent (Windows "N" editions without the Media Feature Pack) cameras are still
 * listed, and InitializeDevice answers 0 with the debugger line "Media Foundation unavailable: ..."
 * naming what is missing.
 */
#ifndef UVCCAM_H
#define UVCCAM_H

#include <stddef.h>
#include <stdint.h>

#ifdef _WIN32
#include <windows.h>
#define UVCCAM_CALL __cdecl
#else
#define UVCCAM_CALL
typedef void *HWND;
#endif

#ifdef UVCCAM_BUILDING_DLL
#define UVCCAM_API
#else
#define UVCCAM_API __declspec(dllimport)
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* ---- version ----------------------------------------------------------------------------- */

/* The release this header belongs to; uvccam.dll carries the same version in its version
 * resource (GetFileVersionInfo: FileVersion and ProductVersion). */
#define UVCCAM_VERSION_MAJOR 1
#define UVCCAM_VERSION_MINOR 1
#define UVCCAM_VERSION_PATCH 0

/* ---- return codes ---------------------------------------------------------------------- */

enum {
    UVCCAM_OK = 0,
    UVCCAM_FAILED = -1,
    UVCCAM_NO_DEVICE = -2,
    UVCCAM_NOT_RUNNING = -4,
    UVCCAM_MISSING = -5,
    UVCCAM_NO_FRAME = -6 /* GetLatestPreviewFrame: no frame yet */
};

/* InitializeDevice answers these instead of the scheme above (see there for the details). */
enum {
    UVCCAM_DEVICE_READY = -1,     /* the device is open; its vendor channel normally is too */
    UVCCAM_DEVICE_OPEN_FAILED = 0 /* failure; or, with the device open, no vendor channel */
};

/* ---- device status codes, delivered to the DeviceStatusCallback ------------------------ */

enum {
    UVCCAM_STATUS_DEVICE_ARRIVED = 0,       /* a capture device interface arrived */
    UVCCAM_STATUS_OTHER_DEVICE_REMOVED = 1, /* a capture device other than the open one left */
    UVCCAM_STATUS_OPEN_DEVICE_REMOVED = 2,  /* the device opened last left; the library closes it */
    UVCCAM_STATUS_PREVIEW_STARTED = 3,
    UVCCAM_STATUS_PREVIEW_STOPPED = 4,
    UVCCAM_STATUS_NO_DEVICE_EVENT = 5 /* value at load; never sent */
};

/* The status message: WM_COMMAND to the host window, command identifier 1100 in the low word of
 * wParam, the status code in lParam (pointer-sized in x64: the code is its low 32 bits). The
 * library turns every such message into a callback. */
#define UVCCAM_STATUS_COMMAND_ID 1100

/* ---- callbacks --------------------------------------------------------------------------- */
/* Both callbacks are cdecl (UVCCAM_CALL): the library pops their arguments itself. A callback of
 * another convention breaks the stack: a stdcall one (the default of a C# delegate on x86, VB's
 * AddressOf, a Delphi procedure without the cdecl directive) pops its argument as well, and the
 * process crashes or goes wrong on return from the first status callback. Declare them __cdecl
 * in C and C++, [UnmanagedFunctionPointer(CallingConvention.Cdecl)] in C#, cdecl in Delphi. */

/* Receives a pointer to a 32-bit status code, valid during the call only. */
typedef void(UVCCAM_CALL *DeviceStatusCallback)(int32_t *status);

/* Receives one still image exactly as the still pin delivers it (MJPG, YUY2 or UYVY) and a pointer
 * to its byte count (always above zero). Both are valid during the call only. */
typedef void(UVCCAM_CALL *FrameCallback)(unsigned char *image, int32_t *length);

/* ---- records ----------------------------------------------------------------------------- */

#define UVCCAM_TEXT_FIELD 260 /* bytes of a DeviceListEntry field, terminator included */
#define UVCCAM_MAX_DEVICES 20 /* entries in the block GetAvailableDevices returns */

/* One listed camera: multibyte texts in the system's ANSI code page (GetACP, what the "A"
 * functions and .NET's CharSet.Ansi use), NUL-terminated, at most 259 bytes of text each; a text
 * that would be longer is cut before the character that does not fit. A friendly name with a
 * character the code page lacks is listed empty; a device whose path has one is not listed. */
typedef struct DeviceListEntry {
    char friendlyName[UVCCAM_TEXT_FIELD];
    char devicePath[UVCCAM_TEXT_FIELD];
} DeviceListEntry;

/* One stream format. format: "MJPG", "YUY2" or "UYVY" and a NUL (bytes 5 to 7 are not written).
 * frameRate: whole frames per second, 10000000 / interval (100 ns units), truncated. */
typedef struct ImageProperty {
    char format[8];
    int32_t width;
    int32_t height;
    int32_t frameRate;
} ImageProperty;

/* Range and state of one standard control. Note: maximum comes before minimum. */
typedef struct CameraControlInfo {
    int32_t maximum;
    int32_t minimum;
    int32_t defaultValue;
    int32_t currentValue;
    int32_t step;
    int32_t autoSupported; /* 0 when the control is manual-only */
    int32_t autoEnabled;   /* 0 when the control is in manual mode */
} CameraControlInfo;

/* The firmware version: reply bytes 1, 2, 3*256+4 and 5*256+6 of the camera's version report. */
typedef struct FirmwareVersion {
    int32_t major;
    int32_t minor;
    int32_t revision;
    int32_t build;
} FirmwareVersion;

/* Size of the buffer GetUniqueID needs: 16 hexadecimal digits and the terminator (wide). It may
 * write up to 130 wide characters, so a host buffer of UVCCAM_UNIQUE_ID_BUFFER is always enough. */
#define UVCCAM_UNIQUE_ID_CHARS 17
#define UVCCAM_UNIQUE_ID_BUFFER 130

#if defined(__cplusplus) && __cplusplus >= 201103L
#define UVCCAM_STATIC_ASSERT(cond, msg) static_assert(cond, msg)
#elif defined(__STDC_VERSION__) && __STDC_VERSION__ >= 201112L
#define UVCCAM_STATIC_ASSERT(cond, msg) _Static_assert(cond, msg)
#else
/* Before C11: a typedef of an array whose size is negative when cond fails, named by its line. */
#define UVCCAM_PASTE_(a, b) a##b
#define UVCCAM_PASTE(a, b) UVCCAM_PASTE_(a, b)
#define UVCCAM_STATIC_ASSERT(cond, msg) \
    typedef char UVCCAM_PASTE(uvccam_static_assert_, __LINE__)[(cond) ? 1 : -1]
#endif
/* The records are the same in both builds: these hold for x86 and x64 alike. */
UVCCAM_STATIC_ASSERT(sizeof(DeviceListEntry) == 520, "DeviceListEntry is 520 bytes");
UVCCAM_STATIC_ASSERT(sizeof(ImageProperty) == 20, "ImageProperty is 20 bytes");
UVCCAM_STATIC_ASSERT(sizeof(CameraControlInfo) == 28, "CameraControlInfo is 28 bytes");
UVCCAM_STATIC_ASSERT(sizeof(FirmwareVersion) == 16, "FirmwareVersion is 16 bytes");

/* ---- diagnostics and version --------------------------------------------------------------- */
/* These exports may be called from any thread at any time, also before InitializeDShow and from
 * inside the callbacks; they take no lock of the library's and touch no camera. */

/* Writes the meaning of a return code of the general scheme above ("no camera is open") to
 * buffer, at most bufferChars wide characters with the terminator (a longer text is cut and still
 * terminated). Answers the characters the whole text needs, terminator included (a result above
 * bufferChars: the text was cut), or -1 when bufferChars is negative. A null buffer or a
 * bufferChars of 0 only asks for the size. InitializeDevice's -1 (open) and 0 (failed) are its
 * own: see there. A code of no export (also a count that GetImageProperty answers) is described as
 * "not a return code of the library". */
UVCCAM_API int32_t UVCCAM_CALL GetReturnCodeText(int32_t code, wchar_t *buffer,
                                                 int32_t bufferChars);

/* Writes what the calling thread's last failed call into the library failed, in the buffer as
 * GetReturnCodeText does: the export, what failed and the platform's code (an HRESULT, Win32
 * error codes as HRESULT_FROM_WIN32), for example
 *   "InitializeDevice: the camera is in use by another application (0x800705AA)"
 *   "StartPreview: no camera is open"
 * The record belongs to the thread's last call into the library (ReleaseDeviceList and these
 * diagnostics exports leave it as it is), so read it right after the call that failed; an empty
 * text (answer 1) when that call recorded no failure. Failures a host meets are recorded: null arguments, no
 * camera open, an open that failed (no such camera, the camera in use, Media Foundation absent,
 * the graph), a preview that would not run or stop, formats, controls, and vendor commands the
 * camera refused or never got. */
UVCCAM_API int32_t UVCCAM_CALL GetLastFailureText(wchar_t *buffer, int32_t bufferChars);

/* The platform's code of the calling thread's last failure, as GetLastFailureText shows it
 * (an HRESULT); 0 when the failure has none or no failure was recorded. */
UVCCAM_API int32_t UVCCAM_CALL GetLastFailureCode(void);

/* Levels of the log callback's texts. */
enum {
    UVCCAM_LOG_OFF = 0,      /* SetLogCallback: no callback */
    UVCCAM_LOG_FAILURES = 1, /* one line per failure, the text GetLastFailureText gives + CR LF */
    UVCCAM_LOG_ALL = 2       /* also every write to the debugger output, exactly as written */
};

/* Receives one text of the library's log at its level (UVCCAM_LOG_FAILURES or UVCCAM_LOG_ALL);
 * context is the pointer given to SetLogCallback. A write to the debugger output comes as the
 * library writes it: a formatted line and its line end are two calls ("...", "\r\n"), most fixed
 * texts end with their own line end, so the texts laid end to end are the debugger output. The
 * text is valid during the call only. cdecl, like the other callbacks. */
typedef void(UVCCAM_CALL *LogCallback)(void *context, int32_t level, const wchar_t *text);

/* Registers callback for every text up to level: each is handed to it on the thread that writes
 * it (a host thread inside an export, the notification thread, the streaming thread), right after
 * the write to the debugger output, which stays as it is, and in the order of the writes. A null
 * callback or UVCCAM_LOG_OFF registers none: everything is as without this call. A new callback
 * replaces the one before; once the call has returned the old one is not called again, and no call
 * of it still runs on another thread (it waits for them, so a callback must not wait for the
 * thread that replaces it). The callback may run while the library holds its lock, on any of its
 * threads: it may call the diagnostics exports; it must not wait for another thread that calls
 * the library, nor call StopPreview, DeinitializeDevice, SetImageProperty or DeinitializeDShow,
 * which may wait for the very streaming thread it runs on. The lines of the calls it makes go to
 * the debugger only. It must return normally (no exception, no longjmp). 0; -1 a level out of
 * range, or a call from inside the callback (nothing changes). */
UVCCAM_API int32_t UVCCAM_CALL SetLogCallback(LogCallback callback, void *context, int32_t level);

/* The flavour of the DLL, in LibraryVersion.flavour: the bits of its pointers. */
enum { UVCCAM_FLAVOUR_X86 = 32, UVCCAM_FLAVOUR_X64 = 64 };

/* The version of the loaded DLL, to be checked against the UVCCAM_VERSION_* macros a host was
 * built with: the same major version and at least the minor version the host uses, and the
 * flavour of the host's process (sizeof(void *) * 8). */
typedef struct LibraryVersion {
    int32_t major;
    int32_t minor;
    int32_t patch;
    int32_t flavour;
} LibraryVersion;
UVCCAM_STATIC_ASSERT(sizeof(LibraryVersion) == 16, "LibraryVersion is 16 bytes");

/* Fills the record. 0; -1 a null record. */
UVCCAM_API int32_t UVCCAM_CALL GetLibraryVersion(LibraryVersion *version);

/* ---- library start and stop -------------------------------------------------------------- */

/* Initialises COM (single-threaded apartment) on the calling thread, stores both callbacks and
 * subclasses hostWindow so that status messages become DeviceStatusCallback calls; the window's
 * own procedure still receives every message. Call it from the thread that owns hostWindow.
 * A repeated call on the window it already subclassed keeps the existing chain, also when the host
 * has put a procedure of its own above the library's; a call with another window gives the first
 * window its own procedure back first (when a host procedure sits above the library's there, the
 * library's stays in that chain and passes the first window's messages to its own procedure).
 * 0; -5 an argument is null (nothing stored); -1 COM could not be initialised for this thread
 * (for example it is in the multithreaded apartment; nothing stored) or the window cannot be
 * subclassed (a window of another process; the callbacks stay stored). */
UVCCAM_API int32_t UVCCAM_CALL InitializeDShow(HWND hostWindow, DeviceStatusCallback statusCallback,
                                               FrameCallback frameCallback);

/* Ends the device-change notifications for good (also when the library's notification thread
 * has not registered yet), lets go of the video renderer's device kept between opens (after the
 * one being made ahead, if any, is done) and leaves COM on the calling thread. Does not close an
 * open device (call DeinitializeDevice first, or its device goes at its close); the window stays
 * subclassed. 0; -1 on an internal failure. The notifications end for camera handles too: a host
 * that drives handle cameras beside the flat API's calls it once it needs no more arrivals and
 * removals.
 * Inside the FrameCallback: see Threads above. */
UVCCAM_API int32_t UVCCAM_CALL DeinitializeDShow(void);

/* ---- discovery and the device ------------------------------------------------------------ */

/* Lists the attached supported cameras. Returns a block of UVCCAM_MAX_DEVICES zero-filled entries
 * of which the first *count are valid, and writes *count; the block belongs to the caller, who
 * frees it with ReleaseDeviceList. Null when count is null, when there is no video input
 * device at all (count unwritten), or when a device's properties cannot be read (count written).
 * More than UVCCAM_MAX_DEVICES supported cameras: the first ones are listed, the rest skipped. */
UVCCAM_API DeviceListEntry *UVCCAM_CALL GetAvailableDevices(int32_t *count);

/* Frees a block that GetAvailableDevices returned; null is accepted and does nothing. The block
 * comes from msvcrt.dll's heap, the C runtime this library links. Every host that is not linked
 * to msvcrt.dll must free it here: MSVC 2015 and later (UCRT) and any other C runtime, and hosts
 * in C#, Delphi or Visual Basic, which have no free() of msvcrt.dll at hand. For a host linked to
 * msvcrt.dll (MinGW-w64 and older MSVC builds) free() stays valid. */
UVCCAM_API void UVCCAM_CALL ReleaseDeviceList(DeviceListEntry *list);

/* Opens the camera whose listed devicePath the text starts with, builds its preview graph in the
 * host window and opens its vendor channel (the extension unit).
 * UVCCAM_DEVICE_READY (-1): the camera is open (also when a device is already open: nothing
 * changes). Its vendor channel is open as well, except on a camera whose topology has no vendor
 * node, or whose node cannot be instantiated or answers no control interface: that camera is
 * open with -1 all the same, and its vendor controls answer -1 (a GetFirmwareVersion of -1 tells).
 * 0: failure, nothing is open (no supported camera has that path, the graph cannot be built, or
 * Media Foundation is absent, or a camera handle holds that device); or the camera is open but its topology cannot be reached
 * (preview, formats and standard controls work; vendor controls answer -1; call
 * DeinitializeDevice, which answers 0 in that case and -2 after a failure).
 * A camera that another application streams opens all the same (-1): the class driver refuses
 * the second client only when its graph pauses or runs, which StartPreview answers. */
UVCCAM_API int32_t UVCCAM_CALL InitializeDevice(const char *devicePath);

/* Stops the preview (status 4 when it ran), releases the graph, closes the extension unit.
 * 0; -2 no device open; -1 on an internal failure. Inside the FrameCallback: see Threads above. */
UVCCAM_API int32_t UVCCAM_CALL DeinitializeDevice(void);

/* Runs the preview graph, sends status 3 and fits the video to the host window's client area as
 * it is now. 0; -2 no device open; -5 no status callback stored; -1 the graph would not run.
 * A camera in use by another application: the class driver fails the graph's run with
 * HRESULT_FROM_WIN32(ERROR_NO_SYSTEM_RESOURCES); StartPreview answers -1, sends no status, and
 * the debugger output names the cause: "StartPreview: hr = 800705aa, Error = <last error>".
 * The preview may be started again once the other application lets the camera go. */
UVCCAM_API int32_t UVCCAM_CALL StartPreview(void);

/* Stops the preview and sends status 4 (not after a device removal). 0; -2 no device open;
 * -4 the preview is not running; -1 the graph would not stop (the preview counts as stopped).
 * Inside the FrameCallback: see Threads above. */
UVCCAM_API int32_t UVCCAM_CALL StopPreview(void);

/* ---- preview frames in the host's memory ------------------------------------------------- */
/* A host that subscribes gets every preview frame (or the latest one) in its own memory: the
 * Smart Tee's capture output, unconnected otherwise, then feeds a Sample Grabber and a Null
 * Renderer of the library's. Without a subscription the graph, its statuses and its debugger
 * lines are exactly as they were. A subscription takes effect when the next graph is built: at
 * InitializeDevice, or at a SetImageProperty (subscribe before opening the camera, or select the
 * current format again to apply it to an open one); it lasts until UnsubscribePreviewFrames, over
 * closes and opens.
 *
 * Taking frames in ten lines of C:
 *
 *     static void UVCCAM_CALL OnFrame(void *context, const PreviewFrameInfo *frame,
 *                                     const unsigned char *data)
 *     {
 *         // frame->width x frame->height, frame->format, frame->stride, frame->size bytes at
 *         // data: valid during this call only. Copy what you keep.
 *     }
 *     SubscribePreviewFrames(OnFrame, NULL, UVCCAM_FRAMES_NATIVE, UVCCAM_FRAMES_EVERY, 8);
 *     InitializeDevice(path);
 *     StartPreview();          // frames arrive in OnFrame on a thread of the library's
 *     ...
 *     UnsubscribePreviewFrames();
 */

/* What the frames carry (PreviewFrameInfo.format): FOURCC codes. */
#define UVCCAM_FOURCC(a, b, c, d)                                                                \
    ((uint32_t)(unsigned char)(a) | ((uint32_t)(unsigned char)(b) << 8) |                      \
     ((uint32_t)(unsigned char)(c) << 16) | ((uint32_t)(unsigned char)(d) << 24))
#define UVCCAM_FRAME_MJPG UVCCAM_FOURCC('M', 'J', 'P', 'G')  /* one JPEG picture, stride 0 */
#define UVCCAM_FRAME_YUY2 UVCCAM_FOURCC('Y', 'U', 'Y', '2')  /* 4:2:2, Y0 U Y1 V */
#define UVCCAM_FRAME_UYVY UVCCAM_FOURCC('U', 'Y', 'V', 'Y')  /* 4:2:2, U Y0 V Y1 */
#define UVCCAM_FRAME_RGB24 UVCCAM_FOURCC('R', 'G', 'B', '3') /* 3 bytes a pixel: B, G, R */
#define UVCCAM_FRAME_RGB32 UVCCAM_FOURCC('R', 'G', 'B', '4') /* 4 bytes a pixel: B, G, R, unused */

/* What a subscription asks for. */
enum {
    UVCCAM_FRAMES_NATIVE = 0, /* the camera's own format (MJPG, YUY2, UYVY, ...), unconverted */
    UVCCAM_FRAMES_RGB24 = 1,  /* converted by the platform's own decoders (the filters the graph */
    UVCCAM_FRAMES_RGB32 = 2   /* inserts by itself); where it has none for the camera's format,
                               * the frames branch is not connected and no frame comes */
};
enum {
    UVCCAM_FRAMES_EVERY = 0, /* every frame, in order; at most queueDepth wait for the callback,
                              * and one that finds them all waiting is dropped (and counted) */
    UVCCAM_FRAMES_LATEST = 1 /* only the latest: a frame that comes while one waits replaces it */
};

/* PreviewFrameInfo.flags */
enum {
    UVCCAM_FRAME_DISCONTINUITY = 1, /* the camera marked a break before this frame (the first
                                     * frame of a run, or frames it lost) */
    UVCCAM_FRAME_AFTER_DROP = 2     /* the library dropped frames since the last one delivered */
};

/* One frame. Uncompressed frames are top-down: row 0 is the top of the picture, stride bytes
 * apart (the library turns the platform's bottom-up RGB round as it copies). */
typedef struct PreviewFrameInfo {
    uint64_t sequence;        /* 1 for the first frame after subscribing, one more per frame that
                               * reached the library; a gap is frames the library dropped */
    int64_t presentationTime; /* the sample's start time, 100 ns units of the graph's stream
                               * time; -1 when the sample has none */
    int64_t arrivalCounter;   /* QueryPerformanceCounter when the frame reached the library */
    uint32_t size;            /* bytes of the frame */
    uint32_t format;          /* UVCCAM_FRAME_* */
    int32_t width;
    int32_t height;
    int32_t stride; /* bytes from the start of one row to the next; 0 for MJPG */
    uint32_t flags; /* UVCCAM_FRAME_* flags */
} PreviewFrameInfo;
UVCCAM_STATIC_ASSERT(sizeof(PreviewFrameInfo) == 48, "PreviewFrameInfo is 48 bytes");

/* Receives one frame on the library's frame thread, never on a graph's streaming thread and never
 * under the library's lock; the threading rules of the FrameCallback apply (see Threads). frame and
 * data are valid during the call only; data is a buffer the library keeps and reuses. While the
 * callback runs the camera goes on: frames that come meanwhile wait or are dropped by the policy.
 * cdecl. */
typedef void(UVCCAM_CALL *PreviewFrameCallback)(void *context, const PreviewFrameInfo *frame,
                                                const unsigned char *data);

/* Subscribes to the preview frames, replacing a subscription before (see above for when it takes
 * effect). callback may be null: frames are then only kept for GetLatestPreviewFrame. format:
 * UVCCAM_FRAMES_*; policy: UVCCAM_FRAMES_EVERY or UVCCAM_FRAMES_LATEST; queueDepth: 1 to 64
 * frames that may wait for the callback (UVCCAM_FRAMES_EVERY; LATEST takes 1 whatever is given).
 * 0; -1 a format, policy or queueDepth out of range (nothing changes). Inside a callback of the
 * library: see Threads (it waits for the callback it replaces, not for itself). */
UVCCAM_API int32_t UVCCAM_CALL SubscribePreviewFrames(PreviewFrameCallback callback, void *context,
                                                      int32_t format, int32_t policy,
                                                      int32_t queueDepth);

/* Ends the subscription: once it returns, the callback is not called again and no call of it runs
 * (called inside the callback: once the callback returns). The frames branch leaves the graph at
 * the next build. 0, also without a subscription. */
UVCCAM_API int32_t UVCCAM_CALL UnsubscribePreviewFrames(void);

/* Copies the latest frame into the host's buffer (one copy). 0: copied, frame filled; a positive
 * number: buffer is null or smaller than the frame, which needs that many bytes (frame filled,
 * nothing copied); UVCCAM_NO_FRAME (-6): no frame since subscribing; -1 a null frame record or no
 * subscription. Any thread. */
UVCCAM_API int32_t UVCCAM_CALL GetLatestPreviewFrame(PreviewFrameInfo *frame, unsigned char *buffer,
                                                     uint32_t bufferSize);

/* The frames since the preview last started (StartPreview, or the restart of SetImageProperty). */
typedef struct PreviewFrameStatistics {
    uint64_t framesArrived;    /* frames the camera delivered to the library */
    uint64_t framesDelivered;  /* handed to the callback, which returned */
    uint64_t droppedQueueFull; /* UVCCAM_FRAMES_EVERY: all queueDepth places were taken */
    uint64_t droppedReplaced;  /* UVCCAM_FRAMES_LATEST: replaced by a newer one before delivery */
    uint64_t droppedNoBuffer;  /* every buffer was held (by copies for GetLatestPreviewFrame) */
    int64_t cameraDropped;     /* the capture pin's own count (IAMDroppedFrames::GetNumDropped);
                                * -1 when the pin has none */
    double frameRate;          /* frames per second over the last second, from the frames'
                                * presentation times (arrival times when they have none); 0 with
                                * fewer than two frames in that second */
    int32_t firstFrameMs;      /* milliseconds from StartPreview to the first frame; -1: none yet */
    uint32_t format;           /* UVCCAM_FRAME_* of the frames now; 0 while no branch is connected */
    int32_t width;
    int32_t height;
    uint32_t buffers;       /* buffers the library keeps for the frames */
    uint32_t bufferGrowths; /* times one of them had to grow since subscribing: fixed once every
                             * buffer holds the largest frame, so no frame allocates */
} PreviewFrameStatistics;
UVCCAM_STATIC_ASSERT(sizeof(PreviewFrameStatistics) == 80, "PreviewFrameStatistics is 80 bytes");

/* Fills the record. 0; -1 a null record or no subscription. Any thread. */
UVCCAM_API int32_t UVCCAM_CALL GetPreviewFrameStatistics(PreviewFrameStatistics *statistics);

/* ---- stills, formats and standard controls ----------------------------------------------- */

/* Asks the camera for one still image, which arrives through the FrameCallback.
 * 0 requested (also when the camera refused: see the debugger output); -2 no device open;
 * -1 the camera has no still capture. */
UVCCAM_API int32_t UVCCAM_CALL CaptureStillFrame(void);

/* The preview's average frame rate in whole frames per second; 0.0 when it cannot be read. */
UVCCAM_API double UVCCAM_CALL GetAverageFrameRate(void);

/* Lists the formats of the video pin (stillPin 0) or the still pin (other values). With a null
 * records pointer: answers how many records a filling call needs. With records: fills them and
 * answers 0. -2 no device open; -1 failure.
 * Only FORMAT_VideoInfo capabilities are listed (the video pin: one record per frame rate of each;
 * the still pin: one per capability, at its default rate); those of other format types, such as
 * the FORMAT_VideoInfo2 duplicates many cameras offer beside each VideoInfo format, are not.
 * The still pin's count is the pin's whole capability count, of every format type, once it has
 * one VideoInfo capability (else 0): for a camera that also offers VideoInfo2 types it is more
 * than filling writes (a camera of 5 still formats, each also as VideoInfo2, answers 10 and fills
 * 5). Filling writes from the first record on and leaves the rest as they were: zero the block
 * first, and the written records are those whose width is above 0. The video pin's count is
 * exactly what filling writes. */
UVCCAM_API int32_t UVCCAM_CALL GetImageProperty(int32_t stillPin, ImageProperty *records);

/* Selects a format (normally one GetImageProperty listed): stops the preview, rebuilds the graph
 * with it and restarts the preview. 0 done and the preview runs again; -1 no record, a frame rate
 * of 0, no match (the preview stays stopped), the rebuild failed, or the preview was not running
 * before (the format is set all the same); -2 no device open. The record is checked first.
 * Inside the FrameCallback: see Threads above (the record is copied). */
UVCCAM_API int32_t UVCCAM_CALL SetImageProperty(int32_t stillPin, const ImageProperty *format);

/* Reports a pin's current format. 0; -1 no record, no such pin, or the format cannot be read. */
UVCCAM_API int32_t UVCCAM_CALL GetCurrentImageProperty(int32_t stillPin, ImageProperty *format);

/* Standard control identifiers (propertyId). 0-9 and 13 reach the camera's video processing
 * (IAMVideoProcAmp, with the same number); every other value reaches its camera control
 * (IAMCameraControl) as propertyId - 14, so 21 and above are the further camera-control properties
 * of the platform's kernel-streaming set, numbered from 7 (21 scan mode, 22 privacy, ...). 10 to 12
 * name no control: they reach the camera control as -4 to -2, which the camera refuses. */
enum {
    UVCCAM_CONTROL_BRIGHTNESS = 0,
    UVCCAM_CONTROL_CONTRAST = 1,
    UVCCAM_CONTROL_HUE = 2,
    UVCCAM_CONTROL_SATURATION = 3,
    UVCCAM_CONTROL_SHARPNESS = 4,
    UVCCAM_CONTROL_GAMMA = 5,
    UVCCAM_CONTROL_COLOR_ENABLE = 6,
    UVCCAM_CONTROL_WHITE_BALANCE = 7,
    UVCCAM_CONTROL_BACKLIGHT_COMPENSATION = 8,
    UVCCAM_CONTROL_GAIN = 9,
    UVCCAM_CONTROL_POWERLINE_FREQUENCY = 13,
    UVCCAM_CONTROL_PAN = 14,
    UVCCAM_CONTROL_TILT = 15,
    UVCCAM_CONTROL_ROLL = 16,
    UVCCAM_CONTROL_ZOOM = 17,
    UVCCAM_CONTROL_EXPOSURE = 18,
    UVCCAM_CONTROL_IRIS = 19,
    UVCCAM_CONTROL_FOCUS = 20,
    UVCCAM_CONTROL_SCAN_MODE = 21,
    UVCCAM_CONTROL_PRIVACY = 22
};

/* Standard controls, by the identifiers above.
 * 0; -1 failure or no record; -2 no device open (checked before the record). A failed range query
 * still answers 0: then only currentValue, autoEnabled and autoSupported are meaningful. When
 * reading the value fails (-1), autoSupported has already been written; the other fields are
 * left as they were. */
UVCCAM_API int32_t UVCCAM_CALL GetCameraControlProperty(int32_t propertyId, CameraControlInfo *info);
UVCCAM_API int32_t UVCCAM_CALL SetCameraControlProperty(int32_t propertyId, int32_t value,
                                                        int32_t autoMode);

/* ---- vendor controls (the camera's extension unit) --------------------------------------- */
/* Setters: 0; -1 the camera refused or the extension unit is not open; -2 no device open.
 * Getters: 0; -1 a null pointer (checked first), a refusal or no extension unit; -2 no device open.
 * Range getters (GetBrightness ... GetExposure) write the camera's five values in its reply order,
 * which for this camera is: v1 current, v2 minimum, v3 maximum, v4 default, v5 step.
 * Values pass through unchanged.
 * After a refusal a getter's outputs may already hold the camera's reply, except
 * GetOrlaCamFrameRateControlVal, which writes only on success. */

UVCCAM_API int32_t UVCCAM_CALL SetBrightness(uint8_t value);
UVCCAM_API int32_t UVCCAM_CALL GetBrightness(uint8_t *v1, uint8_t *v2, uint8_t *v3, uint8_t *v4,
                                             uint8_t *v5);
UVCCAM_API int32_t UVCCAM_CALL SetContrast(uint8_t value);
UVCCAM_API int32_t UVCCAM_CALL GetContrast(uint8_t *v1, uint8_t *v2, uint8_t *v3, uint8_t *v4,
                                           uint8_t *v5);
UVCCAM_API int32_t UVCCAM_CALL SetSaturation(uint8_t value);
UVCCAM_API int32_t UVCCAM_CALL GetSaturation(uint8_t *v1, uint8_t *v2, uint8_t *v3, uint8_t *v4,
                                             uint8_t *v5);
UVCCAM_API int32_t UVCCAM_CALL SetSharpness(uint8_t value);
UVCCAM_API int32_t UVCCAM_CALL GetSharpness(uint8_t *v1, uint8_t *v2, uint8_t *v3, uint8_t *v4,
                                            uint8_t *v5);
UVCCAM_API int32_t UVCCAM_CALL SetGain(uint8_t value);
UVCCAM_API int32_t UVCCAM_CALL GetGain(uint8_t *v1, uint8_t *v2, uint8_t *v3, uint8_t *v4,
                                       uint8_t *v5);
UVCCAM_API int32_t UVCCAM_CALL SetGamma(uint16_t value);
UVCCAM_API int32_t UVCCAM_CALL GetGamma(uint16_t *v1, uint16_t *v2, uint16_t *v3, uint16_t *v4,
                                        uint16_t *v5);
UVCCAM_API int32_t UVCCAM_CALL SetWhiteBalance(uint16_t value);
UVCCAM_API int32_t UVCCAM_CALL GetWhiteBalance(uint16_t *v1, uint16_t *v2, uint16_t *v3,
                                               uint16_t *v4, uint16_t *v5);
UVCCAM_API int32_t UVCCAM_CALL SetExposure(int32_t value);
UVCCAM_API int32_t UVCCAM_CALL GetExposure(int32_t *v1, int32_t *v2, int32_t *v3, int32_t *v4,
                                           int32_t *v5);
UVCCAM_API int32_t UVCCAM_CALL SetAutoExposure(uint8_t state);
UVCCAM_API int32_t UVCCAM_CALL GetAutoExposure(uint8_t *state);
UVCCAM_API int32_t UVCCAM_CALL SetAutoWhiteBalance(uint8_t state);
UVCCAM_API int32_t UVCCAM_CALL GetAutoWhiteBalance(uint8_t *state);

UVCCAM_API int32_t UVCCAM_CALL SetLEDBrightness(uint8_t value);
UVCCAM_API int32_t UVCCAM_CALL GetLEDBrightness(uint8_t *value);
UVCCAM_API int32_t UVCCAM_CALL SetLEDCurrentState(uint8_t state);
UVCCAM_API int32_t UVCCAM_CALL GetLEDCurrentState(uint8_t *state);
UVCCAM_API int32_t UVCCAM_CALL SetGameMode(uint8_t mode);
UVCCAM_API int32_t UVCCAM_CALL GetGameMode(uint8_t *mode);
/* Saves the current settings in the camera. */
UVCCAM_API int32_t UVCCAM_CALL SetSaveCameraSettings(void);
/* Restores the camera's default settings. */
UVCCAM_API int32_t UVCCAM_CALL RestoreDefault(void);
/* Fills the record; it is left untouched on failure. A null record gives -1 even without a device. */
UVCCAM_API int32_t UVCCAM_CALL GetFirmwareVersion(FirmwareVersion *version);
/* Writes 16 upper-case hexadecimal digits and a terminator; the buffer is untouched on failure. */
UVCCAM_API int32_t UVCCAM_CALL GetUniqueID(wchar_t *buffer);

UVCCAM_API int32_t UVCCAM_CALL SetOrlaCamSceneMode(uint8_t mode);
UVCCAM_API int32_t UVCCAM_CALL GetOrlaCamSceneMode(uint8_t *mode);
UVCCAM_API int32_t UVCCAM_CALL SetOrlaCamEffectsMode(uint8_t mode);
UVCCAM_API int32_t UVCCAM_CALL GetOrlaCamEffectsMode(uint8_t *mode);
UVCCAM_API int32_t UVCCAM_CALL SetOrlaCamDenoiseValue(uint8_t value);
UVCCAM_API int32_t UVCCAM_CALL GetOrlaCamDenoiseValue(uint8_t *value);
UVCCAM_API int32_t UVCCAM_CALL SetOrlaCamFlipMode(uint8_t uFlipMode);
UVCCAM_API int32_t UVCCAM_CALL GetOrlaCamFlipMode(uint8_t *mode);
UVCCAM_API int32_t UVCCAM_CALL SetOrlaCamExpRoiMode(uint8_t p1, uint8_t p2, uint8_t p3, uint8_t p4);
UVCCAM_API int32_t UVCCAM_CALL GetOrlaCamExpRoiMode(uint8_t *p1, uint8_t *p2, uint8_t *p3,
                                                    uint8_t *p4);
UVCCAM_API int32_t UVCCAM_CALL SetOrlaCamExposureCompensation(int32_t value);
UVCCAM_API int32_t UVCCAM_CALL GetOrlaCamExposureCompensation(int32_t *value);
UVCCAM_API int32_t UVCCAM_CALL SetOrlaCamFrameRateControlVal(uint8_t value);
UVCCAM_API int32_t UVCCAM_CALL GetOrlaCamFrameRateControlVal(uint8_t *v1, uint8_t *v2);
UVCCAM_API int32_t UVCCAM_CALL SetOrlaAntiFlickerMode(uint8_t mode);
UVCCAM_API int32_t UVCCAM_CALL GetOrlaAntiFlickerMode(uint8_t *mode);
UVCCAM_API int32_t UVCCAM_CALL SetOrlaCamBurstLength(uint8_t length);
UVCCAM_API int32_t UVCCAM_CALL GetOrlaCamBurstLength(uint8_t *length);

/* ---- several cameras: camera handles ---------------------------------------------------- */
/* The flat API above drives one camera per process. A host that drives several (two stations,
 * stereo, a spare) opens each by its device path into a handle: each handle has its own graph,
 * preview window (or none), callbacks with a context pointer, formats, controls, vendor channel,
 * stills and frames. Calls on different handles run side by side on their threads; calls on one
 * handle are serialised. The flat API's camera and handle cameras may be used together as long as
 * they are different devices.
 *
 * A handle is an opaque value: every call checks it, and a handle that is closed, was never given
 * out, or is of another process answers UVCCAM_BAD_HANDLE and touches nothing. Closing the camera
 * after its removal (status 2) does not close the handle: calls answer -2 until CloseCamera.
 *
 * Threads: open a camera, build and stop its graph, and close it from one thread (its COM
 * apartment holds the graph; OpenCamera enters a single-threaded apartment there unless the
 * thread is in the multithreaded one). Statuses 3 and 4 come inside the call that causes them, on
 * its thread, once the handle's lock has been given back; 0, 1 and 2 on the library's
 * notification thread; stills on the library's delivery thread; frames on the handle's frames
 * thread. No callback of a handle runs under a lock of the library's, so a callback may call any
 * export; none must wait for a thread that calls the same handle. After the removal of its camera
 * the handle's host hears status 2, then the camera is closed on the thread that opened it (as
 * the flat API's is) or, when that thread has no library window or does not handle its messages
 * within 2 s, marked closed and released by that thread's next call or by CloseCamera. A
 * handle opened without a window streams while it has a frames subscription. */
typedef struct UvccamCamera *CameraHandle;

enum {
    UVCCAM_ALREADY_OPEN = -7, /* OpenCamera: the device is open in this process already */
    UVCCAM_BAD_HANDLE = -8    /* not a handle of an open camera of this process */
};

/* A handle's statuses (the codes above), on the threads the paragraph above names. */
typedef void(UVCCAM_CALL *CameraStatusCallback)(void *context, CameraHandle camera, int32_t status);
/* One still, as the still pin delivers it; image is valid during the call only. */
typedef void(UVCCAM_CALL *CameraStillCallback)(void *context, CameraHandle camera,
                                              const unsigned char *image, uint32_t size);

/* Opens the supported camera whose listed devicePath the text starts with (a whole listed path
 * names one camera; a shorter text the first whose path it begins) and builds its graph: the
 * preview in window (null: no preview, for frames only), the still branch, the vendor channel.
 * Both callbacks and context may be null. Writes the handle to *camera. 0; -1 no such camera, the
 * graph cannot be built or a null camera pointer; UVCCAM_ALREADY_OPEN the device is open in this
 * process already (through the flat API or another handle). A camera without a vendor channel is
 * open all the same: its vendor calls answer -1. */
UVCCAM_API int32_t UVCCAM_CALL OpenCamera(const char *devicePath, HWND window,
                                          CameraStatusCallback statusCallback,
                                          CameraStillCallback stillCallback, void *context,
                                          CameraHandle *camera);
/* Stops the preview (status 4 when it ran), releases the graph and the vendor channel, ends the
 * handle's frames subscription and frees the handle: it is a bad handle from then on. Returns once
 * no callback of the handle runs (called inside one: once it returns). 0; UVCCAM_BAD_HANDLE. */
UVCCAM_API int32_t UVCCAM_CALL CloseCamera(CameraHandle camera);

/* As StartPreview, StopPreview and CaptureStillFrame do for the flat API's camera: 0; -2 the camera
 * was closed after its removal; -4 (stop) the preview is not running; -1 failure;
 * UVCCAM_BAD_HANDLE. */
UVCCAM_API int32_t UVCCAM_CALL CameraStartPreview(CameraHandle camera);
UVCCAM_API int32_t UVCCAM_CALL CameraStopPreview(CameraHandle camera);
UVCCAM_API int32_t UVCCAM_CALL CameraCaptureStill(CameraHandle camera);

/* As GetImageProperty, SetImageProperty and GetCurrentImageProperty. */
UVCCAM_API int32_t UVCCAM_CALL CameraGetFormats(CameraHandle camera, int32_t stillPin,
                                                ImageProperty *records);
UVCCAM_API int32_t UVCCAM_CALL CameraSetFormat(CameraHandle camera, int32_t stillPin,
                                               const ImageProperty *format);
UVCCAM_API int32_t UVCCAM_CALL CameraGetCurrentFormat(CameraHandle camera, int32_t stillPin,
                                                      ImageProperty *format);

/* As GetCameraControlProperty and SetCameraControlProperty (the UVCCAM_CONTROL_* identifiers). */
UVCCAM_API int32_t UVCCAM_CALL CameraGetControl(CameraHandle camera, int32_t propertyId,
                                                CameraControlInfo *info);
UVCCAM_API int32_t UVCCAM_CALL CameraSetControl(CameraHandle camera, int32_t propertyId,
                                                int32_t value, int32_t autoMode);

/* The vendor controls of the flat API, by identifier: CameraGetVendorControl writes the values the
 * flat getter hands back, in its order, into values (room for 5; a range control's current,
 * minimum, maximum, default, step; UVCCAM_VENDOR_EXPOSURE_ROI four, UVCCAM_VENDOR_FRAME_RATE two,
 * the others one) and answers how many it wrote (or -1, -2, UVCCAM_BAD_HANDLE as the getters
 * answer); CameraSetVendorControl sends count values (the flat setter's arguments, each cut to its
 * width: 1 for most, 4 for UVCCAM_VENDOR_EXPOSURE_ROI, 0 for the two actions) and answers as the
 * setters do; -1 also for a count the control does not take. */
enum {
    UVCCAM_VENDOR_BRIGHTNESS = 0,
    UVCCAM_VENDOR_CONTRAST = 1,
    UVCCAM_VENDOR_SATURATION = 2,
    UVCCAM_VENDOR_SHARPNESS = 3,
    UVCCAM_VENDOR_GAIN = 4,
    UVCCAM_VENDOR_GAMMA = 5,
    UVCCAM_VENDOR_WHITE_BALANCE = 6,
    UVCCAM_VENDOR_EXPOSURE = 7,
    UVCCAM_VENDOR_AUTO_EXPOSURE = 8,
    UVCCAM_VENDOR_AUTO_WHITE_BALANCE = 9,
    UVCCAM_VENDOR_LED_BRIGHTNESS = 10,
    UVCCAM_VENDOR_LED_STATE = 11,
    UVCCAM_VENDOR_GAME_MODE = 12,
    UVCCAM_VENDOR_SCENE_MODE = 13,
    UVCCAM_VENDOR_EFFECTS_MODE = 14,
    UVCCAM_VENDOR_DENOISE = 15,
    UVCCAM_VENDOR_FLIP = 16,
    UVCCAM_VENDOR_EXPOSURE_ROI = 17,
    UVCCAM_VENDOR_EXPOSURE_COMPENSATION = 18,
    UVCCAM_VENDOR_FRAME_RATE = 19,
    UVCCAM_VENDOR_ANTI_FLICKER = 20,
    UVCCAM_VENDOR_BURST_LENGTH = 21,
    UVCCAM_VENDOR_SAVE_SETTINGS = 22, /* an action: set only, no values */
    UVCCAM_VENDOR_RESTORE_DEFAULT = 23 /* an action: set only, no values */
};
UVCCAM_API int32_t UVCCAM_CALL CameraGetVendorControl(CameraHandle camera, int32_t control,
                                                      int32_t *values);
UVCCAM_API int32_t UVCCAM_CALL CameraSetVendorControl(CameraHandle camera, int32_t control,
                                                      const int32_t *values, int32_t count);
/* As GetFirmwareVersion and GetUniqueID. */
UVCCAM_API int32_t UVCCAM_CALL CameraGetFirmwareVersion(CameraHandle camera,
                                                        FirmwareVersion *version);
UVCCAM_API int32_t UVCCAM_CALL CameraGetUniqueID(CameraHandle camera, wchar_t *buffer);

/* Preview frames of the handle's camera, as the flat API's (see "preview frames"), except that a
 * subscription made while the preview is stopped takes effect at once (the graph is built again,
 * without a status); made while it runs, at the next CameraSetFormat. */
UVCCAM_API int32_t UVCCAM_CALL CameraSubscribeFrames(CameraHandle camera,
                                                     PreviewFrameCallback callback, void *context,
                                                     int32_t format, int32_t policy,
                                                     int32_t queueDepth);
UVCCAM_API int32_t UVCCAM_CALL CameraUnsubscribeFrames(CameraHandle camera);
UVCCAM_API int32_t UVCCAM_CALL CameraGetLatestFrame(CameraHandle camera, PreviewFrameInfo *frame,
                                                    unsigned char *buffer, uint32_t bufferSize);
UVCCAM_API int32_t UVCCAM_CALL CameraGetFrameStatistics(CameraHandle camera,
                                                        PreviewFrameStatistics *statistics);

#ifdef __cplusplus
}
#endif

#endif /* UVCCAM_H */
