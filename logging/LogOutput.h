// Inside the logging library: composition and output of entries and of the
// log header, under the named log mutex.
#pragma once

#include "LogState.h"
#include "Logging.h"

#include <windows.h>

#include <cstdint>
#include <string>

// The number of configured columns, never more than the columns array holds.
inline int32_t ConfiguredColumnCount() {
    return g_logSettings.columnCount < LogColumnCount ? g_logSettings.columnCount
                                                      : LogColumnCount;
}

// Waits at most 15000 ms for the log mutex; an abandoned mutex counts as
// taken. On a time-out or a failed wait it sets severityMask to 0 and
// returns false; the mutex is then not owned and must not be released.
bool AcquireLogMutex();
void ReleaseLogMutex();

// Appends `text` as UTF-8 to logFilePath (up to 10 opens, 100 ms apart);
// CREATE_ALWAYS empties the file first, OPEN_ALWAYS appends. Either way an
// existing log is opened as it is (OPEN_EXISTING) and a missing one created
// only where nothing stands (CREATE_NEW). The caller owns the log mutex.
// False when the file could not be opened, is not a plain file of its own
// (a link, another name of a file elsewhere, a device), or the text could
// not be written whole; a partly written text is cut off again, so the file
// never holds a torn entry.
bool WriteToLogFile(const std::wstring& text, DWORD creationDisposition);

// The debugger copy of one finished entry line (CR LF included):
// sourceFile(entryId):<TAB>entry, in the ANSI code page.
void TraceLogEntry(const char* sourceFile, int32_t entryId, const std::wstring& entryLine);

// One filtered entry: takes the mutex, builds the line of the configured
// columns, writes it and releases the mutex.
void WriteLogEntry(LogSeverity severity, const wchar_t* category, const char* sourceFile,
                   int32_t entryId, const wchar_t* text);

// 2004-03-09T17:05:42Z at precision 5: 0 or less gives the year alone, each
// step adds month, day, hour, minute, second and, from 6 on, milliseconds;
// "Z" ends the text from precision 3 on. No time-zone conversion.
std::wstring FormatIsoDateTime(const SYSTEMTIME& time, int precision);

// Writes the log header while the caller owns the freshly created mutex;
// the caller releases the mutex afterwards, whatever the result.
// False when it could not be written (the process then logs nothing).
bool WriteLogHeader(bool alwaysAppend, bool fullHeader, bool columnNames);
