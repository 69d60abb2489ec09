/* A host as a developer writes one against the installed SDK: it lists the cameras, opens the
 * first, reads its firmware version and closes it. It calls nothing of a C runtime, so the same
 * source builds with MinGW (find_package) and for the MSVC ABI without Microsoft's runtime. */
#include <uvccam.h>

static HANDLE output;

static void Write(const char *text)
{
    DWORD length = 0, written = 0;
    while (text[length] != '\0')
        ++length;
    WriteFile(output, text, length, &written, NULL);
}

static void WriteNumber(int32_t value)
{
    char digits[12];
    int at = (int)sizeof(digits) - 1;
    uint32_t magnitude = value < 0 ? 0u - (uint32_t)value : (uint32_t)value;
    digits[at] = '\0';
    do {
        digits[--at] = (char)('0' + magnitude % 10u);
        magnitude /= 10u;
    } while (magnitude != 0u);
    if (value < 0)
        digits[--at] = '-';
    Write(digits + at);
}

static void UVCCAM_CALL OnStatus(int32_t *status)
{
    (void)status;
}

static void UVCCAM_CALL OnFrame(unsigned char *image, int32_t *length)
{
    (void)image;
    (void)length;
}

int main(void)
{
    HWND window;
    DeviceListEntry *list;
    int32_t count = 0, i, opened;
    FirmwareVersion version;
    int rc = 0;

    output = GetStdHandle(STD_OUTPUT_HANDLE);
    window = CreateWindowExA(0, "STATIC", "uvccam consumer", WS_OVERLAPPEDWINDOW, 0, 0, 320, 240,
                             NULL, NULL, NULL, NULL);
    if (window == NULL || InitializeDShow(window, OnStatus, OnFrame) != UVCCAM_OK) {
        Write("InitializeDShow failed\n");
        return 1;
    }
    list = GetAvailableDevices(&count);
    if (list == NULL)
        count = 0;
    WriteNumber(count);
    Write(" camera(s)\n");
    for (i = 0; i < count; ++i) {
        Write("[");
        WriteNumber(i);
        Write("] ");
        Write(list[i].friendlyName);
        Write("\n");
    }
    opened = count > 0 ? InitializeDevice(list[0].devicePath) : UVCCAM_DEVICE_OPEN_FAILED;
    /* Not free(): this host's C runtime, if it has one, is not the library's. */
    ReleaseDeviceList(list);
    if (opened != UVCCAM_DEVICE_READY) {
        Write("no camera opened\n");
        rc = 1;
    } else if (GetFirmwareVersion(&version) != UVCCAM_OK) {
        Write("no firmware version\n");
        rc = 1;
    } else {
        Write("firmware ");
        WriteNumber(version.major);
        Write(".");
        WriteNumber(version.minor);
        Write(".");
        WriteNumber(version.revision);
        Write(".");
        WriteNumber(version.build);
        Write("\n");
    }
    DeinitializeDevice();
    DeinitializeDShow();
    DestroyWindow(window);
    return rc;
}
