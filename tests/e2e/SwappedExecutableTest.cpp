// The shipped program started suspended on a broken registration and a
// broken manifest, its file renamed away and another program put under its
// name, then resumed: a run that re-registers in a process of its own must
// never start the program now under its name. And while a run goes on, its
// file cannot be renamed away.
#include "BrokenRegistrationRun.h"
#include "HangEvents.h"

namespace {

const std::string Marker = std::string(SXS_TEST_BIN) + "\\e2e\\swap_marker.exe";

class SwappedExecutable : public BrokenRegistrationRun {};

TEST_F(SwappedExecutable, NeverStartsTheProgramPutUnderItsName) {
    store.WriteManifest(0, "broken");
    StartOptions options;
    options.suspended = true;
    StartedProcess run = Start(options);
    ASSERT_TRUE(run);
    ASSERT_TRUE(::MoveFileExA(exe_.c_str(), (exe_ + ".away").c_str(), 0)) << ::GetLastError();
    ASSERT_TRUE(::CopyFileA(Marker.c_str(), exe_.c_str(), TRUE)) << ::GetLastError();
    run.Resume();
    EXPECT_EQ(1, run.Wait());
    EXPECT_FALSE(PathExists(exe_ + ".ran")) << "the program under the run's name ran";
    EXPECT_TRUE(store.ManifestCorrect(0));
    // One entry says why no re-registration process was started, and the
    // run went on to the repair.
    const std::vector<std::string> check = CheckEntries();
    ASSERT_FALSE(check.empty());
    // (The system's text of the error names an insert that it is not given.)
    const std::string why = "Error 332 '" + exe_ +
                            "' could not be held and proved to be the running program's own "
                            "file: the re-registration process is not started. Error 0x000000C1: ";
    EXPECT_EQ(why, check.back().substr(0, why.size()));
    const std::vector<std::string> rows = Log().Rows({"SxsMender"});
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(0u, rows.back().find("Info 419 Result: 1 - ")) << rows.back();
}

// While the re-registration process runs (its DllRegisterServer waits for
// the test), another program's rename of the run's file is refused.
TEST_F(SwappedExecutable, RunningFileCannotBeRenamedAway) {
    store.WriteManifest(0, "broken");
    const std::string dll = program_ / "ending_hangs.dll";
    ASSERT_TRUE(::CopyFileA((std::string(SXS_TEST_BIN) + "\\e2e\\ending_hangs.dll").c_str(),
                            dll.c_str(), FALSE));
    SetRegistryString(HKEY_CLASSES_ROOT, msxmlkeys::ServerKey, "", dll);
    const HangEvents hang;
    ASSERT_TRUE(hang.Made());
    StartedProcess run = hang.StartRun([&] { return Start(); });
    ASSERT_TRUE(run);
    ASSERT_EQ(WAIT_OBJECT_0, hang.AwaitEntered(run))
        << "the run ended before its re-registration process called DllRegisterServer";

    EXPECT_FALSE(::MoveFileExA(exe_.c_str(), (exe_ + ".away").c_str(), 0));
    EXPECT_EQ(static_cast<DWORD>(ERROR_SHARING_VIOLATION), ::GetLastError());
    hang.Release();
    EXPECT_EQ(1, run.Wait());
    EXPECT_TRUE(PathExists(exe_));
    EXPECT_TRUE(store.ManifestCorrect(0));
}

}  // namespace
