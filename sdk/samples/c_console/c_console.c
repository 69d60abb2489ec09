/* c_console.c - a console host of uvccam.dll in C: lists the cameras, opens the first one, lists
 * its formats, saves one still to a file, reads and writes a vendor control, and closes it.
 *
 *   c_console [still-file]        (default still.jpg, written in the still pin's format)
 *
 * Build it as the SDK's README.md says; uvccam.dll goes beside c_console.exe.
 *
 * The library needs a window of the host's (the preview is drawn there, and status messages go
 * there), and stills arrive through the FrameCallback on a thread of the capture graph: this host
 * copies the still and waits for it while it handles its window's messages. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <uvccam.h>

static HANDLE g_stillArrived;
static unsigned char *g_still;
static int32_t g_stillLength;

/* Runs on the host window's thread, whenever a status message reaches the window. */
static void UVCCAM_CALL OnStatus(int32_t *status)
{
    printf("status %d\n", (int)*status);
}

/* Runs on the capture graph's streaming thread: copy the still and return at once. */
static void UVCCAM_CALL OnStill(unsigned char *image, int32_t *length)
{
    if (g_still != NULL)
        return; /* this host keeps the first still only */
    g_still = (unsigned char *)malloc((size_t)*length);
    if (g_still != NULL) {
        memcpy(g_still, image, (size_t)*length);
        g_stillLength = *length;
    }
    SetEvent(g_stillArrived);
}

/* Prints what the calling thread's last failed call failed at, in the library's words. */
static void PrintFailure(const char *call, int32_t answer)
{
    wchar_t why[256];
    wchar_t code[64];
    GetReturnCodeText(answer, code, 64);
    if (GetLastFailureText(why, 256) > 1)
        printf("%s answered %d (%ls): %ls\n", call, (int)answer, code, why);
    else
        printf("%s answered %d (%ls)\n", call, (int)answer, code);
}

/* Handles the window's messages until the still arrives or timeoutMs pass. */
static int WaitForStill(DWORD timeoutMs)
{
    DWORD start = GetTickCount();
    for (;;) {
        DWORD waited = GetTickCount() - start;
        DWORD result;
        MSG message;
        if (waited >= timeoutMs)
            return 0;
        result = MsgWaitForMultipleObjects(1, &g_stillArrived, FALSE, timeoutMs - waited,
                                           QS_ALLINPUT);
        if (result == WAIT_OBJECT_0)
            return 1;
        while (PeekMessageW(&message, NULL, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }
}

/* The format's name; the library names MJPG, YUY2 and UYVY and leaves other formats' empty. */
static const char *FormatName(const ImageProperty *format)
{
    return format->format[0] != '\0' ? format->format : "other";
}

static void ListFormats(int32_t pin, const char *name)
{
    ImageProperty current;
    ImageProperty *formats;
    int32_t count = GetImageProperty(pin, NULL), i;
    if (count <= 0) {
        PrintFailure("GetImageProperty", count);
        return;
    }
    formats = (ImageProperty *)calloc((size_t)count, sizeof(ImageProperty));
    if (formats != NULL && GetImageProperty(pin, formats) == UVCCAM_OK) {
        printf("%s formats: %d\n", name, (int)count);
        for (i = 0; i < count; ++i)
            printf("  %s %dx%d %d fps\n", FormatName(&formats[i]), (int)formats[i].width,
                   (int)formats[i].height, (int)formats[i].frameRate);
    }
    free(formats);
    memset(&current, 0, sizeof(current));
    if (GetCurrentImageProperty(pin, &current) == UVCCAM_OK)
        printf("%s format in use: %s %dx%d %d fps\n", name, FormatName(&current), (int)current.width,
               (int)current.height, (int)current.frameRate);
}

static int SaveStill(const char *file)
{
    FILE *out;
    int32_t answer = StartPreview();
    if (answer != UVCCAM_OK) {
        PrintFailure("StartPreview", answer);
        return 0;
    }
    answer = CaptureStillFrame();
    if (answer != UVCCAM_OK) {
        PrintFailure("CaptureStillFrame", answer);
        return 0;
    }
    if (!WaitForStill(10000) || g_still == NULL) {
        printf("no still arrived within 10 s\n");
        return 0;
    }
    out = fopen(file, "wb");
    if (out == NULL || fwrite(g_still, 1, (size_t)g_stillLength, out) != (size_t)g_stillLength) {
        printf("cannot write %s\n", file);
        if (out != NULL)
            fclose(out);
        return 0;
    }
    fclose(out);
    printf("still: %d bytes to %s\n", (int)g_stillLength, file);
    StopPreview();
    return 1;
}

/* A vendor control: the LED brightness, read, changed and read back. */
static int UseVendorControl(void)
{
    uint8_t before = 0, after = 0;
    int32_t answer = GetLEDBrightness(&before);
    if (answer != UVCCAM_OK) {
        PrintFailure("GetLEDBrightness", answer);
        return 0;
    }
    answer = SetLEDBrightness((uint8_t)(before == 0 ? 1 : before - 1));
    if (answer != UVCCAM_OK) {
        PrintFailure("SetLEDBrightness", answer);
        return 0;
    }
    GetLEDBrightness(&after);
    printf("LED brightness: %d, set to %d\n", (int)before, (int)after);
    return 1;
}

int main(int argc, char **argv)
{
    const char *stillFile = argc > 1 ? argv[1] : "still.jpg";
    DeviceListEntry *cameras;
    FirmwareVersion firmware;
    LibraryVersion version;
    HWND window;
    int32_t count = 0, i, answer;
    int ok = 1;

    /* The DLL this program loaded, against the header it was built with. */
    GetLibraryVersion(&version);
    printf("uvccam.dll %d.%d.%d (%d-bit), header %d.%d.%d\n", (int)version.major,
           (int)version.minor, (int)version.patch, (int)version.flavour, UVCCAM_VERSION_MAJOR,
           UVCCAM_VERSION_MINOR, UVCCAM_VERSION_PATCH);
    if (version.major != UVCCAM_VERSION_MAJOR || version.minor < UVCCAM_VERSION_MINOR) {
        printf("this uvccam.dll is older than the header\n");
        return 1;
    }

    g_stillArrived = CreateEventW(NULL, TRUE, FALSE, NULL);
    window = CreateWindowExW(0, L"STATIC", L"uvccam c_console", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                             0, 0, 320, 240, NULL, NULL, NULL, NULL);
    answer = InitializeDShow(window, OnStatus, OnStill);
    if (answer != UVCCAM_OK) {
        PrintFailure("InitializeDShow", answer);
        return 1;
    }

    cameras = GetAvailableDevices(&count);
    if (cameras == NULL)
        count = 0;
    printf("cameras: %d\n", (int)count);
    for (i = 0; i < count; ++i)
        printf("  [%d] %s\n", (int)i, cameras[i].friendlyName);
    if (count == 0) {
        ReleaseDeviceList(cameras);
        return 1;
    }

    /* InitializeDevice answers -1 (UVCCAM_DEVICE_READY) when the camera is open. */
    answer = InitializeDevice(cameras[0].devicePath);
    if (answer != UVCCAM_DEVICE_READY) {
        PrintFailure("InitializeDevice", answer);
        ReleaseDeviceList(cameras);
        return 1;
    }
    printf("opened %s\n", cameras[0].friendlyName);
    ReleaseDeviceList(cameras); /* not free(): the list is the library's */

    if (GetFirmwareVersion(&firmware) == UVCCAM_OK)
        printf("firmware %d.%d.%d.%d\n", (int)firmware.major, (int)firmware.minor,
               (int)firmware.revision, (int)firmware.build);
    ListFormats(0, "video");
    ListFormats(1, "still");
    ok = SaveStill(stillFile) && ok;
    ok = UseVendorControl() && ok;

    answer = DeinitializeDevice();
    if (answer != UVCCAM_OK)
        PrintFailure("DeinitializeDevice", answer);
    else
        printf("closed\n");
    DeinitializeDShow();
    DestroyWindow(window);
    free(g_still);
    return ok ? 0 : 1;
}
