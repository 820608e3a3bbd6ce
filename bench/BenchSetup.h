// Shared by the benchmark programs: a log set up by hand, the way
// InitLogging leaves it with logging on, and a clock.
#pragma once

#include "LogOutput.h"

#include <windows.h>

#include <cstring>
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

// Fills the settings for `logPath` with `columns`: mask 7 (error, warning,
// info), every category enabled unless cached otherwise. Creates the log
// mutex; when this process created it, writes the header and releases it.
inline void StartBenchLog(const std::string& logPath, std::initializer_list<LogColumn> columns) {
    LogSettings& settings = g_logSettings;
    char module[MAX_PATH] = {};
    ::GetModuleFileNameA(nullptr, module, MAX_PATH);
    ::CharLowerA(module);
    std::strcpy(settings.processPath, module);
    std::strcpy(settings.modulePath, module);
    settings.processName = std::strrchr(settings.processPath, '\\') + 1;
    settings.moduleName = std::strrchr(settings.modulePath, '\\') + 1;
    std::strcpy(settings.logFilePath, logPath.c_str());
    ::CharLowerA(settings.logFilePath);
    settings.logFileName = std::strrchr(settings.logFilePath, '\\') + 1;
    settings.columnCount = 0;
    for (LogColumn column : columns) settings.columns[settings.columnCount++] = column;
    settings.defaultCategoryEnabled = true;
    settings.categoriesInRegistry = false;
    std::string mutexName = std::string("Quorvant Log File ") + settings.logFileName;
    settings.mutex.Reset(::CreateMutexA(nullptr, TRUE, mutexName.c_str()));
    if (::GetLastError() != ERROR_ALREADY_EXISTS) {
        WriteLogHeader(false, true, true);
        ::ReleaseMutex(settings.mutex.Get());
    }
    settings.severityMask = 7;
    settings.initialized = true;
}
