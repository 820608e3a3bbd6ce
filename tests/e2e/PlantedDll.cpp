// A DLL that stands for one planted beside the program or in its current
// folder under the name of a library the program loads (version.dll,
// psapi.dll, shfolder.dll, msxml4.dll, uxtheme.dll and the others that system
// DLLs load by name): when its DllMain runs it creates "<its own path>.ran".
// It exports what the program would look up in the program's own libraries,
// and what the stand-in msxml4.dll imports from its helper, so that a load of
// it goes all the way.
#include "MarkerFile.h"

#include <windows.h>

extern "C" {

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, void*) {
    if (reason != DLL_PROCESS_ATTACH) return TRUE;
    LeaveMarkerFile(instance, ".ran");
    return TRUE;
}

__declspec(dllexport) DWORD WINAPI GetFileVersionInfoSizeA(const char*, DWORD*) { return 0; }
__declspec(dllexport) BOOL WINAPI GetFileVersionInfoA(const char*, DWORD, DWORD, void*) {
    return FALSE;
}
__declspec(dllexport) BOOL WINAPI VerQueryValueA(const void*, const char*, void**, UINT*) {
    return FALSE;
}
// Wine's own user32 asks version.dll for the wide forms.
__declspec(dllexport) DWORD WINAPI GetFileVersionInfoSizeW(const wchar_t*, DWORD*) { return 0; }
__declspec(dllexport) BOOL WINAPI GetFileVersionInfoW(const wchar_t*, DWORD, DWORD, void*) {
    return FALSE;
}
__declspec(dllexport) BOOL WINAPI VerQueryValueW(const void*, const wchar_t*, void**, UINT*) {
    return FALSE;
}
__declspec(dllexport) BOOL WINAPI GetProcessMemoryInfo(HANDLE, void*, DWORD) { return FALSE; }
__declspec(dllexport) HRESULT WINAPI SHGetFolderPathA(HWND, int, HANDLE, DWORD, char*) {
    return E_FAIL;
}
__declspec(dllexport) HRESULT WINAPI DllRegisterServer() { return S_OK; }
__declspec(dllexport) void RegisterFirstInterface() {}

}  // extern "C"
