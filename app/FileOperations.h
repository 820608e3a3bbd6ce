// File operations on wide paths, made through the ANSI Win32 functions.
// A path that cannot be converted to the ANSI code page becomes empty text.
#pragma once

#include "UniqueHandle.h"

#include <string>

DWORD GetAttributesByPath(const std::wstring& path);
bool FileExists(const std::wstring& path);  // exists and is no directory
void SetAttributesByPath(const std::wstring& path, DWORD attributes);
bool DeleteFileByPath(const std::wstring& path);
FileHandle CreateFileByPath(const std::wstring& path, DWORD creationDisposition,
                            DWORD desiredAccess, DWORD shareMode, DWORD flagsAndAttributes,
                            SECURITY_ATTRIBUTES* securityAttributes, HANDLE templateFile);
