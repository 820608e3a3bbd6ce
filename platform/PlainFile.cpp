#include "PlainFile.h"

#include "PathText.h"
#include "PlainFileCalls.h"
#include "TextConversion.h"
#include "UniqueHandle.h"

#include <memory>
#include <string>

namespace {

// The longest path the system has: 32767 units and the terminating zero.
constexpr DWORD LongPathLength = 32768;

// What IsPlainFile asks of an open file.
struct FileFacts {
    DWORD attributes = 0;
    DWORD links = 0;
    bool directory = false;
};

// The facts from the two queries of ntdll that give them and nothing more;
// false when ntdll lacks the function or the file system does not answer
// both.
bool QueryFileFacts(HANDLE file, FileFacts& facts) {
    const QueryInformationFileFunction query = GetPlainFileCalls().queryInformationFile;
    if (!query) return false;
    FileIoStatus status = {};
    FileAttributeTagInformation tag = {};
    FileStandardInformation standard = {};
    if (query(file, &status, &tag, sizeof(tag), FileAttributeTagInformationClass) < 0 ||
        query(file, &status, &standard, sizeof(standard), FileStandardInformationClass) < 0)
        return false;
    facts.attributes = tag.fileAttributes;
    facts.links = standard.numberOfLinks;
    facts.directory = standard.directory != FALSE;
    return true;
}

// The same facts from GetFileInformationByHandle, which also asks for the
// volume's serial number (a round trip of its own) and the file index.
bool ReadFileFacts(HANDLE file, FileFacts& facts) {
    BY_HANDLE_FILE_INFORMATION information;
    if (!::GetFileInformationByHandle(file, &information)) return false;
    facts.attributes = information.dwFileAttributes;
    facts.links = information.nNumberOfLinks;
    facts.directory = (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    return true;
}

bool IsPlainDiskFile(HANDLE file) {
    if (::GetFileType(file) != FILE_TYPE_DISK) return false;
    FileFacts facts;
    if (!QueryFileFacts(file, facts) && !ReadFileFacts(file, facts)) return false;
    return (facts.attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0 && !facts.directory &&
           facts.links == 1;
}

using CompareOrdinalFunction = int(WINAPI*)(LPCWSTR first, int firstLength, LPCWSTR second,
                                            int secondLength, BOOL ignoreCase);

// Comes with Vista, as the final path does; compares as the file system
// does (upper-case mapping, no linguistic rules).
CompareOrdinalFunction CompareOrdinal() {
    static const auto compare = reinterpret_cast<CompareOrdinalFunction>(
        FindSystemFunction("kernel32.dll", "CompareStringOrdinal"));
    return compare;
}

bool SamePath(const std::wstring& first, const std::wstring& second) {
    return !first.empty() &&
           CompareOrdinal()(first.c_str(), static_cast<int>(first.size()), second.c_str(),
                            static_cast<int>(second.size()), TRUE) == CSTR_EQUAL;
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
// the "\\?\" prefix; empty when the system cannot tell. One call, into room
// for the longest path.
std::wstring OpenedPath(HANDLE file, FinalPathNameFunction finalPathName) {
    const std::unique_ptr<wchar_t[]> buffer(new wchar_t[LongPathLength]);
    const DWORD length = finalPathName(file, buffer.get(), LongPathLength, 0);
    if (length == 0 || length >= LongPathLength) return std::wstring();
    return WithoutLongPathPrefix(std::wstring(buffer.get(), length));
}

// Where `folder` (with its final backslash) really is: a folder reached
// through a junction, a SUBST or mapped drive or a linked folder is named by
// where it leads. Empty when the folder cannot be opened.
std::wstring OpenedFolderPath(const std::wstring& folder, FinalPathNameFunction finalPathName) {
    FileHandle handle(::CreateFileA(WideToAnsi(folder).c_str(), FILE_READ_ATTRIBUTES,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!handle) return std::wstring();
    std::wstring opened = OpenedPath(handle.Get(), finalPathName);
    if (!opened.empty() && opened.back() != L'\\') opened += L'\\';
    return opened;
}

// True when the file really opened is the entry that `path` names in its
// folder, compared as the system compares paths (case, short names, the
// "\\?\" prefix). The folder itself may lead elsewhere: the caller chose it,
// links and all; only the file in it must be no link. The paths are compared
// and taken apart in UTF-16, where a backslash is never part of another
// character.
bool NamesTheFileOpened(HANDLE file, const char* path, FinalPathNameFunction finalPathName) {
    const std::wstring opened = OpenedPath(file, finalPathName);
    const std::wstring named = WithoutLongPathPrefix(AnsiToWide(FullLongPath(path)));
    if (opened.empty() || named.empty()) return false;
    if (SamePath(opened, named)) return true;
    const size_t separator = named.rfind(L'\\');
    if (separator == std::wstring::npos) return false;
    // "C:\" keeps its backslash.
    const std::wstring folder = OpenedFolderPath(named.substr(0, separator + 1), finalPathName);
    return !folder.empty() && SamePath(opened, folder + named.substr(separator + 1));
}

}  // namespace

bool IsPlainFile(HANDLE file, const char* path) {
    if (!IsPlainDiskFile(file)) return false;
    const FinalPathNameFunction finalPathName = GetPlainFileCalls().finalPathName;
    if (!finalPathName || !CompareOrdinal()) return true;
    return NamesTheFileOpened(file, path, finalPathName);
}
