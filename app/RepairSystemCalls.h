// The few system calls of the repair whose failures Windows does not produce
// on demand, or Wine not at all (a short read or write, a failed flush or
// replace, a resource that cannot be found, loaded or locked, a deletion
// another process has begun, a process this one may not ask about). Tests
// replace one entry and restore it; the program never changes them.
#pragma once

#include <windows.h>

struct RepairSystemCalls {
    HRSRC(WINAPI* findResource)(HMODULE, LPCSTR, LPCSTR) = ::FindResourceA;
    HGLOBAL(WINAPI* loadResource)(HMODULE, HRSRC) = ::LoadResource;
    LPVOID(WINAPI* lockResource)(HGLOBAL) = ::LockResource;
    BOOL(WINAPI* readFile)(HANDLE, LPVOID, DWORD, LPDWORD, LPOVERLAPPED) = ::ReadFile;
    BOOL(WINAPI* writeFile)(HANDLE, LPCVOID, DWORD, LPDWORD, LPOVERLAPPED) = ::WriteFile;
    BOOL(WINAPI* flushFileBuffers)(HANDLE) = ::FlushFileBuffers;
    BOOL(WINAPI* moveFileEx)(LPCSTR, LPCSTR, DWORD) = ::MoveFileExA;
    BOOL(WINAPI* deleteFile)(LPCSTR) = ::DeleteFileA;
    HANDLE(WINAPI* openProcess)(DWORD, BOOL, DWORD) = ::OpenProcess;
};

RepairSystemCalls& GetRepairSystemCalls();
