// The body of the configuration test client, built into both the client
// executable and the test DLL (each with its own copy of the logging
// library, so each reports its own g_logSettings).
//
// Arguments: the report file, then any of
//   --deny-key-creation   act as a process that may not create keys
//   --null-module         call InitLogging with a null handle
//   --before LIST         look categories up before InitLogging
//   --flip-values PATH    once InitLogging has run, turn every REG_DWORD value
//                         of key PATH below HKEY_LOCAL_MACHINE into its
//                         opposite (what the log has preloaded stays as read)
//   --init-twice          call InitLogging a second time
//   --init-again N        call InitLogging N more times, reported as "again"
//   --categories LIST     look categories up after InitLogging
//   --log LIST            log one Info entry "entry from CATEGORY" per category
//   --probe-psapi         release psapi.dll once and report whether it is gone
//                         (then take it again)
//   --hold NAME           signal event NAME-ready, then wait for event NAME-go
//   --probe-first-open    at the first open of the log file (the header's, in
//                         the process that creates the log mutex), report as
//                         "mutexAtFirstOpen" what another thread finds of the
//                         mutex named after that file
// A LIST is separated by '|'; each item is "a:" (ANSI name, \xHH escapes)
// or "w:" (UTF-16 name, \uHHHH escapes) followed by the name.
//
// The report holds "field=value" lines; see ConfigRun.cpp.
#pragma once

#include <windows.h>

int RunConfigClient(HMODULE module, int argc, char** argv);

// Exported by the test DLL.
using RunConfigClientInDllFunction = int(__cdecl*)(int argc, char** argv);
