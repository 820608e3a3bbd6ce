// Stand-ins for the system-function lookup (SystemFunctionCalls) that act on
// the shell folder lookup's SHGetFolderPathA alone: a Shell32.dll without it
// (Windows before the desktop update), a system where no library has it
// (Wine's libraries all have it), and the real call. Each records the module
// it was asked about for that function; every other function is looked up
// as usual. A test puts one into GetSystemFunctionCalls() and calls
// ForgetFolderPathFunction, and restores both afterwards.
#pragma once

#include "TextCase.h"

#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

// The full paths, in lower case, of the modules asked for SHGetFolderPathA.
inline std::vector<std::string> g_folderFunctionAskedIn;

inline std::string LowerModulePath(HMODULE module) {
    char path[MAX_PATH] = {};
    ::GetModuleFileNameA(module, path, MAX_PATH);
    return LowerCase(path);
}

// True, with the module recorded, when `name` is the folder lookup's function.
inline bool AsksForFolderFunction(HMODULE module, LPCSTR name) {
    if (std::strcmp(name, "SHGetFolderPathA") != 0) return false;
    g_folderFunctionAskedIn.push_back(LowerModulePath(module));
    return true;
}

inline FARPROC WINAPI RecordedGetProcAddress(HMODULE module, LPCSTR name) {
    AsksForFolderFunction(module, name);
    return ::GetProcAddress(module, name);
}

inline FARPROC WINAPI ShellWithoutFolderFunction(HMODULE module, LPCSTR name) {
    if (!AsksForFolderFunction(module, name)) return ::GetProcAddress(module, name);
    const std::string& path = g_folderFunctionAskedIn.back();
    const std::string shell = "\\shell32.dll";
    if (path.size() >= shell.size() &&
        path.compare(path.size() - shell.size(), shell.size(), shell) == 0)
        return nullptr;
    return ::GetProcAddress(module, name);
}

inline FARPROC WINAPI NoFolderFunction(HMODULE module, LPCSTR name) {
    if (!AsksForFolderFunction(module, name)) return ::GetProcAddress(module, name);
    return nullptr;
}
