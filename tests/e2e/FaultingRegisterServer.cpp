// A DLL that stands for a corrupt msxml4.dll: its DllRegisterServer writes
// through a null pointer (an access violation).
#include <windows.h>

namespace {

int* volatile target = nullptr;  // volatile: the compiler cannot see it is null

}  // namespace

extern "C" __declspec(dllexport) HRESULT WINAPI DllRegisterServer() {
    *target = 1;
    return S_OK;
}
