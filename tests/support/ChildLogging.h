// Logging switched on for one helper program of a test: the logging root
// enabled, the program's own settings with a log file of the test's choosing,
// the columns Severity, Category, SourceFile, SourceLine and Message, and no
// log header. Everything below the logging root is put back when it goes.
#pragma once

#include "RegistrySnapshot.h"

#include <windows.h>

#include <string>
#include <vector>

struct ChildLogEntry {
    std::string severity;
    std::string category;
    std::string sourceFile;
    int line = 0;
    std::string message;  // UTF-8, as in the file
};

class ChildLogging {
public:
    // `exeName` is the program's file name with its extension.
    ChildLogging(const std::string& exeName, const std::string& logPath);

    // The four severity settings, 1 or 0 each; all on to begin with.
    void SetSeverities(DWORD error, DWORD warning, DWORD info, DWORD debug) const;

    const std::string& LogPath() const { return logPath_; }
    // The entries of the log file; empty when there is none.
    std::vector<ChildLogEntry> Entries() const;
    void RemoveLog() const;

private:
    RegistrySnapshot root_;
    std::string exeKey_;
    std::string logPath_;
};
