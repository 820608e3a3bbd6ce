// The six logging entry points. Each tests the severity and the category
// before it formats or converts anything; all end in the core LogMessage.
//
// Each entry point makes both tests itself and hands the work after them to
// a helper that is never inlined: the helpers' 4096-unit buffers make the
// stack probe at a function's entry cost more than the tests, and a filtered
// call should pay for the tests alone.
#include "LogOutput.h"

#include "TextConversion.h"

#include <cstdarg>
#include <cstdio>
#include <cwchar>

#define SXS_NOINLINE __attribute__((noinline))

namespace {

// Room of every formatting or widening buffer; the last unit is always 0.
constexpr size_t BufferSize = 4096;

template <typename Category>
inline bool Passes(LogSeverity severity, Category category) {
    return IsSeverityEnabled(severity) && IsCategoryEnabled(category);
}

// Each byte becomes the UTF-16 unit of the same value; no code page involved.
SXS_NOINLINE void WidenAndLog(LogSeverity severity, const wchar_t* category,
                              const char* sourceFile, int32_t entryId, const char* text) {
    wchar_t wide[BufferSize];
    for (size_t at = 0; at < BufferSize - 1; ++at) {
        wide[at] = static_cast<unsigned char>(text[at]);
        if (wide[at] == 0) break;
    }
    wide[BufferSize - 1] = 0;
    LogMessage(severity, category, sourceFile, entryId, wide);
}

// The category goes through the ANSI code page into a copy of its own. The
// log keeps its own exceptions: without memory for the copy the entry is
// dropped.
SXS_NOINLINE void WidenCategoryAndLog(LogSeverity severity, const char* category,
                                      const char* sourceFile, int32_t entryId, const char* text) {
    std::wstring wideCategory;
    try {
        wideCategory = AnsiToWide(category);
    } catch (...) {
        return;
    }
    LogMessage(severity, wideCategory.c_str(), sourceFile, entryId, text);
}

SXS_NOINLINE void FormatAndLog(LogSeverity severity, const wchar_t* category,
                               const char* sourceFile, int32_t entryId, const wchar_t* format,
                               va_list arguments) {
    wchar_t text[BufferSize];
    _vsnwprintf(text, BufferSize - 1, format, arguments);
    text[BufferSize - 1] = 0;
    LogMessage(severity, category, sourceFile, entryId, text);
}

template <typename Category>
SXS_NOINLINE void FormatAndLog(LogSeverity severity, Category category, const char* sourceFile,
                               int32_t entryId, const char* format, va_list arguments) {
    char text[BufferSize];
    _vsnprintf(text, BufferSize - 1, format, arguments);
    text[BufferSize - 1] = 0;
    LogMessage(severity, category, sourceFile, entryId, text);
}

}  // namespace

void LogEntryPoints::Message(LogSeverity severity, const wchar_t* category, const char* sourceFile,
                int32_t entryId, const wchar_t* text) {
    if (!Passes(severity, category)) return;
    WriteLogEntry(severity, category, sourceFile, entryId, text);
}

void LogEntryPoints::Message(LogSeverity severity, const wchar_t* category, const char* sourceFile,
                int32_t entryId, const char* text) {
    if (!Passes(severity, category)) return;
    WidenAndLog(severity, category, sourceFile, entryId, text);
}

void LogEntryPoints::Message(LogSeverity severity, const char* category, const char* sourceFile,
                int32_t entryId, const char* text) {
    // Tested here too, so that a filtered entry costs no category conversion.
    if (!Passes(severity, category)) return;
    WidenCategoryAndLog(severity, category, sourceFile, entryId, text);
}

void LogEntryPoints::Format(LogSeverity severity, const wchar_t* category, const char* sourceFile,
               int32_t entryId, const wchar_t* format, ...) {
    if (!Passes(severity, category)) return;
    va_list arguments;
    va_start(arguments, format);
    FormatAndLog(severity, category, sourceFile, entryId, format, arguments);
    va_end(arguments);
}

void LogFormat(LogSeverity severity, const wchar_t* category, const char* sourceFile,
               int32_t entryId, const char* format, ...) {
    if (!Passes(severity, category)) return;
    va_list arguments;
    va_start(arguments, format);
    FormatAndLog(severity, category, sourceFile, entryId, format, arguments);
    va_end(arguments);
}

void LogFormat(LogSeverity severity, const char* category, const char* sourceFile,
               int32_t entryId, const char* format, ...) {
    if (!Passes(severity, category)) return;
    va_list arguments;
    va_start(arguments, format);
    FormatAndLog(severity, category, sourceFile, entryId, format, arguments);
    va_end(arguments);
}
