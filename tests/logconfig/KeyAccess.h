// Registry keys a process may not change: one whose write rights are taken
// away, and a process that may not create keys.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

// Takes the write rights on a registry key away from everyone for the life
// of the object (the key's owner keeps the right to give them back).
class ReadOnlyKey {
public:
    ReadOnlyKey(HKEY root, const std::string& path);
    ~ReadOnlyKey();
    ReadOnlyKey(const ReadOnlyKey&) = delete;
    ReadOnlyKey& operator=(const ReadOnlyKey&) = delete;
    bool Applied() const { return applied_; }

private:
    HKEY root_;
    std::string path_;
    std::vector<BYTE> saved_;
    bool applied_ = false;
};

// RegCreateKeyExA as a process gets it that may not create keys below
// HKEY_LOCAL_MACHINE, which Wine never refuses: an existing key is opened,
// a missing one is not created and fails with ERROR_ACCESS_DENIED. Put in
// GetRegistrySystemCalls().regCreateKeyEx.
LONG WINAPI CreateKeyWithoutTheRight(HKEY root, LPCSTR path, DWORD reserved, LPSTR keyClass,
                                     DWORD options, REGSAM access,
                                     LPSECURITY_ATTRIBUTES security, PHKEY key,
                                     LPDWORD disposition);
