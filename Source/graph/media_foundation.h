// Media Foundation's entry points that the renderer needs, from MF.dll and EVR.dll, which are
// loaded when the first graph is built instead of with the library. Windows editions without
// Media Foundation ("N" editions without the Media Feature Pack) lack both: there the library
// still loads and lists cameras, and only opening one fails.
#pragma once

#include <windows.h>
#include <unknwn.h>

// Whether a failure to load writes its line: the open's attempt does, the one of a thread that
// makes a presenter ahead of the open does not (the open tries again and says why).
enum class FailureLine { Logged, Quiet };

// Loads both DLLs from the system directory and finds the three functions; once found they stay for
// the life of the process. When something is missing: false, after one line naming the DLL or
// function and the error code (none when quiet); the next call tries again (the feature may have
// been installed).
bool LoadMediaFoundation(FailureLine line = FailureLine::Logged);

// MFGetService, MFCreateVideoMixer and MFCreateVideoPresenter;
// HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND) while Media Foundation cannot be loaded.
HRESULT MfGetService(IUnknown *object, REFGUID service, REFIID iid, void **result);
HRESULT MfCreateVideoMixer(IUnknown *owner, REFIID deviceIid, REFIID iid, void **result);
HRESULT MfCreateVideoPresenter(IUnknown *owner, REFIID deviceIid, REFIID iid, void **result);
