// Child processes of the log output tests: log_output_child.exe started
// together behind a gate.
#pragma once

#include "StartedProcess.h"
#include "TestSupport.h"

#include <functional>
#include <string>
#include <vector>

// log_output_child.exe of this build, quoted, for a command line.
std::string ChildProgram();

// Starts `count` children, each with the command line `commandLine(ready,
// gate)` gives it: the child signals the event named `ready` (its own) once
// it holds its log open, then waits for the event named `gate` (shared).
// Once every child is ready the gate opens, so that all of them log at the
// same time. Fails the test and gives fewer children when one could not be
// started or did not get ready within a minute.
std::vector<StartedProcess> StartGated(
    int count, const std::function<std::string(const std::string& ready, const std::string& gate)>&
                   commandLine);

