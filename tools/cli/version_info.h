// Versions and flavours: of a file (its version resource, its PE header), of this tool, and of
// the Windows it runs on.
#pragma once

#include <string>

namespace cli {

// "MAJOR.MINOR.PATCH" from the file's version resource; empty when it has none.
std::string FileVersion(const std::wstring &path);

// "x86" or "x64": what this tool was built as.
const char *ToolFlavour();
// The tool's own file.
std::wstring ToolPath();
// The kind of Windows program the file at path is, from the machine in its PE header: "x86",
// "x64", "arm64", "arm", or "machine 0x...." for another; empty when it is no PE file.
std::string FileFlavour(const std::wstring &path);
// "32-bit" for x86 and arm, "64-bit" for x64 and arm64; the flavour itself otherwise.
std::string FlavourBits(const std::string &flavour);

// The Windows the tool runs on, as its kernel tells it (GetVersionEx answers what the program's
// manifest allows): "Windows 10.0.19045, 64-bit", and "; Wine 8.0" under Wine.
std::string WindowsVersion();

} // namespace cli
