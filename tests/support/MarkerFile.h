// The trace a stand-in DLL leaves for a test: the empty file "<the DLL's own
// path><suffix>" (".ran", ".detached"), made from DllMain with nothing but
// kernel32, so that any DLL of the tests can leave one.
#pragma once

#include <windows.h>

inline void LeaveMarkerFile(HINSTANCE dll, const char* suffix) {
    char marker[MAX_PATH + 16];
    const DWORD length = ::GetModuleFileNameA(dll, marker, MAX_PATH);
    if (length == 0 || length >= MAX_PATH || ::lstrlenA(suffix) >= 16) return;
    ::lstrcpyA(marker + length, suffix);
    HANDLE file = ::CreateFileA(marker, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (file != INVALID_HANDLE_VALUE) ::CloseHandle(file);
}
