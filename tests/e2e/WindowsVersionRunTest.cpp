// The shipped program, which carries its own manifest (elevation, the
// supported Windows versions), starts and gives the store's exit code
// whichever Windows Wine reports to it: XP, which ignores the manifest, and
// Windows 10, which reads all of it.
#include "NamedCases.h"
#include "ShippedRun.h"

namespace {

struct VersionCase {
    const char* name;  // Wine's name of the Windows version
};

std::ostream& operator<<(std::ostream& out, const VersionCase& c) { return out << c.name; }

class WindowsVersionRun : public ShippedRun, public ::testing::WithParamInterface<VersionCase> {};

TEST_P(WindowsVersionRun, StartsAndGivesTheStoresExitCode) {
    SetWindowsVersion(GetParam().name);
    store.InstallAll();
    EXPECT_EQ(0, Run());
    store.WriteManifest(4, "broken");
    EXPECT_EQ(1, Run());
    EXPECT_TRUE(store.ManifestCorrect(4));
}

INSTANTIATE_TEST_SUITE_P(Windows, WindowsVersionRun,
                         ::testing::Values(VersionCase{"winxp"}, VersionCase{"win10"}),
                         CaseName());

}  // namespace
