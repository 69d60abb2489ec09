// Camera.cs - the camera as a .NET program uses it, over the binding in UvcCam.cs (add both files,
// and UvcCamLibrary.cs, to the project; one source for x86, x64 and Any CPU).
//
//   foreach (CameraDevice device in Camera.ListDevices()) Console.WriteLine(device.Name);
//   using (var camera = new Camera(form.Handle)) {
//       camera.StillCaptured += (s, e) => File.WriteAllBytes("still.jpg", e.Image);
//       camera.Open(Camera.ListDevices()[0]);
//       camera.StartPreview();
//       camera.CaptureStill();
//   }
//
// What the class settles for the program:
// - A failed call throws a CameraException whose Message is the library's own text for it
//   ("InitializeDevice: the camera is in use by another application (0x800705AA)").
// - Open deals with InitializeDevice's own codes (-1 is the open camera) and tells whether the
//   camera's vendor channel answers (HasVendorChannel).
// - StillCaptured and StatusChanged are raised through the SynchronizationContext of the thread
//   that called Open: on the UI thread of a Windows Forms or WPF program, so handlers may touch
//   its controls. Without a context (a console program) they are raised on the library's thread
//   that delivered them: a still on the library's delivery thread (a handler that stops the
//   preview, changes the format or closes the camera there has that work handed to the thread
//   that opened it), a status on the host window's thread.
// - This class drives the library's flat API, which drives one camera per process through one
//   host window: one Camera is open at a time (several cameras at once: the camera handle exports
//   of UvcCam.cs, NativeMethods.OpenCamera and the Camera... calls). Open, the preview, the formats and Dispose belong to the thread that called Open (the
//   thread of the host window, an STA thread); the controls may be used from any thread.
// - Dispose stops the preview and closes the camera; it leaves the library itself initialised,
//   so a later Camera opens again.
using System;
using System.Collections.Generic;
using System.Collections.ObjectModel;
using System.Runtime.InteropServices;
using System.Text;
using System.Threading;

namespace UvcCam
{
    // One attached camera, as the library lists it. Two devices are the same camera when their
    // paths are (letter case aside).
    public sealed class CameraDevice : IEquatable<CameraDevice>
    {
        public CameraDevice(string name, string path)
        {
            if (path == null)
                throw new ArgumentNullException("path");
            Name = name ?? "";
            Path = path;
        }

        public string Name { get; private set; }
        public string Path { get; private set; }

        public bool Equals(CameraDevice other)
        {
            return other != null &&
                   string.Equals(Path, other.Path, StringComparison.OrdinalIgnoreCase);
        }

        public override bool Equals(object other)
        {
            return Equals(other as CameraDevice);
        }

        public override int GetHashCode()
        {
            return StringComparer.OrdinalIgnoreCase.GetHashCode(Path);
        }

        public override string ToString()
        {
            return Name;
        }
    }

    public enum PixelFormat { Unknown, Mjpg, Yuy2, Uyvy }

    public enum CameraPin { Video = 0, Still = 1 }

    // One stream format of a pin.
    public sealed class VideoFormat : IEquatable<VideoFormat>
    {
        public VideoFormat(PixelFormat format, int width, int height, int framesPerSecond)
        {
            Format = format;
            Width = width;
            Height = height;
            FramesPerSecond = framesPerSecond;
        }

        public PixelFormat Format { get; private set; }
        public int Width { get; private set; }
        public int Height { get; private set; }
        // Whole frames per second.
        public int FramesPerSecond { get; private set; }

        public bool Equals(VideoFormat other)
        {
            return other != null && Format == other.Format && Width == other.Width &&
                   Height == other.Height && FramesPerSecond == other.FramesPerSecond;
        }

        public override bool Equals(object other)
        {
            return Equals(other as VideoFormat);
        }

        public override int GetHashCode()
        {
            return ((int)Format * 31 + Width) * 31 * 31 + Height * 31 + FramesPerSecond;
        }

        public override string ToString()
        {
            return Format.ToString().ToUpperInvariant() + " " + Width + "x" + Height + " " +
                   FramesPerSecond + " fps";
        }

        private static readonly string[] texts = { "", "MJPG", "YUY2", "UYVY" };

        internal static VideoFormat FromRecord(ImageProperty record)
        {
            int index = Array.IndexOf(texts, record.format ?? "");
            return new VideoFormat(index > 0 ? (PixelFormat)index : PixelFormat.Unknown,
                                   record.width, record.height, record.frameRate);
        }

        internal ImageProperty ToRecord()
        {
            return new ImageProperty { format = texts[(int)Format], width = Width,
                                       height = Height, frameRate = FramesPerSecond };
        }
    }

    // The camera's standard controls, by the library's identifiers.
    public enum StandardControl
    {
        Brightness = Constants.UVCCAM_CONTROL_BRIGHTNESS,
        Contrast = Constants.UVCCAM_CONTROL_CONTRAST,
        Hue = Constants.UVCCAM_CONTROL_HUE,
        Saturation = Constants.UVCCAM_CONTROL_SATURATION,
        Sharpness = Constants.UVCCAM_CONTROL_SHARPNESS,
        Gamma = Constants.UVCCAM_CONTROL_GAMMA,
        ColorEnable = Constants.UVCCAM_CONTROL_COLOR_ENABLE,
        WhiteBalance = Constants.UVCCAM_CONTROL_WHITE_BALANCE,
        BacklightCompensation = Constants.UVCCAM_CONTROL_BACKLIGHT_COMPENSATION,
        Gain = Constants.UVCCAM_CONTROL_GAIN,
        PowerlineFrequency = Constants.UVCCAM_CONTROL_POWERLINE_FREQUENCY,
        Pan = Constants.UVCCAM_CONTROL_PAN,
        Tilt = Constants.UVCCAM_CONTROL_TILT,
        Roll = Constants.UVCCAM_CONTROL_ROLL,
        Zoom = Constants.UVCCAM_CONTROL_ZOOM,
        Exposure = Constants.UVCCAM_CONTROL_EXPOSURE,
        Iris = Constants.UVCCAM_CONTROL_IRIS,
        Focus = Constants.UVCCAM_CONTROL_FOCUS,
        ScanMode = Constants.UVCCAM_CONTROL_SCAN_MODE,
        Privacy = Constants.UVCCAM_CONTROL_PRIVACY
    }

    // A standard control's range and state. When the camera cannot tell the range, only Value,
    // Automatic and AutomaticSupported are meaningful (the library's rule).
    public sealed class ControlState
    {
        internal ControlState(CameraControlInfo info)
        {
            Minimum = info.minimum;
            Maximum = info.maximum;
            Default = info.defaultValue;
            Value = info.currentValue;
            Step = info.step;
            AutomaticSupported = info.autoSupported != 0;
            Automatic = info.autoEnabled != 0;
        }

        public int Minimum { get; private set; }
        public int Maximum { get; private set; }
        public int Default { get; private set; }
        public int Value { get; private set; }
        public int Step { get; private set; }
        public bool AutomaticSupported { get; private set; }
        public bool Automatic { get; private set; }
    }

    // A vendor control's five values, as the camera reports them.
    public sealed class VendorRange<T> where T : struct
    {
        internal VendorRange(T current, T minimum, T maximum, T defaultValue, T step)
        {
            Current = current;
            Minimum = minimum;
            Maximum = maximum;
            Default = defaultValue;
            Step = step;
        }

        public T Current { get; private set; }
        public T Minimum { get; private set; }
        public T Maximum { get; private set; }
        public T Default { get; private set; }
        public T Step { get; private set; }
    }

    public enum CameraStatus
    {
        DeviceArrived = Constants.UVCCAM_STATUS_DEVICE_ARRIVED,
        OtherDeviceRemoved = Constants.UVCCAM_STATUS_OTHER_DEVICE_REMOVED,
        // The open camera left; the library has closed it (IsOpen is false).
        OpenDeviceRemoved = Constants.UVCCAM_STATUS_OPEN_DEVICE_REMOVED,
        PreviewStarted = Constants.UVCCAM_STATUS_PREVIEW_STARTED,
        PreviewStopped = Constants.UVCCAM_STATUS_PREVIEW_STOPPED
    }

    public sealed class CameraStatusEventArgs : EventArgs
    {
        internal CameraStatusEventArgs(CameraStatus status)
        {
            Status = status;
        }

        public CameraStatus Status { get; private set; }
    }

    public sealed class StillEventArgs : EventArgs
    {
        internal StillEventArgs(byte[] image)
        {
            Image = image;
        }

        // The still as the camera delivered it: JPEG for MJPG, raw YUY2 or UYVY otherwise (the
        // still pin's format, Camera.StillFormat).
        public byte[] Image { get; private set; }
    }

    // A call the library answered with a failure. Message is the library's text for it.
    public class CameraException : Exception
    {
        public CameraException(string export, int returnCode, string failureText, int platformCode)
            : base(MessageOf(export, returnCode, failureText))
        {
            Export = export;
            ReturnCode = returnCode;
            PlatformCode = platformCode;
            if (platformCode != 0)
                HResult = platformCode;
        }

        // The export that failed and what it answered.
        public string Export { get; private set; }
        public int ReturnCode { get; private set; }
        // The platform's code (an HRESULT), 0 when the failure has none.
        public int PlatformCode { get; private set; }

        private static string MessageOf(string export, int returnCode, string failureText)
        {
            if (!string.IsNullOrEmpty(failureText))
                return failureText;
            return export + " answered " + returnCode + ": " + UvcCamHost.ReturnCodeText(returnCode);
        }
    }

    public sealed class Camera : IDisposable
    {
        // The camera that is open in this process, if any.
        private static Camera openCamera;
        private static readonly object openGate = new object();

        private readonly IntPtr hostWindow;
        private SynchronizationContext context;
        private int ownerThread;
        private string devicePath;
        private volatile bool open;
        private volatile bool previewRunning;
        private bool disposed;

        // hostWindow: the window the preview is shown in, which receives the library's status
        // messages (a Form's or control's Handle). Create and open the camera on its thread.
        public Camera(IntPtr hostWindow)
        {
            if (hostWindow == IntPtr.Zero)
                throw new ArgumentException("the camera needs a host window", "hostWindow");
            this.hostWindow = hostWindow;
            Vendor = new VendorControls(this);
        }

        // The attached supported cameras; empty when there are none.
        public static IReadOnlyList<CameraDevice> ListDevices()
        {
            UvcCamLibrary.Load();
            var devices = new List<CameraDevice>();
            foreach (DeviceListEntry entry in UvcCamHost.ListDevices())
                devices.Add(new CameraDevice(entry.friendlyName, entry.devicePath));
            return new ReadOnlyCollection<CameraDevice>(devices);
        }

        public event EventHandler<StillEventArgs> StillCaptured;
        public event EventHandler<CameraStatusEventArgs> StatusChanged;

        public bool IsOpen
        {
            get { return open; }
        }

        // Whether the camera's vendor channel (extension unit) answers: without it the vendor
        // controls throw, everything else works.
        public bool HasVendorChannel { get; private set; }

        // The path of the camera opened last.
        public string DevicePath
        {
            get { return devicePath; }
        }

        public bool IsPreviewRunning
        {
            get { return previewRunning; }
        }

        public VendorControls Vendor { get; private set; }

        public void Open(CameraDevice device)
        {
            if (device == null)
                throw new ArgumentNullException("device");
            Open(device.Path);
        }

        // Opens the camera whose listed path this is and builds its preview in the host window.
        public void Open(string path)
        {
            if (path == null)
                throw new ArgumentNullException("path");
            CheckNotDisposed();
            UvcCamLibrary.Load();
            lock (openGate) {
                // This camera may open again once the library closed it after its removal.
                if (open || (openCamera != null && openCamera != this))
                    throw new InvalidOperationException(
                        "a camera is open already: the library drives one camera per process");
                openCamera = this;
            }
            try {
                OpenDevice(path);
            } catch {
                lock (openGate)
                    openCamera = null;
                throw;
            }
        }

        private void OpenDevice(string path)
        {
            context = SynchronizationContext.Current;
            ownerThread = Thread.CurrentThread.ManagedThreadId;
            UvcCamHost.DeviceStatus -= OnStatus;
            UvcCamHost.Still -= OnStill;
            UvcCamHost.DeviceStatus += OnStatus;
            UvcCamHost.Still += OnStill;
            try {
                Check("InitializeDShow", UvcCamHost.Initialize(hostWindow));
                int answer = NativeMethods.InitializeDevice(path);
                if (answer == Constants.UVCCAM_DEVICE_READY) {
                    FirmwareVersion ignored;
                    // -1 is also a camera without a vendor node, whose vendor calls answer -1.
                    HasVendorChannel = NativeMethods.GetFirmwareVersion(out ignored) ==
                                       Constants.UVCCAM_OK;
                } else {
                    // 0 is a failure, or an open camera whose vendor channel cannot be reached:
                    // the library's text is read before the next call starts a new one.
                    var failure = Failure("InitializeDevice", answer);
                    if (NativeMethods.GetImageProperty(0, null) == Constants.UVCCAM_NO_DEVICE)
                        throw failure;
                    HasVendorChannel = false;
                }
            } catch {
                UvcCamHost.DeviceStatus -= OnStatus;
                UvcCamHost.Still -= OnStill;
                throw;
            }
            devicePath = path;
            previewRunning = false;
            open = true;
        }

        // Runs the preview in the host window (StatusChanged: PreviewStarted).
        public void StartPreview()
        {
            CheckOwnerThread("StartPreview");
            Check("StartPreview", NativeMethods.StartPreview());
        }

        // Stops the preview (StatusChanged: PreviewStopped); nothing when it is not running.
        public void StopPreview()
        {
            CheckOwnerThread("StopPreview");
            int answer = NativeMethods.StopPreview();
            if (answer != Constants.UVCCAM_NOT_RUNNING)
                Check("StopPreview", answer);
        }

        // Asks for one still; it arrives through StillCaptured. The preview must run.
        public void CaptureStill()
        {
            CheckOpen();
            Check("CaptureStillFrame", NativeMethods.CaptureStillFrame());
        }

        // The preview's drawing rate in whole frames per second; 0 when it cannot be read.
        public double AverageFrameRate
        {
            get { return NativeMethods.GetAverageFrameRate(); }
        }

        public IReadOnlyList<VideoFormat> GetFormats(CameraPin pin)
        {
            CheckOwnerThread("GetFormats");
            int count = NativeMethods.GetImageProperty((int)pin, null);
            Check("GetImageProperty", count < 0 ? count : Constants.UVCCAM_OK);
            var records = new ImageProperty[count];
            if (count > 0)
                Check("GetImageProperty", NativeMethods.GetImageProperty((int)pin, records));
            var formats = new List<VideoFormat>();
            foreach (ImageProperty record in records)
                formats.Add(VideoFormat.FromRecord(record));
            return new ReadOnlyCollection<VideoFormat>(formats);
        }

        public VideoFormat GetFormat(CameraPin pin)
        {
            CheckOpen();
            ImageProperty record;
            Check("GetCurrentImageProperty", NativeMethods.GetCurrentImageProperty((int)pin,
                                                                                   out record));
            return VideoFormat.FromRecord(record);
        }

        // Selects a format (one GetFormats listed) and restarts the preview with it. A preview
        // that was not running stays stopped: the library answers -1 then, although the format is
        // set; that is no failure here.
        public void SetFormat(CameraPin pin, VideoFormat format)
        {
            if (format == null)
                throw new ArgumentNullException("format");
            CheckOwnerThread("SetFormat");
            bool wasRunning = previewRunning;
            ImageProperty record = format.ToRecord();
            int answer = NativeMethods.SetImageProperty((int)pin, ref record);
            if (answer == Constants.UVCCAM_FAILED && !wasRunning) {
                // Read before the next call of the library starts a record of its own.
                CameraException failure = Failure("SetImageProperty", answer);
                if (GetFormat(pin).Equals(format))
                    return;
                throw failure;
            }
            Check("SetImageProperty", answer);
        }

        public VideoFormat VideoFormat
        {
            get { return GetFormat(CameraPin.Video); }
            set { SetFormat(CameraPin.Video, value); }
        }

        public VideoFormat StillFormat
        {
            get { return GetFormat(CameraPin.Still); }
            set { SetFormat(CameraPin.Still, value); }
        }

        public ControlState GetControl(StandardControl control)
        {
            CheckOpen();
            CameraControlInfo info;
            Check("GetCameraControlProperty",
                  NativeMethods.GetCameraControlProperty((int)control, out info));
            return new ControlState(info);
        }

        // Writes a standard control's value; automatic puts it in the camera's automatic mode.
        public void SetControl(StandardControl control, int value, bool automatic = false)
        {
            CheckOpen();
            Check("SetCameraControlProperty",
                  NativeMethods.SetCameraControlProperty((int)control, value, automatic ? 1 : 0));
        }

        // The camera's firmware version: major.minor.revision.build.
        public Version FirmwareVersion
        {
            get {
                CheckOpen();
                FirmwareVersion version;
                Check("GetFirmwareVersion", NativeMethods.GetFirmwareVersion(out version));
                return new Version(version.major, version.minor, version.revision, version.build);
            }
        }

        // The camera's unique identifier: 16 hexadecimal digits.
        public string UniqueId
        {
            get {
                CheckOpen();
                var buffer = new StringBuilder(Constants.UVCCAM_UNIQUE_ID_BUFFER);
                Check("GetUniqueID", NativeMethods.GetUniqueID(buffer));
                return buffer.ToString();
            }
        }

        // Stops the preview and closes the camera. The library stays initialised.
        public void Dispose()
        {
            if (disposed)
                return;
            CheckOwnerThread("Dispose");
            disposed = true;
            UvcCamHost.DeviceStatus -= OnStatus;
            UvcCamHost.Still -= OnStill;
            lock (openGate) {
                if (openCamera != this)
                    return;
                openCamera = null;
            }
            if (open) {
                // A camera the library closed after its removal answers -2 here.
                NativeMethods.StopPreview();
                NativeMethods.DeinitializeDevice();
            }
            open = false;
            previewRunning = false;
        }

        // ---- the library's callbacks, through UvcCamHost

        private void OnStatus(int code)
        {
            var status = (CameraStatus)code;
            if (status == CameraStatus.PreviewStarted)
                previewRunning = true;
            else if (status == CameraStatus.PreviewStopped)
                previewRunning = false;
            else if (status == CameraStatus.OpenDeviceRemoved) {
                open = false;
                previewRunning = false;
            }
            Raise(StatusChanged, new CameraStatusEventArgs(status));
        }

        private void OnStill(byte[] image)
        {
            Raise(StillCaptured, new StillEventArgs(image));
        }

        private void Raise<T>(EventHandler<T> handler, T arguments) where T : EventArgs
        {
            if (handler == null)
                return;
            SynchronizationContext target = context;
            if (target == null)
                handler(this, arguments);
            else
                target.Post(state => handler(this, arguments), null);
        }

        // ---- checks

        internal void Check(string export, int answer)
        {
            if (answer != Constants.UVCCAM_OK)
                throw Failure(export, answer);
        }

        // The library's text of the failure the calling thread's last call recorded.
        internal static CameraException Failure(string export, int answer)
        {
            string text = UvcCamHost.LastFailureText();
            return new CameraException(export, answer, text, NativeMethods.GetLastFailureCode());
        }

        internal void CheckOpen()
        {
            CheckNotDisposed();
            if (!open)
                throw new InvalidOperationException("the camera is not open");
        }

        private void CheckOwnerThread(string what)
        {
            CheckNotDisposed();
            if (!open && what != "Dispose")
                throw new InvalidOperationException("the camera is not open");
            if (open && Thread.CurrentThread.ManagedThreadId != ownerThread)
                throw new InvalidOperationException(
                    what + " belongs to the thread that opened the camera");
        }

        private void CheckNotDisposed()
        {
            if (disposed)
                throw new ObjectDisposedException("Camera");
        }
    }

    // The camera's vendor controls (its extension unit). Values go to the camera as they are:
    // what they mean is the camera's. A control the camera refuses throws a CameraException.
    public sealed class VendorControls
    {
        private readonly Camera camera;

        internal VendorControls(Camera camera)
        {
            this.camera = camera;
        }

        private delegate int Range<T>(out T current, out T minimum, out T maximum, out T defaultValue,
                                      out T step);
        private delegate int One<T>(out T value);

        private VendorRange<T> ReadRange<T>(string export, Range<T> read) where T : struct
        {
            camera.CheckOpen();
            T current, minimum, maximum, defaultValue, step;
            camera.Check(export, read(out current, out minimum, out maximum, out defaultValue,
                                      out step));
            return new VendorRange<T>(current, minimum, maximum, defaultValue, step);
        }

        private T ReadOne<T>(string export, One<T> read)
        {
            camera.CheckOpen();
            T value;
            camera.Check(export, read(out value));
            return value;
        }

        private void Write(string export, Func<int> write)
        {
            camera.CheckOpen();
            camera.Check(export, write());
        }

        // ---- image quality: each range's Current is the value the property reads
        public VendorRange<byte> BrightnessRange
        {
            get { return ReadRange<byte>("GetBrightness", NativeMethods.GetBrightness); }
        }
        public byte Brightness
        {
            get { return BrightnessRange.Current; }
            set { Write("SetBrightness", () => NativeMethods.SetBrightness(value)); }
        }
        public VendorRange<byte> ContrastRange
        {
            get { return ReadRange<byte>("GetContrast", NativeMethods.GetContrast); }
        }
        public byte Contrast
        {
            get { return ContrastRange.Current; }
            set { Write("SetContrast", () => NativeMethods.SetContrast(value)); }
        }
        public VendorRange<byte> SaturationRange
        {
            get { return ReadRange<byte>("GetSaturation", NativeMethods.GetSaturation); }
        }
        public byte Saturation
        {
            get { return SaturationRange.Current; }
            set { Write("SetSaturation", () => NativeMethods.SetSaturation(value)); }
        }
        public VendorRange<byte> SharpnessRange
        {
            get { return ReadRange<byte>("GetSharpness", NativeMethods.GetSharpness); }
        }
        public byte Sharpness
        {
            get { return SharpnessRange.Current; }
            set { Write("SetSharpness", () => NativeMethods.SetSharpness(value)); }
        }
        public VendorRange<byte> GainRange
        {
            get { return ReadRange<byte>("GetGain", NativeMethods.GetGain); }
        }
        public byte Gain
        {
            get { return GainRange.Current; }
            set { Write("SetGain", () => NativeMethods.SetGain(value)); }
        }
        public VendorRange<ushort> GammaRange
        {
            get { return ReadRange<ushort>("GetGamma", NativeMethods.GetGamma); }
        }
        public ushort Gamma
        {
            get { return GammaRange.Current; }
            set { Write("SetGamma", () => NativeMethods.SetGamma(value)); }
        }
        public VendorRange<ushort> WhiteBalanceRange
        {
            get { return ReadRange<ushort>("GetWhiteBalance", NativeMethods.GetWhiteBalance); }
        }
        public ushort WhiteBalance
        {
            get { return WhiteBalanceRange.Current; }
            set { Write("SetWhiteBalance", () => NativeMethods.SetWhiteBalance(value)); }
        }
        public VendorRange<int> ExposureRange
        {
            get { return ReadRange<int>("GetExposure", NativeMethods.GetExposure); }
        }
        public int Exposure
        {
            get { return ExposureRange.Current; }
            set { Write("SetExposure", () => NativeMethods.SetExposure(value)); }
        }
        public byte AutoExposure
        {
            get { return ReadOne<byte>("GetAutoExposure", NativeMethods.GetAutoExposure); }
            set { Write("SetAutoExposure", () => NativeMethods.SetAutoExposure(value)); }
        }
        public byte AutoWhiteBalance
        {
            get { return ReadOne<byte>("GetAutoWhiteBalance", NativeMethods.GetAutoWhiteBalance); }
            set { Write("SetAutoWhiteBalance", () => NativeMethods.SetAutoWhiteBalance(value)); }
        }

        // ---- device features
        public byte LedBrightness
        {
            get { return ReadOne<byte>("GetLEDBrightness", NativeMethods.GetLEDBrightness); }
            set { Write("SetLEDBrightness", () => NativeMethods.SetLEDBrightness(value)); }
        }
        public byte LedState
        {
            get { return ReadOne<byte>("GetLEDCurrentState", NativeMethods.GetLEDCurrentState); }
            set { Write("SetLEDCurrentState", () => NativeMethods.SetLEDCurrentState(value)); }
        }
        public byte GameMode
        {
            get { return ReadOne<byte>("GetGameMode", NativeMethods.GetGameMode); }
            set { Write("SetGameMode", () => NativeMethods.SetGameMode(value)); }
        }

        // Saves the current settings in the camera.
        public void SaveSettings()
        {
            Write("SetSaveCameraSettings", NativeMethods.SetSaveCameraSettings);
        }

        // Restores the camera's default settings.
        public void RestoreDefaults()
        {
            Write("RestoreDefault", NativeMethods.RestoreDefault);
        }

        // ---- model-specific controls
        public byte SceneMode
        {
            get { return ReadOne<byte>("GetOrlaCamSceneMode", NativeMethods.GetOrlaCamSceneMode); }
            set { Write("SetOrlaCamSceneMode", () => NativeMethods.SetOrlaCamSceneMode(value)); }
        }
        public byte EffectsMode
        {
            get {
                return ReadOne<byte>("GetOrlaCamEffectsMode", NativeMethods.GetOrlaCamEffectsMode);
            }
            set { Write("SetOrlaCamEffectsMode", () => NativeMethods.SetOrlaCamEffectsMode(value)); }
        }
        public byte Denoise
        {
            get {
                return ReadOne<byte>("GetOrlaCamDenoiseValue", NativeMethods.GetOrlaCamDenoiseValue);
            }
            set {
                Write("SetOrlaCamDenoiseValue", () => NativeMethods.SetOrlaCamDenoiseValue(value));
            }
        }
        public byte FlipMode
        {
            get { return ReadOne<byte>("GetOrlaCamFlipMode", NativeMethods.GetOrlaCamFlipMode); }
            set { Write("SetOrlaCamFlipMode", () => NativeMethods.SetOrlaCamFlipMode(value)); }
        }
        // The exposure region's four values, in the order the camera takes them.
        public byte[] ExposureRegion
        {
            get {
                camera.CheckOpen();
                byte p1, p2, p3, p4;
                camera.Check("GetOrlaCamExpRoiMode",
                             NativeMethods.GetOrlaCamExpRoiMode(out p1, out p2, out p3, out p4));
                return new[] { p1, p2, p3, p4 };
            }
            set {
                if (value == null || value.Length != 4)
                    throw new ArgumentException("the exposure region takes four values");
                Write("SetOrlaCamExpRoiMode",
                      () => NativeMethods.SetOrlaCamExpRoiMode(value[0], value[1], value[2],
                                                               value[3]));
            }
        }
        public int ExposureCompensation
        {
            get {
                return ReadOne<int>("GetOrlaCamExposureCompensation",
                                    NativeMethods.GetOrlaCamExposureCompensation);
            }
            set {
                Write("SetOrlaCamExposureCompensation",
                      () => NativeMethods.SetOrlaCamExposureCompensation(value));
            }
        }
        // The frame-rate control takes one value and reports two.
        public byte[] FrameRateValues
        {
            get {
                camera.CheckOpen();
                byte v1, v2;
                camera.Check("GetOrlaCamFrameRateControlVal",
                             NativeMethods.GetOrlaCamFrameRateControlVal(out v1, out v2));
                return new[] { v1, v2 };
            }
        }
        public void SetFrameRate(byte value)
        {
            Write("SetOrlaCamFrameRateControlVal",
                  () => NativeMethods.SetOrlaCamFrameRateControlVal(value));
        }
        public byte AntiFlickerMode
        {
            get {
                return ReadOne<byte>("GetOrlaAntiFlickerMode", NativeMethods.GetOrlaAntiFlickerMode);
            }
            set {
                Write("SetOrlaAntiFlickerMode", () => NativeMethods.SetOrlaAntiFlickerMode(value));
            }
        }
        public byte BurstLength
        {
            get { return ReadOne<byte>("GetOrlaCamBurstLength", NativeMethods.GetOrlaCamBurstLength); }
            set { Write("SetOrlaCamBurstLength", () => NativeMethods.SetOrlaCamBurstLength(value)); }
        }
    }
}
