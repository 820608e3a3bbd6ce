// The re-registration process: the program started again by a run, to do
// the re-registration of MSXML 4 alone.
#pragma once

#include "ReregistrationProtocol.h"

#include <windows.h>

// The whole of it, for a command line that asked for it: logging started as
// the program's settings say (the run that started it holds the log, so the
// log is neither emptied nor given another header), the first entry naming
// the run's process id, the re-registration (Reregistration.h), then the
// record written to the report pipe and the process ended with
// ReregistrationReportedExitCode through ExitProcess. No result entry, no
// message box, no browser. An exception that no frame handles ends the
// process at once with the exception's code, and an abort with exit code 3,
// neither in a system window.
[[noreturn]] void RunReregistrationProcess(HMODULE module, const ReregistrationRequest& request);
