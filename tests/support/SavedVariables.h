// Environment variables that the tests change and put back when the object
// goes: a value of the machine's Environment key (what the program may rely
// on), and a variable of the user's own environment (what it must not).
// Programs that change or depend on the machine's key take the ctest lock
// "machine-environment".
#pragma once

#include <windows.h>

#include <string>

// The machine's Environment key below HKEY_LOCAL_MACHINE.
const char* const MachineEnvironmentKey =
    "System\\CurrentControlSet\\Control\\Session Manager\\Environment";

// One value of the machine's Environment key ("Path", say, or "" for the
// key's default value), saved when the object is made; written back, or
// deleted again when it did not exist, when it goes. Only this value is
// touched: programs started from the host build their environment from
// this key.
class SavedMachineVariable {
public:
    explicit SavedMachineVariable(std::string name);
    ~SavedMachineVariable();
    SavedMachineVariable(const SavedMachineVariable&) = delete;
    SavedMachineVariable& operator=(const SavedMachineVariable&) = delete;

    void Set(const std::string& value, DWORD type = REG_SZ) const;
    // The value as it was, with `entries` (separated by ';') in front of it,
    // of the type it had (REG_EXPAND_SZ when it did not exist).
    void Prepend(const std::string& entries) const;

private:
    std::string name_;
    bool existed_ = false;
    DWORD type_ = REG_EXPAND_SZ;
    std::string data_;  // as stored, NUL included
};

// A variable of the user's own environment: in HKEY_CURRENT_USER\Environment,
// where the user sets it, and in this process's environment, which the
// programs it starts inherit (as an elevated program inherits its user's).
// Both put back when the object goes.
class SavedUserVariable {
public:
    explicit SavedUserVariable(std::string name);
    ~SavedUserVariable();
    SavedUserVariable(const SavedUserVariable&) = delete;
    SavedUserVariable& operator=(const SavedUserVariable&) = delete;

    void Set(const std::string& value) const;
    // Both values as they were, with `entries` (separated by ';') in front.
    void Prepend(const std::string& entries) const;

private:
    std::string name_;
    bool hadProcessValue_ = false;
    std::string processValue_;
    bool hadUserValue_ = false;
    DWORD userType_ = REG_SZ;
    std::string userValue_;  // as stored, NUL included
};
