// Each way a DllRegisterServer can end, on a correct store: the DOM class's
// server names a DLL that ends in that way. Where the process can go on, the
// check logs its entry and the run goes on to its end with the store's exit
// code (0); where it cannot, the run ends with 20, its entry logged first.
#include "BrokenRegistrationRun.h"
#include "NamedCases.h"

namespace {

using namespace msxmlkeys;

struct EndingCase {
    const char* name;
    const char* dll;
    // The check's last entry, "%s" standing for the DLL's path.
    std::string lastCheckEntry;
    int exitCode;
    // The run's last entry: 429 when it went on to its end.
    std::string lastEntry;
};

std::ostream& operator<<(std::ostream& out, const EndingCase& c) { return out << c.name; }

std::string WithPath(std::string text, const std::string& path) {
    const size_t at = text.find("%s");
    if (at != std::string::npos) text.replace(at, 2, path);
    return text;
}

const std::string Terminating = "Info 429 Terminating module.";

const EndingCase Cases[] = {
    {"ReturnsEFail", "ending_returns_e_fail.dll",
     "Error 323 DllRegisterServer in '%s' failed. " + LoggedError(E_FAIL), 0, Terminating},
    {"ThrowsOwnCppException", "ending_throws.dll",
     "Error 325 DllRegisterServer in '%s' aborted the process.", 20,
     "Error 371 The process was aborted (abort, or std::terminate of a C++ run-time); the run "
     "ends with result 20."},
    {"RaisesVisualCppException", "ending_raises_visual_cpp.dll",
     "Error 318 DllRegisterServer in '%s' raised exception 0xE06D7363.", 0, Terminating},
    {"CutsItsHandlerChain", "ending_cuts_chain.dll",
     "Error 324 DllRegisterServer in '%s' raised exception 0xC0000005 with its exception handler "
     "chain broken; none of its frames was unwound.",
     0, Terminating},
    {"PointsItsHandlerChainIntoUnmappedMemory", "ending_chain_unmapped.dll",
     "Error 324 DllRegisterServer in '%s' raised exception 0xC0000005 with its exception handler "
     "chain broken; none of its frames was unwound.",
     0, Terminating},
    {"ExecutesBreakpoint", "ending_breakpoint.dll",
     "Error 318 DllRegisterServer in '%s' raised exception 0x80000003.", 0, Terminating},
    {"RaisesInformationalCode", "ending_informational.dll",
     "Debug 313 Loaded msxml4.dll from '%s'.", 20,
     "Error 372 Exception 0x60000001 at "},  // then the address, which varies
};

class EndingRegistration : public BrokenRegistrationRun,
                           public ::testing::WithParamInterface<EndingCase> {};

TEST_P(EndingRegistration, IsLoggedAndEndsWithAnHonestCode) {
    const EndingCase& c = GetParam();
    const std::string dll = program_ / c.dll;
    ASSERT_TRUE(::CopyFileA((std::string(SXS_TEST_BIN) + "\\e2e\\" + c.dll).c_str(), dll.c_str(),
                            FALSE));
    SetRegistryString(HKEY_CLASSES_ROOT, ServerKey, "", dll);

    EXPECT_EQ(c.exitCode, Run());
    const std::vector<std::string> check = CheckEntries();
    ASSERT_FALSE(check.empty());
    EXPECT_EQ(WithPath(c.lastCheckEntry, dll), check.back());
    const std::vector<std::string> rows = Log().Rows();
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(c.lastEntry, rows.back().substr(0, c.lastEntry.size()));
}

// A run that goes on ends with the module's last entry and the DLL detached
// as the process ends; one that cannot go on ends with its entry in category
// "Exception", and the DLL that failed gets no call as the process ends.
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
    EXPECT_EQ(wentOn, PathExists(dll + ".detached"));
}

INSTANTIATE_TEST_SUITE_P(EachEnding, EndingRegistration, ::testing::ValuesIn(Cases), CaseName());

}  // namespace
