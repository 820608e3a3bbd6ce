// The logging library's system call whose failure Windows does not produce
// on demand: a short or failed write of the log file. Tests replace it and
// restore it; the library never changes it.
#pragma once

#include <windows.h>

struct LogSystemCalls {
    BOOL(WINAPI* writeFile)(HANDLE, LPCVOID, DWORD, LPDWORD, LPOVERLAPPED) = ::WriteFile;
};

inline LogSystemCalls& GetLogSystemCalls() {
    static LogSystemCalls calls;
    return calls;
}
