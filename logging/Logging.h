// The logging library: configured per executable under
// HKEY_LOCAL_MACHINE\Software\Quorvant\Logging, writing a tab-separated UTF-8
// log file shared between processes under a named mutex.
//
// Call sites test their severity bit with IsSeverityEnabled before they build
// any argument text; the entry points test it again, then the category.
#pragma once

#include "LogSettings.h"

#include <windows.h>

#include <cstdint>

enum class LogSeverity : uint32_t {
    Error = 1,
    Warning = 2,
    Info = 4,
    Debug = 8,
};

// Reads the configuration, creates the log mutex and, in the first process
// to open the log, writes the log header. `module` is the instance handle of
// the module that uses the library (null stands for the executable).
bool InitLogging(HMODULE module);

// Ends logging for the process: no entry is written after it.
void ShutdownLogging();

inline bool IsSeverityEnabled(LogSeverity severity) {
    return (static_cast<uint32_t>(severity) & g_logSettings.severityMask) != 0;
}

bool IsCategoryEnabled(const wchar_t* category);
bool IsCategoryEnabled(const char* category);

// In a wide format "%s" takes a wide string, in an ANSI format an ANSI string.
void LogMessage(LogSeverity severity, const wchar_t* category, const char* sourceFile,
                int32_t line, const wchar_t* text);
void LogMessage(LogSeverity severity, const wchar_t* category, const char* sourceFile,
                int32_t line, const char* text);
void LogMessage(LogSeverity severity, const char* category, const char* sourceFile,
                int32_t line, const char* text);
void LogFormat(LogSeverity severity, const wchar_t* category, const char* sourceFile,
               int32_t line, const wchar_t* format, ...);
void LogFormat(LogSeverity severity, const wchar_t* category, const char* sourceFile,
               int32_t line, const char* format, ...);
void LogFormat(LogSeverity severity, const char* category, const char* sourceFile,
               int32_t line, const char* format, ...);
