// The run of the tool: the shell around the registration check and the
// repair, from module start to the exit code and the message box.
#pragma once

#include "RepairResult.h"

#include <windows.h>

#include <string>

using RepairFunction = RepairResult (*)(const char* commandLine);

// The whole run, from module start to the exit code. `repair` is the repair
// procedure (RunManifestRepair); tests give a stand-in that fails in chosen
// ways.
int RunSxsMender(HINSTANCE instance, RepairFunction repair);

// The outcome text of `result` from the message table of `instance`, as the
// message box and the "Result:" entry show it (the support article's address
// inserted for 3); empty when it cannot be loaded.
std::string LoadOutcomeText(HINSTANCE instance, int result);
