// The shipped program started suspended on a broken registration and a
// broken manifest, its file renamed away and another program put under its
// name, then resumed: a run that re-registers in a process of its own must
// never start the program now under its name.
#include "BrokenRegistrationRun.h"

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
    const std::vector<std::string> rows = Log().Rows({"SxsMender"});
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(0u, rows.back().find("Info 419 Result: 1 - ")) << rows.back();
}

}  // namespace
