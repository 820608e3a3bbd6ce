#include "LibrarySearchFolders.h"

#include <windows.h>

#include <cstring>

namespace {

// A folder as a full path without trailing backslashes; empty for a path
// that is relative to the current folder or drive.
std::string FullFolderPath(const std::string& folder) {
    const bool drivePath = folder.size() >= 3 && folder[1] == ':' &&
                           (folder[2] == '\\' || folder[2] == '/');
    const bool networkPath = folder.size() >= 2 && folder[0] == '\\' && folder[1] == '\\';
    if (!drivePath && !networkPath) return std::string();
    char full[MAX_PATH];
    const DWORD length = ::GetFullPathNameA(folder.c_str(), MAX_PATH, full, nullptr);
    if (length == 0 || length >= MAX_PATH) return std::string();
    std::string path(full, length);
    while (path.size() > 3 && path.back() == '\\') path.pop_back();
    return path;
}

std::string ProgramFolder() {
    char path[MAX_PATH];
    path[0] = '\0';
    ::GetModuleFileNameA(nullptr, path, MAX_PATH);
    path[MAX_PATH - 1] = '\0';
    char* lastSeparator = std::strrchr(path, '\\');
    if (lastSeparator) *lastSeparator = '\0';
    return FullFolderPath(path);
}

std::string CurrentFolder() {
    char path[MAX_PATH];
    const DWORD length = ::GetCurrentDirectoryA(MAX_PATH, path);
    if (length == 0 || length >= MAX_PATH) return std::string();
    return FullFolderPath(path);
}

std::string EnvironmentText(const char* name) {
    const DWORD size = ::GetEnvironmentVariableA(name, nullptr, 0);
    if (size == 0) return std::string();
    std::string text(size, '\0');
    const DWORD length = ::GetEnvironmentVariableA(name, &text[0], size);
    text.resize(length < size ? length : 0);
    return text;
}

}  // namespace

std::vector<std::string> GetLibrarySearchFolders() {
    std::vector<std::string> folders;
    char windows[MAX_PATH];
    const UINT length = ::GetWindowsDirectoryA(windows, MAX_PATH);
    if (length > 0 && length < MAX_PATH) folders.push_back(FullFolderPath(windows));
    const std::string path = EnvironmentText("PATH");
    for (size_t start = 0; start <= path.size();) {
        size_t end = path.find(';', start);
        if (end == std::string::npos) end = path.size();
        folders.push_back(FullFolderPath(path.substr(start, end - start)));
        start = end + 1;
    }
    const std::string excluded[] = {ProgramFolder(), CurrentFolder()};
    std::vector<std::string> kept;
    for (const std::string& folder : folders) {
        bool take = !folder.empty();
        for (const std::string& other : excluded)
            if (take && ::lstrcmpiA(folder.c_str(), other.c_str()) == 0) take = false;
        if (take) kept.push_back(folder);
    }
    return kept;
}

