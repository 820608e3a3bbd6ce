#include "SavedVariables.h"

#include "TestSupport.h"

#include <vector>

namespace {

const char* const UserEnvironmentKey = "Environment";

// A value's type and bytes as stored; false when it does not exist.
bool ReadValue(HKEY root, const char* path, const std::string& name, DWORD& type,
               std::string& data) {
    HKEY key = nullptr;
    if (::RegOpenKeyExA(root, path, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    RegistryKey owner(key);
    DWORD size = 0;
    if (::RegQueryValueExA(key, name.c_str(), nullptr, &type, nullptr, &size) != ERROR_SUCCESS)
        return false;
    std::vector<char> buffer(size + 2, '\0');
    if (::RegQueryValueExA(key, name.c_str(), nullptr, &type,
                           reinterpret_cast<BYTE*>(buffer.data()), &size) != ERROR_SUCCESS)
        return false;
    data.assign(buffer.data(), size);
    return true;
}

void PutBack(HKEY root, const char* path, const std::string& name, bool existed, DWORD type,
             const std::string& data) {
    HKEY key = nullptr;
    if (::RegOpenKeyExA(root, path, 0, KEY_SET_VALUE, &key) != ERROR_SUCCESS) return;
    RegistryKey owner(key);
    if (existed)
        ::RegSetValueExA(key, name.c_str(), 0, type, reinterpret_cast<const BYTE*>(data.data()),
                         static_cast<DWORD>(data.size()));
    else
        ::RegDeleteValueA(key, name.c_str());
}

// Stored text up to its NUL.
std::string Text(const std::string& data) { return data.substr(0, data.find('\0')); }

std::string InFront(const std::string& entries, const std::string& rest) {
    return rest.empty() ? entries : entries + ";" + rest;
}

}  // namespace

SavedMachineVariable::SavedMachineVariable(std::string name) : name_(std::move(name)) {
    existed_ = ReadValue(HKEY_LOCAL_MACHINE, MachineEnvironmentKey, name_, type_, data_);
    if (!existed_) type_ = REG_EXPAND_SZ;
}

SavedMachineVariable::~SavedMachineVariable() {
    PutBack(HKEY_LOCAL_MACHINE, MachineEnvironmentKey, name_, existed_, type_, data_);
}

void SavedMachineVariable::Set(const std::string& value, DWORD type) const {
    SetRegistryString(HKEY_LOCAL_MACHINE, MachineEnvironmentKey, name_.c_str(), value, type);
}

void SavedMachineVariable::Prepend(const std::string& entries) const {
    Set(InFront(entries, Text(data_)), type_);
}

SavedUserVariable::SavedUserVariable(std::string name) : name_(std::move(name)) {
    const DWORD size = ::GetEnvironmentVariableA(name_.c_str(), nullptr, 0);
    if (size > 0) {
        std::vector<char> buffer(size, '\0');
        hadProcessValue_ = ::GetEnvironmentVariableA(name_.c_str(), buffer.data(), size) < size;
        processValue_ = buffer.data();
    }
    hadUserValue_ = ReadValue(HKEY_CURRENT_USER, UserEnvironmentKey, name_, userType_, userValue_);
}

SavedUserVariable::~SavedUserVariable() {
    ::SetEnvironmentVariableA(name_.c_str(), hadProcessValue_ ? processValue_.c_str() : nullptr);
    PutBack(HKEY_CURRENT_USER, UserEnvironmentKey, name_, hadUserValue_, userType_, userValue_);
}

void SavedUserVariable::Set(const std::string& value) const {
    ::SetEnvironmentVariableA(name_.c_str(), value.c_str());
    SetRegistryString(HKEY_CURRENT_USER, UserEnvironmentKey, name_.c_str(), value);
}

void SavedUserVariable::Prepend(const std::string& entries) const {
    ::SetEnvironmentVariableA(name_.c_str(), InFront(entries, processValue_).c_str());
    SetRegistryString(HKEY_CURRENT_USER, UserEnvironmentKey, name_.c_str(),
                      InFront(entries, Text(userValue_)), hadUserValue_ ? userType_ : REG_SZ);
}
