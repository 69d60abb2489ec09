// The platform's codes in words: Windows error codes (GetLastError) and the HRESULTs the library
// writes into its log. The tool names the codes a camera tool meets in its own words; any other
// code gets the system's message.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

namespace cli {

// The words for a Windows error code ("the path was not found"); empty when neither the tool nor
// the system has any.
std::string Win32ErrorText(DWORD code);
// The words for an HRESULT; a Win32 code in an HRESULT gets its Win32ErrorText.
std::string HresultText(uint32_t hr);

// "error 3: the path was not found", or "error 3" without words.
std::string ErrorInWords(DWORD code);
// "0x800705aa: ...", or "0x800705aa" without words.
std::string HresultInWords(uint32_t hr);

// What a camera says through its driver when the control or property set asked for is not one of
// its own.
bool IsNotSupported(uint32_t hr);
// What a camera's driver answers the graph of a second application while a first one streams.
bool IsInUse(uint32_t hr);

// Why LoadLibrary of dllPath failed with error, in words: "a 32-bit uvccam.dll cannot be loaded by
// the 64-bit tool" for a DLL of the other kind, "not found", ...
std::string LoadErrorText(DWORD error, const std::wstring &dllPath);

} // namespace cli
