// Runs the registration check once in a process of its own, with logging as
// the registry configures it for this program.
//   --no-folder-function  the shell's folder lookup finds no SHGetFolderPathA
//   --system-root FOLDER  SystemRoot and windir of its own environment name
//                         FOLDER, as a user's own environment may (Wine sets
//                         both anew in every process it starts)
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
        if (std::strcmp(argv[i], "--system-root") == 0 && i + 1 < argc) {
            ::SetEnvironmentVariableA("SystemRoot", argv[i + 1]);
            ::SetEnvironmentVariableA("windir", argv[++i]);
        }
    }
    InitLogging(::GetModuleHandleA(nullptr));
    CheckMsxmlRegistration();
    ShutdownLogging();
    return 0;
}
