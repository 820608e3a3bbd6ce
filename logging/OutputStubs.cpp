// Placeholder definitions until the output side is complete.
#include "LogOutput.h"

void ShutdownLogging() {}
void LogMessage(LogSeverity, const wchar_t*, const char*, int32_t, const wchar_t*) {}
void LogMessage(LogSeverity, const wchar_t*, const char*, int32_t, const char*) {}
void LogMessage(LogSeverity, const char*, const char*, int32_t, const char*) {}
void LogFormat(LogSeverity, const wchar_t*, const char*, int32_t, const wchar_t*, ...) {}
void LogFormat(LogSeverity, const wchar_t*, const char*, int32_t, const char*, ...) {}
void LogFormat(LogSeverity, const char*, const char*, int32_t, const char*, ...) {}
bool WriteLogHeader(bool, bool, bool) { return true; }
