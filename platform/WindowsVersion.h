// Which Windows this is, as the whole program asks it: VerifyVersionInfoA,
// found at run time in the loaded kernel32 (FindSystemFunction). Windows 8.1
// and later answer truly only a program whose compatibility manifest names
// them; to any other they answer as Windows 8 (6.2) would. The program's own
// manifest names Windows Vista to 11, and the test programs that run its
// repair carry the same one. Wine answers as the version set for the program
// in the prefix (its AppDefaults key) says. Questions about 6.2 or earlier
// get the true answer whatever the manifest.
#pragma once

#include <windows.h>

// The answer to "is this Windows major.minor or later". `answered` is false,
// and `orLater` FALSE, where kernel32 lacks VerifyVersionInfoA or
// VerSetConditionMask; else `orLater` is VerifyVersionInfoA's result, nonzero
// for yes.
struct WindowsVersionAnswer {
    bool answered = false;
    BOOL orLater = FALSE;
};

WindowsVersionAnswer AskWindowsVersion(DWORD major, DWORD minor);

// True when this Windows is major.minor or later; false where it cannot be
// asked.
bool IsWindowsVersionOrLater(DWORD major, DWORD minor);
