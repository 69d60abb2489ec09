/*
 * Keeps a nesting count for each thread and runs the hooks only where that count leaves or returns
 * to 0.
 */
#include "export_scope.h"

#include <atomic>

namespace {

thread_local int t_depth = 0;
std::atomic<ExportHook> g_onEntry{nullptr};
std::atomic<ExportHook> g_onExit{nullptr};

} // namespace

int ExportDepth() { return t_depth; }

ExportScope::ExportScope()
{
    // Counted before the hook runs, so an export scope opened by the hook is nested and does not
    // run it again.
    if (t_depth++ == 0) {
        if (ExportHook hook = g_onEntry.load())
            hook();
    }
}

ExportScope::~ExportScope()
{
    // The count is already 0 when the hook runs, so ExportDepth answers 0 there.
    if (--t_depth == 0) {
        if (ExportHook hook = g_onExit.load())
            hook();
    }
}

void SetExportHooks(ExportHook onOutermostEntry, ExportHook onOutermostExit)
{
    g_onEntry.store(onOutermostEntry);
    g_onExit.store(onOutermostExit);
}
