// Texts of the program's message table, and its own version.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

// Formatted ANSI text of a message-table entry (the system's messages when
// `module` is null) with up to 100 inserts; empty when it cannot be formatted.
std::string LoadMessageText(DWORD messageId, HMODULE module, DWORD languageId,
                            DWORD insertCount, const char* const* inserts);

// File version of a file or of a module's file: the most significant double
// word in the high half, the least significant in the low half; 0 on failure.
uint64_t GetFileVersion(const char* path);
uint64_t GetModuleVersion(HMODULE module);
