// Placeholder definitions until the configuration side is complete.
#include "Logging.h"

LogSettings g_logSettings;
const wchar_t* const LogSettings::columnNames[LogColumnCount] = {};
bool InitLogging(HMODULE) { return false; }
bool IsCategoryEnabled(const wchar_t*) { return false; }
bool IsCategoryEnabled(const char*) { return false; }
