// Runs the registration check once in a process of its own, with logging as
// the registry configures it for this program.
//   --no-folder-function  the shell's folder lookup finds no SHGetFolderPathA
#include "FailingFolderLookup.h"
#include "Logging.h"
#include "MsxmlUtil.h"
#include "SystemLibrary.h"

#include <windows.h>

#include <cstring>

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--no-folder-function") == 0)
            GetSystemFunctionCalls().getProcAddress = NoFolderFunction;
    }
    InitLogging(::GetModuleHandleA(nullptr));
    CheckMsxmlRegistration();
    ShutdownLogging();
    return 0;
}
