// The shipped sxsmender.exe run with switches, its standard output captured:
// /verify checks and changes nothing, /quiet repairs and shows nothing, /?
// and an argument the program does not know show the usage and do nothing
// else, whatever the case of the switch and whether it starts with / or -.
// Built twice: for the shipped file, and for the signed release's
// (SXS_SWITCHES_OF_SIGNED_EXE), which signed_package_check leaves behind.
#include "FileHolderProcess.h"
#include "NamedCases.h"
#include "ShippedRun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <string>
#include <vector>

namespace {

using msxmlkeys::FirstTypeLibKey;
using msxmlkeys::TypeLibrary;

const char* const NothingChanged = "Nothing was changed: this run only checked (/verify).";
const std::string QuietRow =
    "Info 426 /quiet: no message box is shown and no support article is opened.";
const std::string WouldReregisterRow =
    "Warning 327 Would re-register msxml4.dll; /verify changes nothing.";
// An entry of an earlier run, in the columns of ChildLogging.
const std::string EarlierEntry =
    "Info\tSxsMender\t.\\SxsMender\t419\tResult: 0 - an earlier run\r\n";

// Every file of the Manifests folder with its attributes and bytes, and
// which DLLs are installed: what a run that changes nothing leaves as it was.
std::vector<std::string> StoreImage() {
    std::vector<std::string> image;
    for (const std::string& name : SideBySideStore::ManifestsFolderListing()) {
        const std::string path = SideBySideStore::ManifestsFolder() + name;
        image.push_back(name + " attributes " +
                        std::to_string(::GetFileAttributesA(path.c_str())) + ": " +
                        ReadFileBytes(path));
    }
    for (int row = 0; row < SideBySideStore::RowCount; ++row)
        image.push_back(SideBySideStore::DllPath(row) +
                        (PathExists(SideBySideStore::DllPath(row)) ? " installed" : " absent"));
    return image;
}

// The registration the check reads: each TypeLib key's type library, and
// the DOM class's server.
std::vector<std::string> RegistrationImage() {
    std::vector<std::string> image;
    for (int n = 1; n <= 26; ++n)
        image.push_back(msxmlkeys::TypeLibKey(n) + " " +
                        (RegistryKeyExists(HKEY_CLASSES_ROOT, msxmlkeys::TypeLibKey(n))
                             ? GetRegistryText(HKEY_CLASSES_ROOT, msxmlkeys::TypeLibKey(n), "")
                             : std::string("missing")));
    image.push_back(GetRegistryText(HKEY_CLASSES_ROOT, msxmlkeys::ServerKey, ""));
    return image;
}

bool Contains(const std::vector<std::string>& rows, const std::string& row) {
    return std::find(rows.begin(), rows.end(), row) != rows.end();
}

class SwitchRun : public ShippedRun {
protected:
    void SetUp() override {
        ShippedRun::SetUp();
        if (HasFatalFailure()) return;
#ifdef SXS_SWITCHES_OF_SIGNED_EXE
        // The signed release's file in place of the shipped one.
        ASSERT_TRUE(::CopyFileA(SXS_SIGNED_EXE, exe_.c_str(), FALSE)) << SXS_SIGNED_EXE;
#endif
        ASSERT_EQ(TypeLibrary, GetRegistryText(HKEY_CLASSES_ROOT, FirstTypeLibKey, ""))
            << "registration not whole before the test";
        RemovePath(OpenedUrlsFile());
        LogEverything();
    }

    // Runs the copy with `arguments` after the program's name, from its own
    // folder, its standard output and error going to a file; the log of an
    // earlier run (EarlierEntry) is in place when it starts.
    int RunWith(const std::string& arguments) {
        WriteFileBytes(Log().LogPath(), EarlierEntry);
        const std::string outputPath = program_ / "output.txt";
        SECURITY_ATTRIBUTES inheritable = {sizeof(inheritable), nullptr, TRUE};
        FileHandle output(::CreateFileA(outputPath.c_str(), GENERIC_WRITE,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE, &inheritable,
                                        CREATE_ALWAYS, 0, nullptr));
        EXPECT_TRUE(output.IsValid());
        StartOptions options;
        options.folder = program_.Path().c_str();
        options.output = output.Get();
        const int exitCode = StartedProcess("\"" + exe_ + "\" " + arguments, options).Wait();
        output.Reset();
        output_ = ReadFileBytes(outputPath);
        return exitCode;
    }

    // The log's rows in `categories` after the earlier run's entry, which
    // must still be there, first: a run that changes nothing only appends.
    std::vector<std::string> AppendedRows(std::initializer_list<std::string> categories) const {
        const std::string log = ReadFileBytes(Log().LogPath());
        EXPECT_EQ(EarlierEntry, log.substr(0, EarlierEntry.size())) << "the log was emptied";
        std::vector<ChildLogEntry> entries = Log().Entries();
        if (!entries.empty()) entries.erase(entries.begin());
        return LogRows(entries, categories);
    }

    std::string output_;  // what the last RunWith wrote to its standard output
};

// The usage, which names every switch and every exit code, after
// `firstLine`.
void ExpectUsage(const std::string& output, const std::string& firstLine) {
    const std::vector<std::string> lines = SplitLines(output);
    ASSERT_FALSE(lines.empty()) << "nothing on the standard output";
    EXPECT_EQ(firstLine, lines[0]);
    EXPECT_TRUE(Contains(lines, "Usage: sxsmender.exe [/verify] [/quiet]")) << output;
    for (const char* start : {"  /verify ", "  /quiet ", "  /? ", "  0 ", "  1 ", "  2 ", "  3 ",
                              "  10 ", "  20 ", "  87 "})
        EXPECT_TRUE(std::any_of(lines.begin(), lines.end(),
                                [&](const std::string& line) { return line.rfind(start, 0) == 0; }))
            << "no line for '" << start << "' in\n"
            << output;
}

// --- One store, many command lines. ---

enum class Effect {
    Checked,   // /verify: nothing changed, what would change logged
    Repaired,  // the repair, as without arguments
    Refused,   // the usage: no check, no change, no log
};

struct SwitchCase {
    const char* name;
    const char* arguments;
    Effect effect;
    int exitCode;
    bool quiet;
    // For the usage: its first line on the standard output.
    const char* usageFirstLine;
};

const char* const UsageLine = "Usage: sxsmender.exe [/verify] [/quiet]";

const SwitchCase SwitchCases[] = {
    {"verify", "/verify", Effect::Checked, 1, false, nullptr},
    {"VERIFY_with_dash", "-VERIFY", Effect::Checked, 1, false, nullptr},
    {"Verify_mixed_case", "/Verify", Effect::Checked, 1, false, nullptr},
    {"verify_quiet", "/verify /quiet", Effect::Checked, 1, true, nullptr},
    {"QUIET_verify_with_dashes", "-QUIET -verify", Effect::Checked, 1, true, nullptr},
    {"quiet", "/quiet", Effect::Repaired, 1, true, nullptr},
    {"Quiet_with_dash", "-Quiet", Effect::Repaired, 1, true, nullptr},
    {"help", "/?", Effect::Refused, 87, false, UsageLine},
    {"help_with_dash", "-?", Effect::Refused, 87, false, UsageLine},
    {"help_quiet", "/quiet /?", Effect::Refused, 87, true, UsageLine},
    {"help_verify", "/? /verify", Effect::Refused, 87, false, UsageLine},
    {"typo", "/vreify", Effect::Refused, 87, false, "Unknown argument \"/vreify\"."},
    {"typo_upper_case", "/VERIFYY", Effect::Refused, 87, false, "Unknown argument \"/VERIFYY\"."},
    {"no_switch_sign", "verify", Effect::Refused, 87, false, "Unknown argument \"verify\"."},
    {"double_dash", "--verify", Effect::Refused, 87, false, "Unknown argument \"--verify\"."},
    {"typo_beside_verify", "/verify /qiuet", Effect::Refused, 87, false,
     "Unknown argument \"/qiuet\"."},
    {"long_help", "--help", Effect::Refused, 87, false, "Unknown argument \"--help\"."},
};

class SwitchOnBrokenStore : public SwitchRun, public ::testing::WithParamInterface<SwitchCase> {
protected:
    // One broken manifest (read-only, so that a run that makes it writable
    // shows), one new file that a killed run left beside another (read-only
    // too), and a broken registration.
    void SetUp() override {
        SwitchRun::SetUp();
        if (HasFatalFailure()) return;
        store.InstallAll();
        store.WriteManifest(RowSp2, "broken");
        ::SetFileAttributesA(store.ManifestPath(RowSp2).c_str(), FILE_ATTRIBUTE_READONLY);
        leftover_ = store.ManifestsFolder() + store.NewFileName(Row40, Gone);
        WriteFileBytes(leftover_, "half a manifest");
        ::SetFileAttributesA(leftover_.c_str(), FILE_ATTRIBUTE_READONLY);
        DeleteRegistryTree(HKEY_CLASSES_ROOT, FirstTypeLibKey);
    }

    std::string leftover_;
};

TEST_P(SwitchOnBrokenStore, DoesWhatTheSwitchesSay) {
    const SwitchCase& c = GetParam();
    const std::vector<std::string> storeBefore = StoreImage();
    const std::vector<std::string> registrationBefore = RegistrationImage();

    EXPECT_EQ(c.exitCode, RunWith(c.arguments));

    switch (c.effect) {
    case Effect::Checked: {
        EXPECT_EQ(storeBefore, StoreImage());
        EXPECT_EQ(registrationBefore, RegistrationImage());
        EXPECT_EQ("", output_);
        const std::vector<std::string> rows = AppendedRows({"SxsMender"});
        ASSERT_FALSE(rows.empty());
        EXPECT_TRUE(Contains(rows, "Warning 162 Would delete '" + leftover_ +
                                       "', left behind by an earlier run; /verify changes "
                                       "nothing."));
        EXPECT_TRUE(Contains(rows, "Info 247 Would repair manifest '" +
                                       store.ManifestPath(RowSp2) + "'; /verify changes nothing."));
        EXPECT_TRUE(Contains(AppendedRows({"MsxmlUtil"}), WouldReregisterRow));
        EXPECT_EQ(c.quiet, Contains(rows, QuietRow));
        EXPECT_EQ(std::string("Info 421 Result: 1 - A repair is needed: the check found manifests, "
                              "files left by interrupted runs or the MSXML 4 registration to put "
                              "right.  ") +
                      NothingChanged,
                  c.quiet ? rows.end()[-2] : rows.back());
        break;
    }
    case Effect::Repaired: {
        for (int row = 0; row < ManifestCatalogueSize; ++row)
            EXPECT_TRUE(store.ManifestCorrect(row)) << row;
        EXPECT_FALSE(PathExists(leftover_));
        EXPECT_EQ(TypeLibrary, GetRegistryText(HKEY_CLASSES_ROOT, FirstTypeLibKey, ""));
        EXPECT_EQ("", output_);
        // The log as configured: emptied at the start.
        const std::vector<std::string> rows = Log().Rows({"SxsMender"});
        ASSERT_LE(2u, rows.size());
        EXPECT_EQ("Info 419 Result: 1 - Incorrect manifests were detected and repaired.",
                  rows.end()[-2]);
        EXPECT_EQ(QuietRow, rows.back());
        break;
    }
    case Effect::Refused:
        EXPECT_EQ(storeBefore, StoreImage());
        EXPECT_EQ(registrationBefore, RegistrationImage());
        EXPECT_EQ(EarlierEntry, ReadFileBytes(Log().LogPath())) << "the log was written";
        ExpectUsage(output_, c.usageFirstLine);
        break;
    }
    EXPECT_EQ("", OpenedUrls());
}

INSTANTIATE_TEST_SUITE_P(, SwitchOnBrokenStore, ::testing::ValuesIn(SwitchCases), CaseName());

// --- /verify on other stores. ---

TEST_F(SwitchRun, VerifyOfARightStoreExitsWithZero) {
    store.InstallAll();
    const std::vector<std::string> storeBefore = StoreImage();
    EXPECT_EQ(0, RunWith("/verify"));
    EXPECT_EQ(storeBefore, StoreImage());
    const std::vector<std::string> rows = AppendedRows({"SxsMender"});
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(std::string("Info 421 Result: 0 - All installed manifests are correct.  ") +
                  NothingChanged,
              rows.back());
    EXPECT_FALSE(Contains(AppendedRows({"MsxmlUtil"}), WouldReregisterRow));
}

TEST_F(SwitchRun, VerifyOfAStoreWhoseOnlyFaultIsALeftoverExitsWithOne) {
    store.InstallAll();
    const std::string leftover = store.ManifestsFolder() + store.NewFileName(RowSp1, Gone);
    WriteFileBytes(leftover, "half a manifest");
    const std::vector<std::string> storeBefore = StoreImage();
    EXPECT_EQ(1, RunWith("/verify"));
    EXPECT_EQ(storeBefore, StoreImage());
    const std::vector<std::string> rows = AppendedRows({"SxsMender"});
    EXPECT_TRUE(Contains(rows, "Warning 162 Would delete '" + leftover +
                                   "', left behind by an earlier run; /verify changes nothing."));
}

// Each leftover of ended runs is reported, several beside one manifest as
// well; the new file of a process that still runs is its own, no leftover.
TEST_F(SwitchRun, VerifyReportsEveryLeftoverAndNoneThatARunningProcessWrites) {
    store.InstallAll();
    const ProcessIdentity alsoGone = {Gone.id - 4, Gone.created};
    const std::string folder = store.ManifestsFolder();
    const std::string first = folder + store.NewFileName(RowSp1, Gone);
    const std::string second = folder + store.NewFileName(RowSp1, alsoGone);
    const std::string written = folder + store.NewFileName(RowSp1, ThisProcess());
    for (const std::string& path : {first, second, written}) WriteFileBytes(path, "half");
    const std::vector<std::string> storeBefore = StoreImage();
    EXPECT_EQ(1, RunWith("/verify"));
    EXPECT_EQ(storeBefore, StoreImage());
    std::vector<std::string> reported;
    for (const std::string& row : AppendedRows({"SxsMender"}))
        if (row.rfind("Warning 162 ", 0) == 0) reported.push_back(row);
    std::sort(reported.begin(), reported.end());
    std::vector<std::string> expected;
    for (const std::string& path : {first, second})
        expected.push_back("Warning 162 Would delete '" + path +
                           "', left behind by an earlier run; /verify changes nothing.");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(expected, reported);
}

TEST_F(SwitchRun, VerifyOfANewFileThatARunningProcessWritesExitsWithZero) {
    store.InstallAll();
    WriteFileBytes(store.ManifestsFolder() + store.NewFileName(RowSp1, ThisProcess()), "half");
    EXPECT_EQ(0, RunWith("/verify"));
}

// The manifest and catalog of a row whose DLL is absent, where the row is
// not critical: files a repair deletes (1), and they stay.
TEST_F(SwitchRun, VerifyOfAStoreWhoseOnlyFaultIsAnOrphanExitsWithOne) {
    store.InstallAll();
    store.RemoveDll(RowSp2);
    store.WriteCatalog(RowSp2);
    const std::vector<std::string> storeBefore = StoreImage();
    EXPECT_EQ(1, RunWith("/verify"));
    EXPECT_EQ(storeBefore, StoreImage());
    const std::vector<std::string> rows = AppendedRows({"SxsMender"});
    EXPECT_TRUE(Contains(rows, "Info 296 Would delete '" + store.ManifestPath(RowSp2) +
                                   "'; /verify changes nothing."));
    EXPECT_TRUE(Contains(rows, "Info 320 Would delete '" + store.CatalogPath(RowSp2) +
                                   "'; /verify changes nothing."));
}

// A registration that is not whole is a repair to be made: the store alone
// is right.
TEST_F(SwitchRun, VerifyOfABrokenRegistrationAloneExitsWithOneAndStartsNothing) {
    store.InstallAll();
    DeleteRegistryTree(HKEY_CLASSES_ROOT, FirstTypeLibKey);
    const std::vector<std::string> registrationBefore = RegistrationImage();
    EXPECT_EQ(1, RunWith("/verify"));
    EXPECT_EQ(registrationBefore, RegistrationImage());
    const std::vector<std::string> check = AppendedRows({"MsxmlUtil"});
    ASSERT_FALSE(check.empty());
    EXPECT_EQ(WouldReregisterRow, check.back());
}

// Orphans of an absent DLL stay; so does a critical DLL's absence, which no
// repair can put right (3), and its manifest with it.
TEST_F(SwitchRun, VerifyOfAMissingCriticalDllExitsWithThreeAndDeletesNoOrphan) {
    store.InstallAll();
    store.RemoveDll(RowSp1Res);
    store.WriteCatalog(RowSp1Res);
    const std::vector<std::string> storeBefore = StoreImage();
    EXPECT_EQ(3, RunWith("/verify"));
    EXPECT_EQ(storeBefore, StoreImage());
    const std::vector<std::string> rows = AppendedRows({"SxsMender"});
    EXPECT_TRUE(Contains(rows, "Info 296 Would delete '" + store.ManifestPath(RowSp1Res) +
                                   "'; /verify changes nothing."));
    EXPECT_TRUE(Contains(rows, "Info 320 Would delete '" + store.CatalogPath(RowSp1Res) +
                                   "'; /verify changes nothing."));
    EXPECT_TRUE(Contains(rows, "Error 334 One or more of the critical files '" +
                                   store.DllPath(RowSp1Res) + "' or '" +
                                   store.ManifestPath(RowSp1Res) + "' doesn't exist!"));
    // As after a repair, the article tells what to install.
    EXPECT_EQ("https://support.quorvant.com/ArticleViewer/511\n", AwaitOpenedUrls());
}

// A critical manifest that is missing is one that a repair writes: 1, not 3.
TEST_F(SwitchRun, VerifyOfAMissingCriticalManifestExitsWithOne) {
    store.InstallAll();
    RemovePath(store.ManifestPath(RowSp1));
    EXPECT_EQ(1, RunWith("/verify"));
    EXPECT_FALSE(PathExists(store.ManifestPath(RowSp1)));
    EXPECT_EQ("", OpenedUrls());
}

// A manifest that another program holds cannot be read: the check cannot
// tell whether it is right (2).
TEST_F(SwitchRun, VerifyOfAManifestThatCannotBeReadExitsWithTwo) {
    store.InstallAll();
    const std::string manifest = store.ManifestPath(Row40);
    FileHolderProcess holder("until", manifest, "");
    ASSERT_TRUE(holder.Ready());
    EXPECT_EQ(2, RunWith("/verify"));
    holder.Release();
    EXPECT_EQ(0, holder.Exit());
    EXPECT_TRUE(store.ManifestCorrect(Row40));
    const std::vector<std::string> rows = AppendedRows({"SxsMender"});
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(std::string("Info 421 Result: 2 - An installed manifest could not be read.  ") +
                  NothingChanged,
              rows.back());
}

// A registration to put right does not hide a manifest that could not be
// read: 2 stays 2.
TEST_F(SwitchRun, VerifyOfAManifestThatCannotBeReadAndABrokenRegistrationExitsWithTwo) {
    store.InstallAll();
    DeleteRegistryTree(HKEY_CLASSES_ROOT, FirstTypeLibKey);
    FileHolderProcess holder("until", store.ManifestPath(Row40), "");
    ASSERT_TRUE(holder.Ready());
    EXPECT_EQ(2, RunWith("/verify"));
    holder.Release();
    EXPECT_EQ(0, holder.Exit());
    EXPECT_TRUE(Contains(AppendedRows({"MsxmlUtil"}), WouldReregisterRow));
}

}  // namespace
