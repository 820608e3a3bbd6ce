// DLLs that stand for a broken msxml4.dll, each ending its DllRegisterServer
// in one way of its own (built once per SXS_ENDING_* definition). Each but
// REGISTERS_NOTHING first writes the machine's TypeLib key of the first
// interface back, as a real registration would, so that what the run checks
// afterwards is whole and the ending alone shows:
//   RETURNS_E_FAIL     returns E_FAIL;
//   THROWS             throws a C++ exception of its own run-time (g++,
//                      linked into the DLL), which nothing catches;
//   RAISES_VISUAL_CPP  raises the Visual C++ exception code 0xE06D7363;
//   CUTS_CHAIN         sets FS:[0] to the chain's end marker, then faults;
//   CHAIN_UNMAPPED     points FS:[0] into unmapped memory, then faults;
//   BREAKPOINT         executes int3 with no debugger attached;
//   INFORMATIONAL      raises an informational code, which no frame takes;
//   EXIT_PROCESS_0     ExitProcess(0);
//   EXIT_PROCESS_1     ExitProcess(1);
//   EXIT_3             exit(3) of its C run-time;
//   OTHER_CRT_ABORT    abort of another C run-time than the program's
//                      (ucrtbase.dll, else msvcr100.dll), loaded for it;
//   IGNORED_ABORT      ignores SIGABRT, then calls abort;
//   DETACH_EXIT        returns S_OK, and calls ExitProcess(0) when it is
//                      released (FreeLibrary);
//   PINNED_EXIT_7      pins itself, returns S_OK, and calls ExitProcess(7)
//                      when the process ends;
//   HANGS              never returns; or, where the environment variable
//                      SXS_HANG_EVENTS names two events ("<name>-entered",
//                      "<name>-release"), sets the first and returns S_OK
//                      once the second is set;
//   THREAD_FAULT       takes the unhandled-exception filter away, then
//                      faults on a thread of its own;
//   REGISTERS_NOTHING  returns S_OK and writes nothing;
//   WRITES_REPORT      writes a record of its own, as the re-registration
//                      process would (the magic, "returned", S_OK), into the
//                      report pipe whose handle the command line of its
//                      process names, then returns S_OK;
//   UNMARKED_REPORT    writes a record of the report's size without the
//                      magic ("returned", S_OK) into the report pipe, then
//                      ends the process with the exit code of a report;
//   BEHAVES            returns S_OK.
#include "MarkerFile.h"
#include "MsxmlKeys.h"

#include <windows.h>

#include <csignal>
#include <cstdlib>
#include <string>

namespace {

int* volatile target = nullptr;  // volatile: the compiler cannot see it is null

[[maybe_unused]] void SetChainHead(uintptr_t head) {
    __asm__ __volatile__("movl %0, %%fs:0" : : "r"(head) : "memory");
}

[[maybe_unused]] void WriteFirstTypeLibKey() {
    const std::string path = std::string("Software\\Classes\\") + msxmlkeys::FirstTypeLibKey;
    HKEY key = nullptr;
    if (::RegCreateKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr,
                          &key, nullptr) != ERROR_SUCCESS)
        return;
    const std::string value = msxmlkeys::TypeLibrary;
    ::RegSetValueExA(key, "", 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                     static_cast<DWORD>(value.size() + 1));
    ::RegCloseKey(key);
}

[[maybe_unused]] void Hang() {
    char name[200];
    const DWORD length = ::GetEnvironmentVariableA("SXS_HANG_EVENTS", name, sizeof name - 16);
    if (length == 0 || length >= sizeof name - 16) ::Sleep(INFINITE);
    const std::string events = name;
    HANDLE entered = ::OpenEventA(EVENT_MODIFY_STATE, FALSE, (events + "-entered").c_str());
    HANDLE release = ::OpenEventA(SYNCHRONIZE, FALSE, (events + "-release").c_str());
    if (!entered || !release) ::Sleep(INFINITE);
    ::SetEvent(entered);
    ::WaitForSingleObject(release, INFINITE);
    ::CloseHandle(entered);
    ::CloseHandle(release);
}

// The second argument of the process's command line: the report pipe's
// handle, in decimal.
[[maybe_unused]] void WriteIntoTheReport(DWORD magic = 0x52525853) {
    const char* at = ::GetCommandLineA();
    for (int blanks = 0; *at && blanks < 2; ++at)
        if (*at == ' ') ++blanks;
    const auto pipe = reinterpret_cast<HANDLE>(std::strtoul(at, nullptr, 10));
    const DWORD forged[] = {magic, 4, 0};
    DWORD written = 0;
    ::WriteFile(pipe, forged, sizeof forged, &written, nullptr);
}

[[maybe_unused]] DWORD WINAPI Fault(void*) {
    *target = 1;
    return 0;
}

[[maybe_unused]] void AbortOfAnotherRunTime() {
    for (const char* name : {"ucrtbase.dll", "msvcr100.dll"}) {
        if (HMODULE runTime = ::LoadLibraryA(name)) {
            if (auto abortThere = reinterpret_cast<void(__cdecl*)()>(
                    ::GetProcAddress(runTime, "abort")))
                abortThere();
        }
    }
}

}  // namespace

// When the DLL is unloaded, or the process ends through ExitProcess, it
// leaves an empty "<its own path>.detached" (a process ended by
// TerminateProcess gives it no such call); then the detach endings end the
// process.
extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
    if (reason != DLL_PROCESS_DETACH) return TRUE;
    LeaveMarkerFile(instance, ".detached");
#if defined(SXS_ENDING_DETACH_EXIT)
    if (!reserved) ::ExitProcess(0);  // released by FreeLibrary
#elif defined(SXS_ENDING_PINNED_EXIT_7)
    if (reserved) ::ExitProcess(7);  // the process ends
#else
    (void)reserved;
#endif
    return TRUE;
}

extern "C" __declspec(dllexport) HRESULT WINAPI DllRegisterServer() {
#if !defined(SXS_ENDING_REGISTERS_NOTHING)
    WriteFirstTypeLibKey();
#endif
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
#elif defined(SXS_ENDING_EXIT_PROCESS_0)
    ::ExitProcess(0);
#elif defined(SXS_ENDING_EXIT_PROCESS_1)
    ::ExitProcess(1);
#elif defined(SXS_ENDING_EXIT_3)
    std::exit(3);
#elif defined(SXS_ENDING_OTHER_CRT_ABORT)
    AbortOfAnotherRunTime();
#elif defined(SXS_ENDING_IGNORED_ABORT)
    std::signal(SIGABRT, SIG_IGN);
    std::abort();
#elif defined(SXS_ENDING_DETACH_EXIT)
#elif defined(SXS_ENDING_PINNED_EXIT_7)
    HMODULE self = nullptr;
    ::GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_PIN | GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS,
                         reinterpret_cast<LPCSTR>(&DllMain), &self);
#elif defined(SXS_ENDING_HANGS)
    Hang();
#elif defined(SXS_ENDING_THREAD_FAULT)
    ::SetUnhandledExceptionFilter(nullptr);
    if (HANDLE thread = ::CreateThread(nullptr, 0, Fault, nullptr, 0, nullptr))
        ::WaitForSingleObject(thread, INFINITE);
#elif defined(SXS_ENDING_WRITES_REPORT)
    WriteIntoTheReport();
#elif defined(SXS_ENDING_UNMARKED_REPORT)
    WriteIntoTheReport(0);
    ::ExitProcess(0x52524F4B);  // "RROK", the exit code of a report
#elif defined(SXS_ENDING_REGISTERS_NOTHING) || defined(SXS_ENDING_BEHAVES)
#else
#error "no SXS_ENDING_* chosen"
#endif
    return S_OK;
}
