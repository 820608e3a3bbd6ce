// The shipped sxsmender.exe on the side-by-side store that Wine itself puts
// in the prefix, at the Windows versions Wine reports to it. That store is
// named as from Windows 6.0 on: its MSXML 4.0 SP1 assembly lies in
// x86_microsoft.msxml2_6bd6b9abf345378f_4.1.0.0_none_<hash>, never in the XP
// folder (..._x-ww_b319d8da) that the critical test looks for.
#include "BrokenRegistrationRun.h"
#include "NamedCases.h"

#include <map>

namespace {

using namespace msxmlkeys;

// Every folder and file under the store with its bytes, by path below it.
using StoreTree = std::map<std::string, std::string>;

void AddFolder(const std::string& store, const std::string& below, StoreTree& tree) {
    for (const std::string& name : ListFolder(store + below + "*")) {
        const DWORD attributes = ::GetFileAttributesA((store + below + name).c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
            tree[below + name + "\\"] = "(folder)";
            AddFolder(store, below + name + "\\", tree);
        } else {
            tree[below + name] = ReadFileBytes(store + below + name);
        }
    }
}

StoreTree TakeStoreTree() {
    StoreTree tree;
    AddFolder(SideBySideStore::Folder(), "", tree);
    return tree;
}

// The paths whose folder or bytes differ between two trees.
std::vector<std::string> Changes(const StoreTree& before, const StoreTree& after) {
    std::vector<std::string> changed;
    for (const auto& entry : before) {
        auto now = after.find(entry.first);
        if (now == after.end())
            changed.push_back(entry.first + " (gone)");
        else if (now->second != entry.second)
            changed.push_back(entry.first + " (changed)");
    }
    for (const auto& entry : after)
        if (before.count(entry.first) == 0) changed.push_back(entry.first + " (new)");
    return changed;
}

// Whether the tree holds Wine's MSXML 4.0 SP1 DLL under a name of today's kind.
bool HoldsTodaysSp1Dll(const StoreTree& tree) {
    const std::string prefix = "x86_microsoft.msxml2_6bd6b9abf345378f_4.1.0.0_none_";
    for (const auto& entry : tree) {
        const std::string& path = entry.first;
        if (path.compare(0, prefix.size(), prefix) == 0 &&
            path.size() > prefix.size() + 11 &&
            path.compare(path.size() - 11, 11, "\\msxml4.dll") == 0 && !entry.second.empty())
            return true;
    }
    return false;
}

const char* const SkipEntry =
    "This Windows keeps its side-by-side store under other names: the test for the critical "
    "MSXML 4.0 SP1 files does not apply and is skipped.";

// The shell's and the repair's entries of a run on a store that holds none of
// the six XP folders: each its category and its row (LogRow).
std::vector<std::string> RunEntries(const std::vector<ChildLogEntry>& entries) {
    std::vector<std::string> run;
    for (const ChildLogEntry& entry : entries)
        if (entry.category != "MsxmlUtil") run.push_back(entry.category + " " + LogRow(entry));
    return run;
}

std::vector<std::string> ExpectedEntries(bool criticalTestSkipped, const std::string& result) {
    std::vector<std::string> expected = {
        "Module Info 356 Initializing module (version 2.1.4.1).",
        "SxsMender Info 119 VerifyVersionInfo returned 0x00000001.",
        "SxsMender Info 137 Repairing manifests in '" + SideBySideStore::Folder() + "'.",
    };
    if (criticalTestSkipped) expected.push_back(std::string("SxsMender Info 140 ") + SkipEntry);
    for (int row = 0; row < SideBySideStore::RowCount; ++row) {
        const std::string dll = SideBySideStore::DllPath(row);
        expected.push_back("SxsMender Info 157 Checking for existence of '" + dll + "'.");
        expected.push_back("SxsMender Info 283 DLL '" + dll +
                           "' not installed; checking for extraneous manifest.");
        if (!criticalTestSkipped && SideBySideStore::Rows[row].critical)
            expected.push_back("SxsMender Error 334 One or more of the critical files '" + dll +
                               "' or '" + SideBySideStore::ManifestPath(row) + "' doesn't exist!");
    }
    expected.push_back("SxsMender Info 419 Result: " + result);
    expected.push_back("Module Info 429 Terminating module.");
    return expected;
}

const char* const AllCorrect = "0 - All installed manifests are correct.";
const char* const CriticalMissing =
    "3 - Your system is missing critical files related to MSXML 4.0 SP1.  Click OK to visit "
    "https://support.quorvant.com/ArticleViewer/511  for details on fixing this problem.";

class WineOwnStore : public ShippedRun {
protected:
    void SetUp() override {
        ShippedRun::SetUp();
        if (HasFatalFailure()) return;
        LogEverything();
        RemovePath(OpenedUrlsFile());
    }
    void TearDown() override { RemovePath(OpenedUrlsFile()); }

    // The store holds none of the six XP folders: it is Wine's own.
    int RunAt(const char* windows) {
        SetWindowsVersion(windows);
        return Run();
    }};

// From Windows 6.0 on the critical test is skipped, with its own entry once
// per run, and the run ends with 0; Windows Server 2003 (5.2), the last one
// with the XP store, still gets the test, which fails on a store of today's
// kind. Nothing in the store changes either way.
struct VersionCase {
    const char* name;  // as Wine's settings name the version
    bool skipped;
};
// The cases that open the support article come last, so that a late write of
// the browser stand-in cannot reach a case that expects none.
const VersionCase VersionCases[] = {
    {"vista", true}, {"win7", true}, {"win10", true}, {"win2003", false}};

class WineOwnStoreAtVersion : public WineOwnStore,
                              public ::testing::WithParamInterface<VersionCase> {};

TEST_P(WineOwnStoreAtVersion, CriticalTestIsSkippedFromWindows6On) {
    const bool skipped = GetParam().skipped;
    const StoreTree before = TakeStoreTree();
    ASSERT_TRUE(HoldsTodaysSp1Dll(before));
    EXPECT_EQ(skipped ? 0 : 3, RunAt(GetParam().name));
    EXPECT_EQ(ExpectedEntries(skipped, skipped ? AllCorrect : CriticalMissing),
              RunEntries(Log().Entries()));
    EXPECT_EQ(std::vector<std::string>{}, Changes(before, TakeStoreTree()));
    if (skipped)
        EXPECT_EQ("", OpenedUrls());
    else
        EXPECT_EQ("https://support.quorvant.com/ArticleViewer/511\n", AwaitOpenedUrls());
}

INSTANTIATE_TEST_SUITE_P(, WineOwnStoreAtVersion, ::testing::ValuesIn(VersionCases),
                         CaseName());

// The registration check runs there as everywhere: a broken registration is
// re-registered, and the run still ends with 0.
class WineOwnStoreBrokenRegistration : public BrokenRegistrationRun {
protected:
    void SetUp() override {
        BrokenRegistrationRun::SetUp();
        if (HasFatalFailure()) return;
        store.RemoveAll();
        SetWindowsVersion("win7");
    }
};

TEST_F(WineOwnStoreBrokenRegistration, IsReRegisteredAtWindows7) {
    const StoreTree before = TakeStoreTree();
    ASSERT_TRUE(HoldsTodaysSp1Dll(before));
    EXPECT_EQ(0, Run());
    EXPECT_EQ(TypeLibrary, GetRegistryText(HKEY_CLASSES_ROOT, FirstTypeLibKey, ""));
    EXPECT_EQ(FirstKeyMissingRowsAnd({
                  ReregistrationProcessRow,
                  "Debug 288 Loading msxml4.dll from '" + serverPath_ + "' (InprocServer32).",
                  "Debug 313 Loaded msxml4.dll from '" + serverPath_ + "'.",
                  CallingRow(serverPath_),
                  "Info 321 Successfully invoked DllRegisterServer in '" + serverPath_ + "'.",
              }),
              CheckEntries());
    EXPECT_EQ(ExpectedEntries(true, AllCorrect), RunEntries(Log().Entries()));
    EXPECT_EQ(std::vector<std::string>{}, Changes(before, TakeStoreTree()));
}

}  // namespace
