// Conversions between UTF-16 and the system's ANSI code page.
#pragma once

#include <windows.h>

#include <string>

// ANSI code page to UTF-16 (MultiByteToWideChar, CP_ACP). Empty on failure.
std::wstring AnsiToWide(const char* text);
std::wstring AnsiToWide(const std::string& text);

// UTF-16 to the ANSI code page (WideCharToMultiByte, CP_ACP, default
// substitution for unmapped characters). Empty on failure.
std::string WideToAnsi(const wchar_t* text);
std::string WideToAnsi(const std::wstring& text);

// UTF-16 to the given code page (CP_ACP, CP_THREAD_ACP, ...), with default
// substitution for unmapped characters. Empty on failure.
std::string WideToCodePage(const wchar_t* text, size_t length, UINT codePage);
