// Child process of the log output tests. One mode per run:
//   write <log> <count> <ready> <gate>  set up the log by hand (columns Entry,
//                                       ProcessID, Message), signal <ready>,
//                                       wait for <gate>, log <count> entries;
//                                       exit 10 when this process created the
//                                       log mutex, 11 when it found it
//   init <count> <ready> <gate>         the same through InitLogging ("-" for
//                                       both: no gate)
//   hold <log> <ready> <release>        own the log mutex, signal <ready>, wait
//                                       for <release>, then release the mutex;
//                                       exit 0 when the release succeeded
//   die <log> <ready>                   own the log mutex and exit without
//                                       releasing it
//   trace <log> <line> <block>          log with traceRelease from <line>; with
//                                       <block> 1 the file is then held by a
//                                       reader that shares no writing, and two
//                                       more entries are logged; exit 0 when
//                                       the log ended in the expected state
#include "LogOutput.h"
#include "LogTestSetup.h"
#include "TestSupport.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

const char* const Source = ".\\LogChild";

// The message of entry `index` of this process: long enough that a torn or
// interleaved line would show.
std::wstring EntryMessage(int index) {
    std::wstring text = L"pid " + std::to_wstring(::GetCurrentProcessId()) + L" entry " +
                        std::to_wstring(index) + L" ";
    text.append(200, static_cast<wchar_t>(L'a' + index % 26));
    return text;
}

// "-" for both names: no gate.
void WaitAtGate(const char* ready, const char* gate) {
    if (std::string(ready) == "-") return;
    FileHandle readyEvent(::OpenEventA(EVENT_MODIFY_STATE, FALSE, ready));
    FileHandle gateEvent(::OpenEventA(SYNCHRONIZE, FALSE, gate));
    ::SetEvent(readyEvent.Get());
    ::WaitForSingleObject(gateEvent.Get(), 60000);
}

void LogEntries(int count) {
    for (int index = 0; index < count; ++index)
        LogMessage(LogSeverity::Info, L"Child", Source, 100 + index, EntryMessage(index).c_str());
}

int Write(const std::string& logPath, int count, const char* ready, const char* gate) {
    LogSetup setup;
    setup.logPath = logPath;
    setup.columns = {LogColumn::Entry, LogColumn::ProcessID, LogColumn::Message};
    bool created = StartTestLog(setup);
    WaitAtGate(ready, gate);
    LogEntries(count);
    ShutdownLogging();
    return created ? 10 : 11;
}

int Init(int count, const char* ready, const char* gate) {
    bool initialized = InitLogging(nullptr);
    WaitAtGate(ready, gate);
    LogEntries(count);
    ShutdownLogging();
    return initialized ? 0 : 1;
}

HANDLE OwnLogMutex(const std::string& logPath, const char* ready) {
    HANDLE mutex = ::CreateMutexA(nullptr, FALSE, LogMutexName(logPath).c_str());
    ::WaitForSingleObject(mutex, INFINITE);
    FileHandle readyEvent(::OpenEventA(EVENT_MODIFY_STATE, FALSE, ready));
    ::SetEvent(readyEvent.Get());
    return mutex;
}

int Hold(const std::string& logPath, const char* ready, const char* release) {
    FileHandle releaseEvent(::OpenEventA(SYNCHRONIZE, FALSE, release));
    if (!releaseEvent) return 2;
    HANDLE mutex = OwnLogMutex(logPath, ready);
    if (::WaitForSingleObject(releaseEvent.Get(), 120000) != WAIT_OBJECT_0) return 3;
    return ::ReleaseMutex(mutex) ? 0 : 1;
}

int Die(const std::string& logPath, const char* ready) {
    OwnLogMutex(logPath, ready);
    ::ExitProcess(3);
}

int Trace(const std::string& logPath, int32_t line, bool block) {
    LogSetup setup;
    setup.logPath = logPath;
    setup.columns = {LogColumn::Severity, LogColumn::Category, LogColumn::Message};
    setup.traceRelease = true;
    StartTestLog(setup);
    const char sourceFile[] = ".\\Child\x80";
    LogMessage(LogSeverity::Info, L"Trace", sourceFile, line, L"first \x00E9\x20AC\x4E00");
    if (!block) return g_logSettings.severityMask == 15 && g_logState.entryCount == 1 ? 0 : 1;

    FileHandle reader(::CreateFileA(logPath.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                    OPEN_EXISTING, 0, nullptr));
    if (!reader) return 2;
    LogMessage(LogSeverity::Warning, L"Trace", sourceFile, line + 1, L"second");
    LogMessage(LogSeverity::Error, L"Trace", sourceFile, line + 2, L"third");
    return g_logSettings.severityMask == 0 && g_logState.entryCount == 2 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "write" && argc == 6) return Write(argv[2], std::atoi(argv[3]), argv[4], argv[5]);
    if (mode == "init" && argc == 5) return Init(std::atoi(argv[2]), argv[3], argv[4]);
    if (mode == "hold" && argc == 5) return Hold(argv[2], argv[3], argv[4]);
    if (mode == "die" && argc == 4) return Die(argv[2], argv[3]);
    if (mode == "trace" && argc == 5) return Trace(argv[2], std::atoi(argv[3]), argv[4][0] == '1');
    std::fprintf(stderr, "usage: log_output_child write|init|hold|die|trace ...\n");
    return 100;
}
