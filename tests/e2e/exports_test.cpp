// The DLL's export table against the public header and the export list of the build.
#include <gtest/gtest.h>

#include <windows.h>

#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "uvccam_dll.h"

namespace {

// Compares three lists of the library's functions: the export table of the loaded module, the
// declarations in the public header and the names in the build's .def file. The module's tables
// are read in place from memory, while the header and the .def file are read as text from paths
// the build defines. Names are gathered in sets, so order and repeats do not count. A file that
// cannot be opened reads as empty text, and the comparison then fails. The import table is checked
// as well, name by name against the system directory.
std::string ReadFile(const char *path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The start of one of the loaded module's data directories.
template <typename Entry>
const Entry *Directory(HMODULE module, int index)
{
    // A module handle is the address at which the image is mapped, so the relative addresses in
    // its headers only need this base added. The result points into the image and is good only
    // while the module stays loaded.
    auto *base = reinterpret_cast<const BYTE *>(module);
    auto *dos = reinterpret_cast<const IMAGE_DOS_HEADER *>(base);
    auto *nt = reinterpret_cast<const IMAGE_NT_HEADERS *>(base + dos->e_lfanew);
    return reinterpret_cast<const Entry *>(
        base + nt->OptionalHeader.DataDirectory[index].VirtualAddress);
}

// Copies the names out, so the set may outlive the module.
std::set<std::string> ExportTable(HMODULE module)
{
    auto *base = reinterpret_cast<const BYTE *>(module);
    auto *exports = Directory<IMAGE_EXPORT_DIRECTORY>(module, IMAGE_DIRECTORY_ENTRY_EXPORT);
    // The addresses are relative at two levels: the base is added once to reach the array and
    // again for each name in it.
    auto *names = reinterpret_cast<const DWORD *>(base + exports->AddressOfNames);
    std::set<std::string> result;
    for (DWORD i = 0; i < exports->NumberOfNames; ++i)
        result.insert(reinterpret_cast<const char *>(base + names[i]));
    return result;
}

// The DLLs the loader must find before the library's code runs.
std::vector<std::string> LoadTimeImports(HMODULE module)
{
    auto *base = reinterpret_cast<const BYTE *>(module);
    std::vector<std::string> names;
    // This table carries no count; it ends at an entry filled with zeros, hence the test on Name.
    for (auto *entry = Directory<IMAGE_IMPORT_DESCRIPTOR>(module, IMAGE_DIRECTORY_ENTRY_IMPORT);
         entry->Name != 0; ++entry)
        names.emplace_back(reinterpret_cast<const char *>(base + entry->Name));
    return names;
}

std::set<std::string> HeaderDeclarations()
{
    const std::string header = ReadFile(UVCCAM_HEADER_PATH);
    // Matches the export macro, a return type of words, spaces and stars, the calling convention
    // macro, then the name before the bracket. "UVCCAM_API int32_t UVCCAM_CALL StartPreview("
    // gives StartPreview. Line breaks count as spaces, so a declaration may span lines.
    const std::regex declaration(R"(UVCCAM_API\s+[\w\s\*]+?UVCCAM_CALL\s+(\w+)\s*\()");
    std::set<std::string> names;
    // The iterators point into header and declaration, so both have to be named variables that
    // outlive the loop.
    for (auto it = std::sregex_iterator(header.begin(), header.end(), declaration);
         it != std::sregex_iterator(); ++it)
        names.insert((*it)[1]);
    return names;
}

std::set<std::string> DefExports()
{
    std::istringstream def(ReadFile(UVCCAM_DEF_PATH));
    std::set<std::string> names;
    std::string line;
    bool inExports = false;
    while (std::getline(def, line)) {
        // Trims the end of the line, including the carriage return that reading in binary mode
        // keeps. For a blank line the search gives npos, and npos + 1 is 0, so the whole line is
        // erased.
        line.erase(line.find_last_not_of(" \r\t") + 1);
        if (line == "EXPORTS") {
            inExports = true;
            continue;
        }
        // A line is taken whole, so an entry with an ordinal or alias would not equal the plain
        // name in the table. Blank lines and ';' comments are skipped.
        if (inExports && !line.empty() && line[0] != ';')
            names.insert(line);
    }
    return names;
}

} // namespace

// Within a major version exports only grow: every export of the first release is still there,
// by its name (the ones after it are checked against the build's list below).
TEST(Exports, EveryExportOfTheFirstReleaseIsStillDeclared)
{
    const char *const firstRelease[] = {
        "InitializeDShow", "DeinitializeDShow", "InitializeDevice", "DeinitializeDevice",
        "StartPreview", "StopPreview", "GetAvailableDevices", "ReleaseDeviceList",
        "GetImageProperty", "SetImageProperty", "GetCurrentImageProperty",
        "GetCameraControlProperty", "SetCameraControlProperty", "CaptureStillFrame",
        "GetAverageFrameRate", "SetBrightness", "GetBrightness", "SetContrast", "GetContrast",
        "SetSaturation", "GetSaturation", "SetSharpness", "GetSharpness", "SetGain", "GetGain",
        "SetGamma", "GetGamma", "SetWhiteBalance", "GetWhiteBalance", "SetExposure", "GetExposure",
        "SetAutoExposure", "GetAutoExposure", "SetAutoWhiteBalance", "GetAutoWhiteBalance",
        "SetLEDBrightness", "GetLEDBrightness", "SetLEDCurrentState", "GetLEDCurrentState",
        "SetGameMode", "GetGameMode", "SetSaveCameraSettings", "RestoreDefault",
        "GetFirmwareVersion", "GetUniqueID", "SetOrlaCamSceneMode", "GetOrlaCamSceneMode",
        "SetOrlaCamEffectsMode", "GetOrlaCamEffectsMode", "SetOrlaCamDenoiseValue",
        "GetOrlaCamDenoiseValue", "SetOrlaCamFlipMode", "GetOrlaCamFlipMode",
        "SetOrlaCamExpRoiMode", "GetOrlaCamExpRoiMode", "SetOrlaCamExposureCompensation",
        "GetOrlaCamExposureCompensation", "SetOrlaCamFrameRateControlVal",
        "GetOrlaCamFrameRateControlVal", "SetOrlaAntiFlickerMode", "GetOrlaAntiFlickerMode",
        "SetOrlaCamBurstLength", "GetOrlaCamBurstLength",
    };
    const std::set<std::string> declared = HeaderDeclarations();
    for (const char *name : firstRelease)
        EXPECT_EQ(declared.count(name), 1u) << name;
    // A name lost from the list above would pass the loop unseen, so its length is checked too.
    EXPECT_EQ(std::size(firstRelease), 63u);
}

TEST(Exports, TheDllExportsExactlyTheHeadersFunctionsByPlainName)
{
    UvccamDll dll;
    const std::set<std::string> table = ExportTable(dll.Module());
    // Equality works both ways: a name missing from either side fails.
    EXPECT_EQ(table, DefExports());
    // Every export the header declares is built, and nothing else is exported.
    EXPECT_EQ(table, HeaderDeclarations());
}

TEST(Exports, TheDllLoadsWithSystemDllsAloneAndWithoutMediaFoundation)
{
    UvccamDll dll;
    const std::vector<std::string> imports = LoadTimeImports(dll.Module());
    // With no imports the loop below would pass without checking anything.
    ASSERT_FALSE(imports.empty());
    wchar_t system[MAX_PATH] = {};
    ASSERT_GT(GetSystemDirectoryW(system, MAX_PATH), 0u);
    for (const std::string &name : imports) {
        SCOPED_TRACE(name);
        // Loaded when the first graph is built, so that cameras can be listed without them.
        EXPECT_NE(_stricmp(name.c_str(), "MF.dll"), 0);
        EXPECT_NE(_stricmp(name.c_str(), "EVR.dll"), 0);
        const std::wstring path =
            std::wstring(system) + L"\\" + std::wstring(name.begin(), name.end());
        // Only asks whether the file exists in the system directory; nothing is loaded.
        EXPECT_NE(GetFileAttributesW(path.c_str()), INVALID_FILE_ATTRIBUTES) << "not a system DLL";
    }
}
