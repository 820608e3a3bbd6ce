// The ends of a run that come before its outcome: the process is aborted
// (abort, as a C++ run-time's std::terminate calls it), or an exception
// escapes every frame. Neither can go back to the run; each is logged as an
// error entry in category "Exception", followed by the run's "Result:" entry
// for result 20, and ends the process with result 20, never with a code of
// another meaning and never in a system window.
#pragma once

// Loads the outcome text of result 20 from the program's own message table
// (so that a handler only writes it), then sets the handlers for the rest of
// the process: the C run-time's SIGABRT
// handler (msvcrt.dll, shared with the components that use it), the
// process's unhandled-exception filter, and the C run-time's own error
// messages (abort's "abnormal program termination") sent to the standard
// error stream, which a GUI program does not have, instead of a message box.
void SetRunEndingHandlers();
