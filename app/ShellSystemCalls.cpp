/*
 * Hands callers one shared, changeable table of shell calls.
 */
#include "ShellSystemCalls.h"

ShellSystemCalls& GetShellSystemCalls() {
    // Built on the first call, then kept, so replacements persist.
    static ShellSystemCalls calls;
    return calls;
}
