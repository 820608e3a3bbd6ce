// The outcome of one run, which is also the process exit code.
#pragma once

#include <cstdint>

// Codes 1, 2, 3 and 20 are raised by events and the run's result is the
// largest raised; 10 is returned alone. The shell shows every code outside
// this list as it shows 20, and exits with 1 where its module object does not
// start.
enum RepairResult : int32_t {
    RepairAllCorrect = 0,
    RepairFixed = 1,            // a manifest rewritten or an orphan deleted
    RepairFailed = 2,           // a rewrite or a deletion failed
    RepairCriticalMissing = 3,  // a file of an MSXML 4.0 SP1 assembly is missing
    RepairUnsupportedWindows = 10,
    // An embedded manifest failed to load, or the run ended unexpectedly (an
    // exception escaped the repair, memory ran out, the process was aborted):
    // the user is told of an unknown error.
    RepairUnknownError = 20,
};
