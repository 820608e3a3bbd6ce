// The logging library's system calls whose outcomes Windows does not produce
// on demand: a short or failed write of the log file, and another writer
// creating the log between this one's two opens. Tests replace them and
// restore them; the library never changes them.
#pragma once

#include <windows.h>

struct LogSystemCalls {
    BOOL(WINAPI* writeFile)(HANDLE, LPCVOID, DWORD, LPDWORD, LPOVERLAPPED) = ::WriteFile;
    HANDLE(WINAPI* createFile)(LPCSTR, DWORD, DWORD, LPSECURITY_ATTRIBUTES, DWORD, DWORD,
                               HANDLE) = ::CreateFileA;
};

LogSystemCalls& GetLogSystemCalls();
