// One log entry: the configured columns of one line, composed and written
// while the process owns the log mutex.
#include "LogOutput.h"

#include <psapi.h>

#include <cstring>

namespace {

static_assert(sizeof(PROCESS_MEMORY_COUNTERS) == 40, "process memory counters record");

constexpr size_t LineCapacity = 4096;

void AppendUnsigned(std::wstring& line, uint64_t value) {
    wchar_t digits[20];
    int count = 0;
    do {
        digits[count++] = static_cast<wchar_t>(L'0' + value % 10);
        value /= 10;
    } while (value != 0);
    while (count > 0) line += digits[--count];
}

void AppendSigned(std::wstring& line, int64_t value) {
    if (value < 0) {
        line += L'-';
        AppendUnsigned(line, 0 - static_cast<uint64_t>(value));
    } else {
        AppendUnsigned(line, static_cast<uint64_t>(value));
    }
}

// "0x" and upper-case hexadecimal digits without leading zeros.
void AppendHex(std::wstring& line, uint32_t value) {
    wchar_t digits[8];
    int count = 0;
    do {
        digits[count++] = L"0123456789ABCDEF"[value & 0xF];
        value >>= 4;
    } while (value != 0);
    line += L"0x";
    while (count > 0) line += digits[--count];
}

// ANSI text widened through the ANSI code page straight into the line.
void AppendAnsi(std::wstring& line, const char* text) {
    if (!text) return;
    int length = static_cast<int>(std::strlen(text));
    if (length == 0) return;
    int count = ::MultiByteToWideChar(CP_ACP, 0, text, length, nullptr, 0);
    if (count <= 0) return;
    size_t at = line.size();
    line.resize(at + static_cast<size_t>(count));
    ::MultiByteToWideChar(CP_ACP, 0, text, length, &line[at], count);
}

// The message with every TAB, CR and LF turned into a space.
void AppendMessage(std::wstring& line, const wchar_t* text) {
    size_t start = line.size();
    if (text) line += text;
    for (size_t at = start; at < line.size(); ++at) {
        wchar_t unit = line[at];
        if (unit == L'\t' || unit == L'\r' || unit == L'\n') line[at] = L' ';
    }
}

const wchar_t* SeverityText(LogSeverity severity) {
    switch (static_cast<uint32_t>(severity)) {
    case 1: return L"Error";
    case 2: return L"Warning";
    case 4: return L"Info";
    case 8: return L"Debug";
    default: return L"N/A";
    }
}

void AppendMemoryUsage(std::wstring& line) {
    if (!g_logState.memoryInfoFunction) {
        line += L"N/A";
        return;
    }
    PROCESS_MEMORY_COUNTERS counters = {};
    counters.cb = sizeof(counters);
    g_logState.memoryInfoFunction(::GetCurrentProcess(), &counters, sizeof(counters));
    AppendUnsigned(line, counters.WorkingSetSize >> 10);
    line += L'K';
}

uint64_t FileTimeValue(const FILETIME& time) {
    return (static_cast<uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

void ProcessTimes(uint64_t& kernel, uint64_t& user) {
    FILETIME creation = {}, exit = {}, kernelTime = {}, userTime = {};
    ::GetProcessTimes(::GetCurrentProcess(), &creation, &exit, &kernelTime, &userTime);
    kernel = FileTimeValue(kernelTime);
    user = FileTimeValue(userTime);
}

void AppendColumn(std::wstring& line, LogColumn column, LogSeverity severity,
                  const wchar_t* category, const char* sourceFile, int32_t entryId,
                  const wchar_t* text) {
    uint64_t kernel = 0, user = 0;
    switch (column) {
    case LogColumn::Entry: AppendUnsigned(line, g_logState.entryCount); break;
    case LogColumn::Message: AppendMessage(line, text); break;
    case LogColumn::Category:
        if (category) line += category;
        break;
    case LogColumn::Severity: line += SeverityText(severity); break;
    case LogColumn::ThreadID: AppendHex(line, ::GetCurrentThreadId()); break;
    case LogColumn::ProcessID: AppendHex(line, ::GetCurrentProcessId()); break;
    case LogColumn::ModuleName: AppendAnsi(line, g_logSettings.moduleName); break;
    case LogColumn::ModulePath: AppendAnsi(line, g_logSettings.modulePath); break;
    case LogColumn::ProcessName: AppendAnsi(line, g_logSettings.processName); break;
    case LogColumn::ProcessPath: AppendAnsi(line, g_logSettings.processPath); break;
    case LogColumn::MemUsage: AppendMemoryUsage(line); break;
    case LogColumn::DateTime: {
        SYSTEMTIME now;
        ::GetSystemTime(&now);
        line += FormatIsoDateTime(now, 5);
        break;
    }
    case LogColumn::TickCount: AppendUnsigned(line, ::GetTickCount()); break;
    case LogColumn::PerfCount: {
        LARGE_INTEGER counter = {};
        ::QueryPerformanceCounter(&counter);
        AppendSigned(line, counter.QuadPart);
        break;
    }
    case LogColumn::KernelTime:
        ProcessTimes(kernel, user);
        AppendUnsigned(line, kernel);
        break;
    case LogColumn::UserTime:
        ProcessTimes(kernel, user);
        AppendUnsigned(line, user);
        break;
    case LogColumn::TotalTime:
        ProcessTimes(kernel, user);
        AppendUnsigned(line, kernel + user);
        break;
    case LogColumn::SourceFile: AppendAnsi(line, sourceFile); break;
    // SourceLine and SourceFileLine show the entry's id.
    case LogColumn::SourceLine: AppendSigned(line, entryId); break;
    case LogColumn::SourceFileLine:
        AppendAnsi(line, sourceFile);
        line += L'(';
        AppendSigned(line, entryId);
        line += L')';
        break;
    }
}

}  // namespace

std::wstring FormatIsoDateTime(const SYSTEMTIME& time, int precision) {
    wchar_t buffer[32];
    wchar_t* out = buffer;
    auto digits = [&out](unsigned value, unsigned divisor) {
        for (; divisor != 0; divisor /= 10)
            *out++ = static_cast<wchar_t>(L'0' + value / divisor % 10);
    };
    digits(time.wYear, 1000);
    if (precision >= 1) *out++ = L'-', digits(time.wMonth, 10);
    if (precision >= 2) *out++ = L'-', digits(time.wDay, 10);
    if (precision >= 3) *out++ = L'T', digits(time.wHour, 10);
    if (precision >= 4) *out++ = L':', digits(time.wMinute, 10);
    if (precision >= 5) *out++ = L':', digits(time.wSecond, 10);
    if (precision >= 6) *out++ = L'.', digits(time.wMilliseconds, 100);
    if (precision >= 3) *out++ = L'Z';
    return std::wstring(buffer, out);
}

void WriteLogEntry(LogSeverity severity, const wchar_t* category, const char* sourceFile,
                   int32_t entryId, const wchar_t* text) {
    if (!AcquireLogMutex()) return;
    try {
        std::wstring entry;
        entry.reserve(LineCapacity);
        const int32_t count = ConfiguredColumnCount();
        for (int32_t position = 0; position < count; ++position) {
            if (position > 0) entry += L'\t';
            AppendColumn(entry, g_logSettings.columns[position], severity, category, sourceFile,
                         entryId, text);
        }
        entry += L"\r\n";
        if (!WriteToLogFile(entry, OPEN_ALWAYS)) g_logSettings.severityMask = 0;
        if (g_logSettings.traceRelease) TraceLogEntry(sourceFile, entryId, entry);
    } catch (...) {
        g_logSettings.severityMask = 0;
    }
    ++g_logState.entryCount;
    ReleaseLogMutex();
}
