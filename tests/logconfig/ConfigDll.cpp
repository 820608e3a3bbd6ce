// Test DLL that uses the logging library with its own module handle.
#include "ConfigRun.h"

namespace {
HMODULE g_module = nullptr;
}

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, void*) {
    if (reason == DLL_PROCESS_ATTACH) g_module = instance;
    return TRUE;
}

extern "C" __declspec(dllexport) int __cdecl RunConfigClientInDll(int argc, char** argv) {
    return RunConfigClient(g_module, argc, argv);
}
