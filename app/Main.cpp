#include "CommandLine.h"
#include "ManifestRepair.h"
#include "ReregistrationChild.h"
#include "RunEnding.h"
#include "SxsMender.h"
#include "SystemLibrary.h"
#include "Usage.h"

#include <windows.h>

// The program's entry. One run passes, in this order, through: the DLL search
// kept to the system folder (platform/SystemLibrary.cpp); the handlers of the
// run's unexpected ends (RunEnding.cpp); the switches (CommandLine.cpp), of
// which /? and an unknown argument end the run with the usage (Usage.cpp)
// before anything else; the shell (SxsMender.cpp), which
// starts the log (logging/Logging.h), checks the MSXML 4 registration
// (msxml/MsxmlUtil.cpp), runs the repair of the store (ManifestRepair.cpp,
// which changes its files through StoreFiles.cpp and FileOperations.cpp) and
// shows the outcome, which is also the exit code (RepairResult.h). With
// /verify the repair only checks (VerifyManifests), and so does the
// registration check.
//
// Started again by a run to re-register MSXML 4 in a process of its own, it
// does only that (msxml/ReregistrationChild.cpp).
int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR arguments, int) {
    RestrictDllSearchToSystemFolder();
    ReregistrationRequest request;
    switch (ReadReregistrationRequest(::GetCommandLineA(), request)) {
    case ReregistrationAsk::Asked: RunReregistrationProcess(instance, request);
    case ReregistrationAsk::Refused: return ReregistrationRefusedExitCode;
    case ReregistrationAsk::NotAsked: break;
    }
    SetRunEndingHandlers();
    try {
        const RunOptions options = ParseArguments(arguments);
        if (options.ShowsUsage()) return ShowUsage(instance, options);
        return RunSxsMender(instance, options.verify ? VerifyManifests : RunManifestRepair,
                            options);
    } catch (...) {
        // Memory ran out outside the guarded repair (while the log started or
        // the outcome texts were built): report the unknown-error outcome.
        return RepairUnknownError;
    }
}
