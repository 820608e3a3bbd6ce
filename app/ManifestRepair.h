// The repair of the MSXML 4 manifests in the side-by-side store: the Windows
// version test, then each assembly of the ManifestCatalogue in turn, its
// files read and changed through StoreFiles.h and FileOperations.h.
#pragma once

#include "RepairResult.h"

// Checks and repairs the MSXML 4 manifests in the side-by-side store. The
// command line is accepted and not interpreted.
RepairResult RunManifestRepair(const char* commandLine);

// Checks the store as RunManifestRepair does and changes nothing in it: no
// file is written, deleted or made writable, new files left by killed runs
// included. Each change a repair would make is logged instead. The result:
// 0 nothing would change; 1 a manifest would be rewritten or a file deleted;
// 2 an installed manifest cannot be read; 3 a DLL of a critical assembly,
// which no repair restores, is missing; 10 and 20 as RunManifestRepair's.
RepairResult VerifyManifests(const char* commandLine);
