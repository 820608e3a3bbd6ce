// Registry access for every part of the program: keys opened or created,
// flags read and written, values, strings and value names read. Every
// function takes ANSI key paths and value names. When the underlying call
// fails it leaves the Win32 status as the thread's last error and reports
// failure through its result; on success the last error is left alone.
#pragma once

#include "UniqueHandle.h"

#include <string>
#include <vector>

// RegOpenKeyExA with options 0. An invalid key on failure.
RegistryKey OpenRegistryKey(HKEY root, const char* path, REGSAM access);

// RegCreateKeyExA: opens the key, or creates it with any missing parents.
RegistryKey CreateRegistryKey(HKEY root, const char* path, REGSAM access);

// A REG_DWORD of 4 bytes, non-zero meaning true. Any other type or size
// gives false with ERROR_INVALID_DATA as the last error.
bool ReadRegistryFlag(HKEY key, const char* name);

// Writes the flag as REG_DWORD 1 or 0.
bool WriteRegistryFlag(HKEY key, const char* name, bool flag);

bool RegistryValueExists(HKEY key, const char* name);

// RegQueryValueExA with the caller's type output, buffer and size (in: the
// buffer's size in bytes; out: the bytes stored).
bool ReadRegistryValue(HKEY key, const char* name, DWORD* type, void* buffer, DWORD* size);

// A REG_SZ or REG_EXPAND_SZ value's text as stored (up to its first NUL),
// nothing expanded; `type` tells which. Other value types fail with
// ERROR_INVALID_DATA.
bool ReadRegistryString(HKEY key, const char* name, DWORD& type, std::string& data);

// A REG_SZ (converted from the ANSI code page) or REG_EXPAND_SZ (expanded)
// value as UTF-16 text. False, with `text` left empty, on any failure;
// other value types fail with ERROR_INVALID_DATA.
bool ReadRegistryText(HKEY key, const char* name, std::wstring& text);

// The same as ANSI text: REG_SZ unchanged, REG_EXPAND_SZ expanded.
bool ReadRegistryText(HKEY key, const char* name, std::string& text);

// Environment-variable expansion of ANSI text, converted to UTF-16.
std::wstring ExpandEnvironmentText(const char* text);

// The key's value names in the order the registry enumerates them.
std::vector<std::string> EnumerateValueNames(HKEY key);

// A REG_SZ or REG_EXPAND_SZ value's text as stored (up to its first NUL),
// read as UTF-16 (RegQueryValueExW), nothing expanded; `type` tells which.
// Other value types fail with ERROR_INVALID_DATA.
bool ReadRegistryWideString(HKEY key, const char* name, DWORD& type, std::wstring& data);

// The same text in the ANSI code page, converted exactly (WideToAnsiExact).
// A text that the code page holds only as a best fit or not at all names
// something else than what is stored: it fails with
// ERROR_NO_UNICODE_TRANSLATION, `data` empty. The ANSI read of the value
// would give its best fit without a word.
bool ReadRegistryStringExact(HKEY key, const char* name, DWORD& type, std::string& data);
