// The run of the tool: the manifest repair and the shell around it.
#pragma once

#include "ManifestCatalogue.h"
#include "RepairResult.h"

#include <windows.h>

// Checks and repairs the MSXML 4 manifests in the side-by-side store. The
// command line is accepted and not interpreted.
RepairResult RunManifestRepair(const char* commandLine);

using RepairFunction = RepairResult (*)(const char* commandLine);

// The whole run, from module start to the exit code. `repair` is the repair
// procedure; tests give a stand-in that fails in chosen ways.
int RunSxsMender(HINSTANCE instance, RepairFunction repair = RunManifestRepair);
