// The six MSXML 4 side-by-side assemblies this tool knows.
#pragma once

#include <cstdint>

struct ManifestEntry {
    const wchar_t* assemblyDirectory;  // folder under WinSxS, base name under Manifests
    const wchar_t* dllFileName;        // must exist in the folder for the assembly to count
    int32_t manifestResourceId;        // embedded RT_MANIFEST resource
    bool critical;                     // DLL and manifest must exist after the repair
};

constexpr int ManifestCatalogueSize = 6;
extern const ManifestEntry ManifestCatalogue[ManifestCatalogueSize];
