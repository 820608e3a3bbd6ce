#include "FileOperations.h"

#include "TextConversion.h"

DWORD GetAttributesByPath(const std::wstring& path) {
    return ::GetFileAttributesA(WideToAnsi(path).c_str());
}

bool FileExists(const std::wstring& path) {
    DWORD attributes = GetAttributesByPath(path);
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

void SetAttributesByPath(const std::wstring& path, DWORD attributes) {
    ::SetFileAttributesA(WideToAnsi(path).c_str(), attributes);
}

bool DeleteFileByPath(const std::wstring& path) {
    return ::DeleteFileA(WideToAnsi(path).c_str()) != FALSE;
}

FileHandle CreateFileByPath(const std::wstring& path, DWORD creationDisposition,
                            DWORD desiredAccess, DWORD shareMode, DWORD flagsAndAttributes,
                            SECURITY_ATTRIBUTES* securityAttributes, HANDLE templateFile) {
    return FileHandle(::CreateFileA(WideToAnsi(path).c_str(), desiredAccess, shareMode,
                                    securityAttributes, creationDisposition,
                                    flagsAndAttributes, templateFile));
}
