// The system's message text for an error code, or a module's message-table
// text, formatted with up to 100 narrow inserts (%1 to %100). Missing inserts
// read as empty text. Nothing is trimmed: a system text keeps its final CR LF.
// Empty text when the system has none.
#pragma once

#include <windows.h>

#include <string>

// Narrow text in the ANSI code page, as FormatMessageA gives it.
std::string FormatMessageText(DWORD messageId, HMODULE module, DWORD languageId,
                              DWORD insertCount, const char* const* inserts);

template <typename Char>
std::basic_string<Char> GetSystemErrorText(DWORD messageId, HMODULE module = nullptr,
                                           DWORD languageId = 0, DWORD insertCount = 0,
                                           const char* const* inserts = nullptr);

template <>
std::string GetSystemErrorText<char>(DWORD messageId, HMODULE module, DWORD languageId,
                                     DWORD insertCount, const char* const* inserts);
template <>
std::wstring GetSystemErrorText<wchar_t>(DWORD messageId, HMODULE module, DWORD languageId,
                                         DWORD insertCount, const char* const* inserts);
