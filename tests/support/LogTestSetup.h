// Test side of the log: fills g_logSettings and g_logState the way
// InitLogging leaves them with logging on, for a log file and columns of the
// test's choosing, and reads the log back.
#pragma once

#include "CodePageText.h"
#include "LogSettings.h"

#include <string>
#include <vector>

struct LogSetup {
    std::string logPath;  // full path; lower-cased like InitLogging does
    std::vector<LogColumn> columns = {LogColumn::ThreadID, LogColumn::ModuleName,
                                      LogColumn::Severity, LogColumn::Category,
                                      LogColumn::Message};
    uint32_t severityMask = 15;
    bool traceRelease = false;
    bool writeHeader = true;  // in the process that creates the mutex
    bool alwaysAppend = false;
    bool fullHeader = true;
    bool columnNames = true;
};

// "Quorvant Log File " and the lower-case file name of `logPath`.
std::string LogMutexName(const std::string& logPath);

// Fills g_logSettings and creates the named mutex with initial ownership;
// when this process created it, writes the header (if asked) and releases
// it. Every category is enabled by default, without registry access.
// Returns whether this process created the mutex.
bool StartTestLog(const LogSetup& setup);

// Back to the state of a process that never initialised logging.
void ResetTestLog();

// The log file's lines after the header: each split into its fields.
// The header is recognised by its "Logging started" and column-name lines.
std::vector<std::vector<std::string>> ReadLogEntries(const std::string& logPath);
