// Runs the start step that limits the DLL search as if kernel32 had or
// lacked SetDllDirectoryA and
// SetDefaultDllDirectories, and writes what happened to a report file: the
// calls of those two functions with their arguments, and for each library
// named whether it was loaded before and after, and from where.
// Usage: dll_search_probe <report> <SetDllDirectoryA: present|absent>
//        <SetDefaultDllDirectories: succeeds|fails|absent> <library>...
#include "SystemFunctionCalls.h"
#include "SystemLibrary.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

std::string g_report;
bool g_haveSetDllDirectory = true;
const char* g_setDefault = "succeeds";

BOOL WINAPI RecordingSetDllDirectory(const char* folder) {
    g_report += std::string("SetDllDirectoryA ") +
                (folder ? "'" + std::string(folder) + "'" : std::string("null")) + "\n";
    return TRUE;
}

BOOL WINAPI RecordingSetDefaultDllDirectories(DWORD flags) {
    char line[64];
    std::snprintf(line, sizeof line, "SetDefaultDllDirectories 0x%08lX\n", flags);
    g_report += line;
    if (std::strcmp(g_setDefault, "fails") == 0) {
        ::SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return TRUE;
}

FARPROC WINAPI StandInLookup(HMODULE module, LPCSTR name) {
    const bool byName = (reinterpret_cast<ULONG_PTR>(name) >> 16) != 0;
    if (byName && std::strcmp(name, "SetDllDirectoryA") == 0)
        return g_haveSetDllDirectory ? reinterpret_cast<FARPROC>(RecordingSetDllDirectory)
                                     : nullptr;
    if (byName && std::strcmp(name, "SetDefaultDllDirectories") == 0)
        return std::strcmp(g_setDefault, "absent") == 0
                   ? nullptr
                   : reinterpret_cast<FARPROC>(RecordingSetDefaultDllDirectories);
    return ::GetProcAddress(module, name);
}

std::string Where(const char* name) {
    const HMODULE module = ::GetModuleHandleA(name);
    if (!module) return "-";
    char path[MAX_PATH] = {};
    ::GetModuleFileNameA(module, path, MAX_PATH);
    return path;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) return 2;
    g_haveSetDllDirectory = std::strcmp(argv[2], "present") == 0;
    g_setDefault = argv[3];
    GetSystemFunctionCalls().getProcAddress = StandInLookup;
    std::vector<std::string> before;
    for (int i = 4; i < argc; ++i) before.push_back(Where(argv[i]));
    RestrictDllSearchToSystemFolder();
    for (int i = 4; i < argc; ++i)
        g_report += std::string(argv[i]) + " " + before[i - 4] + " " + Where(argv[i]) + "\n";
    FILE* report = std::fopen(argv[1], "wb");
    if (!report) return 3;
    std::fputs(g_report.c_str(), report);
    std::fclose(report);
    return 0;
}
