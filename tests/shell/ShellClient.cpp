// The whole run of the tool with a stand-in for the repair, chosen by the
// first argument, that fails in one way:
//   com-error       throws a COM error without error information
//   com-error-info  throws a COM error carrying error information
//   bad-alloc       runs out of memory
//   runtime-error   throws a standard exception
//   int             throws a value of no standard type
//   access-violation writes through a null pointer
//   custom-code     raises a structured exception with a customer code
//   stack-overflow  recurses until the stack is gone
//   fixed           returns "repaired" without failing
#include "ComError.h"
#include "StackUse.h"
#include "SxsMender.h"

#include <windows.h>

#include <cstring>
#include <new>
#include <stdexcept>

namespace {

RepairResult ThrowComError(const char*) { throw _com_error(E_OUTOFMEMORY); }

RepairResult ThrowComErrorWithInformation(const char*) {
    ICreateErrorInfo* create = nullptr;
    if (FAILED(::CreateErrorInfo(&create))) return RepairAllCorrect;
    create->SetSource(const_cast<LPOLESTR>(L"Quorvant.ShellTests.Repairer"));
    create->SetDescription(const_cast<LPOLESTR>(L"The repairer gave up.\r\n"));
    create->SetGUID(GUID());
    IErrorInfo* info = nullptr;
    create->QueryInterface(IID_IErrorInfo, reinterpret_cast<void**>(&info));
    create->Release();
    throw _com_error(E_FAIL, info);
}

RepairResult RunOutOfMemory(const char*) {
    // More than a 32-bit process can have.
    void* block = ::operator new(size_t(0x7FFFFFF0));
    ::operator delete(block);
    return RepairAllCorrect;
}

RepairResult ThrowRuntimeError(const char*) { throw std::runtime_error("repair went wrong"); }

RepairResult ThrowInt(const char*) { throw 42; }

RepairResult WriteThroughNull(const char*) {
    volatile int* volatile nowhere = nullptr;
    *nowhere = 1;
    return RepairAllCorrect;
}

RepairResult OverflowTheStack(const char*) {
    UseStack(-1);
    return RepairAllCorrect;
}

RepairResult RaiseCustomerCode(const char*) {
    ::RaiseException(0xE0000001, 0, 0, nullptr);
    return RepairAllCorrect;
}

RepairResult ReturnFixed(const char*) { return RepairFixed; }

struct StandIn {
    const char* name;
    RepairFunction repair;
};

const StandIn StandIns[] = {
    {"com-error", ThrowComError},
    {"com-error-info", ThrowComErrorWithInformation},
    {"bad-alloc", RunOutOfMemory},
    {"runtime-error", ThrowRuntimeError},
    {"int", ThrowInt},
    {"access-violation", WriteThroughNull},
    {"custom-code", RaiseCustomerCode},
    {"stack-overflow", OverflowTheStack},
    {"fixed", ReturnFixed},
};

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return 99;
    for (const StandIn& standIn : StandIns)
        if (std::strcmp(argv[1], standIn.name) == 0)
            return RunSxsMender(::GetModuleHandleA(nullptr), standIn.repair);
    return 99;
}
