// The few system calls of the repair whose failures Windows does not produce
// on demand (a short write, a failed flush or replace, a resource that
// cannot be found, loaded or locked, a kernel without the version functions). Tests replace one entry
// and restore it; the program never changes them.
#pragma once

#include <windows.h>

struct RepairSystemCalls {
    HRSRC(WINAPI* findResource)(HMODULE, LPCSTR, LPCSTR) = ::FindResourceA;
    HGLOBAL(WINAPI* loadResource)(HMODULE, HRSRC) = ::LoadResource;
    LPVOID(WINAPI* lockResource)(HGLOBAL) = ::LockResource;
    BOOL(WINAPI* writeFile)(HANDLE, LPCVOID, DWORD, LPDWORD, LPOVERLAPPED) = ::WriteFile;
    BOOL(WINAPI* flushFileBuffers)(HANDLE) = ::FlushFileBuffers;
    BOOL(WINAPI* moveFileEx)(LPCSTR, LPCSTR, DWORD) = ::MoveFileExA;
    FARPROC(WINAPI* getProcAddress)(HMODULE, LPCSTR) = ::GetProcAddress;
};

RepairSystemCalls& GetRepairSystemCalls();
