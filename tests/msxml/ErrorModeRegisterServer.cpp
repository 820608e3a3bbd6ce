// A DLL that stands in for msxml4.dll and whose DllRegisterServer succeeds,
// leaving the error mode it ran under (in hex) in the file
// registration-mode.txt of the current folder, for the program that started
// the re-registration.
#include <windows.h>

#include <cstdio>

extern "C" __declspec(dllexport) HRESULT WINAPI DllRegisterServer() {
    // SetErrorMode gives the mode before it; XP has no GetErrorMode.
    const UINT mode = ::SetErrorMode(0);
    ::SetErrorMode(mode);
    FILE* report = std::fopen("registration-mode.txt", "wb");
    if (report) {
        std::fprintf(report, "0x%X", mode);
        std::fclose(report);
    }
    return S_OK;
}
