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
    DWORD result = ::WaitForSingleObject(g_logState.mutex.Get(), MutexWaitLimitMs);
    if (result == WAIT_OBJECT_0 || result == WAIT_ABANDONED) return true;
    g_logSettings.severityMask = 0;
    return false;
}

void ReleaseLogMutex() { ::ReleaseMutex(g_logState.mutex.Get()); }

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

void TraceLogEntry(const char* sourceFile, int32_t entryId, const std::wstring& entryLine) {
    std::string text;
    text.reserve(4096);
    if (sourceFile) text += sourceFile;
    text += '(';
    text += std::to_string(entryId);
    text += "):\t";
    text += WideToAnsi(entryLine);
    ::OutputDebugStringA(text.c_str());
}

void ShutdownLogging() {
    if (!g_logSettings.initialized) return;
    g_logSettings.severityMask = 0;
    g_logState.mutex.Reset();
}
