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
//   result N        returns N
//   abort           aborts the process, under the run's own handlers of its
//                   ends (SetRunEndingHandlers, as WinMain sets them)
//   unhandled       raises an informational code that no frame handles, under
//                   the same handlers
// or, with "winmain-escape", the program's own WinMain with the real repair
// (told that the system has no version functions, so it touches no store)
// and running out of memory while the outcome is shown, outside the guarded
// repair.
//
// The message box and the support article are never shown: each request is
// appended to shown.txt in the current folder as one line,
//   box <style in hex>|<caption>|<text, line breaks as "\n">
//   open <verb>|<address>|<show state>
#include "ComError.h"
#include "RunEnding.h"
#include "ShellSystemCalls.h"
#include "StackUse.h"
#include "SxsMender.h"
#include "SystemFunctionCalls.h"
#include "SystemLibrary.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <stdexcept>
#include <string>

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int);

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

RepairResult Abort(const char*) { std::abort(); }

RepairResult RaiseUnhandled(const char*) {
    ::RaiseException(0x60000001, 0, 0, nullptr);
    return RepairAllCorrect;
}

int chosenResult = 0;
RepairResult ReturnChosen(const char*) { return static_cast<RepairResult>(chosenResult); }

void RecordShown(const std::string& line) {
    if (FILE* shown = std::fopen("shown.txt", "ab")) {
        std::fputs((line + "\n").c_str(), shown);
        std::fclose(shown);
    }
}

std::string OnOneLine(const char* text) {
    std::string line;
    for (const char* c = text; *c; ++c) {
        if (*c == '\r') continue;
        line += *c == '\n' ? std::string("\\n") : std::string(1, *c);
    }
    return line;
}

int WINAPI RecordBox(HWND, LPCSTR text, LPCSTR caption, UINT style) {
    char hex[16];
    std::snprintf(hex, sizeof(hex), "0x%05X", style);
    RecordShown(std::string("box ") + hex + "|" + OnOneLine(caption) + "|" + OnOneLine(text));
    return IDOK;
}

HINSTANCE WINAPI RecordOpen(HWND, LPCSTR verb, LPCSTR file, LPCSTR, LPCSTR, INT show) {
    RecordShown(std::string("open ") + verb + "|" + file + "|" + std::to_string(show));
    return reinterpret_cast<HINSTANCE>(33);
}

int WINAPI RunOutOfMemoryInTheBox(HWND, LPCSTR, LPCSTR, UINT) { throw std::bad_alloc(); }

// A kernel without the version functions.
FARPROC WINAPI NoVersionFunctions(HMODULE module, LPCSTR name) {
    if (std::strcmp(name, "VerifyVersionInfoA") == 0 ||
        std::strcmp(name, "VerSetConditionMask") == 0)
        return nullptr;
    return ::GetProcAddress(module, name);
}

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
    ShellSystemCalls& shell = GetShellSystemCalls();
    shell.messageBox = RecordBox;
    shell.shellExecute = RecordOpen;
    HMODULE self = ::GetModuleHandleA(nullptr);
    if (std::strcmp(argv[1], "result") == 0 && argc == 3) {
        chosenResult = std::atoi(argv[2]);
        return RunSxsMender(self, ReturnChosen);
    }
    if (std::strcmp(argv[1], "winmain-escape") == 0) {
        GetSystemFunctionCalls().getProcAddress = NoVersionFunctions;
        shell.messageBox = RunOutOfMemoryInTheBox;
        return WinMain(self, nullptr, const_cast<char*>(""), SW_SHOWNORMAL);  // no arguments
    }
    if (std::strcmp(argv[1], "abort") == 0 || std::strcmp(argv[1], "unhandled") == 0) {
        SetRunEndingHandlers();
        return RunSxsMender(self, argv[1][0] == 'a' ? Abort : RaiseUnhandled);
    }
    for (const StandIn& standIn : StandIns)
        if (std::strcmp(argv[1], standIn.name) == 0) return RunSxsMender(self, standIn.repair);
    return 99;
}
