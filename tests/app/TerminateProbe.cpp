// Sets up what the shipped program has for the ends of a run (its logging,
// the handlers SetRunEndingHandlers installs and its own terminate handler,
// linked from the program's sources) and calls std::terminate, as code of
// the program would where a C++ exception escapes a noexcept function.
#include "Logging.h"
#include "RunEnding.h"

#include <windows.h>

#include <exception>

int main() {
    InitLogging(::GetModuleHandleA(nullptr));
    SetRunEndingHandlers();
    std::terminate();
}
