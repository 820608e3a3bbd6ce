// The handler std::terminate calls. libstdc++'s own one prints the type of
// an uncaught exception to the standard error stream, which a GUI program
// does not have, and brings the symbol demangler (about 78 KB with what it
// uses) into the executable. Here it only ends the process the way the
// library's would after printing: abort.
#include <cstdlib>
#include <exception>

namespace __gnu_cxx {

void __verbose_terminate_handler() { std::abort(); }

}  // namespace __gnu_cxx
