#include "Registry.h"

#include "RegistrySystemCalls.h"
#include "TextConversion.h"

#include <cstring>
#include <vector>

namespace {

bool Succeeded(LONG status) {
    if (status == ERROR_SUCCESS) return true;
    ::SetLastError(static_cast<DWORD>(status));
    return false;
}

std::string ExpandEnvironmentAnsi(const char* text) {
    // The size query reports a too small buffer as the last error; a
    // successful read of a value leaves the last error as it was.
    DWORD lastError = ::GetLastError();
    DWORD needed = ::ExpandEnvironmentStringsA(text, nullptr, 0);
    std::vector<char> buffer(static_cast<size_t>(needed) + 2, '\0');
    ::ExpandEnvironmentStringsA(text, buffer.data(), static_cast<DWORD>(buffer.size()));
    buffer.back() = '\0';
    ::SetLastError(lastError);
    return std::string(buffer.data());
}

}  // namespace

bool ReadRegistryString(HKEY key, const char* name, DWORD& type, std::string& data) {
    data.clear();
    DWORD size = 0;
    if (!Succeeded(::RegQueryValueExA(key, name, nullptr, &type, nullptr, &size))) return false;
    if (type != REG_SZ && type != REG_EXPAND_SZ) {
        ::SetLastError(ERROR_INVALID_DATA);
        return false;
    }
    std::vector<char> buffer(static_cast<size_t>(size) + 16, '\0');
    DWORD stored = size;
    if (!Succeeded(::RegQueryValueExA(key, name, nullptr, &type,
                                      reinterpret_cast<BYTE*>(buffer.data()), &stored)))
        return false;
    if (type != REG_SZ && type != REG_EXPAND_SZ) {
        ::SetLastError(ERROR_INVALID_DATA);
        return false;
    }
    size_t length = 0;
    while (length < stored && length < size && buffer[length] != '\0') ++length;
    data.assign(buffer.data(), length);
    return true;
}

RegistryKey OpenRegistryKey(HKEY root, const char* path, REGSAM access) {
    HKEY key = nullptr;
    if (!Succeeded(::RegOpenKeyExA(root, path, 0, access, &key))) return RegistryKey();
    return RegistryKey(key);
}

RegistryKey CreateRegistryKey(HKEY root, const char* path, REGSAM access) {
    HKEY key = nullptr;
    if (!Succeeded(GetRegistrySystemCalls().regCreateKeyEx(root, path, 0, nullptr,
                                                           REG_OPTION_NON_VOLATILE, access, nullptr,
                                                           &key, nullptr)))
        return RegistryKey();
    return RegistryKey(key);
}

bool ReadRegistryFlag(HKEY key, const char* name) {
    DWORD value = 0;
    DWORD type = 0;
    DWORD size = sizeof(value);
    if (!Succeeded(::RegQueryValueExA(key, name, nullptr, &type,
                                      reinterpret_cast<BYTE*>(&value), &size)))
        return false;
    if (type != REG_DWORD || size != sizeof(value)) {
        ::SetLastError(ERROR_INVALID_DATA);
        return false;
    }
    return value != 0;
}

bool WriteRegistryFlag(HKEY key, const char* name, bool flag) {
    DWORD value = flag ? 1 : 0;
    return Succeeded(::RegSetValueExA(key, name, 0, REG_DWORD,
                                      reinterpret_cast<const BYTE*>(&value), sizeof(value)));
}

bool RegistryValueExists(HKEY key, const char* name) {
    return Succeeded(::RegQueryValueExA(key, name, nullptr, nullptr, nullptr, nullptr));
}

bool ReadRegistryValue(HKEY key, const char* name, DWORD* type, void* buffer, DWORD* size) {
    return Succeeded(
        ::RegQueryValueExA(key, name, nullptr, type, static_cast<BYTE*>(buffer), size));
}

bool ReadRegistryText(HKEY key, const char* name, std::wstring& text) {
    text.clear();
    DWORD type = 0;
    std::string data;
    if (!ReadRegistryString(key, name, type, data)) return false;
    text = type == REG_EXPAND_SZ ? ExpandEnvironmentText(data.c_str()) : AnsiToWide(data);
    return true;
}

bool ReadRegistryText(HKEY key, const char* name, std::string& text) {
    text.clear();
    DWORD type = 0;
    std::string data;
    if (!ReadRegistryString(key, name, type, data)) return false;
    text = type == REG_EXPAND_SZ ? ExpandEnvironmentAnsi(data.c_str()) : data;
    return true;
}

std::wstring ExpandEnvironmentText(const char* text) {
    return AnsiToWide(ExpandEnvironmentAnsi(text));
}

std::vector<std::string> EnumerateValueNames(HKEY key) {
    std::vector<std::string> names;
    DWORD longest = 0;
    if (!Succeeded(::RegQueryInfoKeyA(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                      nullptr, &longest, nullptr, nullptr, nullptr)))
        return names;
    if (longest == 0) return names;
    std::vector<char> buffer(static_cast<size_t>(longest) + 1);
    for (DWORD index = 0;; ++index) {
        DWORD size = longest + 1;
        LONG status = ::RegEnumValueA(key, index, buffer.data(), &size, nullptr, nullptr,
                                      nullptr, nullptr);
        if (status != ERROR_SUCCESS) {
            if (status != ERROR_NO_MORE_ITEMS) ::SetLastError(static_cast<DWORD>(status));
            break;
        }
        names.emplace_back(buffer.data(), size);
    }
    return names;
}

bool ReadRegistryWideString(HKEY key, const char* name, DWORD& type, std::wstring& data) {
    data.clear();
    const std::wstring wideName = AnsiToWide(name);
    if (name && name[0] != '\0' && wideName.empty()) {
        ::SetLastError(ERROR_NO_UNICODE_TRANSLATION);
        return false;
    }
    const wchar_t* const valueName = name ? wideName.c_str() : nullptr;
    DWORD size = 0;
    if (!Succeeded(::RegQueryValueExW(key, valueName, nullptr, &type, nullptr, &size)))
        return false;
    if (type != REG_SZ && type != REG_EXPAND_SZ) {
        ::SetLastError(ERROR_INVALID_DATA);
        return false;
    }
    const size_t units = (static_cast<size_t>(size) + 1) / sizeof(wchar_t);
    std::vector<wchar_t> buffer(units + 8, L'\0');
    DWORD stored = size;
    if (!Succeeded(::RegQueryValueExW(key, valueName, nullptr, &type,
                                      reinterpret_cast<BYTE*>(buffer.data()), &stored)))
        return false;
    if (type != REG_SZ && type != REG_EXPAND_SZ) {
        ::SetLastError(ERROR_INVALID_DATA);
        return false;
    }
    const size_t storedUnits = (static_cast<size_t>(stored) + 1) / sizeof(wchar_t);
    size_t length = 0;
    while (length < storedUnits && length < units && buffer[length] != L'\0') ++length;
    data.assign(buffer.data(), length);
    return true;
}

bool ReadRegistryStringExact(HKEY key, const char* name, DWORD& type, std::string& data) {
    data.clear();
    std::wstring wide;
    if (!ReadRegistryWideString(key, name, type, wide)) return false;
    if (WideToAnsiExact(wide, data)) return true;
    ::SetLastError(ERROR_NO_UNICODE_TRANSLATION);
    return false;
}
