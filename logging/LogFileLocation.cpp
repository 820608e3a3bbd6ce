// Where the log goes: the per-executable "LogFilePath", or the executable's
// own path with ".log" in place of its extension.
#include "LogConfiguration.h"
#include "Registry.h"

#include <cstring>
#include <string>

namespace {

// The configured log file as a lower-case full path: Used; Absent when the
// value is missing, not REG_SZ, too long, or names no file (an empty text,
// or a path that ends in a backslash); Refused when the ANSI code page holds
// it only as a best fit or not at all (its ANSI form would name another
// file, in a folder of its own that anyone may make).
enum class ConfiguredPath { Used, Absent, Refused };

ConfiguredPath UseConfiguredPath(HKEY executableKey, LogSettings& settings) {
    if (!executableKey) return ConfiguredPath::Absent;
    DWORD type = 0;
    std::string value;
    if (!ReadRegistryStringExact(executableKey, "LogFilePath", type, value))
        return ::GetLastError() == ERROR_NO_UNICODE_TRANSLATION && type == REG_SZ
                   ? ConfiguredPath::Refused
                   : ConfiguredPath::Absent;
    if (type != REG_SZ || value.size() >= MAX_PATH) return ConfiguredPath::Absent;
    const char* name = nullptr;
    if (MakeLowerCaseFullPath(value.c_str(), settings.logFilePath, name) == 0 || !name || !*name)
        return ConfiguredPath::Absent;
    settings.logFileName = name;
    return ConfiguredPath::Used;
}

}  // namespace

bool SetLogFileLocation(HKEY executableKey) {
    LogSettings& settings = g_logSettings;
    switch (UseConfiguredPath(executableKey, settings)) {
    case ConfiguredPath::Used: return true;
    case ConfiguredPath::Refused: return false;
    case ConfiguredPath::Absent: break;
    }

    // processPath ends in a dot and a three-character extension.
    size_t length = std::strlen(settings.processPath);
    std::memcpy(settings.logFilePath, settings.processPath, length + 1);
    std::memcpy(settings.logFilePath + length - 4, ".log", 4);
    settings.logFileName = settings.logFilePath + (settings.processName - settings.processPath);
    return true;
}
