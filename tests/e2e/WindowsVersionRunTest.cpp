// The shipped program, which carries its own manifest (elevation, the
// supported Windows versions), starts and gives the store's exit code
// whichever Windows Wine reports to it: XP, which ignores the manifest, and
// Windows 10, which reads all of it.
#include "ShippedRun.h"

namespace {

struct VersionCase {
    const char* windows;
};

std::ostream& operator<<(std::ostream& out, const VersionCase& c) { return out << c.windows; }

class WindowsVersionRun : public ShippedRun, public ::testing::WithParamInterface<VersionCase> {};

TEST_P(WindowsVersionRun, StartsAndGivesTheStoresExitCode) {
    SetWindowsVersion(GetParam().windows);
    store.InstallAll();
    EXPECT_EQ(0, Run());
    store.WriteManifest(4, "broken");
    EXPECT_EQ(1, Run());
    EXPECT_TRUE(store.ManifestCorrect(4));
}

INSTANTIATE_TEST_SUITE_P(Windows, WindowsVersionRun,
                         ::testing::Values(VersionCase{"winxp"}, VersionCase{"win10"}),
                         [](const ::testing::TestParamInfo<VersionCase>& info) {
                             return std::string(info.param.windows);
                         });

}  // namespace
