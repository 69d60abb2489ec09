/* A stand-in for uvccam.dll on the build machine itself (libuvccam.so, which Mono takes for
 * "uvccam.dll"), so that the .NET layer's own logic runs under Mono: each export answers what
 * the check scripted (the Fake* functions) and counts its calls. As the library does, every
 * export except the diagnostics ones starts the calling thread's failure record afresh, and a
 * scripted failure records its text there. Texts are UTF-16, as the marshaller passes LPWStr.
 * Only the exports the .NET layer calls in the check are here. */
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

typedef void (*StatusCallback)(int32_t *status);
typedef void (*FrameCallback)(unsigned char *image, int32_t *length);

typedef struct {
    char friendlyName[260];
    char devicePath[260];
} DeviceListEntry;

typedef struct {
    char format[8];
    int32_t width, height, frameRate;
} ImageProperty;

typedef struct {
    int32_t major, minor, patch, flavour;
} LibraryVersion;

typedef struct {
    int32_t major, minor, revision, build;
} FirmwareVersion;

/* ---- the script ---- */
static int32_t g_openAnswer = -1;       /* what InitializeDevice answers */
static int g_openLeavesDevice = 1;      /* whether the camera counts as open after it */
static int g_vendorChannel = 1;         /* whether the vendor exports work */
static int32_t g_setFormatAnswer = 0;   /* what SetImageProperty answers */
static int g_setFormatSets = 1;         /* whether it sets the format all the same */
static int32_t g_startAnswer = 0;       /* what StartPreview answers */
static uint16_t g_scriptText[256];      /* the failure a failing export records */
static int32_t g_scriptCode;
static int32_t g_flavour = (int32_t)(sizeof(void *) * 8);

/* ---- the library's state as the fake keeps it ---- */
static StatusCallback g_status;
static FrameCallback g_frame;
static int g_deviceOpen;
static ImageProperty g_current[2] = {{"MJPG", 640, 480, 30}, {"MJPG", 1280, 720, 15}};
static uint8_t g_brightness = 80;
static __thread uint16_t t_failureText[256];
static __thread int32_t t_failureCode;

/* ---- what the check reads ---- */
static int g_calls[16];
enum { CallInitializeDShow, CallInitializeDevice, CallDeinitializeDevice, CallStopPreview,
       CallReleaseDeviceList, CallStartPreview, CallCaptureStill, CallSetImageProperty };
static void *g_released;

static void Begin(void)
{
    t_failureText[0] = 0;
    t_failureCode = 0;
}

static int32_t Fail(int32_t answer)
{
    memcpy(t_failureText, g_scriptText, sizeof(t_failureText));
    t_failureCode = g_scriptCode;
    return answer;
}

static int32_t CopyText(const uint16_t *text, uint16_t *buffer, int32_t chars);

/* No camera open: a text of its own, not the script's. */
static int32_t NoDevice(void)
{
    static const uint16_t text[] = {'n', 'o', ' ', 'c', 'a', 'm', 'e', 'r', 'a', 0};
    CopyText(text, t_failureText, 256);
    t_failureCode = 0;
    return -2;
}

static int32_t CopyText(const uint16_t *text, uint16_t *buffer, int32_t chars)
{
    int32_t length = 0;
    while (text[length] != 0)
        ++length;
    if (buffer != NULL && chars > 0) {
        int32_t copied = length < chars ? length : chars - 1;
        memcpy(buffer, text, (size_t)copied * 2);
        buffer[copied] = 0;
    }
    return length + 1;
}

/* ---- the script's exports ---- */
void FakeScriptOpen(int32_t answer, int leavesDevice, int vendorChannel)
{
    g_openAnswer = answer;
    g_openLeavesDevice = leavesDevice;
    g_vendorChannel = vendorChannel;
}

void FakeScriptFailure(const uint16_t *text, int32_t code)
{
    CopyText(text, g_scriptText, 256);
    g_scriptCode = code;
}

void FakeScriptAnswers(int32_t startPreview, int32_t setFormat, int setFormatSets)
{
    g_startAnswer = startPreview;
    g_setFormatAnswer = setFormat;
    g_setFormatSets = setFormatSets;
}

void FakeScriptFlavour(int32_t flavour) { g_flavour = flavour; }

int FakeCalls(int call) { return g_calls[call]; }
void *FakeReleased(void) { return g_released; }
void FakeReset(void)
{
    memset(g_calls, 0, sizeof(g_calls));
    g_released = NULL;
    g_deviceOpen = 0;
}

void FakeRaiseStatus(int32_t code)
{
    if (g_status != NULL)
        g_status(&code);
}

void FakeRaiseStill(int32_t length)
{
    unsigned char *image = (unsigned char *)malloc((size_t)length);
    int32_t i;
    for (i = 0; i < length; ++i)
        image[i] = (unsigned char)i;
    if (g_frame != NULL)
        g_frame(image, &length);
    free(image);
}

/* ---- the library's exports ---- */
int32_t GetReturnCodeText(int32_t code, uint16_t *buffer, int32_t chars)
{
    static const uint16_t failed[] = {'f', 'a', 'i', 'l', 'e', 'd', 0};
    static const uint16_t other[] = {'o', 't', 'h', 'e', 'r', 0};
    return CopyText(code == -1 ? failed : other, buffer, chars);
}

int32_t GetLastFailureText(uint16_t *buffer, int32_t chars)
{
    return CopyText(t_failureText, buffer, chars);
}

int32_t GetLastFailureCode(void) { return t_failureCode; }

int32_t GetLibraryVersion(LibraryVersion *version)
{
    version->major = 1;
    version->minor = 1;
    version->patch = 0;
    version->flavour = g_flavour;
    return 0;
}

int32_t InitializeDShow(void *window, StatusCallback status, FrameCallback frame)
{
    Begin();
    ++g_calls[CallInitializeDShow];
    if (window == NULL || status == NULL || frame == NULL)
        return -5;
    g_status = status;
    g_frame = frame;
    return 0;
}

DeviceListEntry *GetAvailableDevices(int32_t *count)
{
    DeviceListEntry *list = (DeviceListEntry *)calloc(20, sizeof(DeviceListEntry));
    Begin();
    strcpy(list[0].friendlyName, "Camera One");
    strcpy(list[0].devicePath, "\\\\?\\usb#vid_2bd9&pid_0011#one");
    strcpy(list[1].friendlyName, "Camera Two");
    strcpy(list[1].devicePath, "\\\\?\\usb#vid_2bd9&pid_0011#two");
    *count = 2;
    return list;
}

void ReleaseDeviceList(DeviceListEntry *list)
{
    ++g_calls[CallReleaseDeviceList];
    g_released = list;
    free(list);
}

int32_t InitializeDevice(const char *path)
{
    Begin();
    ++g_calls[CallInitializeDevice];
    (void)path;
    g_deviceOpen = g_openLeavesDevice;
    return g_openAnswer == -1 ? -1 : Fail(g_openAnswer);
}

int32_t DeinitializeDevice(void)
{
    Begin();
    ++g_calls[CallDeinitializeDevice];
    if (!g_deviceOpen)
        return NoDevice();
    g_deviceOpen = 0;
    return 0;
}

int32_t StartPreview(void)
{
    int32_t status = 3;
    Begin();
    ++g_calls[CallStartPreview];
    if (!g_deviceOpen)
        return NoDevice();
    if (g_startAnswer != 0)
        return Fail(g_startAnswer);
    g_status(&status);
    return 0;
}

int32_t StopPreview(void)
{
    Begin();
    ++g_calls[CallStopPreview];
    return g_deviceOpen ? -4 : NoDevice();
}

int32_t CaptureStillFrame(void)
{
    Begin();
    ++g_calls[CallCaptureStill];
    return g_deviceOpen ? 0 : NoDevice();
}

int32_t GetImageProperty(int32_t pin, ImageProperty *records)
{
    Begin();
    if (!g_deviceOpen)
        return NoDevice();
    if (records == NULL)
        return 2;
    records[0] = g_current[pin != 0];
    records[1] = g_current[pin != 0];
    records[1].width = 320;
    records[1].height = 240;
    return 0;
}

int32_t SetImageProperty(int32_t pin, const ImageProperty *format)
{
    Begin();
    ++g_calls[CallSetImageProperty];
    /* The library sets the format and answers -1 when the preview was not running. */
    if (g_setFormatSets)
        g_current[pin != 0] = *format;
    return g_setFormatAnswer == 0 ? 0 : Fail(g_setFormatAnswer);
}

int32_t GetCurrentImageProperty(int32_t pin, ImageProperty *format)
{
    Begin();
    *format = g_current[pin != 0];
    return 0;
}

int32_t GetFirmwareVersion(FirmwareVersion *version)
{
    Begin();
    if (!g_deviceOpen)
        return NoDevice();
    if (!g_vendorChannel)
        return Fail(-1);
    version->major = 2;
    version->minor = 5;
    version->revision = 259;
    version->build = 23;
    return 0;
}

int32_t SetBrightness(uint8_t value)
{
    Begin();
    if (!g_deviceOpen || !g_vendorChannel)
        return g_deviceOpen ? Fail(-1) : NoDevice();
    g_brightness = value;
    return 0;
}

int32_t GetBrightness(uint8_t *v1, uint8_t *v2, uint8_t *v3, uint8_t *v4, uint8_t *v5)
{
    Begin();
    if (!g_deviceOpen || !g_vendorChannel)
        return g_deviceOpen ? Fail(-1) : NoDevice();
    *v1 = g_brightness;
    *v2 = 0;
    *v3 = 255;
    *v4 = 128;
    *v5 = 1;
    return 0;
}
