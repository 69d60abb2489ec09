// How deep the calling thread is in the library's exports (see README.md in this folder).
//
// A status or close message that another thread sends while this thread is inside an export (a
// graph's Stop and cross-apartment calls handle sent messages while they wait) waits until the
// outermost export has returned; the scope's end is where that wait ends.
#pragma once

// The exports this thread is inside now (0 outside the library).
int ExportDepth();

// Counts one export of this thread for as long as it lives. The outermost one runs, on entry, the
// library-internal work handed to this thread (a graph to release that a removal left), and on
// leaving has the work that waited for the export handed on (posts this thread's drain).
// Neither can throw: the depth always comes back down.
class ExportScope {
public:
    ExportScope() noexcept;
    ~ExportScope();
    ExportScope(const ExportScope &) = delete;
    ExportScope &operator=(const ExportScope &) = delete;
};
