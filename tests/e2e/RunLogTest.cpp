// The shipped sxsmender.exe with logging switched on in the prefix's
// registry: the settings it creates, the log header and the exact entries of
// the shell and the repair.
#include "CallerTrace.h"
#include "FileHolderProcess.h"
#include "ShippedRun.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

const char* const PerExe = "Software\\Quorvant\\Logging\\sxsmender.exe";
const std::string Started = "Info 356 Initializing module (version 2.1.4.1).";
const std::string Terminating = "Info 429 Terminating module.";

// The program's file name in mixed case: its settings and its log take the
// lower-case name.
class RunLog : public ShippedRun {
protected:
    RunLog() : ShippedRun("SxsMender.exe") {}

    std::string LogText() { return ReadFileBytes(program_ / "sxsmender.log"); }

    // Columns that show every field of an entry the program chooses.
    void ConfigureDetailedColumns() {
        const std::string columns = std::string(PerExe) + "\\Columns";
        const char* names[] = {"Severity", "Category", "SourceFile", "SourceLine", "Message"};
        for (int i = 0; i < 5; ++i)
            SetRegistryString(HKEY_LOCAL_MACHINE, columns, std::to_string(i + 1).c_str(),
                              names[i]);
    }

    // The log's entries of the shell and the repair (the registration
    // check's own entries are left to its tests), all from .\SxsMender.
    std::vector<ChildLogEntry> ShellAndRepairEntries() {
        std::vector<ChildLogEntry> entries = ReadChildLog(program_ / "sxsmender.log");
        entries.erase(std::remove_if(entries.begin(), entries.end(),
                                     [](const ChildLogEntry& entry) {
                                         return entry.category == "MsxmlUtil";
                                     }),
                      entries.end());
        for (const ChildLogEntry& entry : entries)
            EXPECT_EQ(".\\SxsMender", entry.sourceFile) << LogRow(entry);
        return entries;
    }

    // A whole run: the start in "Module", `repairRows` in "SxsMender", the
    // end in "Module", and nothing else.
    void ExpectWholeRun(std::vector<std::string> repairRows,
                        const Caller& caller = Caller::current()) {
        const CallerTrace trace(caller);
        const std::vector<ChildLogEntry> entries = ShellAndRepairEntries();
        EXPECT_EQ((std::vector<std::string>{Started, Terminating}), LogRows(entries, {"Module"}));
        EXPECT_EQ(repairRows, LogRows(entries, {"SxsMender"}));
        repairRows.insert(repairRows.begin(), Started);
        repairRows.push_back(Terminating);
        EXPECT_EQ(repairRows, LogRows(entries));
    }

    LoggingSwitchedOn logging_{"sxsmender.exe"};
};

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

    std::vector<std::string> lines = SplitLines(LogText());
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
        "Info 119 VerifyVersionInfo returned 0x00000001.",
        "Info 137 Repairing manifests in '" + storeFolder + "'.",
    };
    for (int row = 0; row < SideBySideStore::RowCount; ++row) {
        const StoreRow& entry = SideBySideStore::Rows[row];
        expected.push_back("Info 157 Checking for existence of '" + store.DllPath(row) + "'.");
        expected.push_back("Info 173 File exists; loading resource " +
                           std::to_string(entry.resourceId) + " with size " +
                           std::to_string(store.EmbeddedManifest(row).size()) + ".");
        expected.push_back("Info 195 Checking for manifest at '" + store.ManifestPath(row) + "'.");
        expected.push_back("Info 199 Manifest exists; checking contents.");
        expected.push_back("Info 230 Resource and file are identical.");
    }
    expected.push_back("Info 419 Result: 0 - All installed manifests are correct.");
    ExpectWholeRun(expected);
    EXPECT_EQ("Severity\tCategory\tSourceFile\tSourceLine\tMessage", SplitLines(LogText())[3]);
}

TEST_F(RunLog, EntriesOfARunOverAnEmptyStore) {
    ConfigureDetailedColumns();
    EXPECT_EQ(3, Run());

    std::vector<std::string> expected = {
        "Info 119 VerifyVersionInfo returned 0x00000001.",
        "Info 137 Repairing manifests in '" + WindowsFolder() + "\\WinSxS\\'.",
    };
    for (int row = 0; row < SideBySideStore::RowCount; ++row) {
        expected.push_back("Info 157 Checking for existence of '" + store.DllPath(row) + "'.");
        expected.push_back("Info 283 DLL '" + store.DllPath(row) +
                           "' not installed; checking for extraneous manifest.");
        if (SideBySideStore::Rows[row].critical)
            expected.push_back("Error 334 One or more of the critical files '" +
                               store.DllPath(row) + "' or '" + store.ManifestPath(row) +
                               "' doesn't exist!");
    }
    // The outcome's line breaks become blanks in the Message column.
    expected.push_back("Info 419 Result: 3 - Your system is missing critical files related to "
                       "MSXML 4.0 SP1.  Click OK to visit "
                       "https://support.quorvant.com/ArticleViewer/511  for details on "
                       "fixing this problem.");
    ExpectWholeRun(expected);
}

TEST_F(RunLog, EntriesOfRepairsDeletionsAndFailures) {
    store.InstallAll();
    store.WriteManifest(Row40, "broken");
    RemovePath(store.ManifestPath(Row40Res));
    RemovePath(store.ManifestPath(RowSp2));
    ::CreateDirectoryA(store.ManifestPath(RowSp2).c_str(), nullptr);
    store.RemoveDll(RowSp2Later);
    store.WriteCatalog(RowSp2Later);
    ConfigureDetailedColumns();
    EXPECT_EQ(2, Run());

    const std::vector<ChildLogEntry> entries = ShellAndRepairEntries();
    const std::vector<std::string> repair = LogRows(entries, {"SxsMender"});
    auto contains = [&](const std::string& row) {
        return std::find(repair.begin(), repair.end(), row) != repair.end();
    };
    const size_t brokenSize = 6;
    EXPECT_TRUE(contains("Error 205 File size is " + std::to_string(brokenSize) +
                         " but resource size is 3544!"));
    EXPECT_TRUE(
        contains("Info 246 Attempting to repair manifest '" + store.ManifestPath(Row40) + "'."));
    EXPECT_TRUE(contains("Info 265 Successfully wrote '" + store.ManifestPath(Row40) + "'."));
    EXPECT_TRUE(contains("Warning 238 Manifest doesn't exist."));
    // The new file written beside the directory cannot replace it; its name
    // carries the process's id and creation time.
    const std::string replaceFailed = "Error 268 Couldn't replace '" + store.ManifestPath(RowSp2) +
                                      "' with '" + store.ManifestPath(RowSp2) + ".";
    const std::string accessDenied = ".new'. Error 0x00000005: ";
    EXPECT_EQ(1, std::count_if(repair.begin(), repair.end(), [&](const std::string& row) {
                  return row.compare(0, replaceFailed.size(), replaceFailed) == 0 &&
                         row.find(accessDenied) == replaceFailed.size() + 25;  // PPPPPPPP.TTTTTTTTTTTTTTTT
              }));
    EXPECT_EQ((std::vector<std::string>{
                  "Error 287 Manifest file '" + store.ManifestPath(RowSp2Later) +
                      "' exists, but no DLL is present!",
                  "Error 311 Security catalog file '" + store.CatalogPath(RowSp2Later) +
                      "' exists, but no DLL is present!",
              }),
              LogRows(entries, {"ResourceManifests"}));
    EXPECT_TRUE(contains("Info 293 Successfully deleted '" + store.ManifestPath(RowSp2Later) + "'."));
    EXPECT_TRUE(contains("Info 317 Successfully deleted '" + store.CatalogPath(RowSp2Later) + "'."));
    EXPECT_TRUE(contains("Info 419 Result: 2 - Incorrect manifests were detected, but they could "
                         "not be repaired."));
    EXPECT_TRUE(store.ManifestCorrect(Row40));
    EXPECT_TRUE(store.ManifestCorrect(Row40Res));
}

// Another program holds the critical SP1 manifest open, sharing nothing: the
// run says so, with the system's reason, and reports no size of a file it
// could not open. The replace fails too, and the manifest stays as it was.
TEST_F(RunLog, ManifestHeldWithoutSharingIsLoggedAsNotOpenedForReading) {
    const std::string manifest = store.ManifestPath(RowSp1);
    store.InstallAll();
    ConfigureDetailedColumns();
    FileHolderProcess holder("until", manifest, "");
    ASSERT_TRUE(holder.Ready());
    EXPECT_EQ(2, Run());
    holder.Release();
    EXPECT_EQ(0, holder.Exit());

    const std::vector<std::string> rows = LogRows(ShellAndRepairEntries(), {"SxsMender"});
    const auto checking = std::find(rows.begin(), rows.end(),
                                    "Info 195 Checking for manifest at '" + manifest + "'.");
    ASSERT_LE(4, rows.end() - checking) << "no check of " << manifest;
    EXPECT_EQ((std::vector<std::string>{
                  "Info 199 Manifest exists; checking contents.",
                  "Error 201 Couldn't open '" + manifest + "' for reading. " +
                      LoggedError(ERROR_SHARING_VIOLATION),
                  "Info 246 Attempting to repair manifest '" + manifest + "'.",
              }),
              std::vector<std::string>(checking + 1, checking + 4));
    for (const std::string& row : rows) EXPECT_EQ(std::string::npos, row.find("-1")) << row;
    EXPECT_TRUE(store.ManifestCorrect(RowSp1));
}

TEST_F(RunLog, UnsupportedWindowsIsLoggedAndNothingElseOfTheRepair) {
    SetWindowsVersion("win2k");
    ConfigureDetailedColumns();
    EXPECT_EQ(10, Run());
    ExpectWholeRun({
        "Info 119 VerifyVersionInfo returned 0x00000000.",
        "Error 128 SxsMender was launched on unsupported version of Windows.",
        "Info 419 Result: 10 - This application can only be run on Windows XP or later.",
    });
}

TEST_F(RunLog, DisabledCategoryAndSeverityLeaveTheirEntriesOut) {
    store.InstallAll();
    ConfigureDetailedColumns();
    SetRegistryDword(HKEY_LOCAL_MACHINE, std::string(PerExe) + "\\Categories", "Module", 0);
    SetRegistryDword(HKEY_LOCAL_MACHINE, PerExe, "SeverityInfo", 0);
    store.WriteManifest(RowSp1, "x");
    EXPECT_EQ(1, Run());
    // Only the 205 entry is left.
    const std::vector<ChildLogEntry> entries = ShellAndRepairEntries();
    EXPECT_EQ((std::vector<std::string>{"Error 205 File size is 1 but resource size is 3489!"}),
              LogRows(entries, {"SxsMender"}));
    EXPECT_EQ(1u, entries.size());
}

}  // namespace
