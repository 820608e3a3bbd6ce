// Eight processes writing 1000 entries each to one log file at the same
// time, in rounds that alternate with the floor: eight processes making the
// bare calls of the same entries (wait for the mutex, open, seek, write,
// close, release) without composing them and without the check that the
// file opened is the log's own. Entries per second of each, their ratio,
// then every round's file is read back and every line checked (none lost,
// none torn, each process numbering its own entries from 0). The log
// without the check ran at the floor's rate here (its composition costs
// next to nothing beside the calls), so the ratio is also the checked log's
// throughput against the unchecked log's.
#include "BenchSetup.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <vector>

namespace {

const int Processes = 8;
const int EntriesPerProcess = 1000;
const int Pairs = 7;  // of rounds, one of each kind
const char* const Source = ".\\Bench";
const char* const Logged = "logged";
const char* const Bare = "bare";

std::string Message(unsigned long pid, int index) {
    char text[128];
    std::snprintf(text, sizeof(text), "process %lu entry %d of the shared log", pid, index);
    return text;
}

// The line the log writes for entry `index` with the columns Entry,
// ProcessID and Message.
std::string EntryLine(unsigned long pid, int index) {
    char text[192];
    std::snprintf(text, sizeof(text), "%d\t0x%lX\t%s\r\n", index, pid, Message(pid, index).c_str());
    return text;
}

void BareEntry(const std::string& line) {
    HANDLE mutex = g_logState.mutex.Get();
    ::WaitForSingleObject(mutex, 15000);
    HANDLE file = ::CreateFileA(g_logSettings.logFilePath, GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                OPEN_ALWAYS, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    ::SetFilePointer(file, 0, nullptr, FILE_END);
    DWORD written = 0;
    ::WriteFile(file, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
    ::CloseHandle(file);
    ::ReleaseMutex(mutex);
}

// The gate's event, and the semaphore by which each child tells that it
// waits at the gate.
std::string ReadyName(const std::string& gate) { return gate + " ready"; }

int Child(const std::string& kind, const std::string& logPath, const std::string& gate) {
    StartBenchLog(logPath, {LogColumn::Entry, LogColumn::ProcessID, LogColumn::Message});
    const unsigned long pid = ::GetCurrentProcessId();
    std::vector<std::string> lines;
    if (kind == Bare)
        for (int i = 0; i < EntriesPerProcess; ++i) lines.push_back(EntryLine(pid, i));
    HANDLE gateEvent = ::OpenEventA(SYNCHRONIZE, FALSE, gate.c_str());
    HANDLE ready = ::OpenSemaphoreA(SEMAPHORE_MODIFY_STATE, FALSE, ReadyName(gate).c_str());
    ::ReleaseSemaphore(ready, 1, nullptr);
    ::CloseHandle(ready);
    ::WaitForSingleObject(gateEvent, 60000);
    ::CloseHandle(gateEvent);
    for (int i = 0; i < EntriesPerProcess; ++i) {
        if (kind == Bare)
            BareEntry(lines[i]);
        else
            LogMessage(LogSeverity::Info, "Bench", Source, 1, Message(pid, i).c_str());
    }
    bool on = g_logSettings.severityMask != 0;
    ShutdownLogging();
    return on ? 0 : 1;
}

std::string ReadAll(const std::string& path) {
    std::string bytes;
    HANDLE file = ::CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                nullptr, OPEN_EXISTING, 0, nullptr);
    char buffer[65536];
    DWORD read = 0;
    while (::ReadFile(file, buffer, sizeof(buffer), &read, nullptr) && read > 0)
        bytes.append(buffer, read);
    ::CloseHandle(file);
    return bytes;
}

struct Faults {
    int lost = 0, torn = 0, misnumbered = 0, childrenOff = 0;
    int Total() const { return lost + torn + misnumbered + childrenOff; }
};

// Reads back one round's file: header lines, then Entry TAB ProcessID TAB
// Message.
void CheckLog(const std::string& path, Faults& faults) {
    std::string bytes = ReadAll(path);
    std::map<unsigned long, int> next;
    int lines = 0, torn = 0;
    size_t at = 0;
    while (at < bytes.size()) {
        size_t end = bytes.find("\r\n", at);
        if (end == std::string::npos) {
            ++torn;  // a last line without its CR LF
            break;
        }
        std::string line = bytes.substr(at, end - at);
        at = end + 2;
        if (line.empty() || line.compare(0, 17, "Logging started: ") == 0 ||
            line == "Entry\tProcessID\tMessage")
            continue;
        ++lines;
        size_t tab1 = line.find('\t'), tab2 = line.find('\t', tab1 + 1);
        if (tab1 == std::string::npos || tab2 == std::string::npos ||
            line.find('\t', tab2 + 1) != std::string::npos) {
            ++torn;
            continue;
        }
        unsigned long pid = std::strtoul(line.substr(tab1 + 1, tab2 - tab1 - 1).c_str(), nullptr, 16);
        int& expected = next[pid];
        if (line.substr(0, tab1) != std::to_string(expected) ||
            line.substr(tab2 + 1) != Message(pid, expected))
            ++faults.misnumbered;
        ++expected;
    }
    faults.lost += Processes * EntriesPerProcess - (lines - torn);
    faults.torn += torn;
}

// One round: eight children of `kind` behind a gate; the seconds from the
// gate's opening to the last child's end.
double Round(const char* kind, const std::string& logPath, int round, Faults& faults) {
    ::DeleteFileA(logPath.c_str());
    // This process creates the mutex and writes the header; the children
    // find the mutex and append.
    StartBenchLog(logPath, {LogColumn::Entry, LogColumn::ProcessID, LogColumn::Message});
    char gate[64];
    std::snprintf(gate, sizeof(gate), "log_processes_bench gate %lu %d %s",
                  ::GetCurrentProcessId(), round, kind);
    HANDLE gateEvent = ::CreateEventA(nullptr, TRUE, FALSE, gate);
    HANDLE ready = ::CreateSemaphoreA(nullptr, 0, Processes, ReadyName(gate).c_str());
    char self[MAX_PATH];
    ::GetModuleFileNameA(nullptr, self, MAX_PATH);

    std::vector<HANDLE> children;
    for (int i = 0; i < Processes; ++i) {
        std::string line = std::string("\"") + self + "\" " + kind + " \"" + logPath + "\" \"" +
                           gate + "\"";
        STARTUPINFOA startup = {};
        startup.cb = sizeof(startup);
        PROCESS_INFORMATION process = {};
        if (!::CreateProcessA(nullptr, &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                              &startup, &process)) {
            std::printf("could not start child %d\n", i);
            std::exit(1);
        }
        ::CloseHandle(process.hThread);
        children.push_back(process.hProcess);
    }
    for (int i = 0; i < Processes; ++i) ::WaitForSingleObject(ready, 60000);
    ::CloseHandle(ready);
    double start = Seconds();
    ::SetEvent(gateEvent);
    for (HANDLE child : children) {
        ::WaitForSingleObject(child, INFINITE);
        DWORD code = 1;
        ::GetExitCodeProcess(child, &code);
        faults.childrenOff += code != 0;
        ::CloseHandle(child);
    }
    double elapsed = Seconds() - start;
    ShutdownLogging();
    ::CloseHandle(gateEvent);
    CheckLog(logPath, faults);
    ::DeleteFileA(logPath.c_str());
    return elapsed;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4) return Child(argv[1], argv[2], argv[3]);

    const std::string logPath = BenchLogPath("log_processes_bench.log");
    const std::string barePath = BenchLogPath("log_processes_bench_bare.log");
    const double entries = Processes * EntriesPerProcess;
    std::vector<double> logged, bare, ratios;
    Faults loggedFaults, bareFaults;
    for (int pair = 0; pair < Pairs; ++pair) {
        // Each kind goes first in every other pair.
        double loggedRate = 0, bareRate = 0;
        if (pair % 2) bareRate = entries / Round(Bare, barePath, pair, bareFaults);
        loggedRate = entries / Round(Logged, logPath, pair, loggedFaults);
        if (pair % 2 == 0) bareRate = entries / Round(Bare, barePath, pair, bareFaults);
        logged.push_back(loggedRate);
        bare.push_back(bareRate);
        ratios.push_back(loggedRate / bareRate);
    }
    std::printf("%d processes x %d entries to one log file, %d pairs of rounds, alternated\n",
                Processes, EntriesPerProcess, Pairs);
    std::printf("  entries per second, logged:          median %8.0f (rounds", Median(logged));
    for (double value : logged) std::printf(" %.0f", value);
    std::printf(")\n  entries per second, bare, no check:  median %8.0f (rounds", Median(bare));
    for (double value : bare) std::printf(" %.0f", value);
    const double ratio = Median(ratios);
    std::printf(")\n  ratio logged / bare, median of pairs: %.3f\n", ratio);
    std::printf("  logged: lost %d  torn %d  misnumbered %d  children with the log off %d;"
                "  bare: lost %d  torn %d  misnumbered %d  %s\n",
                loggedFaults.lost, loggedFaults.torn, loggedFaults.misnumbered,
                loggedFaults.childrenOff, bareFaults.lost, bareFaults.torn, bareFaults.misnumbered,
                loggedFaults.Total() + bareFaults.Total() == 0 ? "(target 0: met)"
                                                               : "(target 0: MISSED)");
    return 0;
}
