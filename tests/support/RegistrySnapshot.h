// A copy of a registry key with its values and subkeys, taken when the object
// is made and put back when it goes (or on Restore): tests change keys of the
// prefix that other programs rely on and must leave them as they found them.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

class RegistrySnapshot {
public:
    RegistrySnapshot(HKEY root, const std::string& path);
    ~RegistrySnapshot();
    RegistrySnapshot(const RegistrySnapshot&) = delete;
    RegistrySnapshot& operator=(const RegistrySnapshot&) = delete;

    // Deletes the key as it is now and writes back the copy (or leaves the
    // key deleted when it did not exist).
    void Restore() const;
    bool Existed() const { return existed_; }

private:
    struct Value {
        std::string name;
        DWORD type;
        std::string data;
    };
    struct Key {
        std::string path;  // below the root
        std::vector<Value> values;
    };

    HKEY root_;
    std::string path_;
    bool existed_ = false;
    std::vector<Key> keys_;  // parents before their subkeys
};
