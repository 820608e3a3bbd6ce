// The repair of the MSXML 4 manifests in the side-by-side store: the Windows
// version test, then each assembly of the ManifestCatalogue in turn, its
// files read and changed through StoreFiles.h and FileOperations.h.
#pragma once

#include "RepairResult.h"

// Checks and repairs the MSXML 4 manifests in the side-by-side store. The
// command line is accepted and not interpreted.
RepairResult RunManifestRepair(const char* commandLine);
