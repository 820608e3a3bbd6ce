/*
 * Turns Win32 file, folder and registry calls into helpers that give plain values. Failure never
 * throws a Windows error: readers answer with an empty string, false or "(none)", and the helpers
 * that return nothing stay silent. The two tree deletions recurse and remove children before their
 * parent, because Windows removes only empty folders and RegDeleteKeyA only keys without subkeys.
 * ScratchFolder is built on the folder helpers, and the address helpers on ReadFileBytes.
 */
#include "TestSupport.h"

#include <shlobj.h>

#include <algorithm>
#include <sstream>

std::string ReadFileBytes(const std::string& path) {
    // Sharing everything lets a test read a file that another process still has open for writing.
    // An empty result can mean an empty file or one that could not be opened.
    FileHandle file(::CreateFileA(path.c_str(), GENERIC_READ,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, 0, nullptr));
    if (!file) return std::string();
    std::string bytes;
    char buffer[65536];
    DWORD read = 0;
    // At the end of the file ReadFile succeeds with zero bytes, so both conditions are needed to
    // stop.
    while (::ReadFile(file.Get(), buffer, sizeof(buffer), &read, nullptr) && read > 0)
        bytes.append(buffer, read);
    return bytes;
}

bool WriteFileBytes(const std::string& path, const std::string& bytes) {
    // No sharing: the write fails while another handle with access to the data is open. An
    // existing file is cut to nothing first, and the parent folder must already exist.
    FileHandle file(::CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0,
                                  nullptr));
    if (!file) return false;
    DWORD written = 0;
    return ::WriteFile(file.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written,
                       nullptr) &&
           written == bytes.size();
}

bool PathExists(const std::string& path) {
    return ::GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

void RemovePath(const std::string& path) {
    // The attributes are read before they are reset, as they tell a folder from a file below. A
    // path that does not exist is left at once, so callers need not check.
    DWORD attributes = ::GetFileAttributesA(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return;
    ::SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        ::DeleteFileA(path.c_str());
        return;
    }
    // ListFolder returns a finished list and has closed its search by then; an open search would
    // keep the folder from being removed.
    for (const std::string& name : ListFolder(path + "\\*")) RemovePath(path + "\\" + name);
    ::RemoveDirectoryA(path.c_str());
}

std::vector<std::string> ListFolder(const std::string& pattern) {
    std::vector<std::string> names;
    WIN32_FIND_DATAA found;
    const FindHandle search(::FindFirstFileA(pattern.c_str(), &found));
    if (!search) return names;
    do {
        const std::string name = found.cFileName;
        if (name != "." && name != "..") names.push_back(name);
    } while (::FindNextFileA(search.Get(), &found));
    std::sort(names.begin(), names.end());
    return names;
}

void CreateFolders(const std::string& path) {
    // The search starts at index 3, past "C:\". For "C:\sxstest\run" it finds the backslash at 10
    // and creates "C:\sxstest"; the last call creates the full path. Folders that exist already
    // make the call fail harmlessly.
    for (size_t at = path.find('\\', 3); at != std::string::npos; at = path.find('\\', at + 1))
        ::CreateDirectoryA(path.substr(0, at).c_str(), nullptr);
    ::CreateDirectoryA(path.c_str(), nullptr);
}

std::string SystemFolder() {
    char folder[MAX_PATH] = {};
    ::GetSystemDirectoryA(folder, MAX_PATH);
    return folder;
}

std::string WindowsFolder() {
    char folder[MAX_PATH] = {};
    if (FAILED(::SHGetFolderPathA(nullptr, CSIDL_WINDOWS, nullptr, SHGFP_TYPE_CURRENT, folder)))
        folder[0] = '\0';
    return folder;
}

std::string ShortPath(const std::string& path) {
    char shortPath[MAX_PATH] = {};
    const DWORD length = ::GetShortPathNameA(path.c_str(), shortPath, MAX_PATH);
    // When the buffer is too small the call returns the size it needs, so a length of MAX_PATH or
    // more means that no path was copied; 0 means failure.
    return length > 0 && length < MAX_PATH ? shortPath : std::string();
}

RegistryKey OpenKey(HKEY root, const std::string& path, REGSAM access) {
    HKEY key = nullptr;
    // Failure is turned into a null key, so callers test the returned object instead of an error
    // code.
    if (::RegOpenKeyExA(root, path.c_str(), 0, access, &key) != ERROR_SUCCESS) key = nullptr;
    return RegistryKey(key);
}

void DeleteRegistryTree(HKEY root, const std::string& path) {
    RegistryKey key = OpenKey(root, path, KEY_ALL_ACCESS);
    if (!key) return;
    char name[1024];
    for (;;) {
        // The call overwrites the size with the length of the name it found, so it is set anew on
        // each turn.
        DWORD size = sizeof(name);
        // Index 0 every time: deleting a subkey moves the others down, and a rising index would
        // skip some of them.
        if (::RegEnumKeyExA(key.Get(), 0, name, &size, nullptr, nullptr, nullptr, nullptr) !=
            ERROR_SUCCESS)
            break;
        DeleteRegistryTree(root, path + "\\" + name);
    }
    // The handle is closed before the deletion, since a key stays half-deleted until its last
    // handle goes.
    key.Reset();
    ::RegDeleteKeyA(root, path.c_str());
}

bool DeleteRegistryValue(HKEY root, const std::string& path, const char* name) {
    RegistryKey key = OpenKey(root, path, KEY_SET_VALUE);
    if (!key) return false;
    ::RegDeleteValueA(key.Get(), name);
    // True says only that the key could be opened; a value that was not there counts as deleted.
    return true;
}

namespace {

RegistryKey CreateKey(HKEY root, const std::string& path) {
    // Opens the key when it exists and otherwise creates it along with any missing parents, so the
    // setters work on a path that is not there yet.
    HKEY key = nullptr;
    ::RegCreateKeyExA(root, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
    return RegistryKey(key);
}

}  // namespace

void SetRegistryDword(HKEY root, const std::string& path, const char* name, DWORD value) {
    RegistryKey key = CreateKey(root, path);
    ::RegSetValueExA(key.Get(), name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value),
                     sizeof(value));
}

// The stored size includes the terminator, as string values require: "abc" takes 4 bytes.
void SetRegistryString(HKEY root, const std::string& path, const char* name,
                       const std::string& value, DWORD type) {
    RegistryKey key = CreateKey(root, path);
    ::RegSetValueExA(key.Get(), name, 0, type, reinterpret_cast<const BYTE*>(value.c_str()),
                     static_cast<DWORD>(value.size() + 1));
}

// `value` is meaningful only when this returns true: a four-byte value of another type is copied
// into it before the type check fails.
bool GetRegistryDword(HKEY root, const std::string& path, const char* name, DWORD& value) {
    RegistryKey key = OpenKey(root, path, KEY_READ);
    if (!key) return false;
    DWORD type = 0;
    DWORD size = sizeof(value);
    return ::RegQueryValueExA(key.Get(), name, nullptr, &type, reinterpret_cast<BYTE*>(&value),
                              &size) == ERROR_SUCCESS &&
           type == REG_DWORD;
}

std::string GetRegistryText(HKEY root, const std::string& path, const char* name) {
    RegistryKey key = OpenKey(root, path, KEY_READ);
    if (!key) return "(none)";
    char buffer[4096] = {};
    // Registry strings may be stored without a terminator. The byte held back stays zero and ends
    // the text; a value longer than 4095 bytes does not fit and reads as "(none)".
    DWORD size = sizeof(buffer) - 1;
    DWORD type = 0;
    if (::RegQueryValueExA(key.Get(), name, nullptr, &type, reinterpret_cast<BYTE*>(buffer),
                           &size) != ERROR_SUCCESS ||
        (type != REG_SZ && type != REG_EXPAND_SZ))
        return "(none)";
    return buffer;
}

bool RegistryKeyExists(HKEY root, const std::string& path) {
    return OpenKey(root, path, KEY_READ).IsValid();
}

std::string OpenedUrlsFile() {
    char prefix[MAX_PATH] = {};
    ::GetEnvironmentVariableA("WINEPREFIX", prefix, MAX_PATH);
    // Wine maps drive Z: to the Unix root by default, so a prefix of /srv/wine gives
    // Z:\srv\wine\opened-urls.txt.
    std::string path = std::string("Z:") + prefix + "\\opened-urls.txt";
    for (char& c : path)
        if (c == '/') c = '\\';
    return path;
}

std::string OpenedUrls() { return ReadFileBytes(OpenedUrlsFile()); }

std::string AwaitOpenedUrls() {
    // Up to 300 polls, 100 ms apart. The first non-empty read ends the loop, without waiting for
    // further addresses.
    for (int i = 0; i < 300 && OpenedUrls().empty(); ++i) ::Sleep(100);
    return OpenedUrls();
}

std::string UniqueName(const std::string& prefix) {
    // The tick count moves in steps of several milliseconds, so two calls in a row can see the
    // same one; the counter keeps their names apart.
    static int counter = 0;
    return prefix + "-" + std::to_string(::GetCurrentProcessId()) + "-" +
           std::to_string(::GetTickCount()) + "-" + std::to_string(++counter);
}

ScratchFolder::ScratchFolder(const std::string& name) {
    std::ostringstream path;
    path << "C:\\sxstest\\" << name << "-" << ::GetCurrentProcessId() << "-" << ::GetTickCount();
    path_ = path.str();
    // Process ids and tick counts can recur, so anything an earlier run left under this name is
    // cleared first.
    RemovePath(path_);
    CreateFolders(path_);
}

ScratchFolder::~ScratchFolder() { RemovePath(path_); }

// "a\r\n\r\nb" gives "a", "" and "b". A closing CR LF adds no empty line, an unfinished last line
// is kept, and an empty text gives no lines.
std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", start)) {
        lines.push_back(text.substr(start, at - start));
        start = at + 2;
    }
    if (start < text.size()) lines.push_back(text.substr(start));
    return lines;
}

// Unlike SplitLines, this keeps an empty last field, so the count is always the number of tabs
// plus one: "a\t" gives "a" and "", and an empty line gives one empty field.
std::vector<std::string> SplitFields(const std::string& line) {
    std::vector<std::string> fields;
    size_t start = 0;
    for (size_t at = line.find('\t'); at != std::string::npos; at = line.find('\t', start)) {
        fields.push_back(line.substr(start, at - start));
        start = at + 1;
    }
    fields.push_back(line.substr(start));
    return fields;
}
