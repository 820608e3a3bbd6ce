// Child processes of the log output tests: started without waiting, or run
// under this process as their debugger.
#pragma once

#include "UniqueHandle.h"

#include <string>
#include <vector>

// log_output_child.exe of this build, quoted, for a command line.
std::string ChildProgram();

// A unique name for an event, a log file or a folder of one test.
std::string UniqueName(const std::string& prefix);

// Starts a command line; an invalid handle when it could not be started.
FileHandle StartProcess(const std::string& commandLine);
// Waits for the process and returns its exit code, or -1 after `timeoutMs`
// (the process is then killed).
int WaitForExit(const FileHandle& process, DWORD timeoutMs = 120000);

// Runs a command line with this process as its debugger and collects every
// text it sends with OutputDebugStringA. Returns the exit code, or -1.
int RunUnderDebugger(const std::string& commandLine, std::vector<std::string>& debugTexts);
