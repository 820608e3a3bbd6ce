#include "FolderIdentity.h"

#include "PathText.h"
#include "UniqueHandle.h"

namespace {

std::string NormalisedPath(const std::string& spelling) {
    const std::string folder = WithoutLongPathPrefix(spelling);
    char full[MAX_PATH];
    DWORD length = ::GetFullPathNameA(folder.c_str(), MAX_PATH, full, nullptr);
    if (length == 0 || length >= MAX_PATH) return std::string();
    char longPath[MAX_PATH];
    const DWORD longLength = ::GetLongPathNameA(full, longPath, MAX_PATH);
    std::string path = longLength > 0 && longLength < MAX_PATH ? std::string(longPath, longLength)
                                                                : std::string(full, length);
    // GetFullPathNameA has dropped the dots and blanks that end a name, and
    // "." and ".." parts; "C:\" keeps its backslash.
    while (path.size() > 3 && path.back() == '\\') path.pop_back();
    return path;
}

}  // namespace

FolderIdentity IdentifyFolder(const std::string& folder) {
    FolderIdentity identity;
    identity.normalisedPath = NormalisedPath(folder);
    // FILE_FLAG_BACKUP_SEMANTICS opens a folder; reading its attributes is
    // all that the file index needs.
    FileHandle handle(::CreateFileA(folder.c_str(), FILE_READ_ATTRIBUTES,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    BY_HANDLE_FILE_INFORMATION information;
    if (handle && ::GetFileInformationByHandle(handle.Get(), &information)) {
        identity.opened = true;
        identity.volumeSerial = information.dwVolumeSerialNumber;
        identity.indexHigh = information.nFileIndexHigh;
        identity.indexLow = information.nFileIndexLow;
    }
    return identity;
}

bool IsSameFolder(const FolderIdentity& left, const FolderIdentity& right) {
    if (left.opened && right.opened)
        return left.volumeSerial == right.volumeSerial && left.indexHigh == right.indexHigh &&
               left.indexLow == right.indexLow;
    return !left.normalisedPath.empty() &&
           ::lstrcmpiA(left.normalisedPath.c_str(), right.normalisedPath.c_str()) == 0;
}
