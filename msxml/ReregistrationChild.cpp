#include "ReregistrationChild.h"

#include "Logging.h"
#include "MsxmlUtilEntries.h"
#include "MsxmlUtilLog.h"
#include "Reregistration.h"

#include <cstdlib>

namespace {

constexpr CheckEntry<char> ReregistrationProcessStarted = {
    LogSeverity::Info, MsxmlUtilEntry::ReregistrationProcessStarted,
    "Re-registering msxml4.dll for process %u."};

LONG WINAPI EndWithExceptionCode(EXCEPTION_POINTERS* pointers) {
    const EXCEPTION_RECORD* record = pointers ? pointers->ExceptionRecord : nullptr;
    const DWORD code =
        record ? record->ExceptionCode : static_cast<DWORD>(EXCEPTION_ACCESS_VIOLATION);
    ::TerminateProcess(::GetCurrentProcess(), code);
    return EXCEPTION_EXECUTE_HANDLER;  // not reached
}

}  // namespace

void RunReregistrationProcess(HMODULE module, const ReregistrationRequest& request) {
    // abort's "abnormal program termination" to the standard error stream
    // that a GUI program lacks, not into a box; it then ends with 3.
    _set_error_mode(_OUT_TO_STDERR);
    ::SetUnhandledExceptionFilter(EndWithExceptionCode);
    InitLogging(module);
    LogCheckEntry<ReregistrationProcessStarted>(
        [&](auto log) { log(static_cast<unsigned>(request.parentId)); });

    // The DLL has been released when Reregister returns.
    const ReregistrationOutcome outcome = Reregister();
    const ReregistrationRecord record = {ReregistrationRecordMagic,
                                         static_cast<uint32_t>(outcome.stage), outcome.status};
    DWORD written = 0;
    ::WriteFile(request.reportPipe, &record, sizeof record, &written, nullptr);
    ShutdownLogging();
    ::ExitProcess(ReregistrationReportedExitCode);
}
