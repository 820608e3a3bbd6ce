#include "RunEnding.h"

#include "RepairLog.h"
#include "RepairResult.h"
#include "RunEntries.h"
#include "SxsMender.h"

#include <windows.h>

#include <csignal>
#include <cstdlib>
#include <string>

namespace {

const wchar_t* const Category = L"Exception";

// The outcome text of result 20, loaded before the run starts: after a fault
// the handler only writes it.
std::string& UnknownErrorOutcome() {
    static std::string text;
    return text;
}

// The run's "Result:" entry, the last of every run, also of one that ends
// here: the last "Result:" line of a log is always the latest run's.
void LogUnknownErrorResult() {
    if (IsSeverityEnabled(LogSeverity::Info))
        LogFormat(LogSeverity::Info, RepairCategory, RepairSourceFile, SxsMenderEntry::Result,
                  "Result: %d - %s", static_cast<int>(RepairUnknownError),
                  UnknownErrorOutcome().c_str());
}

// The log writes each entry through to the file, so it is there after the
// process ends. TerminateProcess, not ExitProcess: the DLLs that are loaded
// (among them the component that failed) get no call as the process ends.
[[noreturn]] void EndRun() {
    ::TerminateProcess(::GetCurrentProcess(), RepairUnknownError);
    ::ExitProcess(RepairUnknownError);  // not reached
}

void EndAborted(int) {
    RepairLog(LogSeverity::Error, ExceptionEntry::Aborted,
              L"The process was aborted (abort, or std::terminate of a C++ run-time); the run "
              L"ends with result 20.",
              Category);
    LogUnknownErrorResult();
    EndRun();
}

LONG WINAPI EndUnhandled(EXCEPTION_POINTERS* pointers) {
    const EXCEPTION_RECORD* record = pointers ? pointers->ExceptionRecord : nullptr;
    RepairLogFormat(LogSeverity::Error, Category, ExceptionEntry::Unhandled,
                    L"Exception 0x%08X at 0x%08X was handled by no frame; the run ends with "
                    L"result 20.",
                    record ? static_cast<unsigned>(record->ExceptionCode) : 0u,
                    record ? static_cast<unsigned>(
                                 reinterpret_cast<uintptr_t>(record->ExceptionAddress))
                           : 0u);
    LogUnknownErrorResult();
    EndRun();
}

}  // namespace

void SetRunEndingHandlers() {
    UnknownErrorOutcome() = LoadOutcomeText(::GetModuleHandleA(nullptr), RepairUnknownError);
    _set_error_mode(_OUT_TO_STDERR);
    std::signal(SIGABRT, EndAborted);
    ::SetUnhandledExceptionFilter(EndUnhandled);
}
