// The shipped docs/logging.reg imported as an administrator would, with
// "regedit /s", on a machine without logging settings, then the shipped
// sxsmender.exe run: its log is a table of the columns the file names, with
// the entries' source lines, and the Module entries are in it, while nothing
// goes to a debugger; over runs that meet every category and severity, each
// is logged and the log grows, and so is the end of a re-registration process
// that a broken DllRegisterServer aborts.
#include "ChildLogging.h"
#include "RegistrationCheckRows.h"
#include "RegistrySnapshot.h"
#include "ShippedRun.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>
#include <vector>

namespace {

const char* const LoggingRoot = "Software\\Quorvant\\Logging";
const char* const LogFolder = "C:\\Logs";
const char* const LogFile = "C:\\Logs\\SxsMender.log";  // LogFilePath of the shipped file

class ShippedLoggingSettings : public ShippedRun {
protected:
    void SetUp() override {
        ShippedRun::SetUp();
        if (HasFatalFailure()) return;
        DeleteRegistryTree(HKEY_LOCAL_MACHINE, LoggingRoot);
        createdLogFolder_ = !PathExists(LogFolder);
        CreateFolders(LogFolder);
        RemovePath(LogFile);
        store.InstallAll();
    }
    void TearDown() override { RemovePath(createdLogFolder_ ? LogFolder : LogFile); }

    // regedit's exit code.
    int ImportShippedSettings() const {
        const std::string regFile = std::string(SXS_SOURCE_DIR) + "\\docs\\logging.reg";
        return RunProcess("regedit /s \"" + regFile + "\"");
    }

    RegistrySnapshot root_{HKEY_LOCAL_MACHINE, LoggingRoot};
    bool createdLogFolder_ = false;
};

TEST_F(ShippedLoggingSettings, ImportedSilentlyGiveATableWithSourceLinesAndModuleEntries) {
    ASSERT_EQ(0, ImportShippedSettings());
    std::vector<std::string> debugTexts;
    ASSERT_EQ(0, RunUnderDebugger("\"" + exe_ + "\"", debugTexts, program_.Path().c_str()));
    EXPECT_EQ(std::vector<std::string>{}, debugTexts) << "entries copied to the debugger";

    const std::vector<std::string> lines = SplitLines(ReadFileBytes(LogFile));
    const std::string columnNames = "DateTime\tProcessID\tSeverity\tCategory\tSourceLine\tMessage";
    size_t head = 0;
    while (head < lines.size() && lines[head] != columnNames) ++head;
    ASSERT_LT(head, lines.size()) << "no column-names line " << columnNames;

    // Every entry has the six fields; the lines that this run's entries give
    // in the SourceLine column, by category, in order.
    std::vector<std::string> moduleLines, resultLines;
    for (size_t i = head + 1; i < lines.size(); ++i) {
        const std::vector<std::string> fields = SplitFields(lines[i]);
        ASSERT_EQ(6u, fields.size()) << lines[i];
        if (fields[3] == "Module") moduleLines.push_back(fields[4] + " " + fields[5]);
        if (fields[3] == "SxsMender" && fields[4] == "419") resultLines.push_back(fields[5]);
    }
    EXPECT_EQ((std::vector<std::string>{"356 Initializing module (version 2.1.4.1).",
                                        "429 Terminating module."}),
              moduleLines);
    EXPECT_EQ(std::vector<std::string>{"Result: 0 - All installed manifests are correct."},
              resultLines);
}

// The first run meets a broken MSXML registration (the registration check's
// entries, debug ones among them), an orphaned manifest (ResourceManifests,
// an error) and a missing one (a warning); the second finds all put right.
// Both runs' entries stay in the one file.
TEST_F(ShippedLoggingSettings, LogEveryCategoryAndSeverityOfARunAndKeepEarlierRuns) {
    const std::string server = GetRegistryText(HKEY_CLASSES_ROOT, msxmlkeys::ServerKey, "");
    ASSERT_NE("", server);
    DeleteRegistryTree(HKEY_CLASSES_ROOT, msxmlkeys::FirstTypeLibKey);
    const int orphanRow = 0, missingRow = 4;
    store.RemoveDll(orphanRow);
    RemovePath(store.ManifestPath(missingRow));
    ASSERT_EQ(0, ImportShippedSettings());
    ASSERT_EQ(1, Run());
    const DWORD firstRun = LastRunId();
    ASSERT_EQ(0, Run());

    std::vector<std::string> moduleLines, checkRows;
    std::set<std::string> categories, severities;
    for (const std::string& line : SplitLines(ReadFileBytes(LogFile))) {
        const std::vector<std::string> fields = SplitFields(line);
        if (fields.size() != 6 || fields[0] == "DateTime") continue;
        categories.insert(fields[3]);
        severities.insert(fields[2]);
        if (fields[3] == "Module") moduleLines.push_back(fields[4]);
        if (fields[3] == "MsxmlUtil")
            checkRows.push_back(fields[2] + " " + fields[4] + " " + fields[5]);
    }
    NameTheRun(checkRows, firstRun);
    EXPECT_EQ((std::vector<std::string>{"356", "429", "356", "429"}), moduleLines);
    EXPECT_EQ((std::set<std::string>{"Module", "MsxmlUtil", "ResourceManifests", "SxsMender"}),
              categories);
    EXPECT_EQ((std::set<std::string>{"Debug", "Error", "Info", "Warning"}), severities);
    EXPECT_EQ((std::vector<std::string>{
                  "Info 212 Checking MSXML4 TypeLib GUIDs.",
                  "Error 269 Couldn't open '" + std::string(msxmlkeys::FirstTypeLibKey) +
                      "' registry key. " + LoggedError(ERROR_FILE_NOT_FOUND),
                  ReregistrationProcessRow,
                  "Debug 288 Loading msxml4.dll from '" + server + "' (InprocServer32).",
                  "Debug 313 Loaded msxml4.dll from '" + server + "'.",
                  CallingRow(server),
                  "Info 321 Successfully invoked DllRegisterServer in '" + server + "'.",
                  "Info 212 Checking MSXML4 TypeLib GUIDs.",
              }),
              checkRows);
}

// A DllRegisterServer that throws what nothing catches aborts the
// re-registration process, which logs so into the same log, under its own
// process id; the run says how that process ended and goes on to its end.
TEST_F(ShippedLoggingSettings, LogTheEndOfAReregistrationProcessThatAborts) {
    const std::string dll = program_ / "ending_throws.dll";
    ASSERT_TRUE(::CopyFileA((std::string(SXS_TEST_BIN) + "\\e2e\\ending_throws.dll").c_str(),
                            dll.c_str(), FALSE));
    SetRegistryString(HKEY_CLASSES_ROOT, msxmlkeys::ServerKey, "", dll);
    DeleteRegistryTree(HKEY_CLASSES_ROOT, msxmlkeys::FirstTypeLibKey);
    ASSERT_EQ(0, ImportShippedSettings());
    ASSERT_EQ(0, Run());

    const std::vector<std::string> lines = SplitLines(ReadFileBytes(LogFile));
    ASSERT_FALSE(lines.empty());
    const std::vector<std::string> last = SplitFields(lines.back());
    ASSERT_EQ(6u, last.size()) << lines.back();
    EXPECT_EQ("Info Module 429", last[2] + " " + last[3] + " " + last[4]);
    // Whose each of the check's entries is, by its ProcessID: the run's, or
    // the one other process's, the re-registration's.
    char run[16];
    std::snprintf(run, sizeof run, "0x%X", static_cast<unsigned>(LastRunId()));
    std::string other;
    std::vector<std::string> whose;
    for (const std::string& line : lines) {
        const std::vector<std::string> fields = SplitFields(line);
        if (fields.size() != 6 || fields[3] != "MsxmlUtil") continue;
        if (fields[1] != run && other.empty()) other = fields[1];
        whose.push_back(fields[4] + (fields[1] == run     ? " run"
                                     : fields[1] == other ? " other"
                                                          : " another " + fields[1]));
    }
    EXPECT_EQ((std::vector<std::string>{"212 run", "269 run", "330 other", "288 other",
                                        "313 other", "316 other", "325 other", "336 run"}),
              whose);
}

}  // namespace
