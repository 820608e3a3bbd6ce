// Cost of an entry that the filter drops: severity bit clear, and category
// disabled. Prints nanoseconds per call beside the targets.
#include "BenchSetup.h"

#include <cstdio>

namespace {

const char* const Source = ".\\Bench";
volatile int g_sink = 0;

template <typename Call>
double NanosecondsPerCall(int count, Call call) {
    double best = 1e9;
    for (int round = 0; round < 5; ++round) {
        double start = Seconds();
        for (int i = 0; i < count; ++i) call(i);
        double elapsed = (Seconds() - start) * 1e9 / count;
        if (elapsed < best) best = elapsed;
    }
    return best;
}

void Report(const char* what, double nanoseconds, double target) {
    std::printf("%-58s %7.2f ns   (target <= %.0f ns) %s\n", what, nanoseconds, target,
                nanoseconds <= target ? "" : "MISSED");
}

}  // namespace

int main() {
    std::string logPath = BenchLogPath("log_filter_bench.log");
    StartBenchLog(logPath, {LogColumn::ThreadID, LogColumn::ModuleName, LogColumn::Severity,
                            LogColumn::Category, LogColumn::Message});
    // A category first used while the default is off stays off under both
    // its names (the log of StartTestLog keeps its categories out of the
    // registry).
    g_logSettings.defaultCategoryEnabled = false;
    for (const char* name : {"Off", "SxsMender", "A category with a long name"})
        IsCategoryEnabled(name);
    g_logSettings.defaultCategoryEnabled = true;
    const wchar_t* path = L"C:\\Windows\\WinSxS\\x86_Microsoft.MSXML2_6bd6b9abf345378f_4.1.0.0";
    const int fast = 20000000, slow = 2000000;

    std::printf("Filtered entries (best of 5 rounds; the figures include the loop)\n");
    Report("the loop alone", NanosecondsPerCall(fast, [&](int i) { g_sink = i; }), 2);
    Report("severity clear, call site guard IsSeverityEnabled",
           NanosecondsPerCall(fast, [&](int i) {
               if (IsSeverityEnabled(LogSeverity::Debug))
                   LogFormat(LogSeverity::Debug, L"SxsMender", Source, 1, L"%s %d", path, i);
               g_sink = i;
           }), 2);
    Report("severity clear, LogFormat (wide category, wide format)",
           NanosecondsPerCall(fast, [&](int i) {
               LogFormat(LogSeverity::Debug, L"SxsMender", Source, 1, L"%s %d", path, i);
               g_sink = i;
           }), 2);
    Report("severity clear, LogMessage (ANSI category, ANSI text)",
           NanosecondsPerCall(fast, [&](int i) {
               LogMessage(LogSeverity::Debug, "SxsMender", Source, 1, "text");
               g_sink = i;
           }), 2);
    Report("category disabled, LogFormat wide \"Off\"", NanosecondsPerCall(slow, [&](int i) {
               LogFormat(LogSeverity::Info, L"Off", Source, 1, L"%s %d", path, i);
           }), 30);
    Report("category disabled, LogFormat wide \"SxsMender\"", NanosecondsPerCall(slow, [&](int i) {
               LogFormat(LogSeverity::Info, L"SxsMender", Source, 1, L"%s %d", path, i);
           }), 30);
    Report("category disabled, LogFormat ANSI \"SxsMender\"", NanosecondsPerCall(slow, [&](int i) {
               LogFormat(LogSeverity::Info, "SxsMender", Source, 1, "%s %d", "x", i);
           }), 30);
    Report("category disabled, LogMessage wide, 27-character name",
           NanosecondsPerCall(slow, [&](int) {
               LogMessage(LogSeverity::Info, L"A category with a long name", Source, 1, L"t");
           }), 30);

    ShutdownLogging();
    ::DeleteFileA(logPath.c_str());
    return 0;
}
