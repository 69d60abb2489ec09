// The DLL's export table against the public header and the export list of the build.
#include <gtest/gtest.h>

#include <windows.h>

#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "uvccam_dll.h"

namespace {

std::string ReadFile(const char *path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::set<std::string> ExportTable(HMODULE module)
{
    auto *base = reinterpret_cast<const BYTE *>(module);
    auto *dos = reinterpret_cast<const IMAGE_DOS_HEADER *>(base);
    auto *nt = reinterpret_cast<const IMAGE_NT_HEADERS *>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY &dir = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
    auto *exports = reinterpret_cast<const IMAGE_EXPORT_DIRECTORY *>(base + dir.VirtualAddress);
    auto *names = reinterpret_cast<const DWORD *>(base + exports->AddressOfNames);
    std::set<std::string> result;
    for (DWORD i = 0; i < exports->NumberOfNames; ++i)
        result.insert(reinterpret_cast<const char *>(base + names[i]));
    return result;
}

std::set<std::string> HeaderDeclarations()
{
    const std::string header = ReadFile(UVCCAM_HEADER_PATH);
    const std::regex declaration(R"(UVCCAM_API\s+[\w\s\*]+?UVCCAM_CALL\s+(\w+)\s*\()");
    std::set<std::string> names;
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
        line.erase(line.find_last_not_of(" \r\t") + 1);
        if (line == "EXPORTS") {
            inExports = true;
            continue;
        }
        if (inExports && !line.empty() && line[0] != ';')
            names.insert(line);
    }
    return names;
}

} // namespace

TEST(Exports, TheHeaderDeclaresAll62)
{
    EXPECT_EQ(HeaderDeclarations().size(), 62u);
}

TEST(Exports, TheDllExportsExactlyTheHeadersFunctionsByPlainName)
{
    UvccamDll dll;
    const std::set<std::string> table = ExportTable(dll.Module());
    EXPECT_EQ(table, DefExports());
    // Every export the header declares is built, and nothing else is exported.
    EXPECT_EQ(table, HeaderDeclarations());
}
