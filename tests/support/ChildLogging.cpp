#include "ChildLogging.h"

#include "TestSupport.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

const char* const LoggingRoot = "Software\\Quorvant\\Logging";
const char* const ColumnNames = "Severity\tCategory\tSourceFile\tSourceLine\tMessage";

}  // namespace

LoggingSwitchedOn::LoggingSwitchedOn(const std::string& exeName)
    : root_(HKEY_LOCAL_MACHINE, LoggingRoot),
      programKey_(std::string(LoggingRoot) + "\\" + exeName) {
    SetRegistryDword(HKEY_LOCAL_MACHINE, LoggingRoot, "Enabled", 1);
    DeleteRegistryTree(HKEY_LOCAL_MACHINE, programKey_);
}

std::vector<ChildLogEntry> ReadChildLog(const std::string& logPath) {
    std::vector<std::string> lines = SplitLines(ReadFileBytes(logPath));
    size_t first = 0;
    // The header: "", "Logging started: <time>", "", then the column names.
    if (lines.size() >= 3 && lines[0].empty() && lines[1].rfind("Logging started: ", 0) == 0 &&
        lines[2].empty())
        first = 3;
    if (first < lines.size() && lines[first] == ColumnNames) ++first;
    std::vector<ChildLogEntry> entries;
    for (size_t at = first; at < lines.size(); ++at) {
        std::vector<std::string> fields = SplitFields(lines[at]);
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

std::string LogRow(const ChildLogEntry& entry) {
    return entry.severity + " " + std::to_string(entry.line) + " " + entry.message;
}

std::vector<std::string> LogRows(const std::vector<ChildLogEntry>& entries,
                                 std::initializer_list<std::string> categories) {
    std::vector<std::string> rows;
    for (const ChildLogEntry& entry : entries)
        if (categories.size() == 0 ||
            std::find(categories.begin(), categories.end(), entry.category) != categories.end())
            rows.push_back(LogRow(entry));
    return rows;
}

std::string LoggedError(DWORD error) {
    char* text = nullptr;
    ::FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                         FORMAT_MESSAGE_IGNORE_INSERTS,
                     nullptr, error, 0, reinterpret_cast<char*>(&text), 0, nullptr);
    const LocalMemory<char> owned(text);
    std::string system = owned ? owned.Get() : "";
    for (char& c : system)
        if (c == '\r' || c == '\n') c = ' ';
    char code[32];
    std::snprintf(code, sizeof(code), "Error 0x%08lX: ", static_cast<unsigned long>(error));
    return code + system;
}

ChildLogging::ChildLogging(const std::string& exeName, const std::string& logPath)
    : switchedOn_(exeName), logPath_(logPath) {
    const std::string& key = ProgramKey();
    SetRegistryDword(HKEY_LOCAL_MACHINE, key, "Enabled", 1);
    SetSeverities(1, 1, 1, 1);
    SetRegistryDword(HKEY_LOCAL_MACHINE, key, "FullHeader", 0);
    SetRegistryDword(HKEY_LOCAL_MACHINE, key, "ColumnNames", 0);
    SetRegistryDword(HKEY_LOCAL_MACHINE, key, "AlwaysAppend", 0);
    SetRegistryString(HKEY_LOCAL_MACHINE, key, "LogFilePath", logPath_);
    const char* const columns[] = {"Severity", "Category", "SourceFile", "SourceLine", "Message"};
    for (int i = 0; i < 5; ++i)
        SetRegistryString(HKEY_LOCAL_MACHINE, key + "\\Columns", std::to_string(i + 1).c_str(),
                          columns[i]);
}

void ChildLogging::SetSeverities(DWORD error, DWORD warning, DWORD info, DWORD debug) const {
    const std::string& key = ProgramKey();
    SetRegistryDword(HKEY_LOCAL_MACHINE, key, "SeverityError", error);
    SetRegistryDword(HKEY_LOCAL_MACHINE, key, "SeverityWarning", warning);
    SetRegistryDword(HKEY_LOCAL_MACHINE, key, "SeverityInfo", info);
    SetRegistryDword(HKEY_LOCAL_MACHINE, key, "SeverityDebug", debug);
}

void ChildLogging::RemoveLog() const { ::DeleteFileA(logPath_.c_str()); }
