#include "ChildLogging.h"

#include "TestSupport.h"

#include <cstdlib>

namespace {

const char* const LoggingRoot = "Software\\Quorvant\\Logging";

}  // namespace

ChildLogging::ChildLogging(const std::string& exeName, const std::string& logPath)
    : root_(HKEY_LOCAL_MACHINE, LoggingRoot),
      exeKey_(std::string(LoggingRoot) + "\\" + exeName),
      logPath_(logPath) {
    SetRegistryDword(HKEY_LOCAL_MACHINE, LoggingRoot, "Enabled", 1);
    DeleteRegistryTree(HKEY_LOCAL_MACHINE, exeKey_);
    SetRegistryDword(HKEY_LOCAL_MACHINE, exeKey_, "Enabled", 1);
    SetSeverities(1, 1, 1, 1);
    SetRegistryDword(HKEY_LOCAL_MACHINE, exeKey_, "FullHeader", 0);
    SetRegistryDword(HKEY_LOCAL_MACHINE, exeKey_, "ColumnNames", 0);
    SetRegistryDword(HKEY_LOCAL_MACHINE, exeKey_, "AlwaysAppend", 0);
    SetRegistryString(HKEY_LOCAL_MACHINE, exeKey_, "LogFilePath", logPath_);
    const char* const columns[] = {"Severity", "Category", "SourceFile", "SourceLine", "Message"};
    for (int i = 0; i < 5; ++i)
        SetRegistryString(HKEY_LOCAL_MACHINE, exeKey_ + "\\Columns", std::to_string(i + 1).c_str(),
                          columns[i]);
}

void ChildLogging::SetSeverities(DWORD error, DWORD warning, DWORD info, DWORD debug) const {
    SetRegistryDword(HKEY_LOCAL_MACHINE, exeKey_, "SeverityError", error);
    SetRegistryDword(HKEY_LOCAL_MACHINE, exeKey_, "SeverityWarning", warning);
    SetRegistryDword(HKEY_LOCAL_MACHINE, exeKey_, "SeverityInfo", info);
    SetRegistryDword(HKEY_LOCAL_MACHINE, exeKey_, "SeverityDebug", debug);
}

std::vector<ChildLogEntry> ChildLogging::Entries() const {
    std::vector<ChildLogEntry> entries;
    for (const std::string& line : SplitLines(ReadFileBytes(logPath_))) {
        std::vector<std::string> fields = SplitFields(line);
        ChildLogEntry entry;
        if (fields.size() > 0) entry.severity = fields[0];
        if (fields.size() > 1) entry.category = fields[1];
        if (fields.size() > 2) entry.sourceFile = fields[2];
        if (fields.size() > 3) entry.line = std::atoi(fields[3].c_str());
        // A message holds no TAB: the log turns them into blanks.
        if (fields.size() > 4) entry.message = fields[4];
        entries.push_back(entry);
    }
    return entries;
}

void ChildLogging::RemoveLog() const { ::DeleteFileA(logPath_.c_str()); }
