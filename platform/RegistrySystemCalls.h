// The registry call whose failure Windows does not produce on demand: a key
// that the process may not create (Wine lets every process create keys below
// HKEY_LOCAL_MACHINE). Tests replace it and restore it; the program never
// changes it.
#pragma once

#include <windows.h>

struct RegistrySystemCalls {
    LONG(WINAPI* regCreateKeyEx)(HKEY, LPCSTR, DWORD, LPSTR, DWORD, REGSAM,
                                 LPSECURITY_ATTRIBUTES, PHKEY, LPDWORD) = ::RegCreateKeyExA;
};

RegistrySystemCalls& GetRegistrySystemCalls();
