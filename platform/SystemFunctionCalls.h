// How every function of the program that is found at run time is asked for.
// Tests replace the call to stand for a system that lacks a function (a
// kernel without the DLL-search update or the version functions, a shell
// without SHGetFolderPathA) and restore it; the program never changes it.
#pragma once

#include <windows.h>

struct SystemFunctionCalls {
    FARPROC(WINAPI* getProcAddress)(HMODULE, LPCSTR) = ::GetProcAddress;
};

SystemFunctionCalls& GetSystemFunctionCalls();
