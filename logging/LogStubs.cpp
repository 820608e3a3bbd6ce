// Placeholder definitions until the logging library is complete.
#include "Logging.h"

LogSettings g_logSettings;
const wchar_t* const LogSettings::columnNames[LogColumnCount] = {};
bool InitLogging(HMODULE) { return false; }
void ShutdownLogging() {}
bool IsCategoryEnabled(const wchar_t*) { return false; }
bool IsCategoryEnabled(const char*) { return false; }
void LogMessage(LogSeverity, const wchar_t*, const char*, int32_t, const wchar_t*) {}
void LogMessage(LogSeverity, const wchar_t*, const char*, int32_t, const char*) {}
void LogMessage(LogSeverity, const char*, const char*, int32_t, const char*) {}
void LogFormat(LogSeverity, const wchar_t*, const char*, int32_t, const wchar_t*, ...) {}
void LogFormat(LogSeverity, const wchar_t*, const char*, int32_t, const char*, ...) {}
void LogFormat(LogSeverity, const char*, const char*, int32_t, const char*, ...) {}
