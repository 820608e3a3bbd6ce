// The shipped sxsmender.exe with logging switched on in the prefix's
// registry: the settings it creates, the log header and the exact entries of
// the shell and the repair.
#include "SideBySideStore.h"
#include "TestSupport.h"
#include "TextConversion.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

const char* const Root = "Software\\Quorvant\\Logging";
const char* const PerExe = "Software\\Quorvant\\Logging\\sxsmender.exe";

std::string WindowsFolder() {
    char folder[MAX_PATH] = {};
    ::GetWindowsDirectoryA(folder, MAX_PATH);
    return folder;
}

class RunLog : public ::testing::Test {
protected:
    void SetUp() override {
        hadRoot_ = GetRegistryDword(HKEY_LOCAL_MACHINE, Root, "Enabled", rootEnabled_);
        SetRegistryDword(HKEY_LOCAL_MACHINE, Root, "Enabled", 1);
        DeleteRegistryTree(HKEY_LOCAL_MACHINE, PerExe);
        exe_ = folder_ / "SxsMender.exe";
        ASSERT_TRUE(::CopyFileA(SXS_SHIPPED_EXE, exe_.c_str(), FALSE));
    }
    void TearDown() override {
        DeleteRegistryTree(HKEY_LOCAL_MACHINE, PerExe);
        if (hadRoot_)
            SetRegistryDword(HKEY_LOCAL_MACHINE, Root, "Enabled", rootEnabled_);
        else
            DeleteRegistryTree(HKEY_LOCAL_MACHINE, Root);
    }

    int Run() { return RunProcess("\"" + exe_ + "\"", 120000, folder_.Path().c_str()); }
    std::string Log() { return ReadFileBytes(folder_ / "sxsmender.log"); }

    // Columns that show every field of an entry the program chooses.
    void ConfigureDetailedColumns() {
        const std::string columns = std::string(PerExe) + "\\Columns";
        const char* names[] = {"Severity", "Category", "SourceFile", "SourceLine", "Message"};
        for (int i = 0; i < 5; ++i)
            SetRegistryString(HKEY_LOCAL_MACHINE, columns, std::to_string(i + 1).c_str(),
                              names[i]);
    }

    // The log's entry lines of the shell and the repair (the registration
    // check's own entries are left to its tests).
    std::vector<std::string> ShellAndRepairEntries() {
        std::vector<std::string> entries;
        for (const std::string& line : SplitLines(Log())) {
            std::vector<std::string> fields = SplitFields(line);
            if (fields.size() == 5 && fields[1] != "MsxmlUtil" && fields[0] != "Severity")
                entries.push_back(line);
        }
        return entries;
    }

    ScratchFolder folder_{"runlog"};
    std::string exe_;
    SideBySideStore store;
    bool hadRoot_ = false;
    DWORD rootEnabled_ = 0;
};

std::string Entry(const char* severity, const char* category, int line,
                  const std::string& message) {
    return std::string(severity) + "\t" + category + "\t.\\SxsMender\t" + std::to_string(line) +
           "\t" + message;
}

TEST_F(RunLog, FirstRunCreatesTheSettingsAndWritesTheDefaultHeader) {
    store.InstallAll();
    EXPECT_EQ(0, Run());

    struct Setting {
        const char* name;
        DWORD value;
    } settings[] = {{"Enabled", 1},      {"SeverityError", 1}, {"SeverityWarning", 1},
                    {"SeverityInfo", 1}, {"SeverityDebug", 0}, {"TraceDebug", 1},
                    {"TraceRelease", 0}};
    for (const Setting& setting : settings) {
        DWORD value = 99;
        EXPECT_TRUE(GetRegistryDword(HKEY_LOCAL_MACHINE, PerExe, setting.name, value))
            << setting.name;
        EXPECT_EQ(setting.value, value) << setting.name;
    }
    for (const char* absent : {"Default", "LogFilePath", "AlwaysAppend", "FullHeader", "ColumnNames"}) {
        DWORD value = 0;
        EXPECT_FALSE(GetRegistryDword(HKEY_LOCAL_MACHINE, PerExe, absent, value)) << absent;
    }
    EXPECT_FALSE(RegistryKeyExists(HKEY_LOCAL_MACHINE, std::string(PerExe) + "\\Columns"));
    // Every category the run used is recorded, enabled.
    for (const char* category : {"Module", "SxsMender", "MsxmlUtil"}) {
        DWORD value = 0;
        EXPECT_TRUE(GetRegistryDword(HKEY_LOCAL_MACHINE, std::string(PerExe) + "\\Categories",
                                     category, value))
            << category;
        EXPECT_EQ(1u, value) << category;
    }

    std::vector<std::string> lines = SplitLines(Log());
    ASSERT_GE(lines.size(), 5u);
    EXPECT_EQ("", lines[0]);
    EXPECT_EQ(0u, lines[1].find("Logging started: "));
    EXPECT_EQ(37u, lines[1].size());  // Logging started: 2004-03-09T17:05:42Z
    EXPECT_EQ('Z', lines[1].back());
    EXPECT_EQ("", lines[2]);
    EXPECT_EQ("ThreadID\tModuleName\tSeverity\tCategory\tMessage", lines[3]);
    std::vector<std::string> first = SplitFields(lines[4]);
    ASSERT_EQ(5u, first.size());
    EXPECT_EQ(0u, first[0].find("0x"));
    EXPECT_EQ("sxsmender.exe", first[1]);
    EXPECT_EQ("Info", first[2]);
    EXPECT_EQ("Module", first[3]);
    EXPECT_EQ("Initializing module (version 2.1.4.1).", first[4]);
    EXPECT_EQ("Terminating module.", SplitFields(lines.back())[4]);
}

TEST_F(RunLog, EntriesOfARunOverACorrectStore) {
    store.InstallAll();
    ConfigureDetailedColumns();
    EXPECT_EQ(0, Run());

    const std::string storeFolder = WindowsFolder() + "\\WinSxS\\";
    std::vector<std::string> expected = {
        Entry("Info", "Module", 356, "Initializing module (version 2.1.4.1)."),
        Entry("Info", "SxsMender", 119, "VerifyVersionInfo returned 0x00000001."),
        Entry("Info", "SxsMender", 137, "Repairing manifests in '" + storeFolder + "'."),
    };
    for (int row = 0; row < SideBySideStore::RowCount; ++row) {
        const StoreRow& entry = SideBySideStore::Rows[row];
        expected.push_back(Entry("Info", "SxsMender", 157,
                                 "Checking for existence of '" + store.DllPath(row) + "'."));
        expected.push_back(Entry("Info", "SxsMender", 173,
                                 "File exists; loading resource " +
                                     std::to_string(entry.resourceId) + " with size " +
                                     std::to_string(store.EmbeddedManifest(row).size()) + "."));
        expected.push_back(Entry("Info", "SxsMender", 195,
                                 "Checking for manifest at '" + store.ManifestPath(row) + "'."));
        expected.push_back(Entry("Info", "SxsMender", 199, "Manifest exists; checking contents."));
        expected.push_back(Entry("Info", "SxsMender", 230, "Resource and file are identical."));
    }
    expected.push_back(
        Entry("Info", "SxsMender", 419, "Result: 0 - All installed manifests are correct."));
    expected.push_back(Entry("Info", "Module", 429, "Terminating module."));
    EXPECT_EQ(expected, ShellAndRepairEntries());
    EXPECT_EQ("Severity\tCategory\tSourceFile\tSourceLine\tMessage", SplitLines(Log())[3]);
}

TEST_F(RunLog, EntriesOfARunOverAnEmptyStore) {
    ConfigureDetailedColumns();
    EXPECT_EQ(3, Run());

    std::vector<std::string> expected = {
        Entry("Info", "Module", 356, "Initializing module (version 2.1.4.1)."),
        Entry("Info", "SxsMender", 119, "VerifyVersionInfo returned 0x00000001."),
        Entry("Info", "SxsMender", 137,
              "Repairing manifests in '" + WindowsFolder() + "\\WinSxS\\'."),
    };
    for (int row = 0; row < SideBySideStore::RowCount; ++row) {
        expected.push_back(Entry("Info", "SxsMender", 157,
                                 "Checking for existence of '" + store.DllPath(row) + "'."));
        expected.push_back(Entry("Info", "SxsMender", 283,
                                 "DLL '" + store.DllPath(row) +
                                     "' not installed; checking for extraneous manifest."));
        if (SideBySideStore::Rows[row].critical)
            expected.push_back(Entry("Error", "SxsMender", 334,
                                     "One or more of the critical files '" + store.DllPath(row) +
                                         "' or '" + store.ManifestPath(row) +
                                         "' doesn't exist!"));
    }
    // The outcome's line breaks become blanks in the Message column.
    expected.push_back(Entry("Info", "SxsMender", 419,
                             "Result: 3 - Your system is missing critical files related to "
                             "MSXML 4.0 SP1.  Click OK to visit "
                             "https://support.quorvant.com/ArticleViewer/511  for details on "
                             "fixing this problem."));
    expected.push_back(Entry("Info", "Module", 429, "Terminating module."));
    EXPECT_EQ(expected, ShellAndRepairEntries());
}

TEST_F(RunLog, EntriesOfRepairsDeletionsAndFailures) {
    store.InstallAll();
    store.WriteManifest(0, "broken");
    RemovePath(store.ManifestPath(1));
    RemovePath(store.ManifestPath(4));
    ::CreateDirectoryA(store.ManifestPath(4).c_str(), nullptr);
    store.RemoveDll(5);
    store.WriteCatalog(5);
    ConfigureDetailedColumns();
    EXPECT_EQ(2, Run());

    std::vector<std::string> entries = ShellAndRepairEntries();
    auto contains = [&](const std::string& entry) {
        return std::find(entries.begin(), entries.end(), entry) != entries.end();
    };
    const size_t brokenSize = 6;
    EXPECT_TRUE(contains(Entry("Error", "SxsMender", 205,
                               "File size is " + std::to_string(brokenSize) +
                                   " but resource size is 3544!")));
    EXPECT_TRUE(contains(Entry("Info", "SxsMender", 246,
                               "Attempting to repair manifest '" + store.ManifestPath(0) + "'.")));
    EXPECT_TRUE(contains(
        Entry("Info", "SxsMender", 265, "Successfully wrote '" + store.ManifestPath(0) + "'.")));
    EXPECT_TRUE(contains(Entry("Warning", "SxsMender", 238, "Manifest doesn't exist.")));
    // The new file written beside the directory cannot replace it; its name
    // carries the process's id and creation time.
    const std::string replaceFailed = Entry("Error", "SxsMender", 268,
                                            "Couldn't replace '" + store.ManifestPath(4) +
                                                "' with '" + store.ManifestPath(4) + ".");
    const std::string accessDenied = ".new'. Error 0x00000005: ";
    EXPECT_EQ(1, std::count_if(entries.begin(), entries.end(), [&](const std::string& entry) {
                  return entry.compare(0, replaceFailed.size(), replaceFailed) == 0 &&
                         entry.find(accessDenied) == replaceFailed.size() + 25;  // PPPPPPPP.TTTTTTTTTTTTTTTT
              }));
    EXPECT_TRUE(contains(Entry("Error", "ResourceManifests", 287,
                               "Manifest file '" + store.ManifestPath(5) +
                                   "' exists, but no DLL is present!")));
    EXPECT_TRUE(contains(
        Entry("Info", "SxsMender", 293, "Successfully deleted '" + store.ManifestPath(5) + "'.")));
    EXPECT_TRUE(contains(Entry("Error", "ResourceManifests", 311,
                               "Security catalog file '" + store.CatalogPath(5) +
                                   "' exists, but no DLL is present!")));
    EXPECT_TRUE(contains(
        Entry("Info", "SxsMender", 317, "Successfully deleted '" + store.CatalogPath(5) + "'.")));
    EXPECT_TRUE(contains(Entry("Info", "SxsMender", 419,
                               "Result: 2 - Incorrect manifests were detected, but they could "
                               "not be repaired.")));
    EXPECT_TRUE(store.ManifestCorrect(0));
    EXPECT_TRUE(store.ManifestCorrect(1));
}

TEST_F(RunLog, UnsupportedWindowsIsLoggedAndNothingElseOfTheRepair) {
    const char* appDefaults = "Software\\Wine\\AppDefaults\\SxsMender.exe";
    SetRegistryString(HKEY_CURRENT_USER, appDefaults, "Version", "win2k");
    ConfigureDetailedColumns();
    int code = Run();
    DeleteRegistryTree(HKEY_CURRENT_USER, appDefaults);
    EXPECT_EQ(10, code);
    std::vector<std::string> expected = {
        Entry("Info", "Module", 356, "Initializing module (version 2.1.4.1)."),
        Entry("Info", "SxsMender", 119, "VerifyVersionInfo returned 0x00000000."),
        Entry("Error", "SxsMender", 128,
              "SxsMender was launched on unsupported version of Windows."),
        Entry("Info", "SxsMender", 419,
              "Result: 10 - This application can only be run on Windows XP or later."),
        Entry("Info", "Module", 429, "Terminating module."),
    };
    EXPECT_EQ(expected, ShellAndRepairEntries());
}

TEST_F(RunLog, DisabledCategoryAndSeverityLeaveTheirEntriesOut) {
    store.InstallAll();
    ConfigureDetailedColumns();
    SetRegistryDword(HKEY_LOCAL_MACHINE, std::string(PerExe) + "\\Categories", "Module", 0);
    SetRegistryDword(HKEY_LOCAL_MACHINE, PerExe, "SeverityInfo", 0);
    store.WriteManifest(2, "x");
    EXPECT_EQ(1, Run());
    for (const std::string& entry : ShellAndRepairEntries()) {
        EXPECT_EQ(0u, entry.find("Error\tSxsMender\t")) << entry;  // only the 205 entry is left
    }
    EXPECT_EQ(1u, ShellAndRepairEntries().size());
}

}  // namespace
