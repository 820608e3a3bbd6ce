// Sets up what the shipped program has for the ends of a run (its logging,
// the handlers SetRunEndingHandlers installs and its own terminate handler,
// linked from the program's sources) and calls std::terminate, as code of
// the program would where a C++ exception escapes a noexcept function. With
// an argument, it first loads the DLL of that path, as the run has a
// component loaded when it is aborted (exit code 99 when it cannot).
#include "Logging.h"
#include "RunEnding.h"

#include <windows.h>

#include <exception>

int main(int argc, char** argv) {
    if (argc > 1 && !::LoadLibraryA(argv[1])) return 99;
    InitLogging(::GetModuleHandleA(nullptr));
    SetRunEndingHandlers();
    std::terminate();
}
