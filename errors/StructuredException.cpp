#include "StructuredException.h"

#include "SystemLibrary.h"

#include <cstdint>

// GCC on i686 Windows unwinds C++ exceptions through its own DWARF tables and
// knows nothing of the system's structured exceptions. The guard therefore
// links a frame of its own into the thread's exception-registration chain
// (FS:[0]) for the duration of the call. When the system dispatches a fault
// raised inside the call, the frame's handler first unwinds the frames that
// lie between the fault and itself, as every handler that takes an
// exception must: RtlUnwind calls each of their handlers once more, to
// unwind (so the __finally blocks and the destructors of code built with
// Visual C++, a DLL's, run and release what they hold), and unlinks them.
// Then it jumps back into the guard, which throws the fault's code as a C++
// exception.
//
// Every exception of error or warning severity that reaches the guard's
// frame is taken: faults, customer codes (a RaiseException(0xE0000001, ...)
// of some component), stack overflows, breakpoints and guard-page
// violations. So are the C++ exceptions of the Visual C++ run-time library
// (0xE06D7363): a component built with it catches its own in frames of its
// own, inside the call, so one that reaches the guard was caught by none.
// Informational exceptions (debugger output, thread naming) pass on to the
// handlers further out.
//
// A component can break the chain itself: set FS:[0] to the end marker
// (0xFFFFFFFF) or to where no frame is, and then fault. The dispatcher would
// then never reach the guard's frame, and the process would end without a
// word. A vectored handler, which the system calls before it walks the
// chain, checks the chain that the dispatch is about to walk; only when that
// chain does not reach the innermost guard of the thread does it act, and it
// puts the guard's frame back at the head of the chain. The guard then takes
// the exception as above, with nothing left to unwind between.
//
// A stack overflow spends the stack's guard page. Once the guard has brought
// the call back to its own frame, it puts a guard page back below the stack
// in use, as the run-time library's _resetstkoflw does (XP's msvcrt.dll has
// none), so that a later overflow is again an exception and not the end of
// the process.

namespace {

using FrameHandler = EXCEPTION_DISPOSITION(__cdecl*)(EXCEPTION_RECORD* record, void* frame,
                                                     CONTEXT* context, void* dispatcher);
using UnwindFunction = void(WINAPI*)(void* targetFrame, void* targetIp, EXCEPTION_RECORD* record,
                                     void* returnValue);

// An exception-registration record as the system walks it (link and handler
// first), followed by what the guard needs to get back.
struct GuardFrame {
    GuardFrame* previous;
    FrameHandler handler;
    void* resume[5];  // __builtin_setjmp buffer
    DWORD code;
    UnwindFunction unwind;
    bool chainBroken;
    GuardFrame* outerGuard;  // the thread's guard around this one, if any
};

// The innermost guard that is running on this thread.
thread_local GuardFrame* t_innermostGuard = nullptr;

// RtlUnwind, looked up at run time so that the import table keeps to the
// functions reviewed for XP: in ntdll.dll, else in kernel32.dll, which
// forwards it there.
UnwindFunction SystemUnwind() {
    FARPROC unwind = FindSystemFunction("ntdll.dll", "RtlUnwind");
    if (!unwind) unwind = FindSystemFunction("kernel32.dll", "RtlUnwind");
    return reinterpret_cast<UnwindFunction>(unwind);
}

// Unwinds the chain down to `target`, not including it. RtlUnwind may
// change every register but ESP (Visual C++'s own callers save them around
// it), so the call keeps them on the stack.
__attribute__((noinline)) void UnwindDownTo(UnwindFunction unwind, GuardFrame* target,
                                            EXCEPTION_RECORD* record) {
    __asm__ __volatile__(
        "pushl %%ebp\n\t"
        "pushl $0\n\t"  // return value
        "pushl %2\n\t"  // exception record
        "pushl $0\n\t"  // target address: back here
        "pushl %1\n\t"  // target frame
        "call *%0\n\t"
        "popl %%ebp"
        : "+a"(unwind), "+c"(target), "+d"(record)
        :
        : "ebx", "esi", "edi", "memory", "cc");
}

// The head of the thread's exception-registration chain, at FS:[0].
GuardFrame* ExceptionList() {
    GuardFrame* head;
    __asm__ __volatile__("movl %%fs:0, %0" : "=r"(head) : : "memory");
    return head;
}

void SetExceptionList(GuardFrame* head) {
    __asm__ __volatile__("movl %0, %%fs:0" : : "r"(head) : "memory");
}

// Error (0xC...) and warning (0x8...) severity: the top bit of the code.
bool IsTaken(DWORD code) {
    const DWORD errorOrWarning = 0x80000000u;
    return (code & errorOrWarning) != 0;
}

EXCEPTION_DISPOSITION __cdecl HandleGuardedException(EXCEPTION_RECORD* record, void* frame,
                                                     CONTEXT*, void*) {
    const DWORD unwinding = EXCEPTION_UNWINDING | EXCEPTION_EXIT_UNWIND;
    if (!record || (record->ExceptionFlags & unwinding) || !IsTaken(record->ExceptionCode))
        return ExceptionContinueSearch;
    auto* guard = static_cast<GuardFrame*>(frame);
    guard->code = record->ExceptionCode;
    if (guard->unwind) UnwindDownTo(guard->unwind, guard, record);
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

bool IsExecutable(const void* address) {
    MEMORY_BASIC_INFORMATION region = {};
    if (!::VirtualQuery(address, &region, sizeof(region))) return false;
    const DWORD executable =
        PAGE_EXECUTE | PAGE_EXECUTE_READ | PAGE_EXECUTE_READWRITE | PAGE_EXECUTE_WRITECOPY;
    return region.State == MEM_COMMIT && (region.Protect & executable) != 0;
}

// Whether the dispatcher, walking the chain from its head, gets to `guard`:
// every record before it lies on this thread's stack, aligned, each further
// out than the one before, with a handler that can be called.
bool ChainReaches(const GuardFrame* guard) {
    uintptr_t low, high;  // the thread's StackLimit and StackBase, FS:[8] and FS:[4]
    __asm__ __volatile__("movl %%fs:8, %0\n\tmovl %%fs:4, %1" : "=r"(low), "=r"(high));
    uintptr_t below = 0;
    for (const GuardFrame* record = ExceptionList(); record != guard; record = record->previous) {
        const auto at = reinterpret_cast<uintptr_t>(record);
        if (at <= below || at < low || at > high - 2 * sizeof(void*) || (at & 3) != 0)
            return false;  // the end marker (0xFFFFFFFF) among them
        if (!IsExecutable(reinterpret_cast<const void*>(record->handler))) return false;
        below = at;
    }
    return true;
}

// The vectored handler: acts only when the chain is broken inside a guard.
LONG WINAPI RestoreBrokenChain(EXCEPTION_POINTERS*) {
    GuardFrame* guard = t_innermostGuard;
    if (!guard || ChainReaches(guard)) return EXCEPTION_CONTINUE_SEARCH;
    guard->chainBroken = true;
    SetExceptionList(guard);
    return EXCEPTION_CONTINUE_SEARCH;
}

using AddVectoredHandlerFunction = PVOID(WINAPI*)(ULONG first, PVECTORED_EXCEPTION_HANDLER);

// Installs the vectored handler once per process (Windows XP and later;
// looked up at run time, as the program starts on older Windows too).
void WatchForBrokenChains() {
    static const bool installed = [] {
        auto add = reinterpret_cast<AddVectoredHandlerFunction>(
            FindSystemFunction("kernel32.dll", "AddVectoredExceptionHandler"));
        return add && add(1, RestoreBrokenChain) != nullptr;
    }();
    (void)installed;
}

// Makes the lowest committed page of this thread's stack its guard page
// again, unless a guard page is still there. The pages below it are either
// reserved only (Windows) or kept inaccessible (Wine); a page in use by the
// caller never becomes the guard.
void RearmStackGuard() {
    SYSTEM_INFO system = {};
    ::GetSystemInfo(&system);
    const uintptr_t pageSize = system.dwPageSize;
    volatile char here = 0;
    MEMORY_BASIC_INFORMATION region = {};
    if (!::VirtualQuery(const_cast<char*>(&here), &region, sizeof(region))) return;
    auto* const inUse =
        reinterpret_cast<char*>(reinterpret_cast<uintptr_t>(&here) & ~(pageSize - 1));
    for (auto* at = static_cast<char*>(region.AllocationBase); at < inUse;
         at += region.RegionSize) {
        if (!::VirtualQuery(at, &region, sizeof(region)) || region.RegionSize == 0) return;
        if (region.State != MEM_COMMIT) continue;
        if (region.Protect & PAGE_GUARD) return;  // still armed
        if ((region.Protect & 0xFF) != PAGE_READWRITE) continue;
        if (at + pageSize > inUse) return;  // no room below the caller's page
        DWORD previous = 0;
        ::VirtualProtect(at, pageSize, PAGE_READWRITE | PAGE_GUARD, &previous);
        return;
    }
}

}  // namespace

int CallWithStructuredExceptionGuard(int (*body)(void* context), void* context) {
    GuardFrame frame = {};
    frame.previous = ExceptionList();
    frame.handler = HandleGuardedException;
    static const UnwindFunction unwind = SystemUnwind();
    frame.unwind = unwind;
    WatchForBrokenChains();
    frame.outerGuard = t_innermostGuard;
    t_innermostGuard = &frame;
    int result = 0;
    bool completed = false;
    try {
        completed = RunLinked(&frame, body, context, &result);
    } catch (...) {
        SetExceptionList(frame.previous);  // a C++ exception leaves the chain as it found it
        t_innermostGuard = frame.outerGuard;
        throw;
    }
    t_innermostGuard = frame.outerGuard;
    if (!completed) {
        SetExceptionList(frame.previous);
        if (frame.code == STATUS_STACK_OVERFLOW) RearmStackGuard();
        throw StructuredException{frame.code, frame.chainBroken};
    }
    return result;
}
