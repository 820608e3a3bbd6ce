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
#include <type_traits>

enum class LogSeverity : uint32_t {
    Error = 1,
    Warning = 2,
    Info = 4,
    Debug = 8,
};

// How the first process to open the log treats what the log holds.
enum class LogStart {
    AsConfigured,  // emptied unless "AlwaysAppend" is set
    AppendOnly,    // only ever appended to (a run that changes nothing)
};

// Reads the configuration, creates the log mutex and, in the first process
// to open the log, writes the log header. `module` is the instance handle of
// the module that uses the library (null stands for the executable).
bool InitLogging(HMODULE module, LogStart start = LogStart::AsConfigured);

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
             int32_t entryId, const wchar_t* text);
void Message(LogSeverity severity, const wchar_t* category, const char* sourceFile,
             int32_t entryId, const char* text);
void Message(LogSeverity severity, const char* category, const char* sourceFile, int32_t entryId,
             const char* text);
void Format(LogSeverity severity, const wchar_t* category, const char* sourceFile, int32_t entryId,
            const wchar_t* format, ...);

// What a wide format may be given. GCC checks no wide format, so the wide
// form checks the argument types at least: numbers, enumerations and
// pointers, but no narrow text, which a wide "%s" would misread; and no
// string object (std::wstring in place of its c_str()).
template <typename Argument>
constexpr bool IsWideFormatArgument() {
    using Pointee = std::remove_cv_t<std::remove_pointer_t<Argument>>;
    constexpr bool narrowText =
        std::is_pointer_v<Argument> &&
        (std::is_same_v<Pointee, char> || std::is_same_v<Pointee, signed char> ||
         std::is_same_v<Pointee, unsigned char>);
    return (std::is_arithmetic_v<Argument> || std::is_enum_v<Argument> ||
            std::is_pointer_v<Argument> || std::is_null_pointer_v<Argument>) &&
           !narrowText;
}
}  // namespace LogEntryPoints

// The six entry points. Each takes the severity, the category, the name of
// the calling source file, the entry's id (`entryId`: the caller's number
// for the entry, one per entry of its category, which the SourceLine and
// SourceFileLine columns show) and the text, or the format with its
// arguments. In a wide format "%s" takes a wide string, in an ANSI format an
// ANSI string. ANSI message texts are widened byte by byte; formatted texts
// are cut at 4095 characters.
//
// The message forms and the wide-format form test the severity inline, so
// that a call whose severity is off costs that one test. The ANSI-format
// forms are plain C-variadic functions, so that GCC checks the directives of
// every call against its arguments (the run-time library's printf
// convention); they test the severity first thing inside, and every caller
// tests it before the call anyway.
inline void LogMessage(LogSeverity severity, const wchar_t* category, const char* sourceFile,
                       int32_t entryId, const wchar_t* text) {
    if (IsSeverityEnabled(severity))
        LogEntryPoints::Message(severity, category, sourceFile, entryId, text);
}
inline void LogMessage(LogSeverity severity, const wchar_t* category, const char* sourceFile,
                       int32_t entryId, const char* text) {
    if (IsSeverityEnabled(severity))
        LogEntryPoints::Message(severity, category, sourceFile, entryId, text);
}
inline void LogMessage(LogSeverity severity, const char* category, const char* sourceFile,
                       int32_t entryId, const char* text) {
    if (IsSeverityEnabled(severity))
        LogEntryPoints::Message(severity, category, sourceFile, entryId, text);
}
template <typename... Arguments>
inline void LogFormat(LogSeverity severity, const wchar_t* category, const char* sourceFile,
                      int32_t entryId, const wchar_t* format, Arguments... arguments) {
    static_assert((LogEntryPoints::IsWideFormatArgument<Arguments>() && ...),
                  "a wide format takes numbers, enumerations and pointers, no narrow text "
                  "and no string objects (pass c_str())");
    if (IsSeverityEnabled(severity))
        LogEntryPoints::Format(severity, category, sourceFile, entryId, format, arguments...);
}
void LogFormat(LogSeverity severity, const wchar_t* category, const char* sourceFile,
               int32_t entryId, const char* format, ...) __attribute__((format(ms_printf, 5, 6)));
void LogFormat(LogSeverity severity, const char* category, const char* sourceFile, int32_t entryId,
               const char* format, ...) __attribute__((format(ms_printf, 5, 6)));
