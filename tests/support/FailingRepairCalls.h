// Stand-ins for the repair's read, write, flush, replace and delete calls
// that fail as a full disk, a failing device or another process at work makes
// them fail, for the resource calls that fail on one embedded manifest, and
// for the lookup of system functions on a kernel that lacks one; the
// rewrite's failing steps as one list. A test puts one into the
// RepairSystemCalls (or SystemFunctionCalls) seam and restores the seam
// afterwards.
#pragma once

#include "RepairSystemCalls.h"

#include <windows.h>

#include <cstdint>
#include <cstring>
#include <string>

inline DWORD g_standInWriteCalls = 0;

// Reads half and reports success.
inline BOOL WINAPI ShortReadFile(HANDLE file, LPVOID data, DWORD size, LPDWORD read,
                                 LPOVERLAPPED overlapped) {
    return ::ReadFile(file, data, size / 2, read, overlapped);
}

// Reads nothing and reports a failing device.
inline BOOL WINAPI FailingReadFile(HANDLE, LPVOID, DWORD, LPDWORD read, LPOVERLAPPED) {
    *read = 0;
    ::SetLastError(ERROR_READ_FAULT);
    return FALSE;
}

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

// One failing step of the repair: its name, and `install`, which puts the
// step's stand-in into the seam.
struct RepairCallFailure {
    const char* name;
    void (*install)(RepairSystemCalls&);
};

// Each step of a rewrite after its new file is made that can fail: the
// write (short, or failing after half), the flush and the replace.
inline constexpr RepairCallFailure ShortWrite = {
    "short write", [](RepairSystemCalls& c) { c.writeFile = ShortWriteFile; }};
inline constexpr RepairCallFailure FailedWrite = {
    "failed write", [](RepairSystemCalls& c) { c.writeFile = FailingWriteFile; }};
inline constexpr RepairCallFailure FailedFlush = {
    "failed flush", [](RepairSystemCalls& c) { c.flushFileBuffers = FailingFlush; }};
inline constexpr RepairCallFailure FailedReplace = {
    "failed replace", [](RepairSystemCalls& c) { c.moveFileEx = FailingMove; }};
inline constexpr RepairCallFailure RewriteFailures[] = {ShortWrite, FailedWrite, FailedFlush,
                                                        FailedReplace};

// The thread's last error and last NT status as a failed system call leaves
// them (RtlNtStatusToDosError records the status it converts).
inline void SetLastErrorFromStatus(LONG status) {
    using ToDosError = ULONG(WINAPI*)(LONG);
    static const auto toDosError = reinterpret_cast<ToDosError>(
        ::GetProcAddress(::GetModuleHandleA("ntdll.dll"), "RtlNtStatusToDosError"));
    ::SetLastError(toDosError(status));
}

// Deletions of g_deletedElsewhere that another process (a virus scanner, an
// overlapping run) is carrying out; other paths are deleted as usual. Wine
// shows neither: it deletes such a file at once.
inline std::string g_deletedElsewhere;
inline int g_deleteAttempts = 0;

// The other process has marked the file for deletion and keeps it open:
// Windows fails every attempt with ERROR_ACCESS_DENIED (STATUS_DELETE_PENDING)
// until it lets go, and the file then is gone.
inline BOOL WINAPI DeletePendingElsewhere(LPCSTR path) {
    if (g_deletedElsewhere != path) return ::DeleteFileA(path);
    ++g_deleteAttempts;
    SetLastErrorFromStatus(static_cast<LONG>(0xC0000056));  // STATUS_DELETE_PENDING
    return FALSE;
}

// The other process has the file open without sharing its deletion, and
// deletes it itself just before the tenth attempt, which still fails with
// the sharing violation.
inline BOOL WINAPI DeletedElsewhereAtTheTenthAttempt(LPCSTR path) {
    if (g_deletedElsewhere != path) return ::DeleteFileA(path);
    if (++g_deleteAttempts == 10) ::DeleteFileA(path);
    SetLastErrorFromStatus(static_cast<LONG>(0xC0000043));  // STATUS_SHARING_VIOLATION
    return FALSE;
}

// The file's security (or a program guarding it) refuses its deletion: every
// attempt fails with ERROR_ACCESS_DENIED from STATUS_ACCESS_DENIED, not from
// STATUS_DELETE_PENDING, and the file stays.
inline BOOL WINAPI DeleteDeniedWithoutPendingDelete(LPCSTR path) {
    if (g_deletedElsewhere != path) return ::DeleteFileA(path);
    ++g_deleteAttempts;
    SetLastErrorFromStatus(static_cast<LONG>(0xC0000022));  // STATUS_ACCESS_DENIED
    return FALSE;
}

// The embedded manifest g_failingResource of this program that cannot be
// found, loaded or locked; the others are as usual.
inline int g_failingResource = 0;
inline HRSRC FailingResource(HMODULE module) {
    return ::FindResourceA(module, MAKEINTRESOURCEA(g_failingResource), MAKEINTRESOURCEA(24));
}
inline HRSRC WINAPI FindResourceFailingOne(HMODULE module, LPCSTR name, LPCSTR type) {
    if (reinterpret_cast<uintptr_t>(name) == static_cast<uintptr_t>(g_failingResource))
        return nullptr;
    return ::FindResourceA(module, name, type);
}
inline HGLOBAL WINAPI LoadResourceFailingOne(HMODULE module, HRSRC resource) {
    if (resource == FailingResource(module)) return nullptr;
    return ::LoadResource(module, resource);
}
inline LPVOID WINAPI LockResourceFailingOne(HGLOBAL loaded) {
    HMODULE module = ::GetModuleHandleA(nullptr);
    if (loaded == ::LoadResource(module, FailingResource(module))) return nullptr;
    return ::LockResource(loaded);
}
// Each step of loading that embedded manifest, failing.
inline constexpr RepairCallFailure ResourceNotFound = {
    "not found", [](RepairSystemCalls& c) { c.findResource = FindResourceFailingOne; }};
inline constexpr RepairCallFailure ResourceNotLoaded = {
    "not loaded", [](RepairSystemCalls& c) { c.loadResource = LoadResourceFailingOne; }};
inline constexpr RepairCallFailure ResourceNotLocked = {
    "not locked", [](RepairSystemCalls& c) { c.lockResource = LockResourceFailingOne; }};
inline constexpr RepairCallFailure ResourceFailures[] = {ResourceNotFound, ResourceNotLoaded,
                                                         ResourceNotLocked};

// A kernel without the function g_missingFunction (an older Windows): the
// lookup finds every other function as usual.
inline const char* g_missingFunction = nullptr;
inline FARPROC WINAPI GetProcAddressLacking(HMODULE module, LPCSTR name) {
    if (std::strcmp(name, g_missingFunction) == 0) return nullptr;
    return ::GetProcAddress(module, name);
}
