// A DllRegisterServer that faults: the DOM class's server names a DLL whose
// entry point writes through a null pointer. The check logs the fault and
// the run goes on to the repair; the DLL registered nothing, and the run's
// own check after the re-registration says so.
#include "BrokenRegistrationRun.h"

namespace {

using namespace msxmlkeys;

class FaultingRegistration : public BrokenRegistrationRun {};

TEST_F(FaultingRegistration, IsLoggedAndTheStoreIsStillRepaired) {
    const std::string dll = program_ / "faultingregister.dll";
    ASSERT_TRUE(::CopyFileA((std::string(SXS_TEST_BIN) + "\\e2e\\faultingregister.dll").c_str(),
                            dll.c_str(), FALSE));
    SetRegistryString(HKEY_CLASSES_ROOT, ServerKey, "", dll);
    store.WriteManifest(RowSp2, "broken");

    const std::string keyMissing = MissingKeyRow(FirstTypeLibKey);
    const std::string fault =
        "Error 318 DllRegisterServer in '" + dll + "' raised exception 0xC0000005.";
    const std::string stillNotWhole = StillNotWholeRow(FirstTypeLibKey);
    EXPECT_EQ(1, Run());
    EXPECT_TRUE(store.ManifestCorrect(RowSp2));
    EXPECT_EQ(FirstKeyMissingRowsAnd({
                  ReregistrationProcessRow,
                  "Debug 288 Loading msxml4.dll from '" + dll + "' (InprocServer32).",
                  "Debug 313 Loaded msxml4.dll from '" + dll + "'.",
                  CallingRow(dll),
                  fault,
                  stillNotWhole,
              }),
              CheckEntries());
    // The run went on to its end.
    const std::vector<ChildLogEntry> entries = Log().Entries();
    ASSERT_FALSE(entries.empty());
    EXPECT_EQ(429, entries.back().line);

    // With errors alone logged the entry still names the DLL.
    Log().SetSeverities(1, 0, 0, 0);
    EXPECT_EQ(0, Run());
    EXPECT_EQ((std::vector<std::string>{keyMissing, fault, stillNotWhole}), CheckEntries());
    // The DLL was released: its file can go.
    EXPECT_TRUE(::DeleteFileA(dll.c_str()));
}

}  // namespace
