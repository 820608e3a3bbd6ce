// The structured-exception guard: faults raised inside the guarded call come
// out as StructuredException and leave the thread sound; C++ exceptions and
// exceptions that are no faults pass it unchanged.
#include "StructuredException.h"
#include "StackUse.h"
#include "UniqueHandle.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// The head of the thread's exception-registration chain.
void* ExceptionChain() {
    void* head;
    __asm__ __volatile__("movl %%fs:0, %0" : "=r"(head) : : "memory");
    return head;
}

void SetExceptionChain(void* head) {
    __asm__ __volatile__("movl %0, %%fs:0" : : "r"(head) : "memory");
}

// How the system called the handler of one exception frame.
struct HandlerCalls {
    int dispatches = 0;
    int unwinds = 0;
    int unwoundAs = 0;  // 1 for the first frame unwound, 2 for the second...
    DWORD unwoundCode = 0;  // the code of the record the unwind carried
};
int g_framesUnwound = 0;

// An exception frame of the guarded code's own, as code built with Visual
// C++ links one for each __try and each function with objects to destroy:
// a registration record (link and handler first) on the code's own stack.
struct OwnFrame {
    OwnFrame* previous;
    EXCEPTION_DISPOSITION(__cdecl* handler)(EXCEPTION_RECORD*, void*, CONTEXT*, void*);
    HandlerCalls* calls;
};

EXCEPTION_DISPOSITION __cdecl RecordCall(EXCEPTION_RECORD* record, void* frame, CONTEXT*, void*) {
    HandlerCalls* calls = static_cast<OwnFrame*>(frame)->calls;
    if (record->ExceptionFlags & (EXCEPTION_UNWINDING | EXCEPTION_EXIT_UNWIND)) {
        ++calls->unwinds;
        calls->unwoundAs = ++g_framesUnwound;
        calls->unwoundCode = record->ExceptionCode;
    } else {
        ++calls->dispatches;
    }
    return ExceptionContinueSearch;
}

void Link(OwnFrame& frame, HandlerCalls& calls) {
    frame.previous = static_cast<OwnFrame*>(ExceptionChain());
    frame.handler = RecordCall;
    frame.calls = &calls;
    SetExceptionChain(&frame);
}

int WriteThroughNull(void*);

struct TwoFrames {
    HandlerCalls outer, inner;
};

__attribute__((noinline)) int FaultInsideInnerFrame(HandlerCalls& calls) {
    OwnFrame frame;
    Link(frame, calls);
    return WriteThroughNull(nullptr);  // the frame is never unlinked here
}

int FaultInsideTwoFrames(void* context) {
    auto* frames = static_cast<TwoFrames*>(context);
    OwnFrame frame;
    Link(frame, frames->outer);
    return FaultInsideInnerFrame(frames->inner) + 1;
}

int WriteThroughNull(void*) {
    volatile int* volatile nowhere = nullptr;
    *nowhere = 42;
    return 1;
}

int ReadFromBadAddress(void*) {
    volatile int* volatile bad = reinterpret_cast<int*>(0x10);
    return *bad;
}

int DivideByZero(void* context) {
    volatile int zero = *static_cast<int*>(context);
    volatile int value = 7;
    return value / zero;
}

int IllegalInstruction(void*) {
    __asm__ __volatile__("ud2");
    return 1;
}

// The fault happens several calls deep, with objects on the stack.
__attribute__((noinline)) int Deeper(int depth) {
    std::vector<std::string> texts(3, "on the stack");
    if (depth == 0) return WriteThroughNull(nullptr);
    return Deeper(depth - 1) + static_cast<int>(texts.size());
}
int DeepFault(void*) { return Deeper(20); }

int Returns(void* context) { return *static_cast<int*>(context); }

int ThrowsRuntimeError(void*) { throw std::runtime_error("thrown inside"); }

int ThrowsInt(void*) { throw 17; }

struct FaultCase {
    const char* name;
    int (*body)(void*);
    DWORD code;
};

TEST(CallWithStructuredExceptionGuard, FaultsComeOutAsStructuredException) {
    int zero = 0;
    const FaultCase cases[] = {
        {"write through null", WriteThroughNull, EXCEPTION_ACCESS_VIOLATION},
        {"read from a bad address", ReadFromBadAddress, EXCEPTION_ACCESS_VIOLATION},
        {"integer division by zero", DivideByZero, EXCEPTION_INT_DIVIDE_BY_ZERO},
        {"illegal instruction", IllegalInstruction, EXCEPTION_ILLEGAL_INSTRUCTION},
        {"fault deep down the stack", DeepFault, EXCEPTION_ACCESS_VIOLATION},
    };
    void* chain = ExceptionChain();
    for (const FaultCase& fault : cases) {
        SCOPED_TRACE(fault.name);
        DWORD caught = 0;
        try {
            CallWithStructuredExceptionGuard(fault.body, &zero);
            ADD_FAILURE() << "no exception";
        } catch (const StructuredException& exception) {
            caught = exception.code;
        }
        EXPECT_EQ(fault.code, caught);
        EXPECT_EQ(chain, ExceptionChain());
    }
}

// The frames between the fault and the guard are asked during the dispatch,
// and once more to unwind, innermost first, before the guard resumes. The
// unwind hands them the fault's own record, as a handler that took the
// fault must: without it the system makes up one of STATUS_UNWIND.
TEST(CallWithStructuredExceptionGuard, FramesBetweenTheFaultAndTheGuardAreUnwoundOnce) {
    void* chain = ExceptionChain();
    TwoFrames frames;
    g_framesUnwound = 0;
    EXPECT_THROW(CallWithStructuredExceptionGuard(FaultInsideTwoFrames, &frames),
                 StructuredException);
    EXPECT_EQ(chain, ExceptionChain());
    EXPECT_EQ(1, frames.inner.dispatches);
    EXPECT_EQ(1, frames.outer.dispatches);
    EXPECT_EQ(1, frames.inner.unwinds);
    EXPECT_EQ(1, frames.outer.unwinds);
    EXPECT_EQ(1, frames.inner.unwoundAs);
    EXPECT_EQ(2, frames.outer.unwoundAs);
    EXPECT_EQ(DWORD(EXCEPTION_ACCESS_VIOLATION), frames.inner.unwoundCode);
    EXPECT_EQ(DWORD(EXCEPTION_ACCESS_VIOLATION), frames.outer.unwoundCode);
}

TEST(CallWithStructuredExceptionGuard, ReturnsTheBodysResultAndUnlinksItsFrame) {
    void* chain = ExceptionChain();
    int value = 1234;
    EXPECT_EQ(1234, CallWithStructuredExceptionGuard(Returns, &value));
    EXPECT_EQ(chain, ExceptionChain());
}

TEST(CallWithStructuredExceptionGuard, CppExceptionsPassUnchanged) {
    void* chain = ExceptionChain();
    EXPECT_THROW(CallWithStructuredExceptionGuard(ThrowsRuntimeError, nullptr),
                 std::runtime_error);
    EXPECT_EQ(chain, ExceptionChain());
    try {
        CallWithStructuredExceptionGuard(ThrowsInt, nullptr);
        ADD_FAILURE() << "no exception";
    } catch (int thrown) {
        EXPECT_EQ(17, thrown);
    }
    EXPECT_EQ(chain, ExceptionChain());
    // Afterwards a fault is still caught: no stale frame is left behind.
    EXPECT_THROW(CallWithStructuredExceptionGuard(WriteThroughNull, nullptr), StructuredException);
    EXPECT_EQ(chain, ExceptionChain());
}

int InnerGuardCatches(void*) {
    try {
        CallWithStructuredExceptionGuard(WriteThroughNull, nullptr);
    } catch (const StructuredException& exception) {
        return static_cast<int>(exception.code == EXCEPTION_ACCESS_VIOLATION);
    }
    return -1;
}

int InnerGuardFaultsAfterwards(void* context) {
    InnerGuardCatches(nullptr);
    return DivideByZero(context);
}

TEST(CallWithStructuredExceptionGuard, NestedGuardsEachCatchTheirOwnFaults) {
    void* chain = ExceptionChain();
    EXPECT_EQ(1, CallWithStructuredExceptionGuard(InnerGuardCatches, nullptr));
    EXPECT_EQ(chain, ExceptionChain());
    int zero = 0;
    try {
        CallWithStructuredExceptionGuard(InnerGuardFaultsAfterwards, &zero);
        ADD_FAILURE() << "no exception";
    } catch (const StructuredException& exception) {
        EXPECT_EQ(DWORD(EXCEPTION_INT_DIVIDE_BY_ZERO), exception.code);
    }
    EXPECT_EQ(chain, ExceptionChain());
}

DWORD WINAPI ReturnFive(void*) { return 5; }

TEST(CallWithStructuredExceptionGuard, ThreadStaysSoundAfterManyFaults) {
    for (int round = 0; round < 200; ++round) {
        ASSERT_THROW(CallWithStructuredExceptionGuard(DeepFault, nullptr), StructuredException);
    }
    // Heap, debugger output, C++ exceptions and threads all still work.
    auto block = std::make_unique<std::vector<char>>(1 << 20, 'x');
    EXPECT_EQ('x', block->back());
    ::OutputDebugStringA("after the faults\n");
    EXPECT_THROW(throw std::logic_error("still unwinding"), std::logic_error);
    HANDLE thread = ::CreateThread(nullptr, 0, ReturnFive, nullptr, 0, nullptr);
    ASSERT_NE(nullptr, thread);
    EXPECT_EQ(WAIT_OBJECT_0, ::WaitForSingleObject(thread, 10000));
    DWORD code = 0;
    ::GetExitCodeThread(thread, &code);
    ::CloseHandle(thread);
    EXPECT_EQ(5u, code);
}

int DebuggerOutputInside(void*) {
    ::OutputDebugStringA("inside the guard\n");
    return 3;
}

TEST(CallWithStructuredExceptionGuard, DebuggerOutputInsideIsNotTaken) {
    EXPECT_EQ(3, CallWithStructuredExceptionGuard(DebuggerOutputInside, nullptr));
}

// Exceptions that no frame handles reach the process's unhandled-exception
// filter; this one records them and lets the raiser go on.
DWORD g_unhandledCode = 0;
LONG WINAPI ContinueAfterUnhandled(EXCEPTION_POINTERS* pointers) {
    g_unhandledCode = pointers->ExceptionRecord->ExceptionCode;
    return EXCEPTION_CONTINUE_EXECUTION;
}

int RaiseCode(void* context) {
    ::RaiseException(*static_cast<DWORD*>(context), 0, 0, nullptr);
    return 9;
}

struct RaiseCase {
    const char* name;
    DWORD code;
    bool taken;
    bool reachesFilter;  // when passed on; Wine's dispatcher consumes thread naming itself
};

// A code that reaches the guard was handled by no frame inside it: those of
// error and warning severity (the top bit set) are taken, the Visual C++
// exception among them; informational ones pass.
TEST(CallWithStructuredExceptionGuard, RaisedCodesOfErrorAndWarningSeverityAreTaken) {
    const RaiseCase cases[] = {
        {"debugger output", 0x40010006, false, true},  // DBG_PRINTEXCEPTION_C
        {"thread naming", 0x406D1388, false, false},
        {"informational", 0x40000015, false, true},  // STATUS_FATAL_APP_EXIT
        {"customer informational", 0x7FFFFFFF, false, true},
        {"success code", 0x00000001, false, true},
        {"Visual C++ exception", 0xE06D7363, true, false},
        {"warning", 0x80000001, true, false},  // STATUS_GUARD_PAGE_VIOLATION
        {"breakpoint", EXCEPTION_BREAKPOINT, true, false},
        {"customer warning", 0xA0000001, true, false},
        {"raised access violation", EXCEPTION_ACCESS_VIOLATION, true, false},
        {"customer error code", 0xE0000001, true, false},
        {"common language runtime exception", 0xE0434352, true, false},
        {"next to the Visual C++ code", 0xE06D7364, true, false},
        {"highest code", 0xFFFFFFFF, true, false},
    };
    LPTOP_LEVEL_EXCEPTION_FILTER previous = ::SetUnhandledExceptionFilter(ContinueAfterUnhandled);
    void* chain = ExceptionChain();
    for (const RaiseCase& raise : cases) {
        SCOPED_TRACE(raise.name);
        g_unhandledCode = 0;
        DWORD code = raise.code;
        int result = 0;
        DWORD caught = 0;
        try {
            result = CallWithStructuredExceptionGuard(RaiseCode, &code);
        } catch (const StructuredException& exception) {
            caught = exception.code;
        }
        if (raise.taken) {
            EXPECT_EQ(raise.code, caught);
            EXPECT_EQ(0u, g_unhandledCode);
        } else {
            EXPECT_EQ(0u, caught) << "taken";
            EXPECT_EQ(9, result);
            if (raise.reachesFilter) {
                EXPECT_EQ(raise.code, g_unhandledCode);
            }
        }
        EXPECT_EQ(chain, ExceptionChain());
    }
    ::SetUnhandledExceptionFilter(previous);
}

int Breakpoint(void*) {
    __asm__ __volatile__("int3");
    return 1;
}

// The guarded code breaks the chain of exception frames, then faults: the
// guard puts its own frame back at the head, takes the fault and tells that
// the chain was broken. None of the code's own frames is reached.
using FrameHandler = EXCEPTION_DISPOSITION(__cdecl*)(EXCEPTION_RECORD*, void*, CONTEXT*, void*);

// How the code leaves the chain before it faults.
enum class Broken {
    Head,           // FS:[0] set to `at`
    BelowOwnFrame,  // a frame of its own at the head, linked to `at` (0: the chain as it was)
    Misaligned,     // a whole record `at` bytes past an aligned address, linked to the chain
    OutOfOrder,     // two frames of its own, the head one further out than the one it links to
    LinkedToItself, // a frame of its own at the head whose link points to itself
    TwoInACycle,    // two frames of its own, each linked to the other
};

struct BrokenChainCase {
    const char* name;
    Broken how;
    uintptr_t at;
    FrameHandler handler;  // of the code's own frames
    int (*fault)(void*);
    DWORD code;
};

struct BrokenChain {
    const BrokenChainCase* how;
    HandlerCalls ownFrame;
};

int BreakTheChainAndFault(void* context) {
    auto* chain = static_cast<BrokenChain*>(context);
    const BrokenChainCase& how = *chain->how;
    auto* const whole = static_cast<OwnFrame*>(ExceptionChain());
    OwnFrame frames[2];  // frames[1] lies further out
    alignas(4) unsigned char misaligned[4 + sizeof(OwnFrame)];
    switch (how.how) {
    case Broken::Head:
        SetExceptionChain(reinterpret_cast<void*>(how.at));
        break;
    case Broken::BelowOwnFrame:
        frames[0] = {how.at ? reinterpret_cast<OwnFrame*>(how.at) : whole, how.handler,
                     &chain->ownFrame};
        SetExceptionChain(&frames[0]);
        break;
    case Broken::Misaligned: {
        const OwnFrame record{whole, how.handler, &chain->ownFrame};
        std::memcpy(misaligned + how.at, &record, sizeof(record));
        SetExceptionChain(misaligned + how.at);
        break;
    }
    case Broken::OutOfOrder:
        frames[0] = {whole, how.handler, &chain->ownFrame};
        frames[1] = {&frames[0], how.handler, &chain->ownFrame};
        // Each record must lie further out than the one before it; this
        // head, further out than the record it links to, is no chain.
        SetExceptionChain(&frames[1]);
        break;
    case Broken::LinkedToItself:
        frames[0] = {&frames[0], how.handler, &chain->ownFrame};
        SetExceptionChain(&frames[0]);
        break;
    case Broken::TwoInACycle:
        // In order at first (the head below the record it links to), then
        // back to the head.
        frames[0] = {&frames[1], how.handler, &chain->ownFrame};
        frames[1] = {&frames[0], how.handler, &chain->ownFrame};
        SetExceptionChain(&frames[0]);
        break;
    }
    return how.fault(nullptr);
}

// A frame handler on a page of data, not of code: it counts its runs and
// passes the exception on (inc dword [runs]; mov eax, 1; ret). Called, the
// handler either runs (where data pages can be executed) or faults again.
LONG g_dataPageRuns = 0;

struct HandlerOnADataPage {
    HandlerOnADataPage() {
        page = static_cast<unsigned char*>(
            ::VirtualAlloc(nullptr, 4096, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
        if (!page) return;
        const auto runs = reinterpret_cast<uintptr_t>(&g_dataPageRuns);
        const unsigned char code[] = {0xFF, 0x05, static_cast<unsigned char>(runs),
                                      static_cast<unsigned char>(runs >> 8),
                                      static_cast<unsigned char>(runs >> 16),
                                      static_cast<unsigned char>(runs >> 24),
                                      0xB8, 0x01, 0x00, 0x00, 0x00, 0xC3};
        std::memcpy(page, code, sizeof(code));
    }
    ~HandlerOnADataPage() {
        if (page) ::VirtualFree(page, 0, MEM_RELEASE);
    }
    FrameHandler handler() const { return reinterpret_cast<FrameHandler>(page); }
    unsigned char* page;
};

// Fails the test program when a guarded call has not come back within a
// minute (a walk of the chain that goes round a cycle for ever, say): it
// prints which and ends the process, so no summary of a passed run follows.
// A call that works comes back in a moment; the limit only ends a hang.
class Watchdog {
public:
    explicit Watchdog(const char* what)
        : what_(what), done_(::CreateEventA(nullptr, TRUE, FALSE, nullptr)) {
        thread_.Reset(::CreateThread(nullptr, 0, Watch, this, 0, nullptr));
    }
    ~Watchdog() {
        ::SetEvent(done_.Get());
        ::WaitForSingleObject(thread_.Get(), INFINITE);
    }
    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;

private:
    static DWORD WINAPI Watch(void* context) {
        auto* self = static_cast<Watchdog*>(context);
        if (::WaitForSingleObject(self->done_.Get(), 60000) == WAIT_OBJECT_0) return 0;
        std::printf("[  FAILED  ] the guarded call did not come back: %s\n", self->what_);
        std::fflush(stdout);
        ::TerminateProcess(::GetCurrentProcess(), 1);
        return 1;
    }

    const char* what_;
    EventHandle done_;
    ThreadHandle thread_;
};

TEST(CallWithStructuredExceptionGuard, BrokenChainIsPutBackAndTheFaultTaken) {
    static char notOnTheStack[64];
    const auto heap = reinterpret_cast<uintptr_t>(notOnTheStack) & ~uintptr_t(3);
    const HandlerOnADataPage dataPage;
    ASSERT_NE(nullptr, dataPage.page);
    const DWORD fault = EXCEPTION_ACCESS_VIOLATION;
    const BrokenChainCase cases[] = {
        {"cut at the head", Broken::Head, 0xFFFFFFFF, RecordCall, WriteThroughNull, fault},
        {"head in unmapped memory", Broken::Head, 0x10, RecordCall, WriteThroughNull, fault},
        {"head off the stack", Broken::Head, heap, RecordCall, WriteThroughNull, fault},
        {"head a whole record, one byte off", Broken::Misaligned, 1, RecordCall,
         WriteThroughNull, fault},
        {"head a whole record, two bytes off", Broken::Misaligned, 2, RecordCall,
         WriteThroughNull, fault},
        {"cut below a frame of its own", Broken::BelowOwnFrame, 0xFFFFFFFF, RecordCall,
         WriteThroughNull, fault},
        {"head further out than the next record", Broken::OutOfOrder, 0, RecordCall,
         WriteThroughNull, fault},
        {"handler on a page of data", Broken::BelowOwnFrame, 0, dataPage.handler(),
         WriteThroughNull, fault},
        {"cut, then a breakpoint", Broken::Head, 0xFFFFFFFF, RecordCall, Breakpoint,
         EXCEPTION_BREAKPOINT},
        {"a record linked to itself", Broken::LinkedToItself, 0, RecordCall, WriteThroughNull,
         fault},
        {"two records linked to each other", Broken::TwoInACycle, 0, RecordCall,
         WriteThroughNull, fault},
    };
    void* chain = ExceptionChain();
    for (const BrokenChainCase& how : cases) {
        SCOPED_TRACE(how.name);
        const Watchdog watchdog(how.name);
        BrokenChain broken{&how, {}};
        g_dataPageRuns = 0;
        StructuredException caught{0};
        try {
            CallWithStructuredExceptionGuard(BreakTheChainAndFault, &broken);
            ADD_FAILURE() << "no exception";
        } catch (const StructuredException& exception) {
            caught = exception;
        }
        EXPECT_EQ(how.code, caught.code);
        EXPECT_TRUE(caught.chainBroken);
        EXPECT_EQ(chain, ExceptionChain());
        EXPECT_EQ(0, broken.ownFrame.dispatches + broken.ownFrame.unwinds);
        EXPECT_EQ(0, g_dataPageRuns) << "the handler on the page of data ran";
    }
    // A whole chain afterwards is no broken one.
    try {
        CallWithStructuredExceptionGuard(WriteThroughNull, nullptr);
        ADD_FAILURE() << "no exception";
    } catch (const StructuredException& exception) {
        EXPECT_FALSE(exception.chainBroken);
    }
}

// Only the chain inside the innermost guard counts: an inner guard that
// faults with the chain whole reports no broken chain, and after it the
// outer guard still puts back a chain broken around it.
int InnerFaultThenBreakTheChain(void* context) {
    bool* innerSawBroken = static_cast<bool*>(context);
    try {
        CallWithStructuredExceptionGuard(WriteThroughNull, nullptr);
    } catch (const StructuredException& exception) {
        *innerSawBroken = exception.chainBroken;
    }
    SetExceptionChain(reinterpret_cast<void*>(0xFFFFFFFF));
    return WriteThroughNull(nullptr);
}

TEST(CallWithStructuredExceptionGuard, BrokenChainIsJudgedForTheInnermostGuard) {
    void* chain = ExceptionChain();
    bool innerSawBroken = true;
    try {
        CallWithStructuredExceptionGuard(InnerFaultThenBreakTheChain, &innerSawBroken);
        ADD_FAILURE() << "no exception";
    } catch (const StructuredException& exception) {
        EXPECT_TRUE(exception.chainBroken);
    }
    EXPECT_FALSE(innerSawBroken);
    EXPECT_EQ(chain, ExceptionChain());
}

// An inner guard whose code breaks the chain is the one that takes the
// fault: the outer guard's code catches it and goes on.
struct InnerBrokenChain {
    BrokenChain broken;
    StructuredException caught{0};
};

int InnerGuardAroundABrokenChain(void* context) {
    auto* inner = static_cast<InnerBrokenChain*>(context);
    try {
        CallWithStructuredExceptionGuard(BreakTheChainAndFault, &inner->broken);
        return -1;
    } catch (const StructuredException& exception) {
        inner->caught = exception;
    }
    return 5;
}

TEST(CallWithStructuredExceptionGuard, BrokenChainInsideAnInnerGuardIsTakenByIt) {
    const BrokenChainCase cut{"cut at the head", Broken::Head, 0xFFFFFFFF, RecordCall,
                              WriteThroughNull, EXCEPTION_ACCESS_VIOLATION};
    void* chain = ExceptionChain();
    InnerBrokenChain inner{{&cut, {}}};
    int result = 0;
    try {
        result = CallWithStructuredExceptionGuard(InnerGuardAroundABrokenChain, &inner);
    } catch (const StructuredException& exception) {
        ADD_FAILURE() << "the outer guard took " << std::hex << exception.code;
    }
    EXPECT_EQ(5, result);
    EXPECT_EQ(DWORD(EXCEPTION_ACCESS_VIOLATION), inner.caught.code);
    EXPECT_TRUE(inner.caught.chainBroken);
    EXPECT_EQ(chain, ExceptionChain());
}

// Overflows the stack inside a frame of its own.
int OverflowTheStack(void* context) {
    OwnFrame frame;
    Link(frame, *static_cast<HandlerCalls*>(context));
    return UseStack(-1);
}

// About 700 KB of the stack, touched from the top down.
int UseMuchOfTheStack(void*) {
    UseStack(2500);
    return 1;
}

// What the overflowing thread saw in each round.
struct OverflowRound {
    DWORD caught = 0;
    bool chainRestored = false;
    bool deepCallReturned = false;
    bool faultTaken = false;
    HandlerCalls frame;  // of the overflowing code's own frame
};
constexpr int OverflowRounds = 3;
constexpr DWORD OverflowThreadDone = 77;

DWORD WINAPI OverflowAgainAndAgain(void* context) {
    auto* rounds = static_cast<OverflowRound*>(context);
    void* chain = ExceptionChain();
    for (int round = 0; round < OverflowRounds; ++round) {
        try {
            CallWithStructuredExceptionGuard(OverflowTheStack, &rounds[round].frame);
        } catch (const StructuredException& exception) {
            rounds[round].caught = exception.code;
        }
        rounds[round].chainRestored = chain == ExceptionChain();
        // The stack is whole again, all the way down, and faults still come out.
        rounds[round].deepCallReturned =
            CallWithStructuredExceptionGuard(UseMuchOfTheStack, nullptr) == 1;
        try {
            CallWithStructuredExceptionGuard(WriteThroughNull, nullptr);
        } catch (const StructuredException& exception) {
            rounds[round].faultTaken = exception.code == EXCEPTION_ACCESS_VIOLATION;
        }
    }
    return OverflowThreadDone;
}

TEST(CallWithStructuredExceptionGuard, StackOverflowIsTakenAgainAndAgain) {
    // Without a guard page put back after the first overflow, the next one
    // is no exception: Windows ends the process, Wine the thread (which is
    // why the overflows happen on a thread of their own).
    OverflowRound rounds[OverflowRounds];
    HANDLE thread = ::CreateThread(nullptr, 1 << 20, OverflowAgainAndAgain, rounds,
                                   STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
    ASSERT_NE(nullptr, thread);
    ASSERT_EQ(WAIT_OBJECT_0, ::WaitForSingleObject(thread, 60000));
    DWORD code = 0;
    ::GetExitCodeThread(thread, &code);
    ::CloseHandle(thread);
    EXPECT_EQ(OverflowThreadDone, code) << "the thread did not come through";
    for (int round = 0; round < OverflowRounds; ++round) {
        SCOPED_TRACE(round);
        EXPECT_EQ(DWORD(STATUS_STACK_OVERFLOW), rounds[round].caught);
        EXPECT_TRUE(rounds[round].chainRestored);
        EXPECT_TRUE(rounds[round].deepCallReturned);
        EXPECT_TRUE(rounds[round].faultTaken);
        EXPECT_EQ(1, rounds[round].frame.unwinds) << "the overflowing code's frame";
    }
}

}  // namespace
