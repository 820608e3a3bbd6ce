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

// SHGetFolderPathA from Shell32.dll, else from SHFolder.dll (a Shell32.dll
// before the desktop update lacks it), each loaded from the system folder;
// cached once found (its library stays loaded until the process ends), and
// looked for again on every call while neither has it.
FolderPathFunction ResolveFolderPathFunction();

// Drops the cached function and releases its library: the next shell folder
// looks for the function again.
void ForgetFolderPathFunction();
