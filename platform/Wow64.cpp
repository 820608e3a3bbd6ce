#include "Wow64.h"

#include "SystemLibrary.h"

#include <windows.h>

bool IsRunningUnderWow64() {
    using IsWow64ProcessFunction = BOOL(WINAPI*)(HANDLE process, BOOL* wow64);
    const auto isWow64Process = reinterpret_cast<IsWow64ProcessFunction>(
        FindSystemFunction("kernel32.dll", "IsWow64Process"));
    BOOL wow64 = FALSE;
    return isWow64Process && isWow64Process(::GetCurrentProcess(), &wow64) && wow64;
}

std::string GetWow64SystemFolder() {
    using GetSystemWow64DirectoryFunction = UINT(WINAPI*)(char* buffer, UINT size);
    const auto getSystemWow64Directory = reinterpret_cast<GetSystemWow64DirectoryFunction>(
        FindSystemFunction("kernel32.dll", "GetSystemWow64DirectoryA"));
    if (!getSystemWow64Directory) return std::string();
    char folder[MAX_PATH];
    const UINT length = getSystemWow64Directory(folder, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return std::string();
    return std::string(folder, length);
}
