#include "WindowsVersion.h"

#include "SystemLibrary.h"

#include <cstring>

WindowsVersionAnswer AskWindowsVersion(DWORD major, DWORD minor) {
    using VerifyVersionInfoFunction = BOOL(WINAPI*)(OSVERSIONINFOEXA*, DWORD, DWORDLONG);
    using VerSetConditionMaskFunction = ULONGLONG(WINAPI*)(ULONGLONG, DWORD, BYTE);
    // Both looked up on every question: tests stand for a kernel without them.
    const auto verifyVersionInfo = reinterpret_cast<VerifyVersionInfoFunction>(
        FindSystemFunction("kernel32.dll", "VerifyVersionInfoA"));
    const auto verSetConditionMask = reinterpret_cast<VerSetConditionMaskFunction>(
        FindSystemFunction("kernel32.dll", "VerSetConditionMask"));
    WindowsVersionAnswer answer;
    if (!verifyVersionInfo || !verSetConditionMask) return answer;

    OSVERSIONINFOEXA version;
    std::memset(&version, 0, sizeof(version));
    version.dwOSVersionInfoSize = sizeof(version);
    version.dwMajorVersion = major;
    version.dwMinorVersion = minor;
    ULONGLONG conditions = 0;
    conditions = verSetConditionMask(conditions, VER_MAJORVERSION, VER_GREATER_EQUAL);
    conditions = verSetConditionMask(conditions, VER_MINORVERSION, VER_GREATER_EQUAL);
    answer.answered = true;
    answer.orLater = verifyVersionInfo(&version, VER_MAJORVERSION | VER_MINORVERSION, conditions);
    return answer;
}

bool IsWindowsVersionOrLater(DWORD major, DWORD minor) {
    return AskWindowsVersion(major, minor).orLater != FALSE;
}
