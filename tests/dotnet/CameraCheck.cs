// The .NET layer (Camera.cs over UvcCam.cs and UvcCamLibrary.cs) against a stand-in of the
// library (fake_uvccam.c, as libuvccam.so beside this program), under Mono:
//   mono camera_check.exe
// The loaded library's flavour is checked before the first call; InitializeDevice's own codes
// become an open camera, one without its vendor channel, or an exception with the library's text
// read before any other call; the device list is copied into records and given back; statuses
// and stills reach the handlers through the SynchronizationContext of Open's thread (or, without
// one, on the thread that delivered them); the removal closes the camera; a format set while the
// preview was stopped is no failure; the graph calls belong to Open's thread. Exit 1 and one line
// per difference.
using System;
using System.Collections.Generic;
using System.Runtime.InteropServices;
using System.Threading;
using UvcCam;

static class CameraCheck
{
    [DllImport("uvccam.dll")] static extern void FakeScriptOpen(int answer, int leavesDevice,
                                                                int vendorChannel);
    [DllImport("uvccam.dll")] static extern void FakeScriptFailure(
        [MarshalAs(UnmanagedType.LPWStr)] string text, int code);
    [DllImport("uvccam.dll")] static extern void FakeScriptAnswers(int startPreview, int setFormat,
                                                                   int setFormatSets);
    [DllImport("uvccam.dll")] static extern void FakeScriptFlavour(int flavour);
    [DllImport("uvccam.dll")] static extern int FakeCalls(int call);
    [DllImport("uvccam.dll")] static extern IntPtr FakeReleased();
    [DllImport("uvccam.dll")] static extern void FakeReset();
    [DllImport("uvccam.dll")] static extern void FakeRaiseStatus(int code);
    [DllImport("uvccam.dll")] static extern void FakeRaiseStill(int length);

    const int CallInitializeDevice = 1, CallDeinitializeDevice = 2, CallReleaseDeviceList = 4;

    static int failures;

    static void Expect(bool holds, string what)
    {
        if (!holds) {
            ++failures;
            Console.WriteLine("MISMATCH " + what);
        }
    }

    static T Throws<T>(Action action, string what) where T : Exception
    {
        try {
            action();
        } catch (T e) {
            return e;
        } catch (Exception e) {
            Expect(false, what + ": threw " + e.GetType().Name + " (" + e.Message + ")");
            return null;
        }
        Expect(false, what + ": threw nothing");
        return null;
    }

    // Keeps what is posted to it until the check runs it on its own thread.
    class HeldContext : SynchronizationContext
    {
        public readonly Queue<KeyValuePair<SendOrPostCallback, object>> Posted =
            new Queue<KeyValuePair<SendOrPostCallback, object>>();

        public override void Post(SendOrPostCallback callback, object state)
        {
            lock (Posted)
                Posted.Enqueue(new KeyValuePair<SendOrPostCallback, object>(callback, state));
        }

        public int RunPosted()
        {
            int ran = 0;
            for (;;) {
                KeyValuePair<SendOrPostCallback, object> item;
                lock (Posted) {
                    if (Posted.Count == 0)
                        return ran;
                    item = Posted.Dequeue();
                }
                item.Key(item.Value);
                ++ran;
            }
        }
    }

    static void OnAnotherThread(Action action)
    {
        var thread = new Thread(() => action());
        thread.Start();
        thread.Join();
    }

    static readonly IntPtr window = new IntPtr(0x1234);

    static Camera OpenCamera(SynchronizationContext context)
    {
        FakeReset();
        FakeScriptOpen(-1, 1, 1);
        SynchronizationContext.SetSynchronizationContext(context);
        var camera = new Camera(window);
        camera.Open("\\\\?\\usb#vid_2bd9&pid_0011#one");
        SynchronizationContext.SetSynchronizationContext(null);
        return camera;
    }

    static void TheLoadedLibraryMustBeOfTheProcesssKind()
    {
        FakeScriptFlavour(Environment.Is64BitProcess ? 32 : 64);
        Throws<BadImageFormatException>(() => Camera.ListDevices(), "a library of the other kind");
        FakeScriptFlavour(Environment.Is64BitProcess ? 64 : 32);
    }

    static void TheDeviceListIsRecordsAndTheBlockGoesBack()
    {
        FakeReset();
        IReadOnlyList<CameraDevice> devices = Camera.ListDevices();
        Expect(devices.Count == 2, "two cameras listed, not " + devices.Count);
        Expect(devices.Count == 2 && devices[1].Name == "Camera Two" &&
                   devices[1].Path == "\\\\?\\usb#vid_2bd9&pid_0011#two",
               "the second record");
        Expect(devices.Count == 2 &&
                   devices[0].Equals(new CameraDevice("", "\\\\?\\USB#VID_2BD9&PID_0011#ONE")),
               "a camera is its path, letter case aside");
        Expect(FakeCalls(CallReleaseDeviceList) == 1 && FakeReleased() != IntPtr.Zero,
               "the block given back once");
    }

    static void InitializeDevicesCodesMeanWhatTheySay()
    {
        using (Camera camera = OpenCamera(null)) {
            Expect(camera.IsOpen && camera.HasVendorChannel, "-1: open, with its vendor channel");
            Expect(camera.FirmwareVersion.ToString() == "2.5.259.23", "the firmware version");
            Throws<InvalidOperationException>(() => new Camera(window).Open("x"),
                                              "a second camera while one is open");
        }
        Expect(FakeCalls(CallDeinitializeDevice) == 1, "Dispose closes the camera");

        // 0 with nothing open: the library's text, read before the next call records anew.
        FakeReset();
        FakeScriptOpen(0, 0, 1);
        const string inUse = "InitializeDevice: the camera is in use by another application " +
                             "(0x800705AA)";
        FakeScriptFailure(inUse, unchecked((int)0x800705AA));
        var failed = new Camera(window);
        CameraException e = Throws<CameraException>(() => failed.Open("x"), "a failed open");
        if (e != null) {
            Expect(e.Message == inUse, "the failure's text, not '" + e.Message + "'");
            Expect(e.PlatformCode == unchecked((int)0x800705AA) && e.HResult == e.PlatformCode,
                   "the failure's code");
            Expect(e.Export == "InitializeDevice" && e.ReturnCode == 0, "the export and its 0");
        }
        Expect(!failed.IsOpen, "a failed open leaves the camera closed");

        // 0 with the camera open: open without the vendor channel, whose calls then throw.
        FakeScriptOpen(0, 1, 0);
        FakeScriptFailure("SetBrightness: the camera's vendor channel (extension unit) is not open",
                          0);
        using (var camera = new Camera(window)) {
            camera.Open("x");
            Expect(camera.IsOpen && !camera.HasVendorChannel, "0: open without the vendor channel");
            e = Throws<CameraException>(() => camera.Vendor.Brightness = 3, "a vendor call");
            Expect(e == null || e.Message.StartsWith("SetBrightness: the camera's vendor channel"),
                   "the vendor call's text");
        }
    }

    static void EventsComeThroughTheContextOfOpensThread()
    {
        var context = new HeldContext();
        using (Camera camera = OpenCamera(context)) {
            var statuses = new List<CameraStatus>();
            int statusThread = -1;
            byte[] still = null;
            camera.StatusChanged += (s, e) => {
                statuses.Add(e.Status);
                statusThread = Thread.CurrentThread.ManagedThreadId;
            };
            camera.StillCaptured += (s, e) => still = e.Image;

            OnAnotherThread(() => FakeRaiseStatus(Constants.UVCCAM_STATUS_PREVIEW_STARTED));
            OnAnotherThread(() => FakeRaiseStill(100));
            Expect(statuses.Count == 0 && still == null, "nothing raised before the context runs");
            Expect(camera.IsPreviewRunning, "the preview counts as running at once");
            Expect(context.RunPosted() == 2, "a status and a still posted to the context");
            Expect(statuses.Count == 1 && statuses[0] == CameraStatus.PreviewStarted,
                   "the status raised");
            Expect(statusThread == Thread.CurrentThread.ManagedThreadId,
                   "raised on the context's thread");
            Expect(still != null && still.Length == 100 && still[99] == 99, "the still's bytes");

            // The open camera unplugged: the library has closed it; Dispose leaves it be.
            FakeRaiseStatus(Constants.UVCCAM_STATUS_OPEN_DEVICE_REMOVED);
            Expect(!camera.IsOpen, "closed after its removal");
        }
        Expect(FakeCalls(CallDeinitializeDevice) == 0, "no close of a camera the library closed");
    }

    static void WithoutAContextEventsComeOnTheDeliveringThread()
    {
        using (Camera camera = OpenCamera(null)) {
            int raisedOn = -1, deliveredOn = -2;
            camera.StatusChanged += (s, e) => raisedOn = Thread.CurrentThread.ManagedThreadId;
            OnAnotherThread(() => {
                deliveredOn = Thread.CurrentThread.ManagedThreadId;
                FakeRaiseStatus(Constants.UVCCAM_STATUS_DEVICE_ARRIVED);
            });
            Expect(raisedOn == deliveredOn, "raised on the thread that delivered it");
        }
    }

    static void FormatsAndThreads()
    {
        using (Camera camera = OpenCamera(null)) {
            var yuy2 = new VideoFormat(PixelFormat.Yuy2, 640, 480, 30);
            // -1 with the preview stopped, the format set all the same: no failure.
            FakeScriptAnswers(0, -1, 1);
            camera.SetFormat(CameraPin.Video, yuy2);
            Expect(yuy2.Equals(camera.VideoFormat), "the format set");
            // -1 and the format not set: a failure with the library's text.
            FakeScriptAnswers(0, -1, 0);
            FakeScriptFailure("SetImageProperty: the pin has no format of that size (the preview " +
                              "stays stopped)", 0);
            CameraException e = Throws<CameraException>(
                () => camera.SetFormat(CameraPin.Video, new VideoFormat(PixelFormat.Mjpg, 1, 1, 30)),
                "a format the pin lacks");
            Expect(e == null || e.Message.StartsWith("SetImageProperty: the pin has no format"),
                   "the format failure's text");
            FakeScriptAnswers(0, 0, 1);
            Expect(camera.GetFormats(CameraPin.Still).Count == 2, "the still pin's formats");

            Exception fromElsewhere = null;
            OnAnotherThread(() => {
                try {
                    camera.StartPreview();
                } catch (InvalidOperationException ex) {
                    fromElsewhere = ex;
                }
            });
            Expect(fromElsewhere != null, "StartPreview on another thread is refused");
        }
    }

    static int Main()
    {
        TheLoadedLibraryMustBeOfTheProcesssKind();
        TheDeviceListIsRecordsAndTheBlockGoesBack();
        InitializeDevicesCodesMeanWhatTheySay();
        EventsComeThroughTheContextOfOpensThread();
        WithoutAContextEventsComeOnTheDeliveringThread();
        FormatsAndThreads();
        Console.WriteLine("the Camera layer against the stand-in library: " + failures +
                          " differences");
        return failures == 0 ? 0 : 1;
    }
}
