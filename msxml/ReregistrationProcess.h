// The run's side of the re-registration in a process of its own. Nothing a
// DllRegisterServer does (end the process, abort through a run-time of its
// own, never return) can take the run with it: the run starts the program
// again from its own file to do the re-registration alone, waits for it for
// a time at most, and tells the process's agreed report from any other end.
#pragma once

#include <windows.h>

// The program's own file, opened at the start of the run and held until the
// process ends, so that it can be neither written, renamed nor deleted while
// the run goes on, and proved to be the image that runs (RunningImage.h): the
// re-registration process is started from that file alone. What went wrong
// is kept for the entry of the re-registration, should one be needed.
void HoldRunningImage();

// How long the run waits for the re-registration process: 60000 ms, unless
// the machine's HKEY_LOCAL_MACHINE\Software\Quorvant\SxsMender holds
// "ReregistrationTimeLimit", a REG_DWORD in milliseconds (0xFFFFFFFF, no
// limit at all, counts as 0xFFFFFFFE). Nothing else can change it.
DWORD ReadReregistrationTimeLimit();

// Starts the re-registration process from the held file (held now when
// HoldRunningImage was not called) with ReregistrationArgument and the write
// end of a pipe, waits for it at most ReadReregistrationTimeLimit(), then
// stops it and waits at most 5000 ms more. One error entry when the process
// did not report as agreed (no report, or another exit code, or stopped at
// the limit), when it could not be started, or when the held file is not
// proved to be the running program (no process is then started). True when
// a process was started: it has ended, or was stopped, by the return.
bool ReregisterInOwnProcess();
