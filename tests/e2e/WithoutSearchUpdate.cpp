// The program's own WinMain, run as if kernel32 lacked SetDefaultDllDirectories
// (XP, 2003, Vista and 7 without the DLL-search update): the start step then
// takes the preload path and msxml4.dll is loaded with the altered search
// path. Everything else is the shipped program's code.
#include "SystemFunctionCalls.h"
#include "SystemLibrary.h"

#include <windows.h>

#include <cstring>

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int);

namespace {

FARPROC WINAPI WithoutSearchUpdate(HMODULE module, LPCSTR name) {
    const bool byName = (reinterpret_cast<ULONG_PTR>(name) >> 16) != 0;
    if (byName && std::strcmp(name, "SetDefaultDllDirectories") == 0) return nullptr;
    return ::GetProcAddress(module, name);
}

// What the C run-time hands WinMain: the command line after the program's
// name and the blanks that follow it.
char* ArgumentsAfterProgramName() {
    char* at = ::GetCommandLineA();
    const bool quoted = *at == '"';
    if (quoted) ++at;
    while (*at != '\0' && (quoted ? *at != '"' : *at != ' ' && *at != '\t')) ++at;
    if (quoted && *at == '"') ++at;
    while (*at == ' ' || *at == '\t') ++at;
    return at;
}

}  // namespace

// A GUI program's start-up code calls main when the program has one.
int main() {
    GetSystemFunctionCalls().getProcAddress = WithoutSearchUpdate;
    return WinMain(::GetModuleHandleA(nullptr), nullptr, ArgumentsAfterProgramName(),
                   SW_SHOWNORMAL);
}
