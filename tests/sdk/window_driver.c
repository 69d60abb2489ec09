/* The user of the window sample: starts it, reads its lines, passes each one on to stdout, and
 * acts on them as a user would, each step on the sign of the one before: once the preview runs
 * it presses S in the sample's window; once the still is written it unplugs the standing virtual
 * camera the sample opened; once the sample says the camera was removed it closes the window.
 *   window_driver SAMPLE.exe      (the driver lies beside vcam.dll, whose VcamUnplugStanding it
 *                                  calls; the sample runs in the current folder)
 * Exit 0 when the sample ended by itself after all of that, 1 and a line that says what did not
 * happen otherwise. The sample's window is found by its class, UvcCamWindowSample. */
#include <windows.h>

#include <stdio.h>
#include <string.h>

typedef int(__cdecl *UnplugStanding)(const wchar_t *path, DWORD processId);

enum Step { WaitingForPreview, WaitingForStill, WaitingForRemoval, WaitingForEnd, Failed };

static const char *const kMissing[] = {"the preview never started", "no still was written",
                                       "the removal was never reported", NULL,
                                       "a step failed (see above)"};

static UnplugStanding g_unplug;
static enum Step g_step = WaitingForPreview;
static wchar_t g_devicePath[512];
static HWND g_window;

static int StartsWith(const char *line, const char *start)
{
    return strncmp(line, start, strlen(start)) == 0;
}

static UnplugStanding LoadUnplug(void)
{
    wchar_t path[MAX_PATH];
    DWORD length = GetModuleFileNameW(NULL, path, MAX_PATH);
    HMODULE vcam;
    while (length > 0 && path[length - 1] != L'\\')
        --length;
    path[length] = L'\0';
    wcsncat(path, L"vcam.dll", MAX_PATH - length - 1);
    vcam = LoadLibraryW(path);
    return vcam != NULL ? (UnplugStanding)(void *)GetProcAddress(vcam, "VcamUnplugStanding")
                        : NULL;
}

static void Act(const char *line)
{
    printf("%s\n", line);
    fflush(stdout);
    if (StartsWith(line, "path ")) {
        MultiByteToWideChar(CP_ACP, 0, line + 5, -1, g_devicePath, 512);
    } else if (g_step == WaitingForPreview && strcmp(line, "preview started") == 0) {
        g_window = FindWindowW(L"UvcCamWindowSample", NULL);
        if (g_window == NULL || !PostMessageW(g_window, WM_KEYDOWN, 'S', 0)) {
            printf("driver: the sample's window cannot be found\n");
            g_step = Failed;
        } else {
            g_step = WaitingForStill;
        }
    } else if (g_step == WaitingForStill && StartsWith(line, "still 1: ")) {
        if (g_unplug(g_devicePath, 0) != 0) {
            printf("driver: the camera %ls cannot be unplugged\n", g_devicePath);
            PostMessageW(g_window, WM_CLOSE, 0, 0);
            g_step = Failed;
        } else {
            g_step = WaitingForRemoval;
        }
    } else if (g_step == WaitingForRemoval && strcmp(line, "camera removed") == 0) {
        PostMessageW(g_window, WM_CLOSE, 0, 0);
        g_step = WaitingForEnd;
    }
}

/* Takes what the pipe holds now and acts on each complete line; a last line without its end
 * counts once the sample has gone. */
static void ReadLines(HANDLE pipe, char *pending, size_t *used, size_t size, int ended)
{
    DWORD available = 0, got = 0;
    char *end;
    while (PeekNamedPipe(pipe, NULL, 0, NULL, &available, NULL) && available > 0 &&
           *used + 1 < size) {
        if (available > size - 1 - *used)
            available = (DWORD)(size - 1 - *used);
        if (!ReadFile(pipe, pending + *used, available, &got, NULL) || got == 0)
            break;
        *used += got;
        pending[*used] = '\0';
        while ((end = strchr(pending, '\n')) != NULL) {
            *end = '\0';
            if (end > pending && end[-1] == '\r')
                end[-1] = '\0';
            Act(pending);
            *used -= (size_t)(end + 1 - pending);
            memmove(pending, end + 1, *used + 1);
        }
    }
    if (ended && *used > 0) {
        Act(pending);
        *used = 0;
    }
}

int main(int argc, char **argv)
{
    SECURITY_ATTRIBUTES inherit = {sizeof(inherit), NULL, TRUE};
    STARTUPINFOA startup;
    PROCESS_INFORMATION process;
    HANDLE readEnd, writeEnd;
    char pending[4096];
    size_t used = 0;
    char commandLine[MAX_PATH + 2];
    DWORD exitCode = 1;

    if (argc != 2) {
        printf("usage: window_driver SAMPLE.exe\n");
        return 2;
    }
    g_unplug = LoadUnplug();
    if (g_unplug == NULL) {
        printf("driver: vcam.dll or its VcamUnplugStanding not found beside the driver\n");
        return 1;
    }
    if (!CreatePipe(&readEnd, &writeEnd, &inherit, 0))
        return 1;
    SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
    ZeroMemory(&startup, sizeof(startup));
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = writeEnd;
    startup.hStdError = writeEnd;
    snprintf(commandLine, sizeof(commandLine), "\"%s\"", argv[1]);
    if (!CreateProcessA(NULL, commandLine, NULL, NULL, TRUE, 0, NULL, NULL, &startup, &process)) {
        printf("driver: %s cannot be started (error %lu)\n", argv[1], GetLastError());
        return 1;
    }
    CloseHandle(writeEnd);

    /* The sample's end is the sign, not the pipe's: a process that Wine starts on demand may
     * inherit the pipe and keep it open. */
    while (WaitForSingleObject(process.hProcess, 20) == WAIT_TIMEOUT)
        ReadLines(readEnd, pending, &used, sizeof(pending), 0);
    ReadLines(readEnd, pending, &used, sizeof(pending), 1);

    GetExitCodeProcess(process.hProcess, &exitCode);
    if (g_step != WaitingForEnd) {
        /* A sample that could not start (a DLL it needs is missing) ends at once, without a line. */
        printf("driver: %s; the sample ended with 0x%lx\n", kMissing[g_step], exitCode);
        return 1;
    }
    if (exitCode != 0) {
        printf("driver: the sample ended with 0x%lx\n", exitCode);
        return 1;
    }
    printf("driver: done\n");
    return 0;
}
