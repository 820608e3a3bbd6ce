// The six logging entry points. Each tests the severity and the category
// before it formats or converts anything; all end in the core LogMessage.
#include "LogOutput.h"

#include "TextConversion.h"

#include <cstdarg>
#include <cstdio>
#include <cwchar>

namespace {

// Room of every formatting or widening buffer; the last unit is always 0.
constexpr size_t BufferSize = 4096;

bool Passes(LogSeverity severity, const wchar_t* category) {
    return (static_cast<uint32_t>(severity) & g_logSettings.severityMask) != 0 &&
           IsCategoryEnabled(category);
}

bool Passes(LogSeverity severity, const char* category) {
    return (static_cast<uint32_t>(severity) & g_logSettings.severityMask) != 0 &&
           IsCategoryEnabled(category);
}

// Each byte becomes the UTF-16 unit of the same value; no code page involved.
void WidenBytes(const char* text, wchar_t (&buffer)[BufferSize]) {
    size_t at = 0;
    for (; at < BufferSize - 1; ++at) {
        buffer[at] = static_cast<unsigned char>(text[at]);
        if (buffer[at] == 0) break;
    }
    buffer[BufferSize - 1] = 0;
}

}  // namespace

void LogMessage(LogSeverity severity, const wchar_t* category, const char* sourceFile,
                int32_t line, const wchar_t* text) {
    if (!Passes(severity, category)) return;
    WriteLogEntry(severity, category, sourceFile, line, text);
}

void LogMessage(LogSeverity severity, const wchar_t* category, const char* sourceFile,
                int32_t line, const char* text) {
    if (!Passes(severity, category)) return;
    wchar_t wide[BufferSize];
    WidenBytes(text, wide);
    LogMessage(severity, category, sourceFile, line, wide);
}

void LogMessage(LogSeverity severity, const char* category, const char* sourceFile,
                int32_t line, const char* text) {
    // Tested here too, so that a filtered entry costs no category conversion.
    if (!Passes(severity, category)) return;
    std::wstring wideCategory = AnsiToWide(category);
    LogMessage(severity, wideCategory.c_str(), sourceFile, line, text);
}

void LogFormat(LogSeverity severity, const wchar_t* category, const char* sourceFile,
               int32_t line, const wchar_t* format, ...) {
    if (!Passes(severity, category)) return;
    wchar_t text[BufferSize];
    va_list arguments;
    va_start(arguments, format);
    _vsnwprintf(text, BufferSize - 1, format, arguments);
    va_end(arguments);
    text[BufferSize - 1] = 0;
    LogMessage(severity, category, sourceFile, line, text);
}

void LogFormat(LogSeverity severity, const wchar_t* category, const char* sourceFile,
               int32_t line, const char* format, ...) {
    if (!Passes(severity, category)) return;
    char text[BufferSize];
    va_list arguments;
    va_start(arguments, format);
    _vsnprintf(text, BufferSize - 1, format, arguments);
    va_end(arguments);
    text[BufferSize - 1] = 0;
    LogMessage(severity, category, sourceFile, line, text);
}

void LogFormat(LogSeverity severity, const char* category, const char* sourceFile,
               int32_t line, const char* format, ...) {
    if (!Passes(severity, category)) return;
    char text[BufferSize];
    va_list arguments;
    va_start(arguments, format);
    _vsnprintf(text, BufferSize - 1, format, arguments);
    va_end(arguments);
    text[BufferSize - 1] = 0;
    LogMessage(severity, category, sourceFile, line, text);
}
