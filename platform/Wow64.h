// Whether the program runs as a 32-bit process on 64-bit Windows (WoW64),
// and where its system folder really is there. Both functions are looked up
// in kernel32 at run time: Windows XP before SP2 lacks IsWow64Process.
#pragma once

#include <string>

// True when the process runs under WoW64; false on 32-bit Windows, and
// where the system cannot say (the function missing or failing).
bool IsRunningUnderWow64();

// The folder that the system folder of a 32-bit process stands for under
// WoW64 ("C:\Windows\SysWOW64"), from GetSystemWow64DirectoryA, without a
// trailing backslash. Empty where the system has no such folder (32-bit
// Windows) or cannot name it.
std::string GetWow64SystemFolder();
