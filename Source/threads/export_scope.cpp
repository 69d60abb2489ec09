/*
 * Keeps a per-thread nesting count so that only the outermost export runs or posts handed work.
 */
#include "export_scope.h"

#include "hand_over.h"

namespace {
thread_local int t_depth = 0;
} // namespace

int ExportDepth() { return t_depth; }

ExportScope::ExportScope() noexcept
{
    if (t_depth++ == 0)
        RunHandedWorkAtExportEntry();
}

ExportScope::~ExportScope()
{
    if (--t_depth == 0)
        PostDrainIfWorkWaits();
}
