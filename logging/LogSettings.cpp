#include "LogSettings.h"

LogSettings g_logSettings;

const wchar_t* const LogSettings::columnNames[LogColumnCount] = {
    L"Entry",      L"Message",    L"Category",    L"Severity",    L"ThreadID",
    L"ProcessID",  L"ModuleName", L"ModulePath",  L"ProcessName", L"ProcessPath",
    L"MemUsage",   L"DateTime",   L"TickCount",   L"PerfCount",   L"KernelTime",
    L"UserTime",   L"TotalTime",  L"SourceFile",  L"SourceLine",  L"SourceFileLine",
};
