#include "PlainFile.h"

#include "SystemLibrary.h"
#include "TextConversion.h"
#include "UniqueHandle.h"

#include <string>

namespace {

using FinalPathFunction = DWORD(WINAPI*)(HANDLE file, LPSTR path, DWORD size, DWORD flags);
using CompareOrdinalFunction = int(WINAPI*)(LPCWSTR first, int firstLength, LPCWSTR second,
                                            int secondLength, BOOL ignoreCase);

// Both come with Vista; CompareStringOrdinal compares as the file system
// does (upper-case mapping, no linguistic rules).
struct FinalPathFunctions {
    FinalPathFunction finalPath = nullptr;
    CompareOrdinalFunction compare = nullptr;
};

FinalPathFunctions LookUpFinalPathFunctions() {
    FinalPathFunctions functions;
    functions.finalPath = reinterpret_cast<FinalPathFunction>(
        FindSystemFunction("kernel32.dll", "GetFinalPathNameByHandleA"));
    functions.compare = reinterpret_cast<CompareOrdinalFunction>(
        FindSystemFunction("kernel32.dll", "CompareStringOrdinal"));
    return functions;
}

// A path without its "\\?\" prefix: "\\?\C:\x" is "C:\x", "\\?\UNC\host\share"
// is "\\host\share".
std::string WithoutLongPathPrefix(const std::string& path) {
    if (path.compare(0, 8, "\\\\?\\UNC\\") == 0) return "\\\\" + path.substr(8);
    if (path.compare(0, 4, "\\\\?\\") == 0) return path.substr(4);
    return path;
}

// The text that `call(buffer, size)` writes, for the calls that return its
// length, or the size they need when the buffer is too small, or 0 when they
// fail; empty text then.
template <typename Call>
std::string CallForText(Call call) {
    std::string text(MAX_PATH, '\0');
    DWORD length = call(&text[0], static_cast<DWORD>(text.size()));
    if (length >= text.size()) {
        text.resize(length);
        length = call(&text[0], static_cast<DWORD>(text.size()));
    }
    if (length == 0 || length >= text.size()) return std::string();
    text.resize(length);
    return text;
}

// `path` as a full path; with long names where it holds a short one (every
// short name the system makes has a tilde).
std::string FullLongPath(const char* path) {
    const std::string full = CallForText(
        [&](char* buffer, DWORD size) { return ::GetFullPathNameA(path, size, buffer, nullptr); });
    if (full.find('~') == std::string::npos) return full;
    const std::string longPath = CallForText(
        [&](char* buffer, DWORD size) { return ::GetLongPathNameA(full.c_str(), buffer, size); });
    return longPath.empty() ? full : longPath;
}

// The path of the file `file` really is, as the file system names it, without
// the "\\?\" prefix; empty when the system cannot tell.
std::string OpenedPath(HANDLE file, const FinalPathFunctions& functions) {
    return WithoutLongPathPrefix(CallForText(
        [&](char* buffer, DWORD size) { return functions.finalPath(file, buffer, size, 0); }));
}

bool SamePath(const std::string& first, const std::string& second,
              const FinalPathFunctions& functions) {
    const std::wstring left = AnsiToWide(first);
    const std::wstring right = AnsiToWide(second);
    return !left.empty() &&
           functions.compare(left.c_str(), static_cast<int>(left.size()), right.c_str(),
                             static_cast<int>(right.size()), TRUE) == CSTR_EQUAL;
}

// Where the folder of `fullPath` really is: a folder reached through a
// junction, a SUBST or mapped drive or a linked folder is named by where it
// leads. Empty when the folder cannot be opened.
std::string OpenedFolderPath(const std::string& fullPath, const FinalPathFunctions& functions) {
    const size_t separator = fullPath.rfind('\\');
    if (separator == std::string::npos) return std::string();
    const std::string folder = fullPath.substr(0, separator + 1);  // "C:\\" keeps its backslash
    FileHandle handle(::CreateFileA(folder.c_str(), FILE_READ_ATTRIBUTES,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!handle) return std::string();
    std::string opened = OpenedPath(handle.Get(), functions);
    if (!opened.empty() && opened.back() != '\\') opened += '\\';
    return opened;
}

// True when the file really opened is the entry that `path` names in its
// folder, compared as the system compares paths (case, short names, the
// "\\?\" prefix). The folder itself may lead elsewhere: what the
// administrator chose as the log's folder is where the log goes, but the
// file in it must be no link.
bool NamesTheFileOpened(HANDLE file, const char* path, const FinalPathFunctions& functions) {
    const std::string opened = OpenedPath(file, functions);
    const std::string named = WithoutLongPathPrefix(FullLongPath(path));
    if (opened.empty() || named.empty()) return false;
    if (SamePath(opened, named, functions)) return true;
    const std::string folder = OpenedFolderPath(named, functions);
    return !folder.empty() &&
           SamePath(opened, folder + named.substr(named.rfind('\\') + 1), functions);
}

}  // namespace

bool IsPlainFile(HANDLE file, const char* path) {
    if (::GetFileType(file) != FILE_TYPE_DISK) return false;
    BY_HANDLE_FILE_INFORMATION information;
    if (!::GetFileInformationByHandle(file, &information)) return false;
    if ((information.dwFileAttributes &
         (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)) != 0 ||
        information.nNumberOfLinks != 1)
        return false;
    static const FinalPathFunctions functions = LookUpFinalPathFunctions();
    if (!functions.finalPath || !functions.compare) return true;
    return NamesTheFileOpened(file, path, functions);
}
