// Takes the write rights on a registry key away from everyone for the life
// of the object (the key's owner keeps the right to give them back).
#pragma once

#include <windows.h>

#include <string>
#include <vector>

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
