// The argument that asks the shipped program for the re-registration alone,
// given by hand without the run's report channel: refused with exit code 87,
// nothing re-registered, nothing logged (not even a log header) and the
// store left as it is.
#include "BrokenRegistrationRun.h"
#include "NamedCases.h"

#include <string>

namespace {

using namespace msxmlkeys;

struct ArgumentCase {
    const char* name;
    const char* arguments;
};

std::ostream& operator<<(std::ostream& out, const ArgumentCase& c) { return out << c.name; }

const ArgumentCase ArgumentCases[] = {
    {"Alone", "/reregister-msxml4"},
    {"NoParent", "/reregister-msxml4 4"},
    {"HandleOfNoPipe", "/REREGISTER-MSXML4 4 4"},
    {"NoHandle", "/reregister-msxml4 0 4"},
    {"NotANumber", "/reregister-msxml4 x 4"},
    {"TooLarge", "/reregister-msxml4 99999999999 4"},
    {"MoreAfter", "/reregister-msxml4 4 4 4"},
};

class ReregistrationArgument : public BrokenRegistrationRun,
                               public ::testing::WithParamInterface<ArgumentCase> {};

TEST_P(ReregistrationArgument, WithoutTheReportChannelIsRefused) {
    store.WriteManifest(RowSp2, "broken");
    Log().RemoveLog();
    StartOptions options;
    options.folder = program_.Path().c_str();
    const StartedProcess run("\"" + exe_ + "\" " + GetParam().arguments, options);
    EXPECT_EQ(87, run.Wait());
    EXPECT_FALSE(PathExists(Log().LogPath()));
    EXPECT_EQ("(none)", GetRegistryText(HKEY_CLASSES_ROOT, FirstTypeLibKey, ""));
    EXPECT_EQ("broken", store.Manifest(RowSp2));
}

INSTANTIATE_TEST_SUITE_P(, ReregistrationArgument, ::testing::ValuesIn(ArgumentCases), CaseName());

}  // namespace
