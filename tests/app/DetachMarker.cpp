// A DLL that leaves a trace when it is told that it goes: at
// DLL_PROCESS_DETACH, whether by FreeLibrary or at the end of the process,
// it creates the empty file "<its own path>.detached".
#include <windows.h>

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, void*) {
    if (reason != DLL_PROCESS_DETACH) return TRUE;
    char marker[MAX_PATH + 16];
    const DWORD length = ::GetModuleFileNameA(instance, marker, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return TRUE;
    ::lstrcpyA(marker + length, ".detached");
    HANDLE file = ::CreateFileA(marker, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (file != INVALID_HANDLE_VALUE) ::CloseHandle(file);
    return TRUE;
}
