// The state of the running log: what InitLogging opens and loads, and what
// the entries change as they go. Inside the logging library; the settings
// read from the registry are in LogSettings.h.
#pragma once

#include "UniqueHandle.h"

#include <windows.h>

#include <cstdint>
#include <map>
#include <string>
#include <type_traits>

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

struct LogState {
    // The named log mutex, closed by ShutdownLogging.
    MutexHandle mutex;
    // "psapi.dll" and its GetProcessMemoryInfo, for the MemUsage column;
    // loaded only when that column is configured.
    LibraryHandle memoryInfoLibrary;
    MemoryInfoFunction memoryInfoFunction = nullptr;
    // Entries written by this process.
    uint32_t entryCount = 0;

    // Enable flag per category, by ANSI and by UTF-16 name. Looked up with
    // the caller's name as it is: no string is built and no length taken on
    // every call.
    std::map<std::string, bool, CategoryNameLess<char>> categoryCache;
    std::map<std::wstring, bool, CategoryNameLess<wchar_t>> wideCategoryCache;
};

extern LogState g_logState;
