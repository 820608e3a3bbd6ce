#include "SystemLibrary.h"

#include "SystemFunctionCalls.h"

#include <cstring>

namespace {

// The loader's flags of the DLL-search update (Windows 8, or Vista and 7
// with the update); XP's headers lack them.
constexpr DWORD SearchDllLoadFolder = 0x00000100;  // LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR
constexpr DWORD SearchSystemFolder = 0x00000800;   // LOAD_LIBRARY_SEARCH_SYSTEM32
constexpr DWORD AlteredSearchPath = 0x00000008;    // LOAD_WITH_ALTERED_SEARCH_PATH

// Libraries that system DLLs load by name while the program runs, loaded
// first from the system folder where the search cannot be limited to it.
// uxtheme.dll (the message box) and atl100.dll (an import of Wine's
// msxml4.dll) are what a trace of every path of a run shows under Wine; the
// others are the libraries that Windows' own DLLs are known to load by name
// (themes and composition of windows, the shell, COM, compatibility).
const char* const PreloadedLibraries[] = {
    "uxtheme.dll", "atl100.dll",  "dwmapi.dll",   "cryptbase.dll", "propsys.dll", "apphelp.dll",
    "userenv.dll", "setupapi.dll", "oleacc.dll", "clbcatq.dll",   "version.dll",
};

// LoadLibraryExA knows the LOAD_LIBRARY_SEARCH_ flags where kernel32 has
// SetDefaultDllDirectories: they come with the same update.
bool SystemHasDllSearchFlags() {
    return FindSystemFunction("kernel32.dll", "SetDefaultDllDirectories") != nullptr;
}

}  // namespace

FARPROC FindSystemFunction(HMODULE library, const char* functionName) {
    return library ? GetSystemFunctionCalls().getProcAddress(library, functionName) : nullptr;
}

FARPROC FindSystemFunction(const char* moduleName, const char* functionName) {
    return FindSystemFunction(::GetModuleHandleA(moduleName), functionName);
}

HMODULE LoadLibraryFromItsFolder(const char* fullPath) {
    const DWORD flags =
        SystemHasDllSearchFlags() ? SearchDllLoadFolder | SearchSystemFolder : AlteredSearchPath;
    return ::LoadLibraryExA(fullPath, nullptr, flags);
}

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
    return LoadLibraryFromItsFolder(path);
}

void RestrictDllSearchToSystemFolder() {
    using SetDllDirectoryFunction = BOOL(WINAPI*)(const char* folder);
    using SetDefaultDllDirectoriesFunction = BOOL(WINAPI*)(DWORD flags);
    auto setDllDirectory = reinterpret_cast<SetDllDirectoryFunction>(
        FindSystemFunction("kernel32.dll", "SetDllDirectoryA"));
    if (setDllDirectory) setDllDirectory("");
    auto setDefaultDllDirectories = reinterpret_cast<SetDefaultDllDirectoriesFunction>(
        FindSystemFunction("kernel32.dll", "SetDefaultDllDirectories"));
    if (setDefaultDllDirectories && setDefaultDllDirectories(SearchSystemFolder)) return;
    for (const char* name : PreloadedLibraries) LoadSystemLibrary(name);  // held to the end
}
