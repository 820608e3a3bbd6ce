// DLLs that stand for a broken msxml4.dll, each ending its DllRegisterServer
// in one way of its own (built once per SXS_ENDING_* definition):
//   RETURNS_E_FAIL     returns E_FAIL;
//   THROWS             throws a C++ exception of its own run-time (g++,
//                      linked into the DLL), which nothing catches;
//   RAISES_VISUAL_CPP  raises the Visual C++ exception code 0xE06D7363;
//   CUTS_CHAIN         sets FS:[0] to the chain's end marker, then faults;
//   CHAIN_UNMAPPED     points FS:[0] into unmapped memory, then faults;
//   BREAKPOINT         executes int3 with no debugger attached;
//   INFORMATIONAL      raises an informational code, which no frame takes.
#include <windows.h>

namespace {

int* volatile target = nullptr;  // volatile: the compiler cannot see it is null

[[maybe_unused]] void SetChainHead(uintptr_t head) {
    __asm__ __volatile__("movl %0, %%fs:0" : : "r"(head) : "memory");
}

}  // namespace

extern "C" __declspec(dllexport) HRESULT WINAPI DllRegisterServer() {
#if defined(SXS_ENDING_RETURNS_E_FAIL)
    return E_FAIL;
#elif defined(SXS_ENDING_THROWS)
    throw 7;
#elif defined(SXS_ENDING_RAISES_VISUAL_CPP)
    ::RaiseException(0xE06D7363, EXCEPTION_NONCONTINUABLE, 0, nullptr);
#elif defined(SXS_ENDING_CUTS_CHAIN)
    SetChainHead(0xFFFFFFFF);
    *target = 1;
#elif defined(SXS_ENDING_CHAIN_UNMAPPED)
    SetChainHead(0x10);  // the first page of the address space is never mapped
    *target = 1;
#elif defined(SXS_ENDING_BREAKPOINT)
    __asm__ __volatile__("int3");
#elif defined(SXS_ENDING_INFORMATIONAL)
    ::RaiseException(0x60000001, 0, 0, nullptr);
#else
#error "no SXS_ENDING_* chosen"
#endif
    return S_OK;
}

// When the DLL is unloaded, or the process ends through ExitProcess, it
// leaves an empty "<its own path>.detached"; a process ended by
// TerminateProcess gives it no such call.
extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, void*) {
    if (reason != DLL_PROCESS_DETACH) return TRUE;
    char record[MAX_PATH + 16];
    const DWORD length = ::GetModuleFileNameA(instance, record, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return TRUE;
    ::lstrcpyA(record + length, ".detached");
    HANDLE file = ::CreateFileA(record, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (file != INVALID_HANDLE_VALUE) ::CloseHandle(file);
    return TRUE;
}
