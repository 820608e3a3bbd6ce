// The process-wide logging settings, read from the registry by InitLogging.
// What a running log changes as it goes (the mutex, the process status
// library, the category caches, the entry count) is in LogState.h.
#pragma once

#include <windows.h>

#include <cstdint>

enum class LogColumn : int32_t {
    Entry = 0,
    Message,
    Category,
    Severity,
    ThreadID,
    ProcessID,
    ModuleName,
    ModulePath,
    ProcessName,
    ProcessPath,
    MemUsage,
    DateTime,
    TickCount,
    PerfCount,
    KernelTime,
    UserTime,
    TotalTime,
    SourceFile,
    SourceLine,
    SourceFileLine,
};

constexpr int32_t LogColumnCount = 20;

struct LogSettings {
    bool initialized = false;
    uint32_t severityMask = 0;
    bool traceRelease = false;
    bool defaultCategoryEnabled = false;
    bool categoriesInRegistry = false;

    // Below HKEY_LOCAL_MACHINE: the key of this module's categories, read
    // and extended by the category filter once categoriesInRegistry is set.
    char categoriesKeyPath[MAX_PATH] = {};

    // Paths are lower-case ANSI text; the *Name pointers point at the
    // file-name part inside the matching path buffer once InitLogging has
    // set the path, and are null before.
    char processPath[MAX_PATH] = {};
    const char* processName = nullptr;
    char modulePath[MAX_PATH] = {};
    const char* moduleName = nullptr;
    char logFilePath[MAX_PATH] = {};
    const char* logFileName = nullptr;

    LogColumn columns[LogColumnCount] = {};
    int32_t columnCount = 0;
    static const wchar_t* const columnNames[LogColumnCount];
};

extern LogSettings g_logSettings;
