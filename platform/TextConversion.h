// Conversions of text: between UTF-16 and the system's ANSI code page, from
// UTF-16 into a code page the caller names, and from UTF-16 to UTF-8.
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

// UTF-16 to UTF-8 unit by unit, without the system's conversion; a surrogate
// without its partner becomes the three-byte sequence of its own value.
std::string WideToUtf8(const std::wstring& text);
std::string WideToUtf8(const wchar_t* text, size_t length);

// UTF-16 to the given code page (CP_ACP, CP_THREAD_ACP, ...), with default
// substitution for unmapped characters. Empty on failure.
std::string WideToCodePage(const wchar_t* text, size_t length, UINT codePage);

// UTF-16 to the given code page (CP_ACP or a code page's number), exactly:
// false, with `converted` empty, when the code page holds a character of the
// text only as a best fit (code page 1252 has "O" for the Greek capital
// omega) or not at all (the default character), or the conversion fails. A
// path read as UTF-16 goes through it before an ANSI call is made with it,
// so that no other folder than the one named is ever taken. The empty text
// converts to itself.
bool WideToCodePageExact(const wchar_t* text, size_t length, UINT codePage,
                         std::string& converted);
// The same into the ANSI code page.
bool WideToAnsiExact(const std::wstring& text, std::string& converted);
