// The process-wide logging record, filled by InitLogging.
#pragma once

#include "UniqueHandle.h"

#include <windows.h>

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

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

using MemoryInfoFunction = BOOL(WINAPI*)(HANDLE process, void* counters, DWORD size);

struct LogSettings {
    bool initialized = false;
    uint32_t severityMask = 0;
    bool traceRelease = false;
    bool defaultCategoryEnabled = false;
    bool categoriesInRegistry = false;

    // Paths are lower-case ANSI text; the *Name pointers point at the
    // file-name part inside the matching path buffer.
    char registryKeyPath[MAX_PATH] = {};
    char processPath[MAX_PATH] = {};
    const char* processName = processPath;
    char modulePath[MAX_PATH] = {};
    const char* moduleName = modulePath;
    char logFilePath[MAX_PATH] = {};
    const char* logFileName = logFilePath;

    LogColumn columns[LogColumnCount] = {};
    int32_t columnCount = 0;
    static const wchar_t* const columnNames[LogColumnCount];

    MutexHandle mutex;
    LibraryHandle memoryInfoLibrary;
    MemoryInfoFunction memoryInfoFunction = nullptr;
    uint32_t entryCount = 0;

    // std::less<> lets a lookup take the caller's name as it is, without
    // building a string for it on every call.
    std::map<std::string, bool, std::less<>> categoryCache;
    std::map<std::wstring, bool, std::less<>> wideCategoryCache;
};

extern LogSettings g_logSettings;
