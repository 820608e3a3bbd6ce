#include "FileOperations.h"

#include "TextConversion.h"

namespace {

// Calls `call` with the ANSI form of `path`; the thread's last error after
// the return is the call's own, not that of releasing the converted text.
template <typename Call>
auto WithAnsiPath(const std::wstring& path, Call call) -> decltype(call("")) {
    DWORD error = NO_ERROR;
    auto result = [&] {
        const std::string ansi = WideToAnsi(path);
        auto called = call(ansi.c_str());
        error = ::GetLastError();
        return called;
    }();
    ::SetLastError(error);
    return result;
}

}  // namespace

DWORD GetAttributesByPath(const std::wstring& path) {
    return WithAnsiPath(path, [](const char* ansi) { return ::GetFileAttributesA(ansi); });
}

bool FileExists(const std::wstring& path) {
    DWORD attributes = GetAttributesByPath(path);
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

void SetAttributesByPath(const std::wstring& path, DWORD attributes) {
    WithAnsiPath(path, [&](const char* ansi) { return ::SetFileAttributesA(ansi, attributes); });
}

bool DeleteFileByPath(const std::wstring& path) {
    return WithAnsiPath(path, [](const char* ansi) { return ::DeleteFileA(ansi); }) != FALSE;
}

FileHandle CreateFileByPath(const std::wstring& path, DWORD creationDisposition,
                            DWORD desiredAccess, DWORD shareMode, DWORD flagsAndAttributes,
                            SECURITY_ATTRIBUTES* securityAttributes, HANDLE templateFile) {
    return FileHandle(WithAnsiPath(path, [&](const char* ansi) {
        return ::CreateFileA(ansi, desiredAccess, shareMode, securityAttributes,
                             creationDisposition, flagsAndAttributes, templateFile);
    }));
}

std::vector<std::wstring> FindFileNames(const std::wstring& pattern) {
    std::vector<std::wstring> names;
    WIN32_FIND_DATAA found;
    FindHandle search(WithAnsiPath(
        pattern, [&](const char* ansi) { return ::FindFirstFileA(ansi, &found); }));
    if (!search) return names;
    do {
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
            names.push_back(AnsiToWide(found.cFileName));
    } while (::FindNextFileA(search.Get(), &found));
    return names;
}
