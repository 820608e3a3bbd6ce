#include "StructuredException.h"

// GCC on i686 Windows unwinds C++ exceptions through its own DWARF tables and
// knows nothing of the system's structured exceptions. The guard therefore
// links a frame of its own into the thread's exception-registration chain
// (FS:[0]) for the duration of the call. When the system dispatches a fault
// raised inside the call, the frame's handler jumps back into the guard,
// which unlinks everything the dispatch left above it and throws the fault's
// code as a C++ exception.
//
// Only faults are taken: codes of error severity that are not customer codes
// (so not the C++ exceptions of other run-time libraries, 0xE06D7363 among
// them). Debugger notifications, thread naming, breakpoints and the like pass
// on to the handlers further out. A stack overflow is left to the system: the
// stack has no room left to go on with.

namespace {

using FrameHandler = EXCEPTION_DISPOSITION(__cdecl*)(EXCEPTION_RECORD* record, void* frame,
                                                     CONTEXT* context, void* dispatcher);

// An exception-registration record as the system walks it (link and handler
// first), followed by what the guard needs to get back.
struct GuardFrame {
    GuardFrame* previous;
    FrameHandler handler;
    void* resume[5];  // __builtin_setjmp buffer
    DWORD code;
};

// The head of the thread's exception-registration chain, at FS:[0].
GuardFrame* ExceptionList() {
    GuardFrame* head;
    __asm__ __volatile__("movl %%fs:0, %0" : "=r"(head) : : "memory");
    return head;
}

void SetExceptionList(GuardFrame* head) {
    __asm__ __volatile__("movl %0, %%fs:0" : : "r"(head) : "memory");
}

bool IsFault(DWORD code) {
    const DWORD severityAndCustomer = 0xE0000000u;
    const DWORD errorSeverity = 0xC0000000u;
    return (code & severityAndCustomer) == errorSeverity && code != STATUS_STACK_OVERFLOW;
}

EXCEPTION_DISPOSITION __cdecl HandleGuardedException(EXCEPTION_RECORD* record, void* frame,
                                                     CONTEXT*, void*) {
    const DWORD unwinding = EXCEPTION_UNWINDING | EXCEPTION_EXIT_UNWIND;
    if (!record || (record->ExceptionFlags & unwinding) || !IsFault(record->ExceptionCode))
        return ExceptionContinueSearch;
    auto* guard = static_cast<GuardFrame*>(frame);
    guard->code = record->ExceptionCode;
    __builtin_longjmp(guard->resume, 1);
}

// Runs the body with the frame linked in. False when a fault brought it back;
// the chain then still holds the frame and whatever the dispatch added.
__attribute__((noinline)) bool RunLinked(GuardFrame* frame, int (*body)(void*), void* context,
                                         int* result) {
    if (__builtin_setjmp(frame->resume) != 0) return false;
    SetExceptionList(frame);
    *result = body(context);
    SetExceptionList(frame->previous);
    return true;
}

}  // namespace

int CallWithStructuredExceptionGuard(int (*body)(void* context), void* context) {
    GuardFrame frame = {};
    frame.previous = ExceptionList();
    frame.handler = HandleGuardedException;
    int result = 0;
    bool completed = false;
    try {
        completed = RunLinked(&frame, body, context, &result);
    } catch (...) {
        SetExceptionList(frame.previous);  // a C++ exception leaves the chain as it found it
        throw;
    }
    if (!completed) {
        SetExceptionList(frame.previous);
        throw StructuredException{frame.code};
    }
    return result;
}
