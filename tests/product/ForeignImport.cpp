// An executable that imports version.dll, a DLL outside the system's known
// ones: the shipped-executable check must refuse it.
#include <windows.h>
#include <winver.h>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    DWORD ignored = 0;
    return static_cast<int>(::GetFileVersionInfoSizeA("sxsmender.exe", &ignored));
}
