// Stand-ins for the repair's write, flush and replace calls that fail as a
// full disk or a failing device makes them fail. A test puts one into the
// RepairSystemCalls seam and restores the seam afterwards.
#pragma once

#include <windows.h>

inline DWORD g_standInWriteCalls = 0;

// Writes half and reports success.
inline BOOL WINAPI ShortWriteFile(HANDLE file, LPCVOID data, DWORD size, LPDWORD written,
                                  LPOVERLAPPED overlapped) {
    ++g_standInWriteCalls;
    return ::WriteFile(file, data, size / 2, written, overlapped);
}

// Writes half and reports a full disk.
inline BOOL WINAPI FailingWriteFile(HANDLE file, LPCVOID data, DWORD size, LPDWORD written,
                                    LPOVERLAPPED overlapped) {
    ++g_standInWriteCalls;
    ::WriteFile(file, data, size / 2, written, overlapped);
    ::SetLastError(ERROR_DISK_FULL);
    return FALSE;
}

inline BOOL WINAPI FailingFlush(HANDLE) {
    ::SetLastError(ERROR_WRITE_FAULT);
    return FALSE;
}

inline BOOL WINAPI FailingMove(LPCSTR, LPCSTR, DWORD) {
    ::SetLastError(ERROR_WRITE_PROTECT);
    return FALSE;
}
