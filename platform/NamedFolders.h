// Paths of well-known folders by name ("Windows", "Temporary", ...).
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

// Selects the temporary-files folder; no shell folder id.
constexpr uint32_t TemporaryFolderId = 0x80000000u;

// The folder's path, or empty text when the name (compared without regard to
// case) is unknown or the system gives no path. Shell folders come without a
// trailing backslash, the temporary folder with one.
std::wstring GetNamedFolderPath(const wchar_t* name);

using FolderPathFunction = HRESULT(WINAPI*)(HWND owner, int folder, HANDLE token, DWORD flags,
                                            char* path);

// SHGetFolderPathA from Shell32.dll, else from SHFolder.dll, each loaded from
// the system folder; cached once found (its library stays loaded until the
// process ends), and looked for again on every call while neither has it.
FolderPathFunction ResolveFolderPathFunction();

// The folder lookup's system call whose failure Windows does not produce on
// demand: the GetProcAddress that asks each library for SHGetFolderPathA,
// which a Shell32.dll before the desktop update lacks. Tests replace it, then
// forget the cached function; the program never changes it.
struct FolderSystemCalls {
    FARPROC(WINAPI* getProcAddress)(HMODULE, LPCSTR) = ::GetProcAddress;
};

inline FolderSystemCalls& GetFolderSystemCalls() {
    static FolderSystemCalls calls;
    return calls;
}

// Drops the cached function and releases its library: the next shell folder
// looks for the function again.
void ForgetFolderPathFunction();
