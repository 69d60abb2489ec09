// How deep the calling thread is in the library's exports. A status or close message that another
// thread sends while this thread is inside an export (a graph's Stop or a cross-apartment call
// handles sent messages while it waits) must wait until the outermost export has returned.
#pragma once

// The exports this thread is inside now (0 outside the library).
int ExportDepth();

// Counts one export of this thread for as long as it lives. The outermost one runs the hooks: on
// entry the work left for this thread (a camera closed elsewhere whose objects are this thread's
// to release), on leaving what waited for the export to end (the messages it held back).
class ExportScope {
public:
    ExportScope();
    ~ExportScope();
    ExportScope(const ExportScope &) = delete;
    ExportScope &operator=(const ExportScope &) = delete;
};

using ExportHook = void (*)();
// Set once at load; the static library's tests run without them.
void SetExportHooks(ExportHook onOutermostEntry, ExportHook onOutermostExit);
