// A DLL that stands in for msxml4.dll and whose DllRegisterServer succeeds,
// leaving the error mode it ran under in the process's environment variable
// SXS_REGISTRATION_ERROR_MODE (in hex), for the program that loaded it.
#include <windows.h>

#include <cstdio>

extern "C" __declspec(dllexport) HRESULT WINAPI DllRegisterServer() {
    // SetErrorMode gives the mode before it; XP has no GetErrorMode.
    const UINT mode = ::SetErrorMode(0);
    ::SetErrorMode(mode);
    char text[16];
    std::snprintf(text, sizeof text, "0x%X", mode);
    ::SetEnvironmentVariableA("SXS_REGISTRATION_ERROR_MODE", text);
    return S_OK;
}
