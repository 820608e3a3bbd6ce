// The shell's calls that show something to the user: the outcome's message
// box and the support article. Tests replace them to see what the shell
// asks for (the style of the box above all, which Wine does not show
// without a display) and restore them; the program never changes them.
#pragma once

#include <windows.h>
#include <shellapi.h>

struct ShellSystemCalls {
    int(WINAPI* messageBox)(HWND, LPCSTR, LPCSTR, UINT) = ::MessageBoxA;
    HINSTANCE(WINAPI* shellExecute)(HWND, LPCSTR, LPCSTR, LPCSTR, LPCSTR, INT) = ::ShellExecuteA;
};

ShellSystemCalls& GetShellSystemCalls();
