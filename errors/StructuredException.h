// Lets C++ handlers see structured exceptions (an access violation, say),
// which GCC's catch clauses do not catch by themselves.
#pragma once

#include <windows.h>

// Thrown in place of a structured exception raised inside the guarded call.
struct StructuredException {
    DWORD code;
    // The guarded code had broken the thread's exception-handler chain: its
    // own frames were beyond reach, so none of them was unwound.
    bool chainBroken = false;
};

// Runs body(context) and returns its result. An exception of error or
// warning severity raised inside it that no frame inside it handles (a
// fault, a stack overflow, a code raised by a component, a breakpoint, a
// Visual C++ exception (0xE06D7363) that nothing caught) ends the call: the
// exception frames between the fault and the guard are unwound, and the
// exception is thrown from here as StructuredException. The same holds when
// the code inside broke the chain of exception frames (cut it, or pointed it
// where no frame is) before it faulted; the guard then puts the chain back to
// its own frame first. Informational exceptions (debugger output, thread
// naming) and C++ exceptions pass through unchanged.
int CallWithStructuredExceptionGuard(int (*body)(void* context), void* context);
