#include "LibrarySearchFolders.h"

#include "FolderIdentity.h"
#include "MachineEnvironment.h"
#include "ModuleFileName.h"
#include "PathText.h"

#include <windows.h>

#include <cstring>

namespace {

// A folder on a drive as a full path without trailing backslashes; empty
// for any other path. No network path: looking for a file there would
// contact the host with the program's credentials.
std::string FullFolderPath(const std::string& folder) {
    if (!IsDrivePath(folder)) return std::string();
    char full[MAX_PATH];
    const DWORD length = ::GetFullPathNameA(folder.c_str(), MAX_PATH, full, nullptr);
    if (length == 0 || length >= MAX_PATH) return std::string();
    std::string path(full, length);
    while (path.size() > 3 && path.back() == '\\') path.pop_back();
    return path;
}

std::string ProgramFolder() {
    char path[MAX_PATH];
    if (ReadModuleFileName(nullptr, path) == 0) return std::string();
    char* lastSeparator = std::strrchr(path, '\\');
    if (!lastSeparator) return std::string();
    *lastSeparator = '\0';
    return FullFolderPath(path);
}

std::string CurrentFolder() {
    char path[MAX_PATH];
    const DWORD length = ::GetCurrentDirectoryA(MAX_PATH, path);
    if (length == 0 || length >= MAX_PATH) return std::string();
    return FullFolderPath(path);
}

}  // namespace

std::vector<std::string> GetLibrarySearchFolders() {
    const std::string program = ProgramFolder();
    const std::string current = CurrentFolder();
    // Without them nothing could be told apart from them.
    if (program.empty() || current.empty()) return {};
    const FolderIdentity excluded[] = {IdentifyFolder(program), IdentifyFolder(current)};

    std::vector<std::string> folders;
    char windows[MAX_PATH];
    const UINT length = ::GetSystemWindowsDirectoryA(windows, MAX_PATH);
    if (length > 0 && length < MAX_PATH) folders.push_back(FullFolderPath(windows));
    for (const std::string& entry : ReadMachineVariableList("Path"))
        folders.push_back(FullFolderPath(entry));
    std::vector<std::string> kept;
    for (const std::string& folder : folders) {
        if (folder.empty()) continue;
        const FolderIdentity identity = IdentifyFolder(folder);
        bool take = true;
        for (const FolderIdentity& other : excluded)
            if (IsSameFolder(identity, other)) take = false;
        if (take) kept.push_back(folder);
    }
    return kept;
}
