// UvcCam.cs - the .NET binding of uvccam.dll, the camera library (version 1.1).
//
// Add this file to the host's project. uvccam.dll comes in two builds of the same exports, one for
// 32-bit processes (the win32 package) and one for 64-bit processes (the win64 package); a process
// loads only the one of its own kind (the other fails at the first call with a
// BadImageFormatException). A host built for x86 or x64 ships the matching uvccam.dll beside the
// program. A host built for AnyCPU runs as a 64-bit process on a 64-bit Windows (unless
// <Prefer32Bit> is set) and picks at run time: ship both DLLs, in x86\ and x64\ below the program,
// and before the first call of this binding load the one that Environment.Is64BitProcess names
// (UvcCamLibrary.Load, in UvcCamLibrary.cs, does); the DllImports below then bind to the DLL
// loaded. Camera.cs is the idiomatic layer over this binding.
//
// What the binding settles for the host:
// - Every export and both callbacks are cdecl. A delegate without
//   [UnmanagedFunctionPointer(CallingConvention.Cdecl)] would be stdcall, which corrupts the stack
//   at the first status callback.
// - The library keeps the callbacks for the life of the process (also after DeinitializeDShow), so
//   their delegates must never be collected: UvcCamHost holds them in static fields.
// - The device list comes from the library's own heap: UvcCamHost.ListDevices copies it and gives
//   it back with ReleaseDeviceList.
// - Texts of the device list are ANSI (the system's code page); the unique identifier is UTF-16.
//
// NativeMethods declares every export exactly as uvccam.h does (the header documents each one);
// Constants carries the header's constants by their C names.
using System;
using System.Runtime.InteropServices;
using System.Text;

namespace UvcCam
{
    public static class Constants
    {
        public const int UVCCAM_VERSION_MAJOR = 1;
        public const int UVCCAM_VERSION_MINOR = 1;
        public const int UVCCAM_VERSION_PATCH = 0;

        public const int UVCCAM_OK = 0;
        public const int UVCCAM_FAILED = -1;
        public const int UVCCAM_NO_DEVICE = -2;
        public const int UVCCAM_NOT_RUNNING = -4;
        public const int UVCCAM_MISSING = -5;
        public const int UVCCAM_NO_FRAME = -6;
        public const int UVCCAM_ALREADY_OPEN = -7;
        public const int UVCCAM_BAD_HANDLE = -8;

        // InitializeDevice answers these instead.
        public const int UVCCAM_DEVICE_READY = -1;
        public const int UVCCAM_DEVICE_OPEN_FAILED = 0;

        public const int UVCCAM_STATUS_DEVICE_ARRIVED = 0;
        public const int UVCCAM_STATUS_OTHER_DEVICE_REMOVED = 1;
        public const int UVCCAM_STATUS_OPEN_DEVICE_REMOVED = 2;
        public const int UVCCAM_STATUS_PREVIEW_STARTED = 3;
        public const int UVCCAM_STATUS_PREVIEW_STOPPED = 4;
        public const int UVCCAM_STATUS_NO_DEVICE_EVENT = 5;
        public const int UVCCAM_STATUS_COMMAND_ID = 1100;

        public const int UVCCAM_LOG_OFF = 0;
        public const int UVCCAM_LOG_FAILURES = 1;
        public const int UVCCAM_LOG_ALL = 2;

        // Preview frames: PreviewFrameInfo.format (four-character codes, the first one lowest), what a
        // subscription asks for, its policy, and PreviewFrameInfo.flags.
        public const int UVCCAM_FRAME_MJPG = 0x47504A4D;
        public const int UVCCAM_FRAME_YUY2 = 0x32595559;
        public const int UVCCAM_FRAME_UYVY = 0x59565955;
        public const int UVCCAM_FRAME_RGB24 = 0x33424752;
        public const int UVCCAM_FRAME_RGB32 = 0x34424752;
        public const int UVCCAM_FRAMES_NATIVE = 0;
        public const int UVCCAM_FRAMES_RGB24 = 1;
        public const int UVCCAM_FRAMES_RGB32 = 2;
        public const int UVCCAM_FRAMES_EVERY = 0;
        public const int UVCCAM_FRAMES_LATEST = 1;
        public const int UVCCAM_FRAME_DISCONTINUITY = 1;
        public const int UVCCAM_FRAME_AFTER_DROP = 2;

        public const int UVCCAM_FLAVOUR_X86 = 32;
        public const int UVCCAM_FLAVOUR_X64 = 64;

        public const int UVCCAM_TEXT_FIELD = 260;
        public const int UVCCAM_MAX_DEVICES = 20;
        public const int UVCCAM_UNIQUE_ID_CHARS = 17;
        public const int UVCCAM_UNIQUE_ID_BUFFER = 130;

        // propertyId of GetCameraControlProperty and SetCameraControlProperty.
        public const int UVCCAM_CONTROL_BRIGHTNESS = 0;
        public const int UVCCAM_CONTROL_CONTRAST = 1;
        public const int UVCCAM_CONTROL_HUE = 2;
        public const int UVCCAM_CONTROL_SATURATION = 3;
        public const int UVCCAM_CONTROL_SHARPNESS = 4;
        public const int UVCCAM_CONTROL_GAMMA = 5;
        public const int UVCCAM_CONTROL_COLOR_ENABLE = 6;
        public const int UVCCAM_CONTROL_WHITE_BALANCE = 7;
        public const int UVCCAM_CONTROL_BACKLIGHT_COMPENSATION = 8;
        public const int UVCCAM_CONTROL_GAIN = 9;
        public const int UVCCAM_CONTROL_POWERLINE_FREQUENCY = 13;
        public const int UVCCAM_CONTROL_PAN = 14;
        public const int UVCCAM_CONTROL_TILT = 15;
        public const int UVCCAM_CONTROL_ROLL = 16;
        public const int UVCCAM_CONTROL_ZOOM = 17;
        public const int UVCCAM_CONTROL_EXPOSURE = 18;
        public const int UVCCAM_CONTROL_IRIS = 19;
        public const int UVCCAM_CONTROL_FOCUS = 20;
        public const int UVCCAM_CONTROL_SCAN_MODE = 21;
        public const int UVCCAM_CONTROL_PRIVACY = 22;

        // The vendor controls of CameraGetVendorControl and CameraSetVendorControl.
        public const int UVCCAM_VENDOR_BRIGHTNESS = 0;
        public const int UVCCAM_VENDOR_CONTRAST = 1;
        public const int UVCCAM_VENDOR_SATURATION = 2;
        public const int UVCCAM_VENDOR_SHARPNESS = 3;
        public const int UVCCAM_VENDOR_GAIN = 4;
        public const int UVCCAM_VENDOR_GAMMA = 5;
        public const int UVCCAM_VENDOR_WHITE_BALANCE = 6;
        public const int UVCCAM_VENDOR_EXPOSURE = 7;
        public const int UVCCAM_VENDOR_AUTO_EXPOSURE = 8;
        public const int UVCCAM_VENDOR_AUTO_WHITE_BALANCE = 9;
        public const int UVCCAM_VENDOR_LED_BRIGHTNESS = 10;
        public const int UVCCAM_VENDOR_LED_STATE = 11;
        public const int UVCCAM_VENDOR_GAME_MODE = 12;
        public const int UVCCAM_VENDOR_SCENE_MODE = 13;
        public const int UVCCAM_VENDOR_EFFECTS_MODE = 14;
        public const int UVCCAM_VENDOR_DENOISE = 15;
        public const int UVCCAM_VENDOR_FLIP = 16;
        public const int UVCCAM_VENDOR_EXPOSURE_ROI = 17;
        public const int UVCCAM_VENDOR_EXPOSURE_COMPENSATION = 18;
        public const int UVCCAM_VENDOR_FRAME_RATE = 19;
        public const int UVCCAM_VENDOR_ANTI_FLICKER = 20;
        public const int UVCCAM_VENDOR_BURST_LENGTH = 21;
        public const int UVCCAM_VENDOR_SAVE_SETTINGS = 22;
        public const int UVCCAM_VENDOR_RESTORE_DEFAULT = 23;
    }

    // Receives the status code; the pointer behind it is valid during the call only.
    [UnmanagedFunctionPointer(CallingConvention.Cdecl)]
    public delegate void DeviceStatusCallback(ref int status);

    // Receives one still: image points at length bytes, valid during the call only.
    [UnmanagedFunctionPointer(CallingConvention.Cdecl)]
    public delegate void FrameCallback(IntPtr image, ref int length);

    // Receives one text of the library's log; text is a UTF-16 string valid during the call only.
    [UnmanagedFunctionPointer(CallingConvention.Cdecl)]
    public delegate void LogCallback(IntPtr context, int level, IntPtr text);

    // Receives one preview frame: data points at frame.size bytes, both valid during the call only.
    [UnmanagedFunctionPointer(CallingConvention.Cdecl)]
    public delegate void PreviewFrameCallback(IntPtr context, ref PreviewFrameInfo frame,
                                              IntPtr data);

    // A camera handle's status (the UVCCAM_STATUS_* codes) and stills; camera is the handle,
    // image points at size bytes valid during the call only.
    [UnmanagedFunctionPointer(CallingConvention.Cdecl)]
    public delegate void CameraStatusCallback(IntPtr context, IntPtr camera, int status);
    [UnmanagedFunctionPointer(CallingConvention.Cdecl)]
    public delegate void CameraStillCallback(IntPtr context, IntPtr camera, IntPtr image,
                                             uint size);

    [StructLayout(LayoutKind.Sequential, Size = 48)]
    public struct PreviewFrameInfo
    {
        public ulong sequence;
        public long presentationTime;
        public long arrivalCounter;
        public uint size;
        public uint format;
        public int width;
        public int height;
        public int stride;
        public uint flags;
    }

    [StructLayout(LayoutKind.Sequential, Size = 80)]
    public struct PreviewFrameStatistics
    {
        public ulong framesArrived;
        public ulong framesDelivered;
        public ulong droppedQueueFull;
        public ulong droppedReplaced;
        public ulong droppedNoBuffer;
        public long cameraDropped;
        public double frameRate;
        public int firstFrameMs;
        public uint format;
        public int width;
        public int height;
        public uint buffers;
        public uint bufferGrowths;
    }

    [StructLayout(LayoutKind.Sequential, Size = 16)]
    public struct LibraryVersion
    {
        public int major;
        public int minor;
        public int patch;
        public int flavour;
    }

    [StructLayout(LayoutKind.Sequential, CharSet = CharSet.Ansi, Size = 520)]
    public struct DeviceListEntry
    {
        [MarshalAs(UnmanagedType.ByValTStr, SizeConst = 260)] public string friendlyName;
        [MarshalAs(UnmanagedType.ByValTStr, SizeConst = 260)] public string devicePath;
    }

    [StructLayout(LayoutKind.Sequential, CharSet = CharSet.Ansi, Size = 20)]
    public struct ImageProperty
    {
        [MarshalAs(UnmanagedType.ByValTStr, SizeConst = 8)] public string format;
        public int width;
        public int height;
        public int frameRate;
    }

    // Note: maximum comes before minimum.
    [StructLayout(LayoutKind.Sequential, Size = 28)]
    public struct CameraControlInfo
    {
        public int maximum;
        public int minimum;
        public int defaultValue;
        public int currentValue;
        public int step;
        public int autoSupported;
        public int autoEnabled;
    }

    [StructLayout(LayoutKind.Sequential, Size = 16)]
    public struct FirmwareVersion
    {
        public int major;
        public int minor;
        public int revision;
        public int build;
    }

    public static class NativeMethods
    {
        public const string Library = "uvccam.dll";
        private const CallingConvention Cdecl = CallingConvention.Cdecl;

        // ---- diagnostics and version
        // buffer null: answers the characters the text needs (UvcCamHost.ReturnCodeText and
        // LastFailureText ask for the size first).
        [DllImport(Library, CallingConvention = Cdecl, ExactSpelling = true)]
        public static extern int GetReturnCodeText(int code,
            [MarshalAs(UnmanagedType.LPWStr)] StringBuilder buffer, int bufferChars);
        [DllImport(Library, CallingConvention = Cdecl, ExactSpelling = true)]
        public static extern int GetLastFailureText(
            [MarshalAs(UnmanagedType.LPWStr)] StringBuilder buffer, int bufferChars);
        [DllImport(Library, CallingConvention = Cdecl, ExactSpelling = true)]
        public static extern int GetLastFailureCode();
        // The delegate must stay alive while it is registered (UvcCamHost.SetLog keeps it).
        [DllImport(Library, CallingConvention = Cdecl, ExactSpelling = true)]
        public static extern int SetLogCallback(LogCallback callback, IntPtr context, int level);
        [DllImport(Library, CallingConvention = Cdecl, ExactSpelling = true)]
        public static extern int GetLibraryVersion(out LibraryVersion version);

        // ---- preview frames
        // The delegate must stay alive while subscribed.
        [DllImport(Library, CallingConvention = Cdecl, ExactSpelling = true)]
        public static extern int SubscribePreviewFrames(PreviewFrameCallback callback,
            IntPtr context, int format, int policy, int queueDepth);
        [DllImport(Library, CallingConvention = Cdecl, ExactSpelling = true)]
        public static extern int UnsubscribePreviewFrames();
        [DllImport(Library, CallingConvention = Cdecl, ExactSpelling = true)]
        public static extern int GetLatestPreviewFrame(out PreviewFrameInfo frame, byte[] buffer,
            uint bufferSize);
        [DllImport(Library, CallingConvention = Cdecl, ExactSpelling = true)]
        public static extern int GetPreviewFrameStatistics(out PreviewFrameStatistics statistics);

        // ---- several cameras: camera handles (IntPtr). The delegates must stay alive until
        // CloseCamera has returned.
        [DllImport(Library, CallingConvention = Cdecl, ExactSpelling = true)]
        public static extern int OpenCamera([MarshalAs(UnmanagedType.LPStr)] string devicePath,
            IntPtr window, CameraStatusCallback statusCallback, CameraStillCallback stillCallback,
            IntPtr context, out IntPtr camera);
        [DllImport(Library, CallingConvention = Cdecl, ExactSpelling = true)]
        public static extern int CloseCamera(IntPtr camera);
        [DllImport(Library, CallingConvention = Cdecl, ExactSpelling = true)]
        public static extern int CameraStartPreview(IntPtr camera);
        [DllImport(Library, CallingConvention = Cdecl, ExactSpelling = true)]
        public static extern int CameraStopPreview(IntPtr camera);
        [DllImport(Library, CallingConvention = Cdecl, ExactSpelling = true)]
        public static extern int CameraCaptureStill(IntPtr camera);
        [DllImport(Library, CallingConvention = Cdecl, ExactSpelling = true)]
        public static extern int CameraGetFormats(IntPtr camera, int stillPin,
            [In, Out] ImageProperty[] records);
        [DllImport(Library, CallingConvention = Cdecl, ExactSpelling = true)]
        public static extern int CameraSetFormat(IntPtr camera, int stillPin,
            [In] ref ImageProperty format);
        [DllImport(Library, CallingConvention = Cdecl, ExactSpelling = true)]
        public static extern int CameraGetCurrentFormat(IntPtr camera, int stillPin,
            out ImageProperty format);
        [DllImport(Library, CallingConvention = Cdecl, ExactSpelling = true)]
        public static extern int CameraGetControl(IntPtr camera, int propertyId,
            out CameraControlInfo info);
        [DllImport(Library, CallingConvention = Cdecl, ExactSpelling = true)]
        public static extern int CameraSetControl(IntPtr camera, int propertyId, int value,
            int autoMode);
        // values: room for 5; answers how many were written.
        [DllImport(Library, CallingConvention = Cdecl, ExactSpelling = true)]
        public static extern int CameraGetVendorControl(IntPtr camera, int control,
            [Out] int[] values);
        [DllImport(Library, CallingConvention = Cdecl, ExactSpelling = true)]
        public static extern int CameraSetVendorControl(IntPtr camera, int control,
            [In] int[] values, int count);
        [DllImport(Library, CallingConvention = Cdecl, ExactSpelling = true)]
        public static extern int CameraGetFirmwareVersion(IntPtr camera,
            out FirmwareVersion version);
        [DllImport(Library, CallingConvention = Cdecl, ExactSpelling = true)]
        public static extern int CameraGetUniqueID(IntPtr camera,
            [MarshalAs(UnmanagedType.LPWStr)] StringBuilder buffer);
        [DllImport(Library, CallingConvention = Cdecl, ExactSpelling = true)]
        public static extern int CameraSubscribeFrames(IntPtr camera,
            PreviewFrameCallback callback, IntPtr context, int format, int policy, int queueDepth);
        [DllImport(Library, CallingConvention = Cdecl, ExactSpelling = true)]
        public static extern int CameraUnsubscribeFrames(IntPtr camera);
        [DllImport(Library, CallingConvention = Cdecl, ExactSpelling = true)]
        public static extern int CameraGetLatestFrame(IntPtr camera, out PreviewFrameInfo frame,
            byte[] buffer, uint bufferSize);
        [DllImport(Library, CallingConvention = Cdecl, ExactSpelling = true)]
        public static extern int CameraGetFrameStatistics(IntPtr camera,
            out PreviewFrameStatistics statistics);

        // ---- library start and stop
        [DllImport(Library, CallingConvention = Cdecl, ExactSpelling = true)]
        public static extern int InitializeDShow(IntPtr hostWindow,
            DeviceStatusCallback statusCallback, FrameCallback frameCallback);
        [DllImport(Library, CallingConvention = Cdecl, ExactSpelling = true)]
        public static extern int DeinitializeDShow();

        // ---- discovery and the device
        // Free the block with ReleaseDeviceList (UvcCamHost.ListDevices does).
        [DllImport(Library, CallingConvention = Cdecl, ExactSpelling = true)]
        public static extern IntPtr GetAvailableDevices(out int count);
        [DllImport(Library, CallingConvention = Cdecl, ExactSpelling = true)]
        public static extern void ReleaseDeviceList(IntPtr list);
        [DllImport(Library, CallingConvention = Cdecl, ExactSpelling = true)]
        public static extern int InitializeDevice(
            [MarshalAs(UnmanagedType.LPStr)] string devicePath);
        [DllImport(Library, CallingConvention = Cdecl, ExactSpelling = true)]
        public static extern int DeinitializeDevice();
        [DllImport(Library, CallingConvention = Cdecl, ExactSpelling = true)]
        public static extern int StartPreview();
        [DllImport(Library, CallingConvention = Cdecl, ExactSpelling = true)]
        public static extern int StopPreview();

        // ---- stills, formats and standard controls
        [DllImport(Library, CallingConvention = Cdecl, ExactSpelling = true)]
        public static extern int CaptureStillFrame();
        [DllImport(Library, CallingConvention = Cdecl, ExactSpelling = true)]
        public static extern double GetAverageFrameRate();
        // records null: answers how many records a filling call needs.
        [DllImport(Library, CallingConvention = Cdecl, ExactSpelling = true)]
        public static extern int GetImageProperty(int stillPin,
            [In, Out] ImageProperty[] records);
        [DllImport(Library, CallingConvention = Cdecl, ExactSpelling = true)]
        public static extern int SetImageProperty(int stillPin, [In] ref ImageProperty format);
        [DllImport(Library, CallingConvention = Cdecl, ExactSpelling = true)]
        public static extern int GetCurrentImageProperty(int stillPin, out ImageProperty format);
        [DllImport(Library, CallingConvention = Cdecl, ExactSpelling = true)]
        public static extern int GetCameraControlProperty(int propertyId,
            out CameraControlInfo info);
        [DllImport(Library, CallingConvention = Cdecl, ExactSpelling = true)]
        public static extern int SetCameraControlProperty(int propertyId, int value,
            int autoMode);

        // ---- vendor controls (the camera's extension unit). Range getters: v1 current,
        // v2 minimum, v3 maximum, v4 default, v5 step.
        [DllImport(Library, CallingConvention = Cdecl, ExactSpelling = true)]
        public static extern int SetBrightness(byte value);
        [DllImport(Library, CallingConvention = Cdecl, ExactSpelling = true)]
        public static extern int GetBrightness(out byte v1, out byte v2, out byte v3, out byte v4,
            out byte v5);
        [DllImport(Library, CallingConvention = Cdecl, ExactSpelling = true)]
        public static extern int SetContrast(byte value);
        [DllImport(Library, CallingConvention = Cdecl, ExactSpelling = true)]
        public static extern int GetContrast(out byte v1, out byte v2, out byte v3, out byte v4,
            out byte v5);
        [DllImport(Library, CallingConvention = Cdecl, ExactSpelling = true)]
        public static extern int SetSaturation(byte value);
        [DllImport(Library, CallingConvention = Cdecl, ExactSpelling = true)]
        public static extern int GetSaturation(out byte v1, out byte v2, out byte v3, out byte v4,
            out byte v5);
        [DllImport(Library, CallingConvention = Cdecl, ExactSpelling = true)]
        public static extern int SetSharpness(byte value);
        [DllImport(Library, CallingConvention = Cdecl, ExactSpelling = true)]
        public static extern int GetSharpness(out byte v1, out byte v2, out byte v3, out byte v4,
            out byte v5);
        [DllImport(Library, CallingConvention = Cdecl, ExactSpelling = true)]
        public static extern int SetGain(byte value);
        [DllImport(Library, CallingConvention = Cdecl, ExactSpelling = true)]
        public static extern int GetGain(out byte v1, out byte v2, out byte v3, out byte v4,
            out byte v5);
        [DllImport(Library, CallingConvention = Cdecl, ExactSpelling = true)]
        public static extern int SetGamma(ushort value);
        [DllImport(Library, CallingConvention = Cdecl, ExactSpelling = true)]
        public static extern int GetGamma(out ushort v1, out ushort v2, out ushort v3,
            out ushort v4, out ushort v5);
        [DllImport(Library, CallingConvention = Cdecl, ExactSpelling = true)]
        public static extern int SetWhiteBalance(ushort value);
        [DllImport(Library, CallingConvention = Cdecl, ExactSpelling = true)]
        public static extern int GetWhiteBalance(out ushort v1, out ushort v2, out ushort v3,
            out ushort v4, out ushort v5);
        [DllImport(Library, CallingConvention = Cdecl, ExactSpelling = true)]
        public static extern int SetExposure(int value);
        [DllImport(Library, CallingConvention = Cdecl, ExactSpelling = true)]
        public static extern int GetExposure(out int v1, out int v2, out int v3, out int v4,
            out int v5);
        [DllImport(Library, CallingConvention = Cdecl, ExactSpelling = true)]
        public static extern int SetAutoExposure(byte state);
        [DllImport(Library, CallingConvention = Cdecl, ExactSpelling = true)]
        public static extern int GetAutoExposure(out byte state);
        [DllImport(Library, CallingConvention = Cdecl, ExactSpelling = true)]
        public static extern int SetAutoWhiteBalance(byte state);
        [DllImport(Library, CallingConvention = Cdecl, ExactSpelling = true)]
        public static extern int GetAutoWhiteBalance(out byte state);

        [DllImport(Library, CallingConvention = Cdecl, ExactSpelling = true)]
        public static extern int SetLEDBrightness(byte value);
        [DllImport(Library, CallingConvention = Cdecl, ExactSpelling = true)]
        public static extern int GetLEDBrightness(out byte value);
        [DllImport(Library, CallingConvention = Cdecl, ExactSpelling = true)]
        public static extern int SetLEDCurrentState(byte state);
        [DllImport(Library, CallingConvention = Cdecl, ExactSpelling = true)]
        public static extern int GetLEDCurrentState(out byte state);
        [DllImport(Library, CallingConvention = Cdecl, ExactSpelling = true)]
        public static extern int SetGameMode(byte mode);
        [DllImport(Library, CallingConvention = Cdecl, ExactSpelling = true)]
        public static extern int GetGameMode(out byte mode);
        [DllImport(Library, CallingConvention = Cdecl, ExactSpelling = true)]
        public static extern int SetSaveCameraSettings();
        [DllImport(Library, CallingConvention = Cdecl, ExactSpelling = true)]
        public static extern int RestoreDefault();
        [DllImport(Library, CallingConvention = Cdecl, ExactSpelling = true)]
        public static extern int GetFirmwareVersion(out FirmwareVersion version);
        // buffer: at least UVCCAM_UNIQUE_ID_BUFFER characters (UvcCamHost.GetUniqueId).
        [DllImport(Library, CallingConvention = Cdecl, ExactSpelling = true)]
        public static extern int GetUniqueID([MarshalAs(UnmanagedType.LPWStr)] StringBuilder buffer);

        [DllImport(Library, CallingConvention = Cdecl, ExactSpelling = true)]
        public static extern int SetOrlaCamSceneMode(byte mode);
        [DllImport(Library, CallingConvention = Cdecl, ExactSpelling = true)]
        public static extern int GetOrlaCamSceneMode(out byte mode);
        [DllImport(Library, CallingConvention = Cdecl, ExactSpelling = true)]
        public static extern int SetOrlaCamEffectsMode(byte mode);
        [DllImport(Library, CallingConvention = Cdecl, ExactSpelling = true)]
        public static extern int GetOrlaCamEffectsMode(out byte mode);
        [DllImport(Library, CallingConvention = Cdecl, ExactSpelling = true)]
        public static extern int SetOrlaCamDenoiseValue(byte value);
        [DllImport(Library, CallingConvention = Cdecl, ExactSpelling = true)]
        public static extern int GetOrlaCamDenoiseValue(out byte value);
        [DllImport(Library, CallingConvention = Cdecl, ExactSpelling = true)]
        public static extern int SetOrlaCamFlipMode(byte uFlipMode);
        [DllImport(Library, CallingConvention = Cdecl, ExactSpelling = true)]
        public static extern int GetOrlaCamFlipMode(out byte mode);
        [DllImport(Library, CallingConvention = Cdecl, ExactSpelling = true)]
        public static extern int SetOrlaCamExpRoiMode(byte p1, byte p2, byte p3, byte p4);
        [DllImport(Library, CallingConvention = Cdecl, ExactSpelling = true)]
        public static extern int GetOrlaCamExpRoiMode(out byte p1, out byte p2, out byte p3,
            out byte p4);
        [DllImport(Library, CallingConvention = Cdecl, ExactSpelling = true)]
        public static extern int SetOrlaCamExposureCompensation(int value);
        [DllImport(Library, CallingConvention = Cdecl, ExactSpelling = true)]
        public static extern int GetOrlaCamExposureCompensation(out int value);
        [DllImport(Library, CallingConvention = Cdecl, ExactSpelling = true)]
        public static extern int SetOrlaCamFrameRateControlVal(byte value);
        [DllImport(Library, CallingConvention = Cdecl, ExactSpelling = true)]
        public static extern int GetOrlaCamFrameRateControlVal(out byte v1, out byte v2);
        [DllImport(Library, CallingConvention = Cdecl, ExactSpelling = true)]
        public static extern int SetOrlaAntiFlickerMode(byte mode);
        [DllImport(Library, CallingConvention = Cdecl, ExactSpelling = true)]
        public static extern int GetOrlaAntiFlickerMode(out byte mode);
        [DllImport(Library, CallingConvention = Cdecl, ExactSpelling = true)]
        public static extern int SetOrlaCamBurstLength(byte length);
        [DllImport(Library, CallingConvention = Cdecl, ExactSpelling = true)]
        public static extern int GetOrlaCamBurstLength(out byte length);
    }

    // The library as a .NET host uses it; NativeMethods stays available for everything else.
    // Call Initialize, and the device and graph exports, from the thread that owns the host
    // window (an STA thread, as a Windows Forms or WPF UI thread is).
    public static class UvcCamHost
    {
        // The library calls these for the life of the process: they are never released.
        private static DeviceStatusCallback statusCallback;
        private static FrameCallback frameCallback;
        // The log callback registered now, kept from collection while the library may call it.
        private static LogCallback logCallback;

        // Status codes (Constants.UVCCAM_STATUS_*), on the host window's thread.
        public static event Action<int> DeviceStatus;
        // Each still, copied out of the library's buffer, on the capture graph's streaming
        // thread. A handler must not call back into the library.
        public static event Action<byte[]> Still;
        // An exception that a DeviceStatus or Still handler let out: it cannot pass through the
        // library, so it ends here.
        public static event Action<Exception> CallbackFailed;

        // InitializeDShow with the binding's callbacks; its return code.
        public static int Initialize(IntPtr hostWindow)
        {
            if (statusCallback == null) {
                statusCallback = OnStatus;
                frameCallback = OnFrame;
            }
            return NativeMethods.InitializeDShow(hostWindow, statusCallback, frameCallback);
        }

        // The attached supported cameras; empty when none can be listed. The library's block is
        // given back before this returns.
        public static DeviceListEntry[] ListDevices()
        {
            int count;
            IntPtr block = NativeMethods.GetAvailableDevices(out count);
            if (block == IntPtr.Zero)
                return new DeviceListEntry[0];
            try {
                int size = Marshal.SizeOf(typeof(DeviceListEntry));
                // The block has room for UVCCAM_MAX_DEVICES entries, whatever count says.
                count = Math.Max(0, Math.Min(count, Constants.UVCCAM_MAX_DEVICES));
                var entries = new DeviceListEntry[count];
                for (int i = 0; i < count; ++i)
                    entries[i] = (DeviceListEntry)Marshal.PtrToStructure(
                        new IntPtr(block.ToInt64() + (long)i * size), typeof(DeviceListEntry));
                return entries;
            } finally {
                NativeMethods.ReleaseDeviceList(block);
            }
        }

        // The formats of the video pin (stillPin 0) or the still pin; empty on failure.
        public static ImageProperty[] ListFormats(int stillPin)
        {
            int count = NativeMethods.GetImageProperty(stillPin, null);
            if (count <= 0)
                return new ImageProperty[0];
            var records = new ImageProperty[count];
            return NativeMethods.GetImageProperty(stillPin, records) == Constants.UVCCAM_OK
                       ? records
                       : new ImageProperty[0];
        }

        // What a return code means ("no camera is open").
        public static string ReturnCodeText(int code)
        {
            return ReadText(buffer => NativeMethods.GetReturnCodeText(code, buffer,
                                          buffer == null ? 0 : buffer.Capacity));
        }

        // What the calling thread's last failed call failed at, or "" when it recorded nothing.
        // Read it on the thread of that call, before the next call into the library.
        public static string LastFailureText()
        {
            return ReadText(buffer => NativeMethods.GetLastFailureText(buffer,
                                          buffer == null ? 0 : buffer.Capacity));
        }

        // Sends the library's log to handler (level, text) on the thread that writes each text,
        // up to level (Constants.UVCCAM_LOG_*); a null handler or UVCCAM_LOG_OFF ends it. The
        // handler must not throw; an exception it lets out goes to CallbackFailed.
        public static int SetLog(Action<int, string> handler, int level)
        {
            LogCallback callback = null;
            if (handler != null && level != Constants.UVCCAM_LOG_OFF) {
                callback = (context, textLevel, text) => {
                    try {
                        handler(textLevel, Marshal.PtrToStringUni(text));
                    } catch (Exception e) {
                        Report(e);
                    }
                };
            }
            LogCallback previous = logCallback;
            int answer = NativeMethods.SetLogCallback(callback, IntPtr.Zero, level);
            if (answer == Constants.UVCCAM_OK)
                logCallback = callback;
            // The library calls the previous callback until SetLogCallback has returned.
            GC.KeepAlive(previous);
            return answer;
        }

        private static string ReadText(Func<StringBuilder, int> read)
        {
            int needed = read(null);
            if (needed <= 0)
                return "";
            var buffer = new StringBuilder(needed);
            read(buffer);
            return buffer.ToString();
        }

        // The camera's 16 hexadecimal digits, or null when the camera cannot tell.
        public static string GetUniqueId()
        {
            var buffer = new StringBuilder(Constants.UVCCAM_UNIQUE_ID_BUFFER);
            return NativeMethods.GetUniqueID(buffer) == Constants.UVCCAM_OK ? buffer.ToString()
                                                                             : null;
        }

        private static void OnStatus(ref int status)
        {
            try {
                Action<int> handler = DeviceStatus;
                if (handler != null)
                    handler(status);
            } catch (Exception e) {
                Report(e);
            }
        }

        private static void OnFrame(IntPtr image, ref int length)
        {
            try {
                Action<byte[]> handler = Still;
                if (handler == null || image == IntPtr.Zero || length <= 0)
                    return;
                var bytes = new byte[length];
                Marshal.Copy(image, bytes, 0, length);
                handler(bytes);
            } catch (Exception e) {
                Report(e);
            }
        }

        private static void Report(Exception e)
        {
            Action<Exception> handler = CallbackFailed;
            if (handler != null) {
                try {
                    handler(e);
                } catch (Exception) {
                    // Nothing may leave a callback of the library.
                }
            }
        }
    }
}
