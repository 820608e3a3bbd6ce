// Shared by the benchmark programs: a log set up by hand, the way
// InitLogging leaves it with logging on (the tests' own setup), and a clock.
#pragma once

#include "LogOutput.h"
#include "LogTestSetup.h"

#include <windows.h>

#include <initializer_list>
#include <string>

inline double Seconds() {
    static LARGE_INTEGER frequency = [] {
        LARGE_INTEGER value;
        ::QueryPerformanceFrequency(&value);
        return value;
    }();
    LARGE_INTEGER now;
    ::QueryPerformanceCounter(&now);
    return static_cast<double>(now.QuadPart) / static_cast<double>(frequency.QuadPart);
}

// A scratch log file under the temporary folder.
inline std::string BenchLogPath(const char* name) {
    char folder[MAX_PATH] = {};
    ::GetTempPathA(MAX_PATH, folder);
    return std::string(folder) + name;
}

// The log of StartTestLog for `logPath` with `columns` and mask 7 (error,
// warning, info): every category enabled unless cached otherwise, the header
// written by the process that creates the log mutex.
inline void StartBenchLog(const std::string& logPath, std::initializer_list<LogColumn> columns) {
    LogSetup setup;
    setup.logPath = logPath;
    setup.columns = columns;
    setup.severityMask = 7;
    StartTestLog(setup);
}
