#include "SystemLibrary.h"

#include <cstring>

HMODULE LoadSystemLibrary(const char* fileName) {
    char path[MAX_PATH];
    const UINT folderLength = ::GetSystemDirectoryA(path, MAX_PATH);
    if (folderLength == 0) return nullptr;
    const size_t nameLength = std::strlen(fileName);
    if (folderLength + 1 + nameLength >= MAX_PATH) {
        ::SetLastError(ERROR_FILENAME_EXCED_RANGE);
        return nullptr;
    }
    path[folderLength] = '\\';
    std::memcpy(path + folderLength + 1, fileName, nameLength + 1);
    return ::LoadLibraryA(path);
}

void RemoveCurrentFolderFromDllSearch() {
    using SetDllDirectoryFunction = BOOL(WINAPI*)(const char* folder);
    const HMODULE kernel = ::GetModuleHandleA("kernel32.dll");
    auto setDllDirectory = reinterpret_cast<SetDllDirectoryFunction>(
        kernel ? ::GetProcAddress(kernel, "SetDllDirectoryA") : nullptr);
    if (setDllDirectory) setDllDirectory("");
}
