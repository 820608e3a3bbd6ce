#include "MachineEnvironment.h"

#include "Registry.h"
#include "TextConversion.h"
#include "UniqueHandle.h"

#include <windows.h>

namespace {

const char* const EnvironmentKeyPath =
    "System\\CurrentControlSet\\Control\\Session Manager\\Environment";

// The longest text an expansion gives: what LoadLibraryA takes. Its ANSI
// path goes through the thread's static UTF-16 buffer of MAX_PATH + 1
// units, so MAX_PATH characters load and one more fails with
// ERROR_FILENAME_EXCED_RANGE. The bound is counted in bytes of the ANSI
// text, one character each in a single-byte code page.
const size_t LongestExpansion = MAX_PATH;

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

    // Stops as soon as the text grows past LongestExpansion: values that
    // each name the one before twice would otherwise double it at every step.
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
            if (expanded.size() > LongestExpansion ||
                !Value(text.substr(open + 1, close - open - 1), value)) {
                expanded.clear();
                return false;
            }
            expanded += value;
            at = close + 1;
        }
        if (expanded.size() <= LongestExpansion) return true;
        expanded.clear();
        return false;
    }

    // The key's value of `name` as stored, in the ANSI code page exactly
    // (a value it holds only as a best fit is not read), and whether it is
    // REG_EXPAND_SZ.
    bool Stored(const std::string& name, std::string& data, bool& expandable) const {
        if (!key_ || name.empty()) return false;  // the empty name is the key's default value
        DWORD type = 0;
        if (!ReadRegistryStringExact(key_.Get(), name.c_str(), type, data)) return false;
        expandable = type == REG_EXPAND_SZ;
        return true;
    }

    // The same as stored in UTF-16, for a list whose entries are converted
    // one by one.
    bool StoredWide(const char* name, std::wstring& data, bool& expandable) const {
        if (!key_ || !name || name[0] == '\0') return false;
        DWORD type = 0;
        if (!ReadRegistryWideString(key_.Get(), name, type, data)) return false;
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
    std::wstring data;
    bool expandable = false;
    std::vector<std::string> entries;
    if (!variables.StoredWide(name, data, expandable)) return entries;
    for (size_t start = 0; start <= data.size();) {
        size_t end = data.find(L';', start);
        if (end == std::wstring::npos) end = data.size();
        const size_t length = end - start;
        const wchar_t* const wideEntry = data.c_str() + start;
        start = end + 1;
        std::string entry;
        if (length == 0 || !WideToCodePageExact(wideEntry, length, CP_ACP, entry)) continue;
        if (!expandable) {
            entries.push_back(entry);
            continue;
        }
        std::string expanded;
        if (variables.Expand(entry, expanded)) AppendEntries(expanded, entries);
    }
    return entries;
}
