// InitLogging: reads the configuration of the running executable below
// HKEY_LOCAL_MACHINE\Software\Quorvant\Logging, creates missing settings with
// their defaults where it may, fills g_logSettings, creates the named log
// mutex and, in the process that creates it, writes the log header. One
// function per step: the executable's key, its severities, the columns, the
// categories, the mutex.
#include "LogConfiguration.h"
#include "LogOutput.h"
#include "Logging.h"
#include "ModuleFileName.h"
#include "Registry.h"
#include "SystemLibrary.h"

#include <cstring>
#include <cwchar>
#include <initializer_list>
#include <string>

namespace {

const char RootKeyPath[] = "Software\\Quorvant\\Logging";
const char MutexPrefix[] = "Quorvant Log File ";

const LogColumn DefaultColumns[] = {LogColumn::ThreadID, LogColumn::ModuleName,
                                    LogColumn::Severity, LogColumn::Category,
                                    LogColumn::Message};

// The paths below HKEY_LOCAL_MACHINE of the executable's key and of its
// columns key (set by SetKeyPaths); the categories key's is
// g_logSettings.categoriesKeyPath.
struct KeyPaths {
    char executable[MAX_PATH];
    char columns[MAX_PATH];
};

// The flags of the log header, from the executable's key.
struct HeaderFlags {
    bool alwaysAppend;
    bool fullHeader;
    bool columnNames;
};

// Sets `buffer` to the parts joined; false, with `buffer` empty, when the
// result would not fit.
bool JoinText(char (&buffer)[MAX_PATH], std::initializer_list<const char*> parts) {
    size_t length = 0;
    for (const char* part : parts) {
        size_t added = std::strlen(part);
        if (length + added >= MAX_PATH) {
            buffer[0] = '\0';
            return false;
        }
        std::memcpy(buffer + length, part, added);
        length += added;
    }
    buffer[length] = '\0';
    return true;
}

// The module's file name as a lower-case full path into `path`; its length,
// or 0 when the name cannot be had or does not fit.
DWORD GetLowerCaseModulePath(HMODULE module, char (&path)[MAX_PATH], const char*& name) {
    char fileName[MAX_PATH];
    if (ReadModuleFileName(module, fileName) == 0) return 0;
    DWORD fullLength = MakeLowerCaseFullPath(fileName, path, name);
    return name ? fullLength : 0;
}

// Clears the last error, reads the flag and tells whether the value was a
// REG_DWORD of 4 bytes (`present`).
bool ReadFlag(HKEY key, const char* name, bool& present) {
    ::SetLastError(0);
    bool flag = ReadRegistryFlag(key, name);
    present = ::GetLastError() == 0;
    return flag;
}

// Writes the default of a missing setting; without the right to write the
// attempt fails and the default applies for this run only.
void WriteDefault(const RegistryKey& key, const char* name, bool flag) {
    WriteRegistryFlag(key.Get(), name, flag);
}

// A flag that is true unless the executable's key holds it as a DWORD 0.
bool ReadFlagDefaultTrue(const RegistryKey& key, const char* name) {
    if (!key) return true;
    bool present = false;
    bool flag = ReadFlag(key.Get(), name, present);
    return flag || !present;
}

// The executable's and the module's lower-case full paths. False when a file
// name cannot be had, a path is shorter than 5 characters, or the
// executable's does not end in a dot and a three-character extension.
bool SetModulePaths(HMODULE module) {
    LogSettings& settings = g_logSettings;
    DWORD length = GetLowerCaseModulePath(nullptr, settings.processPath, settings.processName);
    if (length < 5 || settings.processPath[length - 4] != '.') return false;
    length = GetLowerCaseModulePath(module, settings.modulePath, settings.moduleName);
    return length >= 5;
}

// The executable's key is the root key's path, a backslash and the
// executable's file name; its columns and categories keys lie below it, a
// DLL's categories one level deeper under the DLL's file name. False, before
// any key is touched, when one of the paths would not fit.
bool SetKeyPaths(bool isDll, KeyPaths& paths) {
    LogSettings& settings = g_logSettings;
    return JoinText(paths.executable, {RootKeyPath, "\\", settings.processName}) &&
           JoinText(paths.columns, {paths.executable, "\\Columns"}) &&
           JoinText(settings.categoriesKeyPath,
                    {paths.executable, "\\Categories", isDll ? "\\" : "",
                     isDll ? settings.moduleName : ""});
}

// Opens the executable's key for writing where the process may, else for
// reading, or creates it where it is missing and the process may; a key
// without a usable "Enabled" gets it as 1. False when "Enabled" is a DWORD 0:
// logging is off for this executable. `key` is left without a key when it
// neither opens nor can be created; every setting then takes its default.
bool OpenExecutableKey(const char* path, RegistryKey& key) {
    key = OpenRegistryKey(HKEY_LOCAL_MACHINE, path, LogKeyWriteAccess);
    if (!key) key = OpenRegistryKey(HKEY_LOCAL_MACHINE, path, KEY_READ);
    if (key) {
        bool present = false;
        bool enabled = ReadFlag(key.Get(), "Enabled", present);
        if (present) return enabled;
    } else {
        key = CreateRegistryKey(HKEY_LOCAL_MACHINE, path, LogKeyWriteAccess);
        if (!key) return true;
    }
    WriteDefault(key, "Enabled", true);
    return true;
}

// The working mask from the four severity values, and traceRelease from
// "TraceRelease". A value that is missing or counts as missing is written
// back with its default: 1, 1, 1 and 0 for the severities, 1 for
// "TraceDebug" (which logging does not use), 0 for "TraceRelease". Without a
// key the defaults apply: error, warning and info.
uint32_t ReadSeverities(const RegistryKey& key) {
    uint32_t mask = static_cast<uint32_t>(LogSeverity::Error) |
                    static_cast<uint32_t>(LogSeverity::Warning) |
                    static_cast<uint32_t>(LogSeverity::Info);
    if (!key) return mask;

    struct SeveritySetting {
        const char* name;
        LogSeverity bit;
    };
    const SeveritySetting severities[] = {
        {"SeverityError", LogSeverity::Error},
        {"SeverityWarning", LogSeverity::Warning},
        {"SeverityInfo", LogSeverity::Info},
        {"SeverityDebug", LogSeverity::Debug},
    };
    for (const SeveritySetting& severity : severities) {
        uint32_t bit = static_cast<uint32_t>(severity.bit);
        bool present = false;
        bool flag = ReadFlag(key.Get(), severity.name, present);
        if (!present)
            WriteDefault(key, severity.name, (mask & bit) != 0);
        else if (flag)
            mask |= bit;
        else
            mask &= ~bit;
    }

    LogSettings& settings = g_logSettings;
    bool present = false;
    ReadFlag(key.Get(), "TraceDebug", present);  // no effect on logging
    if (!present) WriteDefault(key, "TraceDebug", true);

    bool traceRelease = ReadFlag(key.Get(), "TraceRelease", present);
    if (present)
        settings.traceRelease = traceRelease;
    else
        WriteDefault(key, "TraceRelease", settings.traceRelease);
    return mask;
}

// The list of the columns key: the values "1", "2", ... up to "20", each the
// name of a column in any case, up to the first that is missing or names
// none.
void ReadColumnList(HKEY columnsKey) {
    LogSettings& settings = g_logSettings;
    while (settings.columnCount < LogColumnCount) {
        std::wstring text;
        std::string valueName = std::to_string(settings.columnCount + 1);
        if (!ReadRegistryText(columnsKey, valueName.c_str(), text) || text.empty()) return;
        int32_t id = 0;
        while (id < LogColumnCount && _wcsicmp(text.c_str(), LogSettings::columnNames[id]) != 0)
            ++id;
        if (id == LogColumnCount) return;
        settings.columns[settings.columnCount++] = static_cast<LogColumn>(id);
    }
}

// The process status library and its GetProcessMemoryInfo, for every
// MemUsage column configured, holding one handle to it.
void LoadMemoryInfoLibrary() {
    const LogSettings& settings = g_logSettings;
    LogState& state = g_logState;
    for (int32_t position = 0; position < settings.columnCount; ++position) {
        if (settings.columns[position] != LogColumn::MemUsage) continue;
        HMODULE library = LoadSystemLibrary("psapi.dll");
        if (!library) continue;  // keep what is held, and its function
        if (library == state.memoryInfoLibrary.Get()) {
            ::FreeLibrary(library);  // one reference for the one handle held
            continue;
        }
        state.memoryInfoLibrary.Reset(library);
        state.memoryInfoFunction = reinterpret_cast<MemoryInfoFunction>(
            FindSystemFunction(library, "GetProcessMemoryInfo"));
    }
}

// The columns of every entry: the configured list, or the default list when
// there is no columns key; then the process status library of the MemUsage
// column. The list starts empty: an earlier call may have got this far and
// failed later on.
void ReadColumns(const char* columnsKeyPath) {
    LogSettings& settings = g_logSettings;
    settings.columnCount = 0;
    {
        RegistryKey columnsKey = OpenRegistryKey(HKEY_LOCAL_MACHINE, columnsKeyPath, KEY_READ);
        if (columnsKey) {
            ReadColumnList(columnsKey.Get());
        } else {
            for (LogColumn column : DefaultColumns)
                settings.columns[settings.columnCount++] = column;
        }
    }
    LoadMemoryInfoLibrary();
}

// From here on the category filter may read and create the values of the
// categories key; those it holds now are preloaded.
void ReadCategories() {
    LogSettings& settings = g_logSettings;
    settings.categoriesInRegistry = true;
    RegistryKey categoriesKey =
        OpenRegistryKey(HKEY_LOCAL_MACHINE, settings.categoriesKeyPath, KEY_READ);
    if (categoriesKey) PreloadCategories(categoriesKey.Get());
}

// AlwaysAppend only when the executable's key says so, or when the run must
// change nothing (LogStart::AppendOnly); FullHeader and ColumnNames unless it
// holds them as a DWORD 0.
HeaderFlags ReadHeaderFlags(const RegistryKey& executableKey, LogStart start) {
    return {start == LogStart::AppendOnly ||
                (executableKey && ReadRegistryFlag(executableKey.Get(), "AlwaysAppend")),
            ReadFlagDefaultTrue(executableKey, "FullHeader"),
            ReadFlagDefaultTrue(executableKey, "ColumnNames")};
}

// Creates the log mutex, owned from its creation by the process that creates
// it; that process writes the log header before it lets go. False when the
// mutex cannot be created. `headerWritten` is false only when this process
// created the mutex and could not write the header.
bool CreateLogMutex(const HeaderFlags& header, bool& headerWritten) {
    LogState& state = g_logState;
    char mutexName[MAX_PATH];
    if (!JoinText(mutexName, {MutexPrefix, g_logSettings.logFileName})) return false;
    HANDLE mutex = ::CreateMutexA(nullptr, TRUE, mutexName);
    DWORD createError = ::GetLastError();
    state.mutex.Reset(mutex);
    if (!state.mutex) return false;

    headerWritten = true;
    if (createError != ERROR_ALREADY_EXISTS) {
        try {
            headerWritten =
                WriteLogHeader(header.alwaysAppend, header.fullHeader, header.columnNames);
        } catch (...) {
            headerWritten = false;
        }
        ::ReleaseMutex(state.mutex.Get());
    }
    return true;
}

// The steps after the root key's "Enabled" was found on. False for the
// failures that leave logging uninitialised; true when logging is on or has
// been turned off by the executable's key.
bool ConfigureLogging(HMODULE module, LogStart start) {
    LogSettings& settings = g_logSettings;
    if (!SetModulePaths(module)) return false;
    const bool isDll = module && module != ::GetModuleHandleA(nullptr);
    KeyPaths paths;
    if (!SetKeyPaths(isDll, paths)) return false;

    RegistryKey executableKey;
    // Turned off for this executable: logging stays off.
    if (!OpenExecutableKey(paths.executable, executableKey)) return true;
    const uint32_t mask = ReadSeverities(executableKey);
    settings.defaultCategoryEnabled = ReadFlagDefaultTrue(executableKey, "Default");
    ReadColumns(paths.columns);
    ReadCategories();
    // A log file whose stored name the ANSI code page cannot hold exactly:
    // logging stays off, rather than write to the file its best fit names.
    if (!SetLogFileLocation(executableKey.Get())) return true;
    const HeaderFlags header = ReadHeaderFlags(executableKey, start);
    executableKey.Reset();

    bool headerWritten = false;
    if (!CreateLogMutex(header, headerWritten)) return false;
    if (headerWritten) settings.severityMask = mask;  // else logging stays off for this process
    return true;
}

}  // namespace

DWORD MakeLowerCaseFullPath(const char* path, char (&fullPath)[MAX_PATH], const char*& name) {
    char buffer[MAX_PATH] = {};
    char* filePart = nullptr;
    DWORD length = ::GetFullPathNameA(path, MAX_PATH, buffer, &filePart);
    if (length == 0 || length >= MAX_PATH) return 0;
    ::CharLowerBuffA(buffer, length);
    std::memcpy(fullPath, buffer, length + 1);
    name = filePart ? fullPath + (filePart - buffer) : nullptr;
    return length;
}

bool InitLogging(HMODULE module, LogStart start) {
    LogSettings& settings = g_logSettings;
    if (settings.initialized) return false;

    RegistryKey rootKey = OpenRegistryKey(HKEY_LOCAL_MACHINE, RootKeyPath, KEY_READ);
    if (!rootKey || !ReadRegistryFlag(rootKey.Get(), "Enabled")) {
        settings.initialized = true;  // logging off
        return true;
    }

    bool configured = false;
    try {
        configured = ConfigureLogging(module, start);
    } catch (...) {
        // Out of memory while reading the configuration: nothing is logged.
        configured = false;
    }
    if (!configured) {
        settings.severityMask = 0;
        return false;
    }
    settings.initialized = true;
    return true;
}
