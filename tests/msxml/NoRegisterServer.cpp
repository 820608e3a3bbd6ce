// A DLL that can be loaded in place of msxml4.dll but has no DllRegisterServer.
#include <windows.h>

extern "C" __declspec(dllexport) int NotTheRegistrationEntry() { return 0; }
