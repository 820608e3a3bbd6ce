// The log mutex, the append of one text to the log file, the debugger copy
// and the end of logging.
#include "LogOutput.h"

#include "LogSystemCalls.h"
#include "PlainFile.h"
#include "TextConversion.h"

namespace {

constexpr DWORD MutexWaitLimitMs = 15000;
constexpr int OpenAttempts = 10;
constexpr DWORD OpenRetryDelayMs = 100;

// Writes all of `size` bytes, going on after a short write.
bool WriteAll(HANDLE file, const char* bytes, size_t size) {
    const LogSystemCalls& calls = GetLogSystemCalls();
    while (size > 0) {
        DWORD written = 0;
        if (!calls.writeFile(file, bytes, static_cast<DWORD>(size), &written, nullptr) ||
            written == 0)
            return false;
        if (written > size) written = static_cast<DWORD>(size);
        bytes += written;
        size -= written;
    }
    return true;
}

char* PutCodePoint(char* out, uint32_t codePoint) {
    if (codePoint < 0x80) {
        *out++ = static_cast<char>(codePoint);
    } else if (codePoint < 0x800) {
        *out++ = static_cast<char>(0xC0 | (codePoint >> 6));
        *out++ = static_cast<char>(0x80 | (codePoint & 0x3F));
    } else if (codePoint < 0x10000) {
        *out++ = static_cast<char>(0xE0 | (codePoint >> 12));
        *out++ = static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        *out++ = static_cast<char>(0x80 | (codePoint & 0x3F));
    } else {
        *out++ = static_cast<char>(0xF0 | (codePoint >> 18));
        *out++ = static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F));
        *out++ = static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        *out++ = static_cast<char>(0x80 | (codePoint & 0x3F));
    }
    return out;
}

bool IsHighSurrogate(uint32_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLowSurrogate(uint32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

HANDLE OpenLogPath(DWORD disposition) {
    return GetLogSystemCalls().createFile(g_logSettings.logFilePath, GENERIC_WRITE,
                                          FILE_SHARE_READ, nullptr, disposition,
                                          FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
}

// One attempt: the log that exists, or a new one where nothing is. An open
// that may create never follows a link: CREATE_NEW fails on anything in the
// file's place, a link that leads nowhere as well (where OPEN_ALWAYS would
// create the file it points at). Another writer of the log (under another
// name of the file, and so another log mutex) that creates it between the
// two opens makes CREATE_NEW fail with ERROR_FILE_EXISTS: the next attempt
// opens its file, once it no longer holds it open for its own write.
HANDLE OpenOrCreateLogFile() {
    HANDLE file = OpenLogPath(OPEN_EXISTING);
    if (file != INVALID_HANDLE_VALUE || ::GetLastError() != ERROR_FILE_NOT_FOUND) return file;
    return OpenLogPath(CREATE_NEW);
}

// Opens the log file for writing without ever writing through a link, nor
// creating anything where one points: the open takes a link itself
// (FILE_FLAG_OPEN_REPARSE_POINT), creates only where nothing is, and the file
// opened must be the plain file of that name. Anything else is a log that
// cannot be opened, and nothing is written anywhere. `empty` empties the
// file through the handle once it is known to be the log's own.
FileHandle OpenLogFile(bool empty) {
    FileHandle file;
    for (int attempt = 0; attempt < OpenAttempts && !file; ++attempt) {
        file.Reset(OpenOrCreateLogFile());
        if (!file) ::Sleep(OpenRetryDelayMs);
    }
    if (!file || !IsPlainFile(file.Get(), g_logSettings.logFilePath)) return FileHandle();
    if (empty && !::SetEndOfFile(file.Get())) return FileHandle();
    return file;
}

}  // namespace

bool AcquireLogMutex() {
    DWORD result = ::WaitForSingleObject(g_logSettings.mutex.Get(), MutexWaitLimitMs);
    if (result == WAIT_OBJECT_0 || result == WAIT_ABANDONED) return true;
    g_logSettings.severityMask = 0;
    return false;
}

void ReleaseLogMutex() { ::ReleaseMutex(g_logSettings.mutex.Get()); }

std::string WideToUtf8(const wchar_t* text, size_t length) {
    // Three bytes per unit is the most any unit needs (a pair takes four for two).
    std::string bytes(length * 3, '\0');
    char* start = &bytes[0];
    char* out = start;
    uint32_t pendingHigh = 0;
    for (size_t at = 0; at < length; ++at) {
        uint32_t unit = static_cast<uint16_t>(text[at]);
        if (pendingHigh) {
            if (IsLowSurrogate(unit)) {
                out = PutCodePoint(out, 0x10000 + (pendingHigh - 0xD800) * 0x400 + (unit - 0xDC00));
                pendingHigh = 0;
                continue;
            }
            out = PutCodePoint(out, pendingHigh);
            pendingHigh = 0;
        }
        if (IsHighSurrogate(unit))
            pendingHigh = unit;
        else
            out = PutCodePoint(out, unit);
    }
    if (pendingHigh) out = PutCodePoint(out, pendingHigh);
    bytes.resize(static_cast<size_t>(out - start));
    return bytes;
}

std::string WideToUtf8(const std::wstring& text) { return WideToUtf8(text.data(), text.size()); }

bool WriteToLogFile(const std::wstring& text, DWORD creationDisposition) {
    FileHandle file = OpenLogFile(creationDisposition == CREATE_ALWAYS);
    if (!file) return false;

    // Without the end position the text would overwrite the start of the log.
    LONG endHigh = 0;
    ::SetLastError(NO_ERROR);
    DWORD endLow = ::SetFilePointer(file.Get(), 0, &endHigh, FILE_END);
    if (endLow == INVALID_SET_FILE_POINTER && ::GetLastError() != NO_ERROR) return false;

    std::string bytes = WideToUtf8(text);
    if (!WriteAll(file.Get(), bytes.data(), bytes.size())) {
        // Take back whatever part of the text reached the file.
        ::SetFilePointer(file.Get(), static_cast<LONG>(endLow), &endHigh, FILE_BEGIN);
        ::SetEndOfFile(file.Get());
        return false;
    }
    return true;
}

void TraceLogEntry(const char* sourceFile, int32_t line, const std::wstring& entryLine) {
    std::string text;
    text.reserve(4096);
    if (sourceFile) text += sourceFile;
    text += '(';
    text += std::to_string(line);
    text += "):\t";
    text += WideToAnsi(entryLine);
    ::OutputDebugStringA(text.c_str());
}

void ShutdownLogging() {
    if (!g_logSettings.initialized) return;
    g_logSettings.severityMask = 0;
    g_logSettings.mutex.Reset();
}
