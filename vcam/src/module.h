// The COM server: module handle, class identifier, server lock.
#pragma once

#include <windows.h>

#include <string>

namespace vcam {

// {8E3A2C71-5B0D-4F6A-9D24-7C1E5A3B9F60}: the one class of the server, the capture filter.
extern const CLSID kClsidVirtualCamera;

// The module's full path, as the COM server registration names it.
std::wstring ModulePath();

void LockServer(bool lock);

} // namespace vcam
