// Inside the logging library: the pieces of InitLogging that live in their
// own source files.
#pragma once

#include "LogSettings.h"
#include "LogState.h"

#include <windows.h>

// The rights with which the logging configuration opens or creates the keys
// it may write to.
constexpr REGSAM LogKeyWriteAccess = KEY_READ | KEY_SET_VALUE | KEY_CREATE_SUB_KEY;

// Makes `path` a full path in `fullPath`, lower-cased in place under the
// rules of the ANSI code page (double-byte characters included). Returns its
// length, or 0 when there is no full path or it does not fit into MAX_PATH
// characters; `fullPath` is then unchanged. `name` receives the start of the
// file-name part inside `fullPath`, or null when the path ends in a
// backslash.
DWORD MakeLowerCaseFullPath(const char* path, char (&fullPath)[MAX_PATH], const char*& name);

// Sets logFilePath and logFileName: the "LogFilePath" of the per-executable
// key when it is usable, else the executable's path with ".log" in place of
// its extension. `executableKey` may be null. False, with neither set, when
// "LogFilePath" is a REG_SZ that the ANSI code page holds only as a best fit
// or not at all: logging then stays off.
bool SetLogFileLocation(HKEY executableKey);

// Fills both category caches from the values of the open categories key.
void PreloadCategories(HKEY categoriesKey);
