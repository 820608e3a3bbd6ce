// Inside the logging library: composition and output of entries and of the
// log header, under the named log mutex.
#pragma once

#include "Logging.h"

#include <windows.h>

#include <cstdint>
#include <string>

// Waits at most 15000 ms for the log mutex. On a time-out or a failed wait
// it sets severityMask to 0 and returns false; the mutex is then not owned.
bool AcquireLogMutex();
void ReleaseLogMutex();

// Appends `text` as UTF-8 to logFilePath (up to 10 opens, 100 ms apart).
// The caller owns the log mutex. False when the file could not be opened.
bool WriteToLogFile(const std::wstring& text, DWORD creationDisposition);

std::string WideToUtf8(const std::wstring& text);

// The debugger copy of one finished entry line (CR LF included).
void TraceLogEntry(const char* sourceFile, int32_t line, const std::wstring& entryLine);

// One filtered entry: takes the mutex, builds the line of the configured
// columns, writes it and releases the mutex.
void WriteLogEntry(LogSeverity severity, const wchar_t* category, const char* sourceFile,
                   int32_t line, const wchar_t* text);

// 2004-03-09T17:05:42Z at precision 5; see the precision table of the log format.
std::wstring FormatIsoDateTime(const SYSTEMTIME& time, int precision);

// Writes the log header while the caller owns the freshly created mutex.
// False when it could not be written (the process then logs nothing).
bool WriteLogHeader(bool alwaysAppend, bool fullHeader, bool columnNames);
