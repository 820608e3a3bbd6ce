// Cost of one written entry with the default columns, beside its floor: a
// bare loop of the calls an entry cannot do without (wait for the mutex,
// open, seek, write, close, release), writing a line of the same length,
// without the check that the file opened is the log's own. A third loop
// makes the same calls with the check and times the check by itself, its own
// share of an entry. The loops alternate call by call, so that a drift of
// the machine hits all alike.
//
// The bare loops open their file through a lower-case path, as the log does
// (logFilePath is lower case). Wine resolves a path whose case differs from
// the folders' names on disk by searching the folder, which costs more than
// the whole composition of an entry; the last figure, bare calls through
// the path as the system spells it, shows that cost for the record.
#include "BenchSetup.h"
#include "PlainFile.h"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

const char* const Source = ".\\SxsMender";
const int Entries = 3000;
const wchar_t* const Folder =
    L"C:\\WINDOWS\\WinSxS\\x86_Microsoft.MSXML2_6bd6b9abf345378f_4.1.0.0_x-ww\\msxml4.dll";

void LogOne() {
    LogFormat(LogSeverity::Info, L"SxsMender", Source, 173, L"Checking for existence of '%s'.",
              Folder);
}

// The calls of one entry without its text; with `checked`, also the check
// of the file opened, whose time is added to `checkSeconds`.
void BareCalls(const std::string& path, const std::string& line, bool checked = false,
               double* checkSeconds = nullptr) {
    HANDLE mutex = g_logState.mutex.Get();
    ::WaitForSingleObject(mutex, 15000);
    HANDLE file = ::CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                OPEN_ALWAYS, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (checked) {
        double start = Seconds();
        IsPlainFile(file, path.c_str());
        *checkSeconds += Seconds() - start;
    }
    ::SetFilePointer(file, 0, nullptr, FILE_END);
    DWORD written = 0;
    ::WriteFile(file, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
    ::CloseHandle(file);
    ::ReleaseMutex(mutex);
}

std::string LastLine(const std::string& path) {
    HANDLE file = ::CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                nullptr, OPEN_EXISTING, 0, nullptr);
    char bytes[8192];
    DWORD read = 0;
    ::ReadFile(file, bytes, sizeof(bytes), &read, nullptr);
    ::CloseHandle(file);
    std::string content(bytes, read);
    return content.substr(content.rfind("\r\n", content.size() - 3) + 2);
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double Sum(const std::vector<double>& values) {
    double sum = 0;
    for (double value : values) sum += value;
    return sum;
}

}  // namespace

int main() {
    std::string logPath = BenchLogPath("log_entry_bench.log");
    std::string barePath = BenchLogPath("log_entry_bench_bare.log");
    std::string checkedPath = BenchLogPath("log_entry_bench_checked.log");
    std::string exactCasePath = BenchLogPath("log_entry_bench_exact.log");
    ::CharLowerA(&barePath[0]);
    ::CharLowerA(&checkedPath[0]);
    for (const std::string* path : {&logPath, &barePath, &checkedPath, &exactCasePath})
        ::DeleteFileA(path->c_str());
    StartBenchLog(logPath, {LogColumn::ThreadID, LogColumn::ModuleName, LogColumn::Severity,
                            LogColumn::Category, LogColumn::Message});
    LogOne();
    std::string line = LastLine(logPath);

    std::vector<double> logged, bare, checked, checks, exact;
    for (int i = 0; i < Entries; ++i) {
        double check = 0;
        double t0 = Seconds();
        LogOne();
        double t1 = Seconds();
        BareCalls(barePath, line);
        double t2 = Seconds();
        BareCalls(checkedPath, line, true, &check);
        double t3 = Seconds();
        BareCalls(exactCasePath, line);
        double t4 = Seconds();
        logged.push_back(t1 - t0);
        bare.push_back(t2 - t1);
        checked.push_back(t3 - t2);
        checks.push_back(check);
        exact.push_back(t4 - t3);
    }
    std::printf("One entry, default columns, %zu-byte line, %d entries each\n", line.size(),
                Entries);
    std::printf("  LogFormat entry:                  median %7.1f us  mean %7.1f us\n",
                Median(logged) * 1e6, Sum(logged) * 1e6 / Entries);
    std::printf("  bare calls, no check (floor):     median %7.1f us  mean %7.1f us\n",
                Median(bare) * 1e6, Sum(bare) * 1e6 / Entries);
    double ratio = Sum(logged) / Sum(bare);
    std::printf("  ratio entry / floor:              %.3f (medians %.3f)  (target <= 1.30) %s\n",
                ratio, Median(logged) / Median(bare), ratio <= 1.30 ? "met" : "MISSED");
    // The check's own cost is what it adds to the bare calls. Timed by itself
    // it shows more under Wine: its first query of the new handle fetches the
    // file's Unix descriptor, which the write fetches where there is no check.
    double checkCost = (Sum(checked) - Sum(bare)) / Entries;
    std::printf("  the check's own cost:             mean %7.1f us (bare calls with it / floor "
                "%.3f), %.1f %% of an entry\n",
                checkCost * 1e6, Sum(checked) / Sum(bare), 100 * checkCost * Entries / Sum(logged));
    std::printf("  the check timed by itself:        median %7.1f us  mean %7.1f us\n",
                Median(checks) * 1e6, Sum(checks) * 1e6 / Entries);
    std::printf("  bare calls, path in its own case: median %7.1f us (no case search in Wine)\n",
                Median(exact) * 1e6);
    std::printf("  log still on:                     %s\n",
                g_logSettings.severityMask ? "yes" : "NO");

    ShutdownLogging();
    for (const std::string* path : {&logPath, &barePath, &checkedPath, &exactCasePath})
        ::DeleteFileA(path->c_str());
    return 0;
}
