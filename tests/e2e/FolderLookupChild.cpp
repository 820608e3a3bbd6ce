// Looks up the Windows folder as a system whose Shell32.dll lacks
// SHGetFolderPathA, so that the lookup takes SHFolder.dll. Exit code 0: the
// path is the Windows folder; 1: it is not; 2: SHFolder.dll was not asked.
#include "FailingFolderLookup.h"
#include "NamedFolders.h"
#include "SystemFunctionCalls.h"
#include "SystemLibrary.h"
#include "TextConversion.h"

#include <windows.h>

#include <cwchar>

int main() {
    GetSystemFunctionCalls().getProcAddress = ShellWithoutFolderFunction;
    const std::wstring path = GetNamedFolderPath(L"Windows");
    if (g_folderFunctionAskedIn.size() != 2) return 2;
    char windows[MAX_PATH] = {};
    ::GetWindowsDirectoryA(windows, MAX_PATH);
    return _wcsicmp(path.c_str(), AnsiToWide(windows).c_str()) == 0 ? 0 : 1;
}
