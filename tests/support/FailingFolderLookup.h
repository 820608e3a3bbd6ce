// Stand-ins for the GetProcAddress of the shell folder lookup: a Shell32.dll
// without SHGetFolderPathA (Windows before the desktop update), a system
// where no library has it (Wine's libraries all have it), and the real call.
// Each records the module it was asked about. A test puts one into
// GetFolderSystemCalls() and calls ForgetFolderPathFunction, and restores
// both afterwards.
#pragma once

#include "TextCase.h"

#include <windows.h>

#include <string>
#include <vector>

// The full paths, in lower case, of the modules asked for SHGetFolderPathA.
inline std::vector<std::string> g_folderFunctionAskedIn;

inline std::string LowerModulePath(HMODULE module) {
    char path[MAX_PATH] = {};
    ::GetModuleFileNameA(module, path, MAX_PATH);
    return LowerCase(path);
}

inline FARPROC WINAPI RecordedGetProcAddress(HMODULE module, LPCSTR name) {
    g_folderFunctionAskedIn.push_back(LowerModulePath(module));
    return ::GetProcAddress(module, name);
}

inline FARPROC WINAPI ShellWithoutFolderFunction(HMODULE module, LPCSTR name) {
    const std::string path = LowerModulePath(module);
    g_folderFunctionAskedIn.push_back(path);
    const std::string shell = "\\shell32.dll";
    if (path.size() >= shell.size() &&
        path.compare(path.size() - shell.size(), shell.size(), shell) == 0)
        return nullptr;
    return ::GetProcAddress(module, name);
}

inline FARPROC WINAPI NoFolderFunction(HMODULE module, LPCSTR) {
    g_folderFunctionAskedIn.push_back(LowerModulePath(module));
    return nullptr;
}
