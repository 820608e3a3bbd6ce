// A DLL that leaves a trace when it is told that it goes: at
// DLL_PROCESS_DETACH, whether by FreeLibrary or at the end of the process,
// it creates the empty file "<its own path>.detached".
#include "MarkerFile.h"

#include <windows.h>

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, void*) {
    if (reason != DLL_PROCESS_DETACH) return TRUE;
    LeaveMarkerFile(instance, ".detached");
    return TRUE;
}
