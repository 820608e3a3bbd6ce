// Runs the registration check once in a process of its own, with logging as
// the registry configures it for this program.
//   --no-folder-function  the shell's folder lookup finds no SHGetFolderPathA
//   --system-root FOLDER  SystemRoot and windir of its own environment name
//                         FOLDER, as a user's own environment may (Wine sets
//                         both anew in every process it starts)
//   --restore-report      sets an abort handler of its own and error mode 0
//                         first; after the check writes restored.txt in the
//                         current folder, three lines:
//                           abort handler <kept|replaced>
//                           error mode 0x<hex>
//                           registration error mode <SXS_REGISTRATION_ERROR_MODE, or (none)>
//                         the last as a DLL's DllRegisterServer may leave it
#include "FailingFolderLookup.h"
#include "Logging.h"
#include "MsxmlUtil.h"
#include "SystemFunctionCalls.h"
#include "SystemLibrary.h"

#include <windows.h>

#include <csignal>
#include <cstdio>
#include <cstring>

namespace {

void OwnAbortHandler(int) {}

void WriteRestoredReport() {
    void (*const handler)(int) = std::signal(SIGABRT, SIG_DFL);
    const UINT mode = ::SetErrorMode(0);  // XP has no GetErrorMode
    char registrationMode[64] = "(none)";
    ::GetEnvironmentVariableA("SXS_REGISTRATION_ERROR_MODE", registrationMode,
                              sizeof registrationMode);
    FILE* report = std::fopen("restored.txt", "wb");
    if (!report) return;
    std::fprintf(report, "abort handler %s\nerror mode 0x%X\nregistration error mode %s\n",
                 handler == OwnAbortHandler ? "kept" : "replaced", mode, registrationMode);
    std::fclose(report);
}

}  // namespace

int main(int argc, char** argv) {
    bool restoreReport = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--no-folder-function") == 0)
            GetSystemFunctionCalls().getProcAddress = NoFolderFunction;
        if (std::strcmp(argv[i], "--system-root") == 0 && i + 1 < argc) {
            ::SetEnvironmentVariableA("SystemRoot", argv[i + 1]);
            ::SetEnvironmentVariableA("windir", argv[++i]);
        }
        if (std::strcmp(argv[i], "--restore-report") == 0) restoreReport = true;
    }
    if (restoreReport) {
        std::signal(SIGABRT, OwnAbortHandler);
        ::SetErrorMode(0);
    }
    InitLogging(::GetModuleHandleA(nullptr));
    CheckMsxmlRegistration();
    if (restoreReport) WriteRestoredReport();
    ShutdownLogging();
    return 0;
}
