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

// The entry points' work: both tests (severity, then category), then the
// formatting or widening and the entry. Called through the forms below.
namespace LogEntryPoints {
void Message(LogSeverity severity, const wchar_t* category, const char* sourceFile,
             int32_t line, const wchar_t* text);
void Message(LogSeverity severity, const wchar_t* category, const char* sourceFile,
             int32_t line, const char* text);
void Message(LogSeverity severity, const char* category, const char* sourceFile, int32_t line,
             const char* text);
void Format(LogSeverity severity, const wchar_t* category, const char* sourceFile, int32_t line,
            const wchar_t* format, ...);
void Format(LogSeverity severity, const wchar_t* category, const char* sourceFile, int32_t line,
            const char* format, ...);
void Format(LogSeverity severity, const char* category, const char* sourceFile, int32_t line,
            const char* format, ...);
}  // namespace LogEntryPoints

// The six entry points. Each tests the severity inline, so that a call whose
// severity is off costs that one test. In a wide format "%s" takes a wide
// string, in an ANSI format an ANSI string. ANSI message texts are widened
// byte by byte; formatted texts are cut at 4095 characters.
inline void LogMessage(LogSeverity severity, const wchar_t* category, const char* sourceFile,
                       int32_t line, const wchar_t* text) {
    if (IsSeverityEnabled(severity))
        LogEntryPoints::Message(severity, category, sourceFile, line, text);
}
inline void LogMessage(LogSeverity severity, const wchar_t* category, const char* sourceFile,
                       int32_t line, const char* text) {
    if (IsSeverityEnabled(severity))
        LogEntryPoints::Message(severity, category, sourceFile, line, text);
}
inline void LogMessage(LogSeverity severity, const char* category, const char* sourceFile,
                       int32_t line, const char* text) {
    if (IsSeverityEnabled(severity))
        LogEntryPoints::Message(severity, category, sourceFile, line, text);
}
template <typename... Arguments>
inline void LogFormat(LogSeverity severity, const wchar_t* category, const char* sourceFile,
                      int32_t line, const wchar_t* format, Arguments... arguments) {
    if (IsSeverityEnabled(severity))
        LogEntryPoints::Format(severity, category, sourceFile, line, format, arguments...);
}
template <typename... Arguments>
inline void LogFormat(LogSeverity severity, const wchar_t* category, const char* sourceFile,
                      int32_t line, const char* format, Arguments... arguments) {
    if (IsSeverityEnabled(severity))
        LogEntryPoints::Format(severity, category, sourceFile, line, format, arguments...);
}
template <typename... Arguments>
inline void LogFormat(LogSeverity severity, const char* category, const char* sourceFile,
                      int32_t line, const char* format, Arguments... arguments) {
    if (IsSeverityEnabled(severity))
        LogEntryPoints::Format(severity, category, sourceFile, line, format, arguments...);
}
