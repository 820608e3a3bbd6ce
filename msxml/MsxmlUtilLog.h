// How the registration check makes its log entries: each under the category
// "MsxmlUtil" and the source file ".\MsxmlUtil", and each only after its
// severity was found switched on.
#pragma once

#include "Logging.h"

#include <cstdint>

inline constexpr const wchar_t* MsxmlUtilCategory = L"MsxmlUtil";
inline constexpr const char* MsxmlUtilSourceFile = ".\\MsxmlUtil";

// What stays the same in every making of one entry: its severity, its id
// (MsxmlUtilEntries.h) and its format, ANSI or wide.
template <typename Char>
struct CheckEntry {
    LogSeverity severity;
    int32_t entryId;
    const Char* format;
};

// Makes `entry` when entries of its severity are logged, and only then calls
// `arguments`, passing it a function to call with the values that the format
// asks for. What those values cost (the last error, which `arguments` reads
// first, before any call can change it; its system text; a module's path) is
// so never paid for an entry that is not logged. `entry` is a template
// argument so that its format reaches LogFormat as a constant: the compiler
// checks an ANSI format's directives against the values, as it checks every
// call of LogFormat.
template <const auto& entry, typename Arguments>
void LogCheckEntry(Arguments arguments) {
    if (!IsSeverityEnabled(entry.severity)) return;
    arguments([](auto... values) {
        LogFormat(entry.severity, MsxmlUtilCategory, MsxmlUtilSourceFile, entry.entryId,
                  entry.format, values...);
    });
}
