#include "ManifestRepair.h"
#include "RunEnding.h"
#include "SxsMender.h"
#include "SystemLibrary.h"

#include <windows.h>

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
    RestrictDllSearchToSystemFolder();
    SetRunEndingHandlers();
    try {
        return RunSxsMender(instance, RunManifestRepair);
    } catch (...) {
        // Memory ran out outside the guarded repair (while the log started or
        // the outcome texts were built): report the unknown-error outcome.
        return RepairUnknownError;
    }
}
