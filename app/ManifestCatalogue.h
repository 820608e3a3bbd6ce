// The six MSXML 4 side-by-side assemblies this tool knows, and the outcome
// codes of a repair run.
#pragma once

#include <cstdint>

// The outcome of one run and the process exit code. Codes 1, 2, 3 and 20 are
// raised by events and the run's result is the largest raised; 10 is
// returned alone.
enum RepairResult : int32_t {
    RepairAllCorrect = 0,
    RepairFixed = 1,
    RepairFailed = 2,
    RepairCriticalMissing = 3,
    RepairUnsupportedWindows = 10,
    RepairResourceFailure = 20,
};

struct ManifestEntry {
    const wchar_t* assemblyDirectory;  // folder under WinSxS, base name under Manifests
    const wchar_t* dllFileName;        // must exist in the folder for the assembly to count
    int32_t manifestResourceId;        // embedded RT_MANIFEST resource
    bool critical;                     // DLL and manifest must exist after the repair
};

constexpr int ManifestCatalogueSize = 6;
extern const ManifestEntry ManifestCatalogue[ManifestCatalogueSize];
