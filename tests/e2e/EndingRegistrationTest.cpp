// Each way a DllRegisterServer can end. The re-registration runs in a
// process of its own, started again from the program's own file: whatever
// the DLL does there, the run logs what it sees of that process's end and
// goes on to the repair, and the exit code is the store's.
#include "BrokenRegistrationRun.h"
#include "HangEvents.h"
#include "NamedCases.h"
#include "RegistrySnapshot.h"
#include "UniqueHandle.h"

#include <tlhelp32.h>

#include <algorithm>

namespace {

using namespace msxmlkeys;

std::string WithPath(std::string text, const std::string& path) {
    const size_t at = text.find("%s");
    if (at != std::string::npos) text.replace(at, 2, path);
    return text;
}

// The stand-in DLL e2e\<dll> registered as the DOM class's server.
std::string RegisterStandIn(const ScratchFolder& program, const char* name) {
    const std::string dll = program / name;
    EXPECT_TRUE(::CopyFileA((std::string(SXS_TEST_BIN) + "\\e2e\\" + name).c_str(), dll.c_str(),
                            FALSE));
    SetRegistryString(HKEY_CLASSES_ROOT, ServerKey, "", dll);
    return dll;
}

const std::string Terminating = "Info 429 Terminating module.";

// On a correct store: the re-registration process's last entry, the run's
// entry about how that process ended, and the run's last entry.
struct EndingCase {
    const char* name;
    const char* dll;
    // The re-registration process's last entry, "%s" standing for the DLL's path.
    std::string lastCheckEntry;
    int exitCode;
    // The run's last entry: 429 when it went on to its end.
    std::string lastEntry;
    // The run's entry about the process's end, right after it; none when the
    // process reported as agreed.
    std::string runsEntry;
    // Whether the DLL is told that the process it was loaded in ends: not
    // when an end of the program's own (TerminateProcess) ends it.
    bool detached = true;
};

std::ostream& operator<<(std::ostream& out, const EndingCase& c) { return out << c.name; }

const EndingCase Cases[] = {
    {"ReturnsEFail", "ending_returns_e_fail.dll",
     "Error 323 DllRegisterServer in '%s' failed. " + LoggedError(E_FAIL), 0, Terminating, ""},
    // The C++ run-time of the DLL aborts its process: the re-registration
    // process, no longer the run.
    {"ThrowsOwnCppException", "ending_throws.dll",
     "Error 325 DllRegisterServer in '%s' aborted the process.", 0, Terminating,
     "Error 336 The re-registration process ended with exit code 3 (0x00000003) and no report."},
    {"RaisesVisualCppException", "ending_raises_visual_cpp.dll",
     "Error 318 DllRegisterServer in '%s' raised exception 0xE06D7363.", 0, Terminating, ""},
    {"CutsItsHandlerChain", "ending_cuts_chain.dll",
     "Error 324 DllRegisterServer in '%s' raised exception 0xC0000005 with its exception handler "
     "chain broken; none of its frames was unwound.",
     0, Terminating, ""},
    {"PointsItsHandlerChainIntoUnmappedMemory", "ending_chain_unmapped.dll",
     "Error 324 DllRegisterServer in '%s' raised exception 0xC0000005 with its exception handler "
     "chain broken; none of its frames was unwound.",
     0, Terminating, ""},
    {"ExecutesBreakpoint", "ending_breakpoint.dll",
     "Error 318 DllRegisterServer in '%s' raised exception 0x80000003.", 0, Terminating, ""},
    // An exception that no frame handles ends the re-registration process
    // with its code, and no longer the run.
    {"RaisesInformationalCode", "ending_informational.dll",
     "Info 316 Calling DllRegisterServer in '%s'.", 0, Terminating,
     "Error 336 The re-registration process ended with exit code 1610612737 (0x60000001) and "
     "no report.",
     false},
};

class EndingRegistration : public BrokenRegistrationRun,
                           public ::testing::WithParamInterface<EndingCase> {};

TEST_P(EndingRegistration, IsLoggedAndEndsWithAnHonestCode) {
    const EndingCase& c = GetParam();
    const std::string dll = RegisterStandIn(program_, c.dll);

    EXPECT_EQ(c.exitCode, Run());
    const std::vector<std::string> check = CheckEntries();
    std::vector<std::string> tail = {WithPath(c.lastCheckEntry, dll)};
    if (!c.runsEntry.empty()) tail.push_back(c.runsEntry);
    ASSERT_LE(tail.size(), check.size());
    EXPECT_EQ(tail, std::vector<std::string>(check.end() - tail.size(), check.end()));
    const std::vector<std::string> rows = Log().Rows();
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(c.lastEntry, rows.back().substr(0, c.lastEntry.size()));
}

// A run that goes on ends with the module's last entry; one that cannot go
// on ends with its entry in category "Exception". The DLL is detached as its
// process ends, unless the program's own end for an exception that no frame
// handles ended that process: then the DLL that failed gets no call.
TEST_P(EndingRegistration, EndsInTheExceptionCategoryWithoutDetachingTheDllOrAtTheModulesEnd) {
    const EndingCase& c = GetParam();
    const std::string dll = program_ / c.dll;
    ASSERT_TRUE(::CopyFileA((std::string(SXS_TEST_BIN) + "\\e2e\\" + c.dll).c_str(), dll.c_str(),
                            FALSE));
    SetRegistryString(HKEY_CLASSES_ROOT, ServerKey, "", dll);

    const bool wentOn = c.exitCode != 20;
    EXPECT_EQ(c.exitCode, Run());
    const std::vector<ChildLogEntry> entries = Log().Entries();
    ASSERT_FALSE(entries.empty());
    EXPECT_EQ(wentOn ? "Module" : "Exception", entries.back().category) << LogRow(entries.back());
    EXPECT_EQ(c.detached, PathExists(dll + ".detached"));
}

INSTANTIATE_TEST_SUITE_P(EachEnding, EndingRegistration, ::testing::ValuesIn(Cases), CaseName());

// The endings that nothing inside one process could contain, on a store
// with one broken manifest. Each stand-in first writes the TypeLib key the
// test deleted, so that the run's own check afterwards finds the
// registration whole, and its ending alone shows.
struct ComponentCase {
    const char* name;
    const char* dll;
    // The run's one entry about the re-registration process (empty: none).
    std::string entry;
    bool writesTheKey = true;
};

std::ostream& operator<<(std::ostream& out, const ComponentCase& c) { return out << c.name; }

const std::string ResultOne =
    "Info 419 Result: 1 - Incorrect manifests were detected and repaired.";
// The time limit of the hang's row.
constexpr DWORD ShortLimit = 1000;

std::string EndedWithoutReport(const char* code) {
    return std::string("Error 336 The re-registration process ended with exit code ") + code +
           " and no report.";
}

const ComponentCase ComponentCases[] = {
    {"ExitProcess0", "ending_exit_process_0.dll", EndedWithoutReport("0 (0x00000000)")},
    {"ExitProcess1", "ending_exit_process_1.dll", EndedWithoutReport("1 (0x00000001)")},
    {"Exit3", "ending_exit_3.dll", EndedWithoutReport("3 (0x00000003)")},
    {"AbortOfAnotherRunTime", "ending_other_crt_abort.dll", EndedWithoutReport("3 (0x00000003)")},
    {"AbortIgnoredThenCalled", "ending_ignored_abort.dll", EndedWithoutReport("3 (0x00000003)")},
    {"ExitProcessWhenReleased", "ending_detach_exit.dll", EndedWithoutReport("0 (0x00000000)")},
    {"PinnedExitProcess7AtTheEnd", "ending_pinned_exit_7.dll",
     "Error 337 The re-registration process reported, but ended with exit code 7 (0x00000007)."},
    {"Hangs", "ending_hangs.dll",
     "Error 338 The re-registration process did not end within 1000 ms and was stopped."},
    {"FaultOnAThreadWithoutFilter", "ending_thread_fault.dll",
     EndedWithoutReport("3221225477 (0xC0000005)")},
    {"RegistersNothing", "ending_registers_nothing.dll", StillNotWholeRow(FirstTypeLibKey), false},
    // Its record comes before the process's own: the pipe holds no report.
    {"WritesIntoTheReportChannel", "ending_writes_report.dll",
     EndedWithoutReport("1381125963 (0x52524F4B)")},
    // The record's size and the report's exit code, but not its magic.
    {"EndsAsAReportWithoutItsMagic", "ending_unmarked_report.dll",
     EndedWithoutReport("1381125963 (0x52524F4B)")},
    {"Behaves", "ending_behaves.dll", ""},
};

// The ids of the processes that process `parentId` started and that still
// run (a process that has ended is not in the system's list).
std::vector<DWORD> RunningChildrenOf(DWORD parentId) {
    std::vector<DWORD> children;
    const FileHandle snapshot(::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    EXPECT_NE(INVALID_HANDLE_VALUE, snapshot.Get()) << ::GetLastError();
    PROCESSENTRY32 entry = {};
    entry.dwSize = sizeof entry;
    for (BOOL more = ::Process32First(snapshot.Get(), &entry); more;
         more = ::Process32Next(snapshot.Get(), &entry))
        if (entry.th32ParentProcessID == parentId) children.push_back(entry.th32ProcessID);
    return children;
}

// Ends a process that a failing run left behind, so that it holds nothing
// of the tests that follow.
void EndProcess(DWORD id) {
    const ProcessHandle process(::OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, id));
    if (!process) return;
    ::TerminateProcess(process.Get(), 9999);
    ::WaitForSingleObject(process.Get(), INFINITE);
}

bool IsRunsEndingEntry(const ChildLogEntry& entry) {
    static const int lines[] = {332, 334, 336, 337, 338, 340};
    return entry.category == "MsxmlUtil" && std::find(std::begin(lines), std::end(lines),
                                                      entry.line) != std::end(lines);
}

// A broken registration and a broken SP2 manifest; the program's own
// settings key (its time limit) is put back after the test.
class BrokenStoreRun : public BrokenRegistrationRun {
protected:
    void SetUp() override {
        BrokenRegistrationRun::SetUp();
        if (HasFatalFailure()) return;
        store.WriteManifest(RowSp2, "broken");
    }

    RegistrySnapshot settings_{HKEY_LOCAL_MACHINE, "Software\\Quorvant\\SxsMender"};
};

class ComponentEnding : public BrokenStoreRun,
                        public ::testing::WithParamInterface<ComponentCase> {};

TEST_P(ComponentEnding, IsOneEntryOfTheRunAndTheStoreIsRepaired) {
    const ComponentCase& c = GetParam();
    RegisterStandIn(program_, c.dll);
    if (std::string(c.name) == "Hangs")
        SetRegistryDword(HKEY_LOCAL_MACHINE, "Software\\Quorvant\\SxsMender",
                         "ReregistrationTimeLimit", ShortLimit);

    EXPECT_EQ(1, Run());
    // The re-registration process has gone when the run ends, also one
    // stopped at the limit.
    const std::vector<DWORD> left = RunningChildrenOf(LastRunId());
    EXPECT_EQ(std::vector<DWORD>(), left);
    for (DWORD id : left) EndProcess(id);
    EXPECT_TRUE(store.ManifestCorrect(RowSp2));
    const std::vector<ChildLogEntry> entries = Log().Entries();
    std::vector<std::string> endings;
    std::vector<std::string> results;
    for (const ChildLogEntry& entry : entries) {
        if (IsRunsEndingEntry(entry)) endings.push_back(LogRow(entry));
        if (entry.line == 419) results.push_back(LogRow(entry));
    }
    EXPECT_EQ(c.entry.empty() ? std::vector<std::string>() : std::vector<std::string>{c.entry},
              endings);
    // One "Result:" line, the run's: the re-registration process writes none.
    EXPECT_EQ(std::vector<std::string>{ResultOne}, results);
    ASSERT_FALSE(entries.empty());
    EXPECT_EQ(429, entries.back().line);
    if (c.writesTheKey) {
        EXPECT_EQ(TypeLibrary, GetRegistryText(HKEY_CLASSES_ROOT, FirstTypeLibKey, ""));
    }
}

INSTANTIATE_TEST_SUITE_P(, ComponentEnding, ::testing::ValuesIn(ComponentCases), CaseName());

// The time limit's value: only a REG_DWORD of four bytes changes it. The
// stand-in waits in DllRegisterServer until the test lets it go, which the
// test does once it has entered it or once the run has ended: a limit of 0
// stops the process before that, the default limit never.
struct TimeLimitCase {
    const char* name;
    DWORD type;
    std::vector<BYTE> data;
    // The run's entries about the process's end and the check after it.
    std::vector<std::string> entries;
};

std::ostream& operator<<(std::ostream& out, const TimeLimitCase& c) { return out << c.name; }

const TimeLimitCase TimeLimitCases[] = {
    // Stopped before its DllRegisterServer wrote the key back.
    {"DwordZero", REG_DWORD, {0, 0, 0, 0},
     {"Error 338 The re-registration process did not end within 0 ms and was stopped.",
      StillNotWholeRow(FirstTypeLibKey)}},
    {"BinaryZero", REG_BINARY, {0, 0, 0, 0}, {}},
    {"BigEndianZero", REG_DWORD_BIG_ENDIAN, {0, 0, 0, 0}, {}},
    {"QwordZero", REG_QWORD, {0, 0, 0, 0, 0, 0, 0, 0}, {}},
};

class ReregistrationTimeLimit : public BrokenStoreRun,
                                public ::testing::WithParamInterface<TimeLimitCase> {};

TEST_P(ReregistrationTimeLimit, IsTakenOnlyFromADword) {
    const TimeLimitCase& c = GetParam();
    RegisterStandIn(program_, "ending_hangs.dll");
    HKEY key = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, ::RegCreateKeyExA(HKEY_LOCAL_MACHINE, "Software\\Quorvant\\SxsMender",
                                               0, nullptr, 0, KEY_SET_VALUE, nullptr, &key,
                                               nullptr));
    const RegistryKey settings(key);
    ASSERT_EQ(ERROR_SUCCESS,
              ::RegSetValueExA(key, "ReregistrationTimeLimit", 0, c.type, c.data.data(),
                               static_cast<DWORD>(c.data.size())));
    const HangEvents hang;
    ASSERT_TRUE(hang.Made());
    StartedProcess run = hang.StartRun([&] { return Start(); });
    ASSERT_TRUE(run);
    ASSERT_NE(WAIT_FAILED, hang.AwaitEntered(run));
    hang.Release();

    EXPECT_EQ(1, run.Wait());
    EXPECT_TRUE(store.ManifestCorrect(RowSp2));
    std::vector<std::string> endings;
    for (const ChildLogEntry& entry : Log().Entries())
        if (IsRunsEndingEntry(entry)) endings.push_back(LogRow(entry));
    EXPECT_EQ(c.entries, endings);
}

INSTANTIATE_TEST_SUITE_P(, ReregistrationTimeLimit, ::testing::ValuesIn(TimeLimitCases),
                         CaseName());

}  // namespace
