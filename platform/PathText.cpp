#include "PathText.h"

namespace {

bool IsDriveLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// Whether `text` begins with the ASCII text `prefix`, unit by unit.
template <typename Char>
bool StartsWith(const std::basic_string<Char>& text, const char* prefix) {
    size_t at = 0;
    for (; prefix[at] != '\0'; ++at)
        if (at >= text.size() || text[at] != static_cast<Char>(prefix[at])) return false;
    return true;
}

}  // namespace

bool IsFullPath(const std::string& path) {
    const bool drivePath = path.size() >= 3 && path[1] == ':' && IsSeparator(path[2]);
    const bool networkPath = path.size() >= 2 && path[0] == '\\' && path[1] == '\\';
    return drivePath || networkPath;
}

bool IsDrivePath(const std::string& path) {
    const std::string plain = WithoutLongPathPrefix(path);
    return plain.size() >= 3 && IsDriveLetter(plain[0]) && plain[1] == ':' &&
           IsSeparator(plain[2]);
}

template <typename Char>
std::basic_string<Char> WithoutLongPathPrefix(const std::basic_string<Char>& path) {
    if (StartsWith(path, "\\\\?\\UNC\\")) {
        std::basic_string<Char> network(2, static_cast<Char>('\\'));
        return network + path.substr(8);
    }
    if (StartsWith(path, "\\\\?\\")) return path.substr(4);
    return path;
}

template std::string WithoutLongPathPrefix(const std::string& path);
template std::wstring WithoutLongPathPrefix(const std::wstring& path);
