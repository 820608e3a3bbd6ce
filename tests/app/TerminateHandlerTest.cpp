// The program's own terminate handler, in a process of its own: std::terminate
// with the handlers the program installs is logged as the aborted run (entry
// Exception 371) and ends the process with result 20, never with a code of
// another meaning.
#include "ChildLogging.h"
#include "StartedProcess.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(ProgramTerminateHandler, LogsTheAbortedRunAndEndsWithResult20) {
    ScratchFolder folder("terminate");
    const ChildLogging logging("terminate_probe.exe", folder / "terminate.log");
    const int exitCode = RunProcess("\"" SXS_TEST_BIN "\\app\\terminate_probe.exe\"");
    EXPECT_EQ(20, exitCode);
    // The handler's entry, then the run's "Result:" entry, always its last.
    const std::vector<std::string> expected = {
        "Error 371 The process was aborted (abort, or std::terminate of a C++ run-time); the run "
        "ends with result 20.",
        "Info 419 Result: 20 - An unknown error occurred. Repairing manifests failed."};
    EXPECT_EQ(expected, logging.Rows());
}

// The process ends without telling the DLLs it has loaded (the component
// that failed among them): none runs code of its own after the abort.
TEST(ProgramTerminateHandler, EndsWithoutADetachCallToALoadedDll) {
    ScratchFolder folder("terminate-detach");
    const std::string dll = folder / "detach_marker.dll";
    ASSERT_TRUE(::CopyFileA(SXS_TEST_BIN "\\app\\detach_marker.dll", dll.c_str(), FALSE));
    const ChildLogging logging("terminate_probe.exe", folder / "terminate.log");
    const int exitCode =
        RunProcess("\"" SXS_TEST_BIN "\\app\\terminate_probe.exe\" \"" + dll + "\"");
    EXPECT_EQ(20, exitCode);
    // The abort's entry and the run's "Result:" entry, nothing after them.
    EXPECT_EQ(2u, logging.Rows().size());
    EXPECT_FALSE(PathExists(dll + ".detached")) << "the DLL was told the process ends";
}

}  // namespace
