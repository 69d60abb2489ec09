/*
 * Puts Windows error codes and HRESULTs into words for messages. A code is looked up in the tool's
 * own tables first and goes to the system's message only when they lack it; an HRESULT that wraps
 * a Win32 code passes through the Win32 lookup on the way. The "in words" functions put the number
 * in front, so a code without any text still shows. Two predicates sort out answers that callers
 * treat specially, and the load error function adds what it can learn from the DLL file itself.
 * The tables are constant and nothing else is shared.
 */
#include "platform_errors.h"

#include <vfwmsgs.h>

#include "text.h"
#include "version_info.h"

namespace cli {

namespace {

// One row of either table. Win32 codes and HRESULTs are both kept as 32 unsigned bits, which is
// why the HRESULT rows cast their signed constants.
struct CodeText {
    uint32_t code;
    const char *text;
};

// Windows error codes that a camera tool meets: files it writes and reads, the DLL it loads, the
// device it opens.
constexpr CodeText kWin32Texts[] = {
    {ERROR_FILE_NOT_FOUND, "the file was not found"},
    {ERROR_PATH_NOT_FOUND, "the path was not found"},
    {ERROR_ACCESS_DENIED, "access is denied"},
    {ERROR_INVALID_HANDLE, "the handle is not valid"},
    {ERROR_NOT_ENOUGH_MEMORY, "not enough memory"},
    {ERROR_OUTOFMEMORY, "not enough memory"},
    {ERROR_SHARING_VIOLATION, "the file is in use by another process"},
    {ERROR_HANDLE_DISK_FULL, "the disk is full"},
    {ERROR_DISK_FULL, "the disk is full"},
    {ERROR_FILE_EXISTS, "the file exists"},
    {ERROR_INVALID_PARAMETER, "a parameter is not valid"},
    {ERROR_INVALID_NAME, "the name is not valid"},
    {ERROR_MOD_NOT_FOUND, "not found"},
    {ERROR_PROC_NOT_FOUND, "a function it needs was not found"},
    {ERROR_BUSY, "the device is in use"},
    {ERROR_BAD_EXE_FORMAT, "not a program or DLL of this kind of Windows"},
    {ERROR_ALREADY_EXISTS, "it already exists"},
    {ERROR_DIRECTORY, "the name is not a folder"},
    {ERROR_NO_SYSTEM_RESOURCES, "not enough system resources (a camera's driver answers this while "
                                "another application streams from it)"},
    {ERROR_DEVICE_NOT_CONNECTED, "the device is not connected"},
    {ERROR_NOT_FOUND, "not found"},
    {ERROR_GEN_FAILURE, "the device does not work"},
    {ERROR_NOT_READY, "the device is not ready"},
    {ERROR_TIMEOUT, "the operation timed out"},
};

// HRESULTs of COM and of the capture graph that are not Win32 codes.
constexpr CodeText kHresultTexts[] = {
    {static_cast<uint32_t>(E_FAIL), "unspecified failure"},
    {static_cast<uint32_t>(E_NOTIMPL), "not implemented"},
    {static_cast<uint32_t>(E_NOINTERFACE), "the object lacks the interface asked for"},
    {static_cast<uint32_t>(E_POINTER), "a null pointer"},
    {static_cast<uint32_t>(E_UNEXPECTED), "an unexpected failure"},
    {static_cast<uint32_t>(E_ABORT), "aborted"},
    {static_cast<uint32_t>(REGDB_E_CLASSNOTREG), "a component is not registered"},
    {static_cast<uint32_t>(CO_E_NOTINITIALIZED), "COM is not initialised on this thread"},
    {static_cast<uint32_t>(RPC_E_CHANGED_MODE), "COM runs in another apartment on this thread"},
    {static_cast<uint32_t>(E_PROP_ID_UNSUPPORTED), "the camera does not support this property"},
    {static_cast<uint32_t>(E_PROP_SET_UNSUPPORTED),
     "the camera does not support this property set"},
    {static_cast<uint32_t>(VFW_E_NO_ACCEPTABLE_TYPES), "no media type in common"},
    {static_cast<uint32_t>(VFW_E_NOT_CONNECTED), "the pin is not connected"},
    {static_cast<uint32_t>(VFW_E_CANNOT_CONNECT), "no filters could connect the pins"},
    {static_cast<uint32_t>(VFW_E_CANNOT_RENDER), "no filters could render the stream"},
    {static_cast<uint32_t>(VFW_E_NOT_STOPPED), "the graph must be stopped first"},
    {static_cast<uint32_t>(VFW_E_WRONG_STATE), "the graph is in the wrong state"},
    {static_cast<uint32_t>(VFW_E_TYPE_NOT_ACCEPTED), "the media type was not accepted"},
};

// A linear search in which the first row with the code wins. Null means that the table has no
// words, and the callers then try the next source.
const char *Find(const CodeText *table, size_t count, uint32_t code)
{
    for (size_t i = 0; i < count; ++i)
        if (table[i].code == code)
            return table[i].text;
    return nullptr;
}

// The system's message, without its final full stop and line break.
std::string SystemText(DWORD code)
{
    wchar_t *buffer = nullptr;
    // With ALLOCATE_BUFFER the system allocates the text and stores its address in buffer, hence
    // the cast of a pointer to a pointer. IGNORE_INSERTS leaves marks such as %1 as they are,
    // since no arguments are passed for them. On failure the length is 0 and the text stays empty.
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, 0, reinterpret_cast<wchar_t *>(&buffer), 0, nullptr);
    std::string text = length > 0 && buffer != nullptr ? Utf8(buffer, length) : std::string();
    // The text has been copied by now. A buffer that is still null may be freed too.
    LocalFree(buffer);
    // The callers put the text inside longer lines, where a line break or full stop would be out
    // of place.
    while (!text.empty() &&
           (text.back() == '\n' || text.back() == '\r' || text.back() == ' ' || text.back() == '.'))
        text.pop_back();
    return text;
}

} // namespace

std::string Win32ErrorText(DWORD code)
{
    if (const char *text = Find(kWin32Texts, std::size(kWin32Texts), code))
        return text;
    return SystemText(code);
}

std::string HresultText(uint32_t hr)
{
    // The table must come before the facility test. E_PROP_ID_UNSUPPORTED is 0x80070490, which
    // also has the Win32 facility, and would otherwise read as ERROR_NOT_FOUND's "not found".
    if (const char *text = Find(kHresultTexts, std::size(kHresultTexts), hr))
        return text;
    // 0x80070005 has the Win32 facility and the code 5, so it gets the words of
    // ERROR_ACCESS_DENIED.
    if (HRESULT_FACILITY(static_cast<HRESULT>(hr)) == FACILITY_WIN32)
        return Win32ErrorText(HRESULT_CODE(static_cast<HRESULT>(hr)));
    return SystemText(hr);
}

std::string ErrorInWords(DWORD code)
{
    const std::string text = Win32ErrorText(code);
    return text.empty() ? Format("error %lu", code) : Format("error %lu: %s", code, text.c_str());
}

std::string HresultInWords(uint32_t hr)
{
    const std::string text = HresultText(hr);
    return text.empty() ? Format("0x%08x", hr) : Format("0x%08x: %s", hr, text.c_str());
}

bool IsNotSupported(uint32_t hr)
{
    // The whole HRESULT is compared, so a plain Win32 code, without the facility and failure bits,
    // does not match.
    return hr == static_cast<uint32_t>(E_PROP_ID_UNSUPPORTED) ||
           hr == static_cast<uint32_t>(E_PROP_SET_UNSUPPORTED);
}

bool IsInUse(uint32_t hr)
{
    // These are 0x800705aa and 0x800700aa, the Win32 codes 1450 and 170 as a driver's answer
    // carries them in an HRESULT.
    return hr == static_cast<uint32_t>(HRESULT_FROM_WIN32(ERROR_NO_SYSTEM_RESOURCES)) ||
           hr == static_cast<uint32_t>(HRESULT_FROM_WIN32(ERROR_BUSY));
}

// The error comes in as a parameter because the file calls below may change the thread's last
// error. Take it from GetLastError straight after the failed load.
std::string LoadErrorText(DWORD error, const std::wstring &dllPath)
{
    const bool exists = GetFileAttributesW(dllPath.c_str()) != INVALID_FILE_ATTRIBUTES;
    // Windows gives this one code both when the DLL is missing and when a DLL that it imports is.
    // Whether the file exists tells the two apart.
    if (error == ERROR_MOD_NOT_FOUND)
        return exists ? "a DLL it needs was not found" : "not found";
    if (error == ERROR_BAD_EXE_FORMAT) {
        // An empty flavour means that none could be told from the file. That case, and a DLL of
        // the tool's own flavour, get the general words below.
        const std::string flavour = FileFlavour(dllPath);
        if (!flavour.empty() && flavour != ToolFlavour())
            return Format("a %s uvccam.dll cannot be loaded by the %s tool",
                          FlavourBits(flavour).c_str(), FlavourBits(ToolFlavour()).c_str());
        return "not a Windows DLL this tool can load";
    }
    return Win32ErrorText(error);
}

} // namespace cli
