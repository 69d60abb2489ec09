/*
 * Reports what a program file or the running system is, through Win32 calls: a file's version
 * comes from its version resource, its machine type from its PE header, and the Windows version
 * from ntdll. The functions share no state and can be called in any order. A file that can't be
 * read gives an empty string, not an exception, so callers have to test for that.
 */
#include "version_info.h"

#include <windows.h>

#include <vector>

#include "text.h"

namespace cli {

std::string FileVersion(const std::wstring &path)
{
    DWORD ignored = 0;
    // Zero covers both a missing file and one without a version resource; neither has a block to
    // read.
    const DWORD size = GetFileVersionInfoSizeW(path.c_str(), &ignored);
    if (size == 0)
        return std::string();
    std::vector<BYTE> block(size);
    if (!GetFileVersionInfoW(path.c_str(), 0, size, block.data()))
        return std::string();
    // VerQueryValueW points fixed into block instead of copying, so block must outlive every use
    // of it. Each DWORD packs two 16-bit parts: MS 0x00020005 and LS 0x00010003 print as "2.5.1",
    // the fourth part (3) being left out.
    VS_FIXEDFILEINFO *fixed = nullptr;
    UINT fixedSize = 0;
    if (!VerQueryValueW(block.data(), L"\\", reinterpret_cast<void **>(&fixed), &fixedSize) ||
        fixed == nullptr || fixedSize < sizeof(VS_FIXEDFILEINFO))
        return std::string();
    return Format("%u.%u.%u", HIWORD(fixed->dwFileVersionMS), LOWORD(fixed->dwFileVersionMS),
                  HIWORD(fixed->dwFileVersionLS));
}

const char *ToolFlavour()
{
    return sizeof(void *) == 8 ? "x64" : "x86";
}

std::wstring ToolPath()
{
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        // A truncated path answers the full buffer size, so only a smaller length proves that the
        // path is whole. Otherwise the buffer doubles, 260 to 520 and so on, and the call is
        // repeated.
        const DWORD length =
            GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length < path.size()) {
            path.resize(length);
            return path;
        }
        path.resize(path.size() * 2);
    }
}

std::string FileFlavour(const std::wstring &path)
{
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return std::string();
    // A short read counts as failure, so a file that ends inside a header is rejected.
    auto readAt = [file](LONG offset, void *into, DWORD bytes) {
        DWORD read = 0;
        return SetFilePointer(file, offset, nullptr, FILE_BEGIN) != INVALID_SET_FILE_POINTER &&
               ReadFile(file, into, bytes, &read, nullptr) && read == bytes;
    };
    IMAGE_DOS_HEADER dos = {};
    DWORD signature = 0;
    IMAGE_FILE_HEADER header = {};
    // The order matters: e_lfanew means something only after the DOS magic matches. With e_lfanew
    // 0x80 the signature is read at 0x80 and the file header, just after its four bytes, at 0x84.
    const bool read = readAt(0, &dos, sizeof(dos)) && dos.e_magic == IMAGE_DOS_SIGNATURE &&
                      dos.e_lfanew > 0 && readAt(dos.e_lfanew, &signature, sizeof(signature)) &&
                      signature == IMAGE_NT_SIGNATURE &&
                      readAt(dos.e_lfanew + static_cast<LONG>(sizeof(signature)), &header,
                             sizeof(header));
    CloseHandle(file);
    if (!read)
        return std::string();
    switch (header.Machine) {
    case IMAGE_FILE_MACHINE_I386:
        return "x86";
    case IMAGE_FILE_MACHINE_AMD64:
        return "x64";
    case 0xAA64: // IMAGE_FILE_MACHINE_ARM64
        return "arm64";
    case IMAGE_FILE_MACHINE_ARMNT:
        return "arm";
    default:
        return Format("machine 0x%04x", header.Machine);
    }
}

std::string FlavourBits(const std::string &flavour)
{
    if (flavour == "x86" || flavour == "arm")
        return "32-bit";
    if (flavour == "x64" || flavour == "arm64")
        return "64-bit";
    return flavour;
}

std::string WindowsVersion()
{
    HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    using GetVersionFn = LONG(WINAPI *)(OSVERSIONINFOW *);
    using WineVersionFn = const char *(CDECL *)();
    const auto getVersion = reinterpret_cast<GetVersionFn>(
        reinterpret_cast<void *>(GetProcAddress(ntdll, "RtlGetVersion")));
    // Wine's ntdll exports this name and Windows' own does not, so a null pointer means there is
    // no Wine suffix to add.
    const auto wineVersion = reinterpret_cast<WineVersionFn>(
        reinterpret_cast<void *>(GetProcAddress(ntdll, "wine_get_version")));
    OSVERSIONINFOW info = {};
    info.dwOSVersionInfoSize = sizeof(info);
    std::string text = getVersion != nullptr && getVersion(&info) == 0
                           ? Format("Windows %lu.%lu.%lu", info.dwMajorVersion,
                                    info.dwMinorVersion, info.dwBuildNumber)
                           : std::string("Windows (version unknown)");
    // A 64-bit process proves a 64-bit Windows; a 32-bit one has to ask whether it runs under
    // WOW64. If that call fails, wow64 stays FALSE and the text says 32-bit.
    BOOL wow64 = FALSE;
    IsWow64Process(GetCurrentProcess(), &wow64);
    text += sizeof(void *) == 8 || wow64 ? ", 64-bit" : ", 32-bit";
    if (wineVersion != nullptr)
        text += std::string("; Wine ") + wineVersion();
    return text;
}

} // namespace cli
