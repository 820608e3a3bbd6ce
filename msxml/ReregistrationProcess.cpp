#include "ReregistrationProcess.h"

#include "ModuleFileName.h"
#include "MsxmlUtilEntries.h"
#include "MsxmlUtilLog.h"
#include "Registry.h"
#include "ReregistrationProtocol.h"
#include "RunningImage.h"
#include "SystemErrorText.h"
#include "UniqueHandle.h"

#include <string>

namespace {

constexpr CheckEntry<char> RunningImageNotProved = {
    LogSeverity::Error, MsxmlUtilEntry::RunningImageNotProved,
    "'%s' could not be held and proved to be the running program's own file: the "
    "re-registration process is not started. Error 0x%08X: %s"};
constexpr CheckEntry<char> ReregistrationNotStarted = {
    LogSeverity::Error, MsxmlUtilEntry::ReregistrationNotStarted,
    "Could not start the re-registration process '%s'. Error 0x%08X: %s"};
constexpr CheckEntry<char> EndedWithoutReport = {
    LogSeverity::Error, MsxmlUtilEntry::EndedWithoutReport,
    "The re-registration process ended with exit code %u (0x%08X) and no report."};
constexpr CheckEntry<char> ReportedButEndedOtherwise = {
    LogSeverity::Error, MsxmlUtilEntry::ReportedButEndedOtherwise,
    "The re-registration process reported, but ended with exit code %u (0x%08X)."};
constexpr CheckEntry<char> StoppedAtTimeLimit = {
    LogSeverity::Error, MsxmlUtilEntry::StoppedAtTimeLimit,
    "The re-registration process did not end within %u ms and was stopped."};

const char* const SettingsKeyPath = "Software\\Quorvant\\SxsMender";
const char* const TimeLimitValue = "ReregistrationTimeLimit";
constexpr DWORD DefaultTimeLimit = 60000;
// After the limit: how long a stopped process may take to go.
constexpr DWORD StopWait = 5000;
// The exit code a stopped process is given.
constexpr UINT StoppedExitCode = ERROR_TIMEOUT;

struct HeldImage {
    bool tried = false;
    bool proved = false;
    DWORD error = 0;
    RunningImage image;
};

HeldImage held;  // for the life of the process

// The record the process wrote, when the pipe holds exactly one whole
// record. Never waits: the pipe is only read as far as it holds bytes
// already, so a process that the DLL started and that holds the write end
// still cannot keep the run waiting.
bool ReadRecord(HANDLE pipe, ReregistrationRecord& record) {
    DWORD available = 0;
    if (!::PeekNamedPipe(pipe, nullptr, 0, nullptr, &available, nullptr)) return false;
    if (available != sizeof record) return false;
    DWORD read = 0;
    if (!::ReadFile(pipe, &record, sizeof record, &read, nullptr) || read != sizeof record)
        return false;
    return record.magic == ReregistrationRecordMagic &&
           record.stage >= static_cast<uint32_t>(ReregistrationStage::NotLoaded) &&
           record.stage <= static_cast<uint32_t>(ReregistrationStage::Returned);
}

template <const auto& entry>
void LogFailure(const char* subject, DWORD error) {
    LogCheckEntry<entry>([&](auto log) {
        log(subject, static_cast<unsigned>(error), GetSystemErrorText<char>(error).c_str());
    });
}

// How the process ended, as the run's one entry about it (none for the
// agreed report).
void LogEnding(bool stopped, DWORD limit, DWORD exitCode, bool reported) {
    const auto code = static_cast<unsigned>(exitCode);
    if (stopped)
        LogCheckEntry<StoppedAtTimeLimit>([&](auto log) { log(static_cast<unsigned>(limit)); });
    else if (!reported)
        LogCheckEntry<EndedWithoutReport>([&](auto log) { log(code, code); });
    else if (exitCode != ReregistrationReportedExitCode)
        LogCheckEntry<ReportedButEndedOtherwise>([&](auto log) { log(code, code); });
}

}  // namespace

void HoldRunningImage() {
    if (held.tried) return;
    held.tried = true;
    held.proved = OpenRunningImage(nullptr, held.image);
    held.error = held.proved ? 0 : ::GetLastError();
}

DWORD ReadReregistrationTimeLimit() {
    RegistryKey key = OpenRegistryKey(HKEY_LOCAL_MACHINE, SettingsKeyPath, KEY_READ);
    if (!key) return DefaultTimeLimit;
    DWORD type = 0;
    DWORD limit = 0;
    DWORD size = sizeof limit;
    if (!ReadRegistryValue(key.Get(), TimeLimitValue, &type, &limit, &size) ||
        type != REG_DWORD || size != sizeof limit)
        return DefaultTimeLimit;
    return limit == INFINITE ? INFINITE - 1 : limit;
}

bool ReregisterInOwnProcess() {
    HoldRunningImage();
    if (!held.proved) {
        char program[MAX_PATH];
        ReadModuleFileName(nullptr, program);
        LogFailure<RunningImageNotProved>(program, held.error);
        return false;
    }
    const std::string& program = held.image.path;

    // The report channel: a pipe whose write end alone is inherited.
    HANDLE readEnd = nullptr;
    HANDLE writeEnd = nullptr;
    if (!::CreatePipe(&readEnd, &writeEnd, nullptr, 0)) {
        LogFailure<ReregistrationNotStarted>(program.c_str(), ::GetLastError());
        return false;
    }
    FileHandle reportRead(readEnd);
    FileHandle reportWrite(writeEnd);
    if (!::SetHandleInformation(writeEnd, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT)) {
        LogFailure<ReregistrationNotStarted>(program.c_str(), ::GetLastError());
        return false;
    }

    const std::string commandLine =
        ReregistrationCommandLine(program, writeEnd, ::GetCurrentProcessId());
    std::string commandBuffer = commandLine;  // CreateProcessA may write to it
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION started = {};
    if (!::CreateProcessA(program.c_str(), commandBuffer.data(), nullptr, nullptr, TRUE, 0,
                          nullptr, nullptr, &startup, &started)) {
        LogFailure<ReregistrationNotStarted>(program.c_str(), ::GetLastError());
        return false;
    }
    const ProcessHandle process(started.hProcess);
    const ThreadHandle thread(started.hThread);
    reportWrite.Reset();  // the process holds its own; the pipe ends with it

    const DWORD limit = ReadReregistrationTimeLimit();
    bool stopped = false;
    if (::WaitForSingleObject(process.Get(), limit) != WAIT_OBJECT_0) {
        stopped = true;
        ::TerminateProcess(process.Get(), StoppedExitCode);
        ::WaitForSingleObject(process.Get(), StopWait);
    }
    DWORD exitCode = 0;
    if (!::GetExitCodeProcess(process.Get(), &exitCode)) exitCode = STILL_ACTIVE;
    ReregistrationRecord record = {};
    const bool reported = !stopped && ReadRecord(reportRead.Get(), record);
    LogEnding(stopped, limit, exitCode, reported);
    return true;
}
