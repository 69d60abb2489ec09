/* The few Windows declarations that uvccam.h and the consumer use, for building the consumer for
 * the MSVC ABI where no Windows SDK is installed. They follow the platform documentation. */
#ifndef UVCCAM_TEST_WINDOWS_H
#define UVCCAM_TEST_WINDOWS_H

#define WINAPI __stdcall

typedef int BOOL;
typedef unsigned long DWORD;
typedef void *HANDLE;
typedef void *LPVOID;
typedef struct HWND__ *HWND;
typedef struct HMENU__ *HMENU;
typedef struct HINSTANCE__ *HINSTANCE;

#define STD_OUTPUT_HANDLE ((DWORD)-11)
#define WS_OVERLAPPEDWINDOW 0x00CF0000L

__declspec(dllimport) HANDLE WINAPI GetStdHandle(DWORD stdHandle);
__declspec(dllimport) BOOL WINAPI WriteFile(HANDLE file, const void *buffer, DWORD length,
                                            DWORD *written, void *overlapped);
__declspec(dllimport) void WINAPI ExitProcess(unsigned int exitCode);
__declspec(dllimport) HWND WINAPI CreateWindowExA(DWORD exStyle, const char *className,
                                                  const char *windowName, DWORD style, int x,
                                                  int y, int width, int height, HWND parent,
                                                  HMENU menu, HINSTANCE instance, LPVOID param);
__declspec(dllimport) BOOL WINAPI DestroyWindow(HWND window);

#endif
