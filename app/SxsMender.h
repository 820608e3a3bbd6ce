// The run of the tool: the shell around the registration check and the
// repair, from module start to the exit code and the message box.
#pragma once

#include "RepairResult.h"

#include <windows.h>

using RepairFunction = RepairResult (*)(const char* commandLine);

// The whole run, from module start to the exit code. `repair` is the repair
// procedure (RunManifestRepair); tests give a stand-in that fails in chosen
// ways.
int RunSxsMender(HINSTANCE instance, RepairFunction repair);
