#include "LogTestSetup.h"

#include "LogOutput.h"
#include "TestSupport.h"

#include <cstring>

namespace {

void CopyLower(char (&target)[MAX_PATH], const std::string& source) {
    std::strncpy(target, source.c_str(), MAX_PATH - 1);
    target[MAX_PATH - 1] = '\0';
    ::CharLowerA(target);
}

const char* FileNamePart(const char* path) {
    const char* slash = std::strrchr(path, '\\');
    return slash ? slash + 1 : path;
}

}  // namespace

std::string LogMutexName(const std::string& logPath) {
    char lower[MAX_PATH];
    CopyLower(lower, logPath);
    return std::string("Quorvant Log File ") + FileNamePart(lower);
}

bool StartTestLog(const LogSetup& setup) {
    ResetTestLog();
    LogSettings& settings = g_logSettings;
    char module[MAX_PATH] = {};
    ::GetModuleFileNameA(nullptr, module, MAX_PATH);
    CopyLower(settings.processPath, module);
    settings.processName = FileNamePart(settings.processPath);
    CopyLower(settings.modulePath, module);
    settings.moduleName = FileNamePart(settings.modulePath);
    CopyLower(settings.logFilePath, setup.logPath);
    settings.logFileName = FileNamePart(settings.logFilePath);
    settings.columnCount = 0;
    for (LogColumn column : setup.columns)
        if (settings.columnCount < LogColumnCount) settings.columns[settings.columnCount++] = column;
    settings.traceRelease = setup.traceRelease;
    settings.defaultCategoryEnabled = true;
    settings.categoriesInRegistry = false;

    LogState& state = g_logState;
    state.mutex.Reset(::CreateMutexA(nullptr, TRUE, LogMutexName(setup.logPath).c_str()));
    bool created = ::GetLastError() != ERROR_ALREADY_EXISTS;
    bool headerWritten = true;
    if (created) {
        if (setup.writeHeader)
            headerWritten =
                WriteLogHeader(setup.alwaysAppend, setup.fullHeader, setup.columnNames);
        ::ReleaseMutex(state.mutex.Get());
    }
    settings.severityMask = headerWritten ? setup.severityMask : 0;
    settings.initialized = true;
    return created;
}

void ResetTestLog() {
    LogSettings& settings = g_logSettings;
    settings.initialized = false;
    settings.severityMask = 0;
    settings.traceRelease = false;
    settings.defaultCategoryEnabled = false;
    settings.categoriesInRegistry = false;
    settings.columnCount = 0;
    LogState& state = g_logState;
    state.mutex.Reset();
    state.memoryInfoFunction = nullptr;
    state.memoryInfoLibrary.Reset();
    state.entryCount = 0;
    state.categoryCache.clear();
    state.wideCategoryCache.clear();
}

std::vector<std::vector<std::string>> ReadLogEntries(const std::string& logPath) {
    std::vector<std::vector<std::string>> entries;
    std::vector<std::string> lines = SplitLines(ReadFileBytes(logPath));
    size_t first = 0;
    // Header: "", "Logging started: ...", "", column names.
    if (lines.size() >= 4 && lines[0].empty() && lines[1].rfind("Logging started: ", 0) == 0 &&
        lines[2].empty())
        first = 4;
    for (size_t at = first; at < lines.size(); ++at) entries.push_back(SplitFields(lines[at]));
    return entries;
}
