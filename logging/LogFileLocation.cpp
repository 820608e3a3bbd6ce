// Where the log goes: the per-executable "LogFilePath", or the executable's
// own path with ".log" in place of its extension.
#include "LogConfiguration.h"
#include "Registry.h"

#include <cstring>

namespace {

// The configured log file as a lower-case full path, or false when the value
// is missing, not REG_SZ, too long, or names no file (an empty text, or a
// path that ends in a backslash).
bool UseConfiguredPath(HKEY executableKey, LogSettings& settings) {
    if (!executableKey) return false;
    // One byte more than the size passed, so that a value stored without its
    // terminator still ends in one.
    char value[MAX_PATH + 1] = {};
    DWORD type = 0;
    DWORD size = MAX_PATH;
    if (!ReadRegistryValue(executableKey, "LogFilePath", &type, value, &size) || type != REG_SZ)
        return false;
    const char* name = nullptr;
    if (MakeLowerCaseFullPath(value, settings.logFilePath, name) == 0 || !name || !*name)
        return false;
    settings.logFileName = name;
    return true;
}

}  // namespace

void SetLogFileLocation(HKEY executableKey) {
    LogSettings& settings = g_logSettings;
    if (UseConfiguredPath(executableKey, settings)) return;

    // processPath ends in a dot and a three-character extension.
    size_t length = std::strlen(settings.processPath);
    std::memcpy(settings.logFilePath, settings.processPath, length + 1);
    std::memcpy(settings.logFilePath + length - 4, ".log", 4);
    settings.logFileName = settings.logFilePath + (settings.processName - settings.processPath);
}
