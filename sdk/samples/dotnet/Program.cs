// Program.cs - a console host of uvccam.dll in C#, over the Camera class: lists the cameras,
// opens the first one, shows its formats and a few controls, saves one still, and closes it.
//
//   dotnet_console [still-file]       (default still.jpg)
//
// Compile it with bindings\dotnet\UvcCam.cs, Camera.cs and UvcCamLibrary.cs (README.md shows
// how). A console program has no window of its own and no SynchronizationContext: it makes a
// small window for the preview, and Camera raises its events on the library's threads.
using System;
using System.IO;
using System.Runtime.InteropServices;
using System.Threading;
using UvcCam;

static class Program
{
    [STAThread]
    static int Main(string[] args)
    {
        string stillFile = args.Length > 0 ? args[0] : "still.jpg";
        var devices = Camera.ListDevices();
        Console.WriteLine("cameras: " + devices.Count);
        foreach (CameraDevice device in devices)
            Console.WriteLine("  " + device.Name);
        if (devices.Count == 0)
            return 1;

        IntPtr window = CreateWindowExW(0, "STATIC", "uvccam dotnet_console",
                                        WindowStyleOverlapped | WindowStyleVisible, 0, 0, 320,
                                        240, IntPtr.Zero, IntPtr.Zero, IntPtr.Zero, IntPtr.Zero);
        try {
            using (var camera = new Camera(window)) {
                var stillArrived = new ManualResetEvent(false);
                byte[] still = null;
                camera.StillCaptured += (sender, e) => {
                    still = e.Image;
                    stillArrived.Set();
                };
                camera.StatusChanged += (sender, e) => Console.WriteLine("status " + e.Status);

                camera.Open(devices[0]);
                Console.WriteLine("opened " + devices[0].Name);
                if (camera.HasVendorChannel)
                    Console.WriteLine("firmware " + camera.FirmwareVersion);
                foreach (VideoFormat format in camera.GetFormats(CameraPin.Video))
                    Console.WriteLine("  " + format);
                ControlState brightness = camera.GetControl(StandardControl.Brightness);
                Console.WriteLine("brightness " + brightness.Value + " (" + brightness.Minimum +
                                  " to " + brightness.Maximum + ")");
                if (camera.HasVendorChannel) {
                    camera.Vendor.LedBrightness = 3;
                    Console.WriteLine("LED brightness " + camera.Vendor.LedBrightness);
                }

                camera.StartPreview();
                camera.CaptureStill();
                if (!stillArrived.WaitOne(10000)) {
                    Console.WriteLine("no still arrived within 10 s");
                    return 1;
                }
                File.WriteAllBytes(stillFile, still);
                Console.WriteLine("still: " + still.Length + " bytes to " + stillFile);
            }
            Console.WriteLine("closed");
            return 0;
        } catch (CameraException e) {
            // The library's own words: "InitializeDevice: the camera is in use by another ..."
            Console.WriteLine(e.Message);
            return 1;
        } finally {
            DestroyWindow(window);
        }
    }

    private const uint WindowStyleOverlapped = 0x00CF0000;
    private const uint WindowStyleVisible = 0x10000000;

    [DllImport("user32.dll", CharSet = CharSet.Unicode, ExactSpelling = true)]
    private static extern IntPtr CreateWindowExW(uint extendedStyle, string className,
        string title, uint style, int x, int y, int width, int height, IntPtr parent,
        IntPtr menu, IntPtr instance, IntPtr parameter);

    [DllImport("user32.dll", ExactSpelling = true)]
    private static extern bool DestroyWindow(IntPtr window);
}
