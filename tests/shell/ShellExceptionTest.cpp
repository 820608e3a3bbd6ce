// Exceptions that escape the repair: each kind reaches its handler, is logged
// once in the category "Exception" at line 370, and the run goes on to show
// message 105 and exit with 20.
#include "ChildLogging.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

const std::string UnknownErrorResult =
    "Result: 20 - An unknown error occurred. Repairing manifests failed.";

struct EscapeCase {
    const char* standIn;
    std::string description;
};

class ShellExceptions : public ::testing::Test {
protected:
    int Run(const char* standIn) {
        log_.RemoveLog();
        return RunProcess("\"" + std::string(SXS_TEST_BIN) + "\\shell\\sxsshell.exe\" " + standIn,
                          120000, folder_.Path().c_str());
    }

    ScratchFolder folder_{"shell"};
    ChildLogging log_{"sxsshell.exe", folder_ / "shell.log"};
};

const std::string Started = "Info 356 Initializing module (version 2.1.4.1).";
const std::string Terminating = "Info 429 Terminating module.";

std::string Shown(const std::vector<ChildLogEntry>& entries) {
    return ::testing::PrintToString(LogRows(entries));
}

TEST_F(ShellExceptions, EachKindIsLoggedOnceAndGivesResult20) {
    const EscapeCase cases[] = {
        {"com-error", "Exception 0x8007000e: Out of memory. [.\\SxsMender(370)]"},
        {"com-error-info",
         "Exception 0x80004005: The repairer gave up. (Source: Quorvant.ShellTests.Repairer) "
         "[.\\SxsMender(370)]"},
        {"bad-alloc", "Exception: std::bad_alloc [.\\SxsMender(370)]"},
        {"runtime-error", "Exception: repair went wrong [.\\SxsMender(370)]"},
        {"int", "Exception: Structured Exception [.\\SxsMender(370)]"},
        {"access-violation", "Exception: Structured Exception [.\\SxsMender(370)]"},
        {"custom-code", "Exception: Structured Exception [.\\SxsMender(370)]"},
        {"stack-overflow", "Exception: Structured Exception [.\\SxsMender(370)]"},
    };
    for (const EscapeCase& escape : cases) {
        SCOPED_TRACE(escape.standIn);
        EXPECT_EQ(20, Run(escape.standIn));
        const std::vector<ChildLogEntry> entries = log_.Entries();
        // The whole run, in order: start, registration check, the exception,
        // the result and the end; so the process went on soundly.
        ASSERT_EQ(5u, entries.size()) << Shown(entries);
        EXPECT_EQ("MsxmlUtil", entries[1].category);
        const std::string exception = "Error 370 " + escape.description;
        EXPECT_EQ((std::vector<std::string>{Started, exception, "Info 419 " + UnknownErrorResult,
                                            Terminating}),
                  LogRows(entries, {"Module", "Exception", "SxsMender"}));
        EXPECT_EQ(std::vector<std::string>{exception}, LogRows(entries, {"Exception"}));
        EXPECT_EQ(std::vector<std::string>{"Info 419 " + UnknownErrorResult},
                  LogRows(entries, {"SxsMender"}));
        EXPECT_EQ(".\\SxsMender", entries[2].sourceFile);
    }
}

TEST_F(ShellExceptions, RepairThatReturnsLogsNoException) {
    EXPECT_EQ(1, Run("fixed"));
    const std::vector<ChildLogEntry> entries = log_.Entries();
    ASSERT_EQ(4u, entries.size()) << Shown(entries);
    EXPECT_EQ("Info 419 Result: 1 - Incorrect manifests were detected and repaired.",
              LogRow(entries[2]));
}

TEST_F(ShellExceptions, WithErrorsOffTheExceptionIsNotLoggedAndTheResultStays20) {
    log_.SetSeverities(0, 1, 1, 0);
    for (const char* standIn : {"access-violation", "com-error"}) {
        SCOPED_TRACE(standIn);
        EXPECT_EQ(20, Run(standIn));
        const std::vector<ChildLogEntry> entries = log_.Entries();
        ASSERT_EQ(4u, entries.size()) << Shown(entries);
        EXPECT_EQ("Info 419 " + UnknownErrorResult, LogRow(entries[2]));
    }
}

// A run that ends through the handlers of its unexpected ends (an abort,
// an exception that no frame handles) still ends with its "Result:" entry,
// right after the handler's: in a log that keeps earlier runs, the last
// "Result:" line is always the latest run's.
TEST_F(ShellExceptions, RunEndedByItsHandlersEndsWithItsResultLine) {
    SetRegistryDword(HKEY_LOCAL_MACHINE, log_.ProgramKey(), "AlwaysAppend", 1);
    const struct Case {
        const char* standIn;
        std::string handlersEntry;  // its start
    } cases[] = {
        {"abort",
         "Error 371 The process was aborted (abort, or std::terminate of a C++ run-time); the run "
         "ends with result 20."},
        {"unhandled", "Error 372 Exception 0x60000001 at 0x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.standIn);
        log_.RemoveLog();
        ASSERT_EQ(1, RunProcess("\"" + std::string(SXS_TEST_BIN) + "\\shell\\sxsshell.exe\" fixed",
                                120000, folder_.Path().c_str()));
        EXPECT_EQ(20, RunProcess("\"" + std::string(SXS_TEST_BIN) + "\\shell\\sxsshell.exe\" " +
                                     c.standIn,
                                 120000, folder_.Path().c_str()));
        const std::vector<std::string> rows = LogRows(log_.Entries());
        ASSERT_LE(2u, rows.size());
        EXPECT_EQ(c.handlersEntry, rows[rows.size() - 2].substr(0, c.handlersEntry.size()));
        EXPECT_EQ("Info 419 " + UnknownErrorResult, rows.back());
        // The earlier run's is there too, before.
        EXPECT_EQ((std::vector<std::string>{
                      "Info 419 Result: 1 - Incorrect manifests were detected and repaired.",
                      "Info 419 " + UnknownErrorResult}),
                  LogRows(log_.Entries(), {"SxsMender"}));
    }
}

// The entry is an error entry: with errors alone on, it is logged.
TEST_F(ShellExceptions, WithErrorsAloneOnTheExceptionIsLogged) {
    log_.SetSeverities(1, 0, 0, 0);
    for (const char* standIn : {"access-violation", "runtime-error"}) {
        SCOPED_TRACE(standIn);
        EXPECT_EQ(20, Run(standIn));
        const std::vector<std::string> rows = log_.Rows({"Exception"});
        ASSERT_EQ(1u, rows.size()) << Shown(log_.Entries());
        EXPECT_EQ(0u, rows[0].find("Error 370 Exception: ")) << rows[0];
    }
}

// Out of memory while the outcome is shown, after the guarded repair: the
// program's WinMain still ends with the unknown-error result.
TEST_F(ShellExceptions, ExceptionOutsideTheRepairEndsWithResult20) {
    EXPECT_EQ(20, Run("winmain-escape"));
    const std::vector<ChildLogEntry> entries = log_.Entries();
    // The repair did run (result 10 is the only one it could give here) and
    // the run stopped before its end.
    ASSERT_LE(3u, entries.size()) << Shown(entries);
    EXPECT_EQ("Info 419 Result: 10 - This application can only be run on Windows XP or later.",
              LogRow(entries.back()));
}

}  // namespace
