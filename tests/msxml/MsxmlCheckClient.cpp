// Runs the registration check once in a process of its own, with logging as
// the registry configures it for this program. Its re-registration starts
// this program again (the re-registration process), which, as the shipped
// program does, does only that when its command line asks for it; the
// options that change the re-registration reach it through the environment
// (SXS_CHECK_OPTIONS).
//   --no-folder-function  the shell's folder lookup finds no SHGetFolderPathA
//   --system-root FOLDER  SystemRoot and windir of its own environment name
//                         FOLDER, as a user's own environment may (Wine sets
//                         both anew in every process it starts)
//   --user-classes-first  HKEY_CLASSES_ROOT of this process shows the user's
//                         own HKEY_CURRENT_USER\Software\Classes, as the view
//                         Windows merges shows a user's keys before the
//                         machine's (Wine's shows the machine's alone)
//   --restore-report      sets an abort handler of its own and error mode 0
//                         first; after the check writes restored.txt in the
//                         current folder, three lines:
//                           abort handler <kept|replaced>
//                           error mode 0x<hex>
//                           registration error mode <registration-mode.txt, or (none)>
//                         the last as a DLL's DllRegisterServer may leave it in
//                         the current folder
#include "FailingFolderLookup.h"
#include "Logging.h"
#include "MsxmlUtil.h"
#include "ReregistrationChild.h"
#include "ReregistrationProcess.h"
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
    if (FILE* left = std::fopen("registration-mode.txt", "rb")) {
        const size_t length = std::fread(registrationMode, 1, sizeof registrationMode - 1, left);
        registrationMode[length] = '\0';
        std::fclose(left);
        std::remove("registration-mode.txt");
    }
    FILE* report = std::fopen("restored.txt", "wb");
    if (!report) return;
    std::fprintf(report, "abort handler %s\nerror mode 0x%X\nregistration error mode %s\n",
                 handler == OwnAbortHandler ? "kept" : "replaced", mode, registrationMode);
    std::fclose(report);
}

}  // namespace

int main(int argc, char** argv) {
    ReregistrationRequest request;
    switch (ReadReregistrationRequest(::GetCommandLineA(), request)) {
    case ReregistrationAsk::Asked: {
        char options[64] = "";
        ::GetEnvironmentVariableA("SXS_CHECK_OPTIONS", options, sizeof options);
        if (std::strstr(options, "--no-folder-function"))
            GetSystemFunctionCalls().getProcAddress = NoFolderFunction;
        RunReregistrationProcess(::GetModuleHandleA(nullptr), request);
    }
    case ReregistrationAsk::Refused: return ReregistrationRefusedExitCode;
    case ReregistrationAsk::NotAsked: break;
    }
    HoldRunningImage();
    bool restoreReport = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--no-folder-function") == 0)
            ::SetEnvironmentVariableA("SXS_CHECK_OPTIONS", "--no-folder-function");
        if (std::strcmp(argv[i], "--system-root") == 0 && i + 1 < argc) {
            ::SetEnvironmentVariableA("SystemRoot", argv[i + 1]);
            ::SetEnvironmentVariableA("windir", argv[++i]);
        }
        if (std::strcmp(argv[i], "--restore-report") == 0) restoreReport = true;
        if (std::strcmp(argv[i], "--user-classes-first") == 0) {
            HKEY userClasses = nullptr;
            if (::RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Classes", 0, nullptr, 0,
                                  KEY_ALL_ACCESS, nullptr, &userClasses, nullptr) != ERROR_SUCCESS ||
                ::RegOverridePredefKey(HKEY_CLASSES_ROOT, userClasses) != ERROR_SUCCESS)
                return 98;
            ::RegCloseKey(userClasses);
        }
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
