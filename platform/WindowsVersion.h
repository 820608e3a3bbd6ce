// Which Windows this is, as the whole program asks it: VerifyVersionInfoA,
// found at run time in the loaded kernel32 (FindSystemFunction). Windows 8.1
// and later answer a program without a compatibility manifest, as this one
// is, as Windows 8 (6.2) would, and Wine as the version set for the program
// in the prefix (its AppDefaults key) says: ask only about 6.2 or earlier to
// get the true answer.
#pragma once

#include <windows.h>

// The answer to "is this Windows major.minor or later". `answered` is false,
// and `passed` FALSE, where kernel32 lacks VerifyVersionInfoA or
// VerSetConditionMask; else `passed` is VerifyVersionInfoA's result, nonzero
// for yes.
struct WindowsVersionTest {
    bool answered = false;
    BOOL passed = FALSE;
};

WindowsVersionTest TestWindowsVersion(DWORD major, DWORD minor);

// True when this Windows is major.minor or later; false where it cannot be
// asked.
bool IsWindowsVersionOrLater(DWORD major, DWORD minor);
