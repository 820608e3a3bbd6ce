// InitLogging: reads the configuration of the running executable below
// HKEY_LOCAL_MACHINE\Software\Quorvant\Logging, creates missing settings with
// their defaults where it may, fills g_logSettings, creates the named log
// mutex and, in the process that creates it, writes the log header.
#include "LogConfiguration.h"
#include "LogOutput.h"
#include "Logging.h"
#include "ModuleFileName.h"
#include "Registry.h"
#include "SystemLibrary.h"

#include <cstring>
#include <cwchar>
#include <string>

namespace {

const char RootKeyPath[] = "Software\\Quorvant\\Logging";
const char ColumnsSuffix[] = "\\Columns";
const char CategoriesSuffix[] = "\\Categories";
const char MutexPrefix[] = "Quorvant Log File ";

const LogColumn DefaultColumns[] = {LogColumn::ThreadID, LogColumn::ModuleName,
                                    LogColumn::Severity, LogColumn::Category,
                                    LogColumn::Message};

// Appends `text` to the terminated text in `buffer`; false, with the buffer
// unchanged, when the result would not fit.
bool AppendText(char (&buffer)[MAX_PATH], const char* text) {
    size_t length = std::strlen(buffer);
    size_t added = std::strlen(text);
    if (length + added >= MAX_PATH) return false;
    std::memcpy(buffer + length, text, added + 1);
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

// A flag that is true unless the per-executable key holds it as a DWORD 0.
bool ReadFlagDefaultTrue(const RegistryKey& key, const char* name) {
    if (!key) return true;
    bool present = false;
    bool flag = ReadFlag(key.Get(), name, present);
    return flag || !present;
}

void ReadColumns(HKEY columnsKey) {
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

// The steps after the root key's "Enabled" was found on. False for the
// failures that leave logging uninitialised; true when logging is on or has
// been turned off by the per-executable key.
bool ConfigureLogging(HMODULE module) {
    LogSettings& settings = g_logSettings;

    // The executable, which must end in a dot and a three-character extension.
    DWORD length = GetLowerCaseModulePath(nullptr, settings.processPath, settings.processName);
    if (length < 5 || settings.processPath[length - 4] != '.') return false;

    // The module that uses the library.
    length = GetLowerCaseModulePath(module, settings.modulePath, settings.moduleName);
    if (length < 5) return false;

    // The per-executable key path, checked to leave room for the longest key
    // below it: the categories key, one level deeper for a DLL.
    bool isDll = module && module != ::GetModuleHandleA(nullptr);
    size_t longest = std::strlen(settings.registryKeyPath) + 1 + std::strlen(settings.processName) +
                     std::strlen(CategoriesSuffix) +
                     (isDll ? 1 + std::strlen(settings.moduleName) : 0);
    if (longest >= MAX_PATH) return false;
    AppendText(settings.registryKeyPath, "\\");
    AppendText(settings.registryKeyPath, settings.processName);
    size_t executableKeyLength = std::strlen(settings.registryKeyPath);

    RegistryKey executableKey =
        OpenRegistryKey(HKEY_LOCAL_MACHINE, settings.registryKeyPath, LogKeyWriteAccess);
    if (!executableKey)
        executableKey = OpenRegistryKey(HKEY_LOCAL_MACHINE, settings.registryKeyPath, KEY_READ);

    bool enabledPresent = false;
    if (executableKey) {
        bool enabled = ReadFlag(executableKey.Get(), "Enabled", enabledPresent);
        if (!enabled && enabledPresent) return true;  // turned off for this executable
    }

    uint32_t mask = static_cast<uint32_t>(LogSeverity::Error) |
                    static_cast<uint32_t>(LogSeverity::Warning) |
                    static_cast<uint32_t>(LogSeverity::Info);

    bool settingsReadable = true;
    if (!executableKey) {
        executableKey =
            CreateRegistryKey(HKEY_LOCAL_MACHINE, settings.registryKeyPath, LogKeyWriteAccess);
        if (executableKey)
            WriteDefault(executableKey, "Enabled", true);
        else
            settingsReadable = false;
    } else if (!enabledPresent) {
        WriteDefault(executableKey, "Enabled", true);
    }

    if (settingsReadable) {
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
            bool flag = ReadFlag(executableKey.Get(), severity.name, present);
            if (!present)
                WriteDefault(executableKey, severity.name, (mask & bit) != 0);
            else if (flag)
                mask |= bit;
            else
                mask &= ~bit;
        }

        bool present = false;
        ReadFlag(executableKey.Get(), "TraceDebug", present);  // no effect on logging
        if (!present) WriteDefault(executableKey, "TraceDebug", true);

        bool traceRelease = ReadFlag(executableKey.Get(), "TraceRelease", present);
        if (present)
            settings.traceRelease = traceRelease;
        else
            WriteDefault(executableKey, "TraceRelease", settings.traceRelease);
    }

    settings.defaultCategoryEnabled = ReadFlagDefaultTrue(executableKey, "Default");

    // Columns: the configured list, or the default list when there is no
    // columns key. The list starts empty: an earlier call may have got this
    // far and failed later on.
    AppendText(settings.registryKeyPath, ColumnsSuffix);
    settings.columnCount = 0;
    {
        RegistryKey columnsKey =
            OpenRegistryKey(HKEY_LOCAL_MACHINE, settings.registryKeyPath, KEY_READ);
        if (columnsKey) {
            ReadColumns(columnsKey.Get());
        } else {
            for (LogColumn column : DefaultColumns) settings.columns[settings.columnCount++] = column;
        }
    }
    LoadMemoryInfoLibrary();

    // From here on registryKeyPath names the categories key.
    settings.registryKeyPath[executableKeyLength] = '\0';
    AppendText(settings.registryKeyPath, CategoriesSuffix);
    settings.categoriesInRegistry = true;
    if (isDll) {
        AppendText(settings.registryKeyPath, "\\");
        AppendText(settings.registryKeyPath, settings.moduleName);
    }
    {
        RegistryKey categoriesKey =
            OpenRegistryKey(HKEY_LOCAL_MACHINE, settings.registryKeyPath, KEY_READ);
        if (categoriesKey) PreloadCategories(categoriesKey.Get());
    }

    SetLogFileLocation(executableKey.Get());

    bool alwaysAppend = executableKey && ReadRegistryFlag(executableKey.Get(), "AlwaysAppend");
    bool fullHeader = ReadFlagDefaultTrue(executableKey, "FullHeader");
    bool columnNames = ReadFlagDefaultTrue(executableKey, "ColumnNames");
    executableKey.Reset();

    // The log mutex, owned from its creation by the process that creates it.
    char mutexName[MAX_PATH] = {};
    AppendText(mutexName, MutexPrefix);
    if (!AppendText(mutexName, settings.logFileName)) return false;
    HANDLE mutex = ::CreateMutexA(nullptr, TRUE, mutexName);
    DWORD createError = ::GetLastError();
    g_logState.mutex.Reset(mutex);
    if (!g_logState.mutex) return false;

    if (createError != ERROR_ALREADY_EXISTS) {
        bool written = false;
        try {
            written = WriteLogHeader(alwaysAppend, fullHeader, columnNames);
        } catch (...) {
            written = false;
        }
        ::ReleaseMutex(g_logState.mutex.Get());
        if (!written) return true;  // logging stays off for this process
    }
    settings.severityMask = mask;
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

bool InitLogging(HMODULE module) {
    LogSettings& settings = g_logSettings;
    if (settings.initialized) return false;

    settings.registryKeyPath[0] = '\0';
    AppendText(settings.registryKeyPath, RootKeyPath);
    RegistryKey rootKey = OpenRegistryKey(HKEY_LOCAL_MACHINE, RootKeyPath, KEY_READ);
    if (!rootKey || !ReadRegistryFlag(rootKey.Get(), "Enabled")) {
        settings.initialized = true;  // logging off
        return true;
    }

    bool configured = false;
    try {
        configured = ConfigureLogging(module);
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
