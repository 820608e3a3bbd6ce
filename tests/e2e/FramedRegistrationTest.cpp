// A DllRegisterServer with an exception frame of its own that faults inside
// it, by an access violation or a stack overflow: the frame is unwound once
// before the run goes on, the fault is logged (entry 318), the run's check
// after it finds the registration still not whole (the DLL registered
// nothing) and the exit code is the store's.
#include "BrokenRegistrationRun.h"
#include "NamedCases.h"

namespace {

using namespace msxmlkeys;

struct FrameCase {
    const char* name;
    const char* dll;
    const char* code;
};
const FrameCase FrameCases[] = {
    {"AccessViolation", "framedregister.dll", "0xC0000005"},
    {"StackOverflow", "overflowingregister.dll", "0xC00000FD"},
};

class FramedRegistration : public BrokenRegistrationRun,
                           public ::testing::WithParamInterface<FrameCase> {};

TEST_P(FramedRegistration, FaultingFrameIsUnwoundOnceAndTheRunGoesOn) {
    const FrameCase& c = GetParam();
    const std::string dll = program_ / c.dll;
    ASSERT_TRUE(::CopyFileA((std::string(SXS_TEST_BIN) + "\\e2e\\" + c.dll).c_str(),
                            dll.c_str(), FALSE));
    SetRegistryString(HKEY_CLASSES_ROOT, ServerKey, "", dll);
    store.WriteManifest(RowSp2, "broken");
    RemovePath(dll + ".frame");

    EXPECT_EQ(1, Run());
    EXPECT_TRUE(store.ManifestCorrect(RowSp2));
    EXPECT_EQ("dispatch 1 unwind 1", ReadFileBytes(dll + ".frame"));
    const std::vector<std::string> check = CheckEntries();
    ASSERT_LE(2u, check.size());
    EXPECT_EQ("Error 318 DllRegisterServer in '" + dll + "' raised exception " + c.code + ".",
              check[check.size() - 2]);
    EXPECT_EQ(StillNotWholeRow(FirstTypeLibKey), check.back());
    const std::vector<ChildLogEntry> entries = Log().Entries();
    ASSERT_FALSE(entries.empty());
    EXPECT_EQ(429, entries.back().line);  // the run went on to its end
}

INSTANTIATE_TEST_SUITE_P(, FramedRegistration, ::testing::ValuesIn(FrameCases), CaseName());

}  // namespace
