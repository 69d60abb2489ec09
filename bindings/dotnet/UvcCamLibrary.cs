// UvcCamLibrary.cs - loads the uvccam.dll of the process's own kind before the binding's first
// call, and checks that it is the DLL the binding was written for.
//
// An application built for x86 or x64 ships the matching uvccam.dll beside the program: Windows
// finds it there. One built for Any CPU ships both, as x86\uvccam.dll and x64\uvccam.dll below the
// program's folder, and calls UvcCamLibrary.Load() before anything else of the binding (Camera
// does it for you): the DLL of the process's kind is then loaded by its full path, and every
// DllImport of "uvccam.dll" binds to it.
using System;
using System.ComponentModel;
using System.IO;
using System.Runtime.InteropServices;

namespace UvcCam
{
    public static class UvcCamLibrary
    {
        private static readonly object gate = new object();
        private static bool loaded;

        // The subfolder the process's kind takes its DLL from: "x64" or "x86".
        public static string PlatformFolder
        {
            get { return Environment.Is64BitProcess ? "x64" : "x86"; }
        }

        // Load(the application's folder).
        public static void Load()
        {
            Load(AppDomain.CurrentDomain.BaseDirectory);
        }

        // Loads applicationFolder\x86\uvccam.dll or applicationFolder\x64\uvccam.dll by the
        // process's kind when that file exists (else Windows finds uvccam.dll as for any DllImport,
        // beside the program first), then checks the loaded DLL: the binding's major version, at
        // least its minor version, and the process's flavour. Only the first call does anything.
        // The folder is the application's own, not the current directory, so no other folder's
        // uvccam.dll is taken for it. Throws DllNotFoundException when the file there cannot be
        // loaded, BadImageFormatException when it is of the other kind, and
        // InvalidOperationException when its version does not fit.
        public static void Load(string applicationFolder)
        {
            if (applicationFolder == null)
                throw new ArgumentNullException("applicationFolder");
            lock (gate) {
                if (loaded)
                    return;
                string path = Path.Combine(Path.Combine(Path.GetFullPath(applicationFolder),
                                                        PlatformFolder),
                                           NativeMethods.Library);
                if (File.Exists(path) &&
                    LoadLibraryExW(path, IntPtr.Zero, LoadWithAlteredSearchPath) == IntPtr.Zero) {
                    int error = Marshal.GetLastWin32Error();
                    string why = new Win32Exception(error).Message;
                    if (error == ErrorBadExeFormat)
                        throw new BadImageFormatException(path + " is not a DLL for a " +
                                                          PlatformFolder + " process: " + why);
                    throw new DllNotFoundException(path + " cannot be loaded: " + why);
                }
                CheckVersion();
                loaded = true;
            }
        }

        // The loaded DLL's version: major, minor, patch and flavour (32 or 64).
        public static LibraryVersion Version
        {
            get {
                LibraryVersion version;
                NativeMethods.GetLibraryVersion(out version);
                return version;
            }
        }

        private static void CheckVersion()
        {
            LibraryVersion version = Version;
            int flavour = Environment.Is64BitProcess ? Constants.UVCCAM_FLAVOUR_X64
                                                     : Constants.UVCCAM_FLAVOUR_X86;
            string found = version.major + "." + version.minor + "." + version.patch;
            if (version.flavour != flavour)
                throw new BadImageFormatException("uvccam.dll " + found + " is the " +
                                                  version.flavour + "-bit library; this process " +
                                                  "is " + flavour + "-bit");
            if (version.major != Constants.UVCCAM_VERSION_MAJOR ||
                version.minor < Constants.UVCCAM_VERSION_MINOR)
                throw new InvalidOperationException(
                    "uvccam.dll " + found + " does not fit this binding, written for " +
                    Constants.UVCCAM_VERSION_MAJOR + "." + Constants.UVCCAM_VERSION_MINOR);
        }

        private const uint LoadWithAlteredSearchPath = 0x00000008;
        private const int ErrorBadExeFormat = 193;

        [DllImport("kernel32.dll", CharSet = CharSet.Unicode, ExactSpelling = true,
                   SetLastError = true)]
        private static extern IntPtr LoadLibraryExW(string fileName, IntPtr file, uint flags);
    }
}
