// The usage text of the program, shown for /? and for a command line that is
// refused, before anything else runs: no log, no check, no change.
#pragma once

#include "CommandLine.h"

#include <windows.h>

#include <string>

// The usage (message 110 of `module`'s table), after the line that names the
// unknown argument (message 111) when there is one.
std::string UsageText(HMODULE module, const RunOptions& options);

// Shows UsageText where the one who typed the command can read it: on the
// standard output handle when it is valid and takes the text; otherwise on
// the console of the parent process (AttachConsole, found at run time; a
// process that has a console already is told "access denied" and writes to
// its own); otherwise in a message box, unless /quiet was given or no one can
// see the window station. Returns UsageExitCode.
int ShowUsage(HMODULE module, const RunOptions& options);
