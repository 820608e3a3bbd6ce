// Eight processes writing 1000 entries each to one log file at the same
// time: entries per second, then the file is read back and every line checked
// (none lost, none torn, each process numbering its own entries from 0).
#include "BenchSetup.h"

#include <cstdio>
#include <cstdlib>
#include <map>
#include <vector>

namespace {

const int Processes = 8;
const int EntriesPerProcess = 1000;
const char* const Source = ".\\Bench";

std::string Message(unsigned long pid, int index) {
    char text[128];
    std::snprintf(text, sizeof(text), "process %lu entry %d of the shared log", pid, index);
    return text;
}

int Child(const std::string& logPath, const char* gate) {
    StartBenchLog(logPath, {LogColumn::Entry, LogColumn::ProcessID, LogColumn::Message});
    HANDLE gateEvent = ::OpenEventA(SYNCHRONIZE, FALSE, gate);
    ::WaitForSingleObject(gateEvent, 60000);
    ::CloseHandle(gateEvent);
    unsigned long pid = ::GetCurrentProcessId();
    for (int i = 0; i < EntriesPerProcess; ++i)
        LogMessage(LogSeverity::Info, "Bench", Source, 1, Message(pid, i).c_str());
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

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::string(argv[1]) == "child") return Child(argv[2], argv[3]);

    std::string logPath = BenchLogPath("log_processes_bench.log");
    ::DeleteFileA(logPath.c_str());
    // This process creates the mutex and writes the header; the children
    // find the mutex and append.
    StartBenchLog(logPath, {LogColumn::Entry, LogColumn::ProcessID, LogColumn::Message});
    char gate[64];
    std::snprintf(gate, sizeof(gate), "log_processes_bench gate %lu", ::GetCurrentProcessId());
    HANDLE gateEvent = ::CreateEventA(nullptr, TRUE, FALSE, gate);
    char self[MAX_PATH];
    ::GetModuleFileNameA(nullptr, self, MAX_PATH);

    std::vector<HANDLE> children;
    for (int i = 0; i < Processes; ++i) {
        std::string line = std::string("\"") + self + "\" child \"" + logPath + "\" \"" + gate + "\"";
        STARTUPINFOA startup = {};
        startup.cb = sizeof(startup);
        PROCESS_INFORMATION process = {};
        if (!::CreateProcessA(nullptr, &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                              &startup, &process)) {
            std::printf("could not start child %d\n", i);
            return 1;
        }
        ::CloseHandle(process.hThread);
        children.push_back(process.hProcess);
    }
    ::Sleep(2000);  // let every child reach the gate
    double start = Seconds();
    ::SetEvent(gateEvent);
    int failedChildren = 0;
    for (HANDLE child : children) {
        ::WaitForSingleObject(child, INFINITE);
        DWORD code = 1;
        ::GetExitCodeProcess(child, &code);
        failedChildren += code != 0;
        ::CloseHandle(child);
    }
    double elapsed = Seconds() - start;

    // Read back: header of 4 lines, then Entry TAB ProcessID TAB Message.
    std::string bytes = ReadAll(logPath);
    std::map<unsigned long, int> next;
    int lines = 0, torn = 0, outOfOrder = 0, headers = 0;
    size_t at = 0;
    while (at < bytes.size()) {
        size_t end = bytes.find("\r\n", at);
        if (end == std::string::npos) {
            ++torn;  // a last line without its CR LF
            break;
        }
        std::string line = bytes.substr(at, end - at);
        at = end + 2;
        if (line.empty()) continue;
        if (line.compare(0, 17, "Logging started: ") == 0) {
            ++headers;
            continue;
        }
        if (line == "Entry\tProcessID\tMessage") continue;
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
            ++outOfOrder;
        ++expected;
    }
    int lost = Processes * EntriesPerProcess - (lines - torn);
    std::printf("%d processes x %d entries to one log file\n", Processes, EntriesPerProcess);
    std::printf("  elapsed:            %8.3f s\n", elapsed);
    std::printf("  entries per second: %8.0f\n", Processes * EntriesPerProcess / elapsed);
    std::printf("  lines read back:    %8d (headers %d, processes %zu)\n", lines, headers,
                next.size());
    std::printf("  lost: %d  torn: %d  misnumbered: %d  children with the log off: %d  %s\n",
                lost, torn, outOfOrder, failedChildren,
                lost == 0 && torn == 0 && outOfOrder == 0 && failedChildren == 0 ? "(target 0: met)"
                                                                                 : "(target 0: MISSED)");
    ShutdownLogging();
    ::CloseHandle(gateEvent);
    ::DeleteFileA(logPath.c_str());
    return 0;
}
