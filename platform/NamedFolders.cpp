#include "NamedFolders.h"

#include "SystemLibrary.h"
#include "TextConversion.h"
#include "UniqueHandle.h"

#include <shlobj.h>

#include <cwchar>
#include <map>

namespace {

struct CaseInsensitiveLess {
    bool operator()(const std::wstring& left, const std::wstring& right) const {
        return _wcsicmp(left.c_str(), right.c_str()) < 0;
    }
};

using NamedFolderTable = std::map<std::wstring, uint32_t, CaseInsensitiveLess>;

const NamedFolderTable& GetNamedFolderTable() {
    static const NamedFolderTable table = [] {
        NamedFolderTable folders;
        folders[L"Desktop"] = CSIDL_DESKTOPDIRECTORY;
        folders[L"ProgramMenu"] = CSIDL_PROGRAMS;
        folders[L"StartMenu"] = CSIDL_STARTMENU;
        folders[L"StartUp"] = CSIDL_STARTUP;
        folders[L"Template"] = CSIDL_TEMPLATES;
        folders[L"AdminTools"] = CSIDL_ADMINTOOLS;
        folders[L"AppData"] = CSIDL_APPDATA;
        folders[L"CommonAppData"] = CSIDL_COMMON_APPDATA;
        folders[L"Favorites"] = CSIDL_FAVORITES;
        folders[L"Personal"] = CSIDL_PERSONAL;
        folders[L"MyDocuments"] = CSIDL_PERSONAL;
        folders[L"SendTo"] = CSIDL_SENDTO;
        folders[L"Fonts"] = CSIDL_FONTS;
        folders[L"ProgramFiles"] = CSIDL_PROGRAM_FILES;
        folders[L"CommonFiles"] = CSIDL_PROGRAM_FILES_COMMON;
        folders[L"Windows"] = CSIDL_WINDOWS;
        folders[L"System"] = CSIDL_SYSTEM;
        folders[L"LocalAppData"] = CSIDL_LOCAL_APPDATA;
        folders[L"MyPictures"] = CSIDL_MYPICTURES;
        folders[L"Temporary"] = TemporaryFolderId;
        return folders;
    }();
    return table;
}

// The function once found, and the library that holds it.
struct FoundFunction {
    LibraryHandle library;
    FolderPathFunction function = nullptr;
};

FoundFunction& GetFoundFunction() {
    static FoundFunction found;
    return found;
}

FolderPathFunction FindFolderPathFunction(const char* libraryName, LibraryHandle& library) {
    library.Reset(LoadSystemLibrary(libraryName));
    if (!library) return nullptr;
    return reinterpret_cast<FolderPathFunction>(
        FindSystemFunction(library.Get(), "SHGetFolderPathA"));
}

}  // namespace

FolderPathFunction ResolveFolderPathFunction() {
    FoundFunction& found = GetFoundFunction();
    if (found.function) return found.function;
    for (const char* libraryName : {"Shell32.dll", "SHFolder.dll"}) {
        found.function = FindFolderPathFunction(libraryName, found.library);
        if (found.function) return found.function;
    }
    found.library.Reset();
    return nullptr;
}

void ForgetFolderPathFunction() {
    FoundFunction& found = GetFoundFunction();
    found.function = nullptr;
    found.library.Reset();
}

std::wstring GetNamedFolderPath(const wchar_t* name) {
    const NamedFolderTable& table = GetNamedFolderTable();
    auto found = table.find(name);
    if (found == table.end()) return std::wstring();

    char path[MAX_PATH] = {};
    if (found->second == TemporaryFolderId) {
        if (::GetTempPathA(MAX_PATH, path) == 0) path[0] = '\0';
        return AnsiToWide(path);
    }
    if (FolderPathFunction function = ResolveFolderPathFunction()) {
        function(nullptr, static_cast<int>(found->second) | CSIDL_FLAG_CREATE, nullptr,
                 SHGFP_TYPE_CURRENT, path);
        path[MAX_PATH - 1] = '\0';
    }
    return AnsiToWide(path);
}
