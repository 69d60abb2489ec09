/*
 * Keeps one record per thread, so threads never share or overwrite each other's failures. Inside
 * an export, RecordFailure fills in the record over several calls, and the first name to arrive
 * sends it to the log callback; outside, each call replaces the record and sends it at once.
 */
#include "failure_record.h"

#include <strsafe.h>

#include "export_scope.h"
#include "failure_text.h"
#include "log_hook.h"
#include "uvccam.h"

namespace {

thread_local FailureRecord t_record;
thread_local const char *t_exportName = nullptr; // FailureExportName's, while one lives

// The host's log callback hears each failure once, when its record is complete.
void PassOn(const FailureRecord &record)
{
    wchar_t text[kFailureTextChars + 2];
    wchar_t line[kFailureTextChars];
    FailureText(record, line);
    (void)StringCchPrintfW(text, kFailureTextChars + 2, L"%s\r\n", line);
    PassToLogCallback(UVCCAM_LOG_FAILURES, text);
}

} // namespace

void RecordFailure(const char *exportName, Failure what, HRESULT code)
{
    if (t_exportName != nullptr)
        exportName = t_exportName;
    if (ExportDepth() == 0) {
        t_record = {exportName, what, code};
        PassOn(t_record);
        return;
    }
    // FailedWith(E_FAIL, CameraFilter), then Failed with CameraOpen and a name, leaves
    // CameraFilter, E_FAIL and that name.
    if (t_record.what == Failure::None) {
        t_record.what = what;
        t_record.code = code;
    } else if (t_record.code == S_OK) {
        t_record.code = code;
    }
    if (t_record.exportName == nullptr && exportName != nullptr) {
        t_record.exportName = exportName;
        PassOn(t_record);
    }
}

FailureExportName::FailureExportName(const char *exportName) : outer_(t_exportName)
{
    t_exportName = exportName;
}

FailureExportName::~FailureExportName() { t_exportName = outer_; }

void StartFailureRecord()
{
    // Nested exports run at depth 2 or more and must not erase what was recorded before them.
    if (ExportDepth() == 1)
        t_record = {};
}

FailureRecord LastFailure() { return t_record; }
