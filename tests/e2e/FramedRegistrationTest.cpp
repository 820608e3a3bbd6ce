// A DllRegisterServer with an exception frame of its own that faults inside
// it, by an access violation or a stack overflow: the frame is unwound once
// before the run goes on, the fault is logged (entry 318) and the exit code
// is the store's.
#include "BrokenRegistrationRun.h"

namespace {

using namespace msxmlkeys;

class FramedRegistration : public BrokenRegistrationRun {};

TEST_F(FramedRegistration, FaultingFrameIsUnwoundOnceAndTheRunGoesOn) {
    struct Case {
        const char* dll;
        const char* code;
    } cases[] = {
        {"framedregister.dll", "0xC0000005"},
        {"overflowingregister.dll", "0xC00000FD"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dll);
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
        ASSERT_FALSE(check.empty());
        EXPECT_EQ("Error 318 DllRegisterServer in '" + dll + "' raised exception " + c.code + ".",
                  check.back());
        const std::vector<ChildLogEntry> entries = Log().Entries();
        ASSERT_FALSE(entries.empty());
        EXPECT_EQ(429, entries.back().line);  // the run went on to its end
    }
}

}  // namespace
