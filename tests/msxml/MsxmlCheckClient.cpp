// Runs the registration check once in a process of its own, with logging as
// the registry configures it for this program.
//   --no-folder-function  the shell's folder lookup finds no SHGetFolderPathA
#include "Logging.h"
#include "MsxmlUtil.h"
#include "NamedFolders.h"

#include <windows.h>

#include <cstring>

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--no-folder-function") == 0) {
            FolderPathLookup& lookup = GetFolderPathLookup();
            lookup.libraryNames[0] = "sxs-absent-shell32.dll";
            lookup.libraryNames[1] = "sxs-absent-shfolder.dll";
        }
    }
    InitLogging(::GetModuleHandleA(nullptr));
    CheckMsxmlRegistration();
    ShutdownLogging();
    return 0;
}
