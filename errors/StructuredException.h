// Lets C++ handlers see structured exceptions (an access violation, say),
// which GCC's catch clauses do not catch by themselves.
#pragma once

#include <windows.h>

// Thrown in place of a structured exception raised inside the guarded call.
struct StructuredException {
    DWORD code;
};

// Runs body(context) and returns its result. A structured exception raised
// inside it ends the call and is thrown from here as StructuredException;
// C++ exceptions pass through unchanged.
int CallWithStructuredExceptionGuard(int (*body)(void* context), void* context);
