// The process-wide logging record, filled by InitLogging.
#pragma once

#include "UniqueHandle.h"

#include <windows.h>

#include <cstdint>
#include <map>
#include <string>
#include <type_traits>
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

// Exact, case-sensitive order of category names, comparing a cached name
// with a caller's terminated text unit by unit.
template <typename Char>
struct CategoryNameLess {
    using is_transparent = void;
    using String = std::basic_string<Char>;

    static bool Less(const Char* left, const Char* right) {
        using Unit = std::make_unsigned_t<Char>;
        while (*left && *left == *right) {
            ++left;
            ++right;
        }
        return static_cast<Unit>(*left) < static_cast<Unit>(*right);
    }
    bool operator()(const String& left, const String& right) const {
        return Less(left.c_str(), right.c_str());
    }
    bool operator()(const String& left, const Char* right) const {
        return Less(left.c_str(), right);
    }
    bool operator()(const Char* left, const String& right) const {
        return Less(left, right.c_str());
    }
};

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

    // Looked up with the caller's name as it is: no string is built and no
    // length taken on every call.
    std::map<std::string, bool, CategoryNameLess<char>> categoryCache;
    std::map<std::wstring, bool, CategoryNameLess<wchar_t>> wideCategoryCache;
};

extern LogSettings g_logSettings;
