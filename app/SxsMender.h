// The run of the tool: the shell around the registration check and the
// repair, from module start to the exit code and the message box.
#pragma once

#include "CommandLine.h"
#include "RepairResult.h"

#include <windows.h>

#include <string>

using RepairFunction = RepairResult (*)(const char* commandLine);

// The whole run, from module start to the exit code. `repair` is the repair
// procedure (RunManifestRepair, or VerifyManifests for /verify); tests give a
// stand-in that fails in chosen ways. `options` are the run's switches: with
// /verify the registration check only reports, the log is only appended to,
// a registration that is not whole raises the result to at least 1, and the
// outcome says that nothing was changed; with /quiet nothing is shown. The
// usage (/?) is no run: the caller shows it before.
int RunSxsMender(HINSTANCE instance, RepairFunction repair, const RunOptions& options = {});

// The outcome text of `result` from the message table of `instance`, as the
// message box and the "Result:" entry show it (the support article's address
// inserted for 3; with `verify`, the texts of /verify); empty when it cannot
// be loaded.
std::string LoadOutcomeText(HINSTANCE instance, int result, bool verify = false);
