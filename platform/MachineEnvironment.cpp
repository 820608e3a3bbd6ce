#include "MachineEnvironment.h"

#include "Registry.h"
#include "UniqueHandle.h"

#include <windows.h>

namespace {

const char* const EnvironmentKeyPath =
    "System\\CurrentControlSet\\Control\\Session Manager\\Environment";

bool SameName(const std::string& left, const char* right) {
    return ::lstrcmpiA(left.c_str(), right) == 0;
}

// One expansion: the Environment key, opened once, and the names whose
// values are being expanded, which a value may not name again.
class MachineVariables {
public:
    MachineVariables()
        : key_(OpenRegistryKey(HKEY_LOCAL_MACHINE, EnvironmentKeyPath, KEY_READ)) {
        char windows[MAX_PATH];
        const UINT length = ::GetSystemWindowsDirectoryA(windows, MAX_PATH);
        if (length > 0 && length < MAX_PATH) windows_.assign(windows, length);
    }

    bool Expand(const std::string& text, std::string& expanded) {
        expanded.clear();
        for (size_t at = 0; at < text.size();) {
            const size_t open = text.find('%', at);
            const size_t close = open == std::string::npos ? open : text.find('%', open + 1);
            if (close == std::string::npos) {
                expanded.append(text, at, std::string::npos);
                break;
            }
            expanded.append(text, at, open - at);
            std::string value;
            if (!Value(text.substr(open + 1, close - open - 1), value)) {
                expanded.clear();
                return false;
            }
            expanded += value;
            at = close + 1;
        }
        return true;
    }

    // The key's value of `name` as stored, and whether it is REG_EXPAND_SZ.
    bool Stored(const std::string& name, std::string& data, bool& expandable) const {
        if (!key_ || name.empty()) return false;  // the empty name is the key's default value
        DWORD type = 0;
        if (!ReadRegistryString(key_.Get(), name.c_str(), type, data)) return false;
        expandable = type == REG_EXPAND_SZ;
        return true;
    }

private:
    bool Value(const std::string& name, std::string& value) {
        if (SameName(name, "SystemRoot") || SameName(name, "windir")) {
            value = windows_;
            return !windows_.empty();
        }
        if (SameName(name, "SystemDrive")) {
            if (windows_.size() < 2 || windows_[1] != ':') return false;
            value = windows_.substr(0, 2);
            return true;
        }
        for (const std::string& outer : expanding_)
            if (SameName(outer, name.c_str())) return false;
        std::string data;
        bool expandable = false;
        if (!Stored(name, data, expandable)) return false;
        if (!expandable) {
            value = data;
            return true;
        }
        expanding_.push_back(name);
        const bool expanded = Expand(data, value);
        expanding_.pop_back();
        return expanded;
    }

    RegistryKey key_;
    std::string windows_;
    std::vector<std::string> expanding_;
};

// Appends the non-empty ';'-separated parts of `text`.
void AppendEntries(const std::string& text, std::vector<std::string>& entries) {
    for (size_t start = 0; start <= text.size();) {
        size_t end = text.find(';', start);
        if (end == std::string::npos) end = text.size();
        if (end > start) entries.push_back(text.substr(start, end - start));
        start = end + 1;
    }
}

}  // namespace

bool ExpandMachineVariables(const std::string& text, std::string& expanded) {
    return MachineVariables().Expand(text, expanded);
}

std::vector<std::string> ReadMachineVariableList(const char* name) {
    MachineVariables variables;
    std::string data;
    bool expandable = false;
    std::vector<std::string> entries;
    if (!variables.Stored(name, data, expandable)) return entries;
    std::vector<std::string> stored;
    AppendEntries(data, stored);
    if (!expandable) return stored;
    for (const std::string& entry : stored) {
        std::string expanded;
        if (variables.Expand(entry, expanded)) AppendEntries(expanded, entries);
    }
    return entries;
}
