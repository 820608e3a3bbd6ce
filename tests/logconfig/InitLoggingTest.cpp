// InitLogging in fresh processes: the master switch, the per-executable key
// and its defaults, the three end states, the executable's and the module's
// paths.
#include "ConfigCase.h"
#include "KeyAccess.h"
#include "RegistrySnapshot.h"

#include <gtest/gtest.h>

namespace {

// The default columns as the client reports them; the constant below is the same list as the log
// header prints it, with tabs. The two have to change together.
const std::string DefaultColumns = "ThreadID,ModuleName,Severity,Category,Message";
const std::string DefaultColumnLine = "ThreadID\tModuleName\tSeverity\tCategory\tMessage";

// Being switched off counts as success: InitLogging returns true and is initialised, but with an
// empty severity mask and without a mutex. The last two checks need a run with both Module
// lookups, since a field that was not requested reads as missing and fails.
void ExpectLoggingOff(const ClientReport& report, const Caller& caller = Caller::current()) {
    const CallerTrace trace(caller);
    EXPECT_EQ(0, report.exitCode);
    EXPECT_EQ("1", report["result"]);
    EXPECT_EQ("1", report["initialized"]);
    EXPECT_EQ("0", report["severityMask"]);
    EXPECT_EQ("0", report["mutex"]);
    EXPECT_EQ("0", report["categoriesInRegistry"]);
    EXPECT_EQ("0", report["category:w:Module"]);
    EXPECT_EQ("0", report["category:a:Module"]);
}

// Differs from the switched-off state in that InitLogging returns false and stays uninitialised.
// The client itself still ends with 0, because a refused initialisation is a result to report, not
// an error of the client.
void ExpectFailed(const ClientReport& report, const Caller& caller = Caller::current()) {
    const CallerTrace trace(caller);
    EXPECT_EQ(0, report.exitCode);
    EXPECT_EQ("0", report["result"]);
    EXPECT_EQ("0", report["initialized"]);
    EXPECT_EQ("0", report["severityMask"]);
    EXPECT_EQ("0", report["mutex"]);
    EXPECT_EQ("0", report["category:w:Module"]);
}

// Asks for the same category through the wide and the ANSI overload.
const std::vector<std::string> LookUpModule = {"--categories", "w:Module|a:Module"};

// What a ValueWatch reports: the keys that gained a value.
using Keys = std::vector<std::string>;
const Keys NoKey;

// Without a backslash rfind returns npos, and adding 1 wraps it to 0, so a bare file name comes
// back whole.
std::string FileNameOf(const std::string& path) { return path.substr(path.rfind('\\') + 1); }

using RootSwitchTest = ConfigTest;

TEST_F(RootSwitchTest, WithoutTheRootKeyNothingIsTouched) {
    std::string client = Client("cfgclient.exe");
    // Whatever the root key holds comes back when the test ends.
    RegistrySnapshot root(HKEY_LOCAL_MACHINE, LoggingRootPath);
    // This also removes the Enabled value that SetUp has just written.
    DeleteRegistryTree(HKEY_LOCAL_MACHINE, LoggingRootPath);
    ASSERT_FALSE(RegistryKeyExists(HKEY_LOCAL_MACHINE, LoggingRootPath));
    ClientReport report = Run(client, LookUpModule);
    ExpectLoggingOff(report);
    EXPECT_EQ("", report["processPath"]) << "stops before it looks at the executable";
    // The client must not bring the root key into being by opening it.
    EXPECT_FALSE(RegistryKeyExists(HKEY_LOCAL_MACHINE, LoggingRootPath));
    EXPECT_FALSE(PathExists(*scratch_ / "cfgclient.log"));
}

// The binary case holds the same four bytes as a DWORD of 1, so it shows that the type is checked
// and not just the data. The text case does the same for "1", which would read as on if texts were
// converted.
TEST_F(RootSwitchTest, RootEnabledOtherThanNonZeroDwordMeansOff) {
    struct Case {
        const char* name;
        bool present;
        DWORD type;
        std::string data;
    } const cases[] = {
        {"missing", false, REG_NONE, ""},
        {"zero", true, REG_DWORD, DwordData(0)},
        {"text", true, REG_SZ, TextData("1")},
        {"binary", true, REG_BINARY, DwordData(1)},
    };
    std::string client = Client("cfgclient.exe");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.present)
            SetRootEnabled(c.type, c.data);
        else
            RemoveRootEnabled();
        // A category of this test's own: a value that an earlier test wrote
        // where an empty key path leads would hide this one's.
        const ValueWatch rootOff("RootOff");
        // Both overloads are asked for the new category, since a lookup while logging is off must
        // answer without creating a value. The watch made just before covers the hive's root as
        // well, where an empty key path would lead.
        ClientReport report =
            Run(client, {"--categories", "w:Module|a:Module|w:RootOff|a:RootOff"});
        ExpectLoggingOff(report);
        EXPECT_EQ("", report["processPath"]);
        EXPECT_EQ(NoKey, rootOff.Gained()) << "the lookups write nowhere";
        EXPECT_FALSE(RegistryKeyExists(HKEY_LOCAL_MACHINE, ExecutableKey("cfgclient.exe")));
        EXPECT_FALSE(PathExists(*scratch_ / "cfgclient.log"));
    }
}

using ExecutableKeyTest = ConfigTest;

// The root switch is on here, so InitLogging gets one stage further than in the tests above: it
// works out the paths, opens the executable's key and stops at its Enabled value.
TEST_F(ExecutableKeyTest, EnabledZeroTurnsLoggingOffForThisExecutable) {
    std::string key = ExecutableKey("cfgclient.exe");
    SetValue(key, "Enabled", REG_DWORD, DwordData(0));
    std::string client = Client("cfgclient.exe");
    // Made before the client runs, so that a Module value written by the lookups would count as
    // gained.
    const ValueWatch module("Module");
    ClientReport report = Run(client, LookUpModule);
    ExpectLoggingOff(report);
    EXPECT_EQ(LowerCase(client), report["processPath"]) << "the paths are already set";
    EXPECT_EQ("cfgclient.exe", report["processName"]);
    EXPECT_EQ(NoKey, module.Gained()) << "the lookups write nowhere";
    // The one value is the Enabled written above, so none of the defaults was added beside it.
    EXPECT_EQ(1u, ReadValues(key).size()) << "nothing is written";
    EXPECT_FALSE(RegistryKeyExists(HKEY_LOCAL_MACHINE, key + "\\Categories"));
    EXPECT_FALSE(PathExists(*scratch_ / "cfgclient.log"));
}

TEST_F(ExecutableKeyTest, FirstRunCreatesTheKeyWithItsDefaults) {
    std::string key = ExecutableKey("cfgclient.exe");
    std::string client = Client("cfgclient.exe");
    const ValueWatch sxsMender("SxsMender");
    ClientReport report = Run(client, {"--log", "SxsMender"});
    EXPECT_EQ(0, report.exitCode);
    EXPECT_EQ("1", report["result"]);
    EXPECT_EQ("1", report["initialized"]);
    // Error, warning and info are on by default and debug is off. The cases further down show
    // warning to account for 2 and debug for 8, which leaves 5 for error and info together.
    EXPECT_EQ("7", report["severityMask"]);
    EXPECT_EQ("0", report["traceRelease"]);
    EXPECT_EQ("1", report["defaultCategoryEnabled"]);
    EXPECT_EQ("1", report["categoriesInRegistry"]);
    // The watch was made before the run, and exactly one key has gained the value: no copy appears
    // at the hive's root or directly in the executable's key.
    EXPECT_EQ(Keys{key + "\\Categories"}, sxsMender.Gained())
        << "nothing preloaded: the first use of the category reads and writes the registry";
    EXPECT_EQ(LowerCase(client), report["processPath"]);
    EXPECT_EQ("cfgclient.exe", report["processName"]);
    EXPECT_EQ(LowerCase(client), report["modulePath"]);
    EXPECT_EQ("cfgclient.exe", report["moduleName"]);
    // The log lies beside the executable and takes its name, with the extension replaced.
    EXPECT_EQ(LowerCase(*scratch_ / "cfgclient.log"), report["logFilePath"]);
    EXPECT_EQ("cfgclient.log", report["logFileName"]);
    // The names are pointers into the path buffers, not separate copies.
    EXPECT_EQ("1", report["namesInsidePaths"]);
    EXPECT_EQ(DefaultColumns, report["columns"]);
    EXPECT_EQ("1", report["mutex"]);
    EXPECT_EQ("free", report["mutexProbe"]) << "released after the header";
    EXPECT_EQ("0", report["psapiLoaded"]);

    std::map<std::string, RegistryValue> values = ReadValues(key);
    // The complete set of values a first run writes. Together with the count below, an additional
    // value fails the test as well as a missing one.
    const std::pair<const char*, DWORD> expected[] = {
        {"Enabled", 1},    {"SeverityError", 1}, {"SeverityWarning", 1}, {"SeverityInfo", 1},
        {"SeverityDebug", 0}, {"TraceDebug", 1}, {"TraceRelease", 0}};
    EXPECT_EQ(7u, values.size()) << "Default, LogFilePath and the header flags are not created";
    for (const auto& value : expected) {
        EXPECT_EQ(static_cast<DWORD>(REG_DWORD), values[value.first].type) << value.first;
        EXPECT_EQ(DwordData(value.second), values[value.first].data) << value.first;
    }
    // The default columns apply without being written to the registry, unlike the severities.
    EXPECT_FALSE(RegistryKeyExists(HKEY_LOCAL_MACHINE, key + "\\Columns"));
    std::map<std::string, RegistryValue> categories = ReadValues(key + "\\Categories");
    EXPECT_EQ(1u, categories.size()) << "created at the first use of a category";
    // A category seen for the first time is stored with the value of Default, which is 1 when it
    // does not exist.
    EXPECT_EQ(DwordData(1), categories["SxsMender"].data);

    std::vector<std::string> lines = FileLines(*scratch_ / "cfgclient.log");
    ExpectHeader(lines, DefaultColumnLine);
    ASSERT_EQ(5u, lines.size());
    std::vector<std::string> entry = SplitFields(lines[4]);
    // One field for each default column. The first is the thread ID, which differs from run to run
    // and is not compared.
    ASSERT_EQ(5u, entry.size());
    EXPECT_EQ("cfgclient.exe", entry[1]);
    EXPECT_EQ("Info", entry[2]);
    EXPECT_EQ("SxsMender", entry[3]);
    EXPECT_EQ("entry from SxsMender", entry[4]);
}

TEST_F(ExecutableKeyTest, WithoutTheRightToCreateItTheDefaultsApply) {
    std::string key = ExecutableKey("cfgclient.exe");
    std::string client = Client("cfgclient.exe");
    const ValueWatch sxsMender("SxsMender");
    // The option replaces the key creation call inside the client only, so this test can still use
    // the registry as usual.
    ClientReport report = Run(client, {"--deny-key-creation", "--log", "SxsMender"});
    EXPECT_EQ("1", report["result"]);
    // The same values as after an ordinary first run: being unable to store the defaults must not
    // change them or make InitLogging fail.
    EXPECT_EQ("7", report["severityMask"]);
    EXPECT_EQ("0", report["traceRelease"]);
    EXPECT_EQ("1", report["defaultCategoryEnabled"]);
    EXPECT_EQ(DefaultColumns, report["columns"]);
    EXPECT_EQ(NoKey, sxsMender.Gained()) << "the categories key cannot be created either";
    EXPECT_EQ(LowerCase(*scratch_ / "cfgclient.log"), report["logFilePath"]);
    EXPECT_FALSE(RegistryKeyExists(HKEY_LOCAL_MACHINE, key)) << "nothing is created";

    std::vector<std::string> lines = FileLines(*scratch_ / "cfgclient.log");
    ExpectHeader(lines, DefaultColumnLine);
    // Four header lines and the entry.
    ASSERT_EQ(5u, lines.size()) << "the category takes Default and is logged";
    EXPECT_EQ("entry from SxsMender", SplitFields(lines[4]).back());
}

TEST_F(ExecutableKeyTest, ReadOnlyKeyIsReadAndLeftAsItWas) {
    std::string key = ExecutableKey("cfgclient.exe");
    // Switches debug on, which adds 8 to the default 7 and explains the mask of 15 below. The text
    // "0" for info has the wrong type, so info keeps its default of 1 instead of being switched
    // off.
    SetValue(key, "SeverityDebug", REG_DWORD, DwordData(1));
    SetValue(key, "SeverityInfo", REG_SZ, TextData("0"));  // counts as missing
    std::map<std::string, RegistryValue> before = ReadValues(key);
    // Applied after the values are in place and recorded, because from here on the key is meant to
    // refuse writes.
    ReadOnlyKey readOnly(HKEY_LOCAL_MACHINE, key);
    ASSERT_TRUE(readOnly.Applied());
    std::string client = Client("cfgclient.exe");
    ClientReport report = Run(client);
    EXPECT_EQ("1", report["result"]);
    EXPECT_EQ("15", report["severityMask"]);
    EXPECT_EQ("1", report["mutex"]);
    std::map<std::string, RegistryValue> after = ReadValues(key);
    // An ordinary run would have added the missing defaults and replaced the text by a DWORD; here
    // both the number of values and the text's type have to stay.
    ASSERT_EQ(before.size(), after.size()) << "no default is written";
    EXPECT_EQ(static_cast<DWORD>(REG_SZ), after["SeverityInfo"].type);
    ExpectHeader(FileLines(*scratch_ / "cfgclient.log"), DefaultColumnLine);
}

// One registry value, used both for what is written before a run and for what is expected after
// it.
struct Setting {
    const char* name;
    DWORD type;
    std::string data;
};

// The texts are compared directly with report fields. The list of expected values need not be
// complete: values left out of it are not checked.
struct SettingsCase {
    const char* name;
    std::vector<Setting> before;
    const char* mask;
    const char* traceRelease;
    const char* defaultCategoryEnabled;
    std::vector<Setting> after;  // REG_NONE: the value does not exist
};

TEST_F(ExecutableKeyTest, SettingsAreReadAndMissingOnesWrittenBack) {
    // Wrong types are chosen so that reading them anyway would show. An Enabled of text "0" or of
    // eight zero bytes would switch logging off if it were accepted, yet the mask is 7. In the
    // case with mixed types, error falls back to 1, warning stays 0, info is absent and becomes 1,
    // and debug falls back to 0, which gives 7 - 2 = 5. Default differs from the others: it is
    // read but not written back, so its text remains.
    const SettingsCase cases[] = {
        {"Enabled as text is replaced",
         {{"Enabled", REG_SZ, TextData("0")}},
         "7", "0", "1",
         {{"Enabled", REG_DWORD, DwordData(1)}, {"SeverityError", REG_DWORD, DwordData(1)}}},
        {"Enabled as an 8-byte value is replaced",
         {{"Enabled", REG_QWORD, std::string(8, '\0')}},
         "7", "0", "1",
         {{"Enabled", REG_DWORD, DwordData(1)}}},
        {"Enabled non-zero is kept",
         {{"Enabled", REG_DWORD, DwordData(2)}},
         "7", "0", "1",
         {{"Enabled", REG_DWORD, DwordData(2)}}},
        {"only debug",
         {{"SeverityError", REG_DWORD, DwordData(0)},
          {"SeverityWarning", REG_DWORD, DwordData(0)},
          {"SeverityInfo", REG_DWORD, DwordData(0)},
          {"SeverityDebug", REG_DWORD, DwordData(1)}},
         "8", "0", "1",
         {{"SeverityError", REG_DWORD, DwordData(0)}, {"SeverityDebug", REG_DWORD, DwordData(1)}}},
        {"severities of other types count as missing",
         {{"SeverityError", REG_SZ, TextData("0")},
          {"SeverityWarning", REG_DWORD, DwordData(0)},
          {"SeverityDebug", REG_BINARY, DwordData(1)}},
         "5", "0", "1",
         {{"SeverityError", REG_DWORD, DwordData(1)},
          {"SeverityWarning", REG_DWORD, DwordData(0)},
          {"SeverityDebug", REG_DWORD, DwordData(0)}}},
        {"trace settings",
         {{"TraceRelease", REG_DWORD, DwordData(1)}, {"TraceDebug", REG_DWORD, DwordData(0)}},
         "7", "1", "1",
         {{"TraceRelease", REG_DWORD, DwordData(1)}, {"TraceDebug", REG_DWORD, DwordData(0)}}},
        {"trace settings as text are replaced",
         {{"TraceRelease", REG_SZ, TextData("1")}, {"TraceDebug", REG_SZ, TextData("0")}},
         "7", "0", "1",
         {{"TraceRelease", REG_DWORD, DwordData(0)}, {"TraceDebug", REG_DWORD, DwordData(1)}}},
        {"Default 0",
         {{"Default", REG_DWORD, DwordData(0)}},
         "7", "0", "0",
         {{"Default", REG_DWORD, DwordData(0)}}},
        {"Default as text counts as missing and is not written",
         {{"Default", REG_SZ, TextData("0")}},
         "7", "0", "1",
         {{"Default", REG_SZ, TextData("0")}}},
        {"header flags are not written",
         {},
         "7", "0", "1",
         {{"AlwaysAppend", REG_NONE, ""}, {"FullHeader", REG_NONE, ""},
          {"ColumnNames", REG_NONE, ""}, {"Default", REG_NONE, ""}, {"LogFilePath", REG_NONE, ""}}},
    };
    std::string key = ExecutableKey("cfgclient.exe");
    std::string client = Client("cfgclient.exe");
    for (const SettingsCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The run before has written its defaults back, and those would count as settings of this
        // case.
        DeleteRegistryTree(HKEY_LOCAL_MACHINE, key);
        for (const Setting& setting : c.before) SetValue(key, setting.name, setting.type, setting.data);
        ClientReport report = Run(client);
        EXPECT_EQ("1", report["result"]);
        EXPECT_EQ(c.mask, report["severityMask"]);
        EXPECT_EQ(c.traceRelease, report["traceRelease"]);
        EXPECT_EQ(c.defaultCategoryEnabled, report["defaultCategoryEnabled"]);
        EXPECT_EQ("1", report["mutex"]);
        std::map<std::string, RegistryValue> values = ReadValues(key);
        for (const Setting& expected : c.after) {
            auto found = values.find(expected.name);
            // Here REG_NONE means that the value must be absent, so there is no type or data to
            // compare.
            if (expected.type == REG_NONE) {
                EXPECT_TRUE(found == values.end()) << expected.name;
                continue;
            }
            // Fatal, because the iterator is dereferenced next.
            ASSERT_TRUE(found != values.end()) << expected.name;
            EXPECT_EQ(expected.type, found->second.type) << expected.name;
            EXPECT_EQ(expected.data, found->second.data) << expected.name;
        }
        ExpectHeader(FileLines(*scratch_ / "cfgclient.log"), DefaultColumnLine);
    }
}

// An empty mask alone does not mean that logging is off. When a switch turns it off, there is no
// mutex and no file; here both exist, and only the entries are held back.
TEST_F(ExecutableKeyTest, AllSeveritiesOffStillCreatesTheMutexAndWritesTheHeader) {
    std::string key = ExecutableKey("cfgclient.exe");
    for (const char* name : {"SeverityError", "SeverityWarning", "SeverityInfo", "SeverityDebug"})
        SetValue(key, name, REG_DWORD, DwordData(0));
    std::string client = Client("cfgclient.exe");
    ClientReport report = Run(client, {"--log", "SxsMender"});
    EXPECT_EQ("1", report["result"]);
    EXPECT_EQ("0", report["severityMask"]);
    EXPECT_EQ("1", report["mutex"]);
    // Categories are still looked up in the registry, although no entry can pass the mask.
    EXPECT_EQ("1", report["categoriesInRegistry"]);
    std::vector<std::string> lines = FileLines(*scratch_ / "cfgclient.log");
    ExpectHeader(lines, DefaultColumnLine);
    EXPECT_EQ(4u, lines.size()) << "no entry";
}

TEST_F(ExecutableKeyTest, HeaderIsWrittenWhileTheCreatingThreadOwnsTheMutex) {
    // Another thread, probing the log mutex as the header's open begins, finds
    // it owned: no entry of another process can reach the file before the
    // header, whose emptying of the file would wipe it out.
    std::string client = Client("cfgclient.exe");
    // The client replaces its file-opening call, and the first open, which is the header's, probes
    // the mutex from a second thread.
    ClientReport report = Run(client, {"--probe-first-open"});
    EXPECT_EQ("1", report["result"]);
    EXPECT_EQ("owned", report["mutexAtFirstOpen"]);
    // Read after InitLogging has returned, so the two fields show the mutex before and after the
    // header.
    EXPECT_EQ("free", report["mutexProbe"]) << "released after the header";
    ExpectHeader(FileLines(*scratch_ / "cfgclient.log"), DefaultColumnLine);
}

// A refused call must not undo the first one. The settings are therefore read after the second
// call and have to be those of a single successful run.
TEST_F(ExecutableKeyTest, SecondInitLoggingIsRefusedAndChangesNothing) {
    std::string client = Client("cfgclient.exe");
    ClientReport report = Run(client, {"--init-twice"});
    EXPECT_EQ("1", report["result"]);
    EXPECT_EQ("0", report["second"]);
    EXPECT_EQ("1", report["initialized"]);
    EXPECT_EQ("7", report["severityMask"]);
    // Still the five defaults: the second call has not appended its columns to the first call's.
    EXPECT_EQ("5", report["columnCount"]);
    EXPECT_EQ("free", report["mutexProbe"]);
    std::vector<std::string> lines = FileLines(*scratch_ / "cfgclient.log");
    ExpectHeader(lines, DefaultColumnLine);
    EXPECT_EQ(4u, lines.size()) << "one header";
}

// The log name is formed by replacing a three-character extension, so names with two, four or no
// extension characters are refused. The first case also shows that a space is accepted and that
// upper case disappears from every derived name.
TEST_F(ExecutableKeyTest, ExecutableNameIsLowerCasedAndNeedsAThreeCharacterExtension) {
    struct Case {
        const char* fileName;
        // Where this is false, the two names are null and are not read, since the loop moves on
        // before it reaches them.
        bool works;
        const char* processName;
        const char* logFileName;
    } const cases[] = {
        {"Cfg Mixed.EXE", true, "cfg mixed.exe", "cfg mixed.log"},
        {"cfgclient.ex", false, nullptr, nullptr},
        {"cfgclient.exee", false, nullptr, nullptr},
        {"cfgclient", false, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fileName);
        std::string client = Client(c.fileName);
        const ValueWatch module("Module");
        ClientReport report = Run(client, LookUpModule);
        // Passes over a file only if it was expected to fail, ended with an error and left no
        // report. A name that should work but cannot be started still fails the checks below.
        if (report.exitCode != 0 && !c.works && !report.Has("result")) {
            // The prefix would not start this file as a program.
            std::printf("note: %s could not be run (exit code %d)\n", c.fileName,
                        report.exitCode);
            continue;
        }
        if (!c.works) {
            ExpectFailed(report);
            // InitLogging must refuse the name before it creates a key for it.
            EXPECT_FALSE(RegistryKeyExists(HKEY_LOCAL_MACHINE, ExecutableKey(LowerCase(c.fileName))));
            continue;
        }
        EXPECT_EQ("1", report["result"]);
        EXPECT_EQ("7", report["severityMask"]);
        EXPECT_EQ(LowerCase(client), report["processPath"]);
        EXPECT_EQ(c.processName, report["processName"]);
        EXPECT_EQ(c.processName, report["moduleName"]);
        EXPECT_EQ(c.logFileName, report["logFileName"]);
        // The Module lookup creates its value under the lower-case name. The watch is made anew
        // for each name, so only this run's key is listed.
        EXPECT_EQ(Keys{ExecutableKey(c.processName) + "\\Categories"}, module.Gained());
        EXPECT_TRUE(RegistryKeyExists(HKEY_LOCAL_MACHINE, ExecutableKey(c.processName)));
        ExpectHeader(FileLines(*scratch_ / c.logFileName), DefaultColumnLine);
    }
}

TEST_F(ExecutableKeyTest, NonAsciiNameIsLowerCasedThroughTheAnsiCodePage) {
    // In code page 1252 the byte C9 has the lower case E9. Under another code page the bytes may
    // stand for other characters, so the expected names would not hold.
    if (::GetACP() != 1252) GTEST_SKIP() << "the case needs code page 1252";
    std::string client = Client("Cfg\xC9.EXE");  // capital E with acute accent
    ClientReport report = Run(client);
    EXPECT_EQ("1", report["result"]);
    EXPECT_EQ("cfg\xE9.exe", report["processName"]);
    EXPECT_EQ("cfg\xE9.log", report["logFileName"]);
    // The byte E9 has to appear in the key's name as well, not just in the report.
    EXPECT_TRUE(RegistryKeyExists(HKEY_LOCAL_MACHINE, ExecutableKey("cfg\xE9.exe")));
}

TEST_F(ExecutableKeyTest, ExecutablePathOfTheLongestLengthWorks) {
    // 259 characters and the terminator fill the path buffer exactly. (The
    // prefix starts no program whose path is longer, so the cut file name of
    // a longer one is not tried here.)
    const std::string name = "\\cfgclient.exe";
    std::string folder = scratch_->Path() + "\\";
    // The file name with its backslash takes 14 characters, so the folder is filled up to 245. A
    // scratch path of 60 characters, for example, gets 185 more: 60 + 185 + 14 = 259.
    folder += std::string(259 - name.size() - folder.size(), 'q');
    CreateFolders(folder);
    std::string client = folder + name;
    // Confirms the arithmetic before the client is copied, as a shorter path would pass without
    // testing the limit.
    ASSERT_EQ(259u, client.size());
    ASSERT_TRUE(::CopyFileA(Client("cfgclient.exe").c_str(), client.c_str(), FALSE));
    ClientReport report = Run(client, LookUpModule);
    EXPECT_EQ("1", report["result"]);
    EXPECT_EQ(LowerCase(client), report["processPath"]);
    EXPECT_EQ(LowerCase(client), report["modulePath"]);
    // The extension .log is as long as .exe, so the log path also fills its 259 characters.
    EXPECT_EQ(LowerCase(folder + "\\cfgclient.log"), report["logFilePath"]);
    // A lookup still works, so the long path has not disturbed the registry keys, which use just
    // the file name.
    EXPECT_EQ("1", report["category:w:Module"]);
}

using ModuleTest = ConfigTest;

TEST_F(ModuleTest, DllGetsItsOwnCategoriesKey) {
    std::string key = ExecutableKey("cfgclient.exe");
    // The executable's own categories are not the DLL's.
    SetValue(key + "\\Categories", "Quiet", REG_DWORD, DwordData(1));
    // The executable's key says 1 and the DLL's says 0 for the same category, so the answer shows
    // which of the two was read.
    SetValue(key + "\\Categories\\cfgplugin.dll", "Quiet", REG_DWORD, DwordData(0));
    std::string client = Client("cfgclient.exe");
    // Mixed case in the file name, while the key above is in lower case: the module name has to be
    // lowered before it is used in the key path.
    std::string dll = Dll("CfgPlugin.DLL");
    const std::string dllCategoriesKey = key + "\\Categories\\cfgplugin.dll";
    // Plugin exists in neither key yet, so its first lookup shows where new categories of the DLL
    // are stored.
    const ValueWatch plugin("Plugin");
    // The DLL's Quiet becomes 1 in the registry once InitLogging has preloaded it.
    ClientReport report = Run(client, {"--dll", dll, "--flip-values", dllCategoriesKey,
                                       "--categories", "w:Quiet|w:Plugin", "--log", "Plugin|Quiet"});
    EXPECT_EQ(0, report.exitCode);
    EXPECT_EQ("1", report["result"]);
    EXPECT_EQ("7", report["severityMask"]);
    EXPECT_EQ(LowerCase(client), report["processPath"]);
    EXPECT_EQ("cfgclient.exe", report["processName"]);
    EXPECT_EQ(LowerCase(dll), report["modulePath"]);
    EXPECT_EQ("cfgplugin.dll", report["moduleName"]);
    // Neither the executable's own Categories key nor the hive's root may gain it.
    EXPECT_EQ(Keys{dllCategoriesKey}, plugin.Gained());
    EXPECT_EQ(LowerCase(*scratch_ / "cfgclient.log"), report["logFilePath"])
        << "a DLL logs to the executable's log";
    // By the time of this lookup the registry already says 1, so the 0 can only have been kept
    // from InitLogging.
    EXPECT_EQ("0", report["category:w:Quiet"]) << "preloaded from the DLL's key";
    EXPECT_EQ("1", report["category:w:Plugin"]);

    std::map<std::string, RegistryValue> dllCategories =
        ReadValues(key + "\\Categories\\cfgplugin.dll");
    // Quiet, written by the test, and Plugin, added by the lookup. Plugin did not exist when the
    // values were flipped, so it still has its default of 1.
    EXPECT_EQ(2u, dllCategories.size());
    EXPECT_EQ(DwordData(1), dllCategories["Plugin"].data);
    // Just the executable's own Quiet; the DLL has added nothing here.
    EXPECT_EQ(1u, ReadValues(key + "\\Categories").size());

    std::vector<std::string> lines = FileLines(*scratch_ / "cfgclient.log");
    ExpectHeader(lines, DefaultColumnLine);
    // Four header lines and a single entry: Plugin is logged, while Quiet is held back by its
    // preloaded 0.
    ASSERT_EQ(5u, lines.size());
    std::vector<std::string> entry = SplitFields(lines[4]);
    ASSERT_EQ(5u, entry.size());
    // The module column names the DLL, although the file belongs to the executable.
    EXPECT_EQ("cfgplugin.dll", entry[1]);
    EXPECT_EQ("Plugin", entry[3]);
}

TEST_F(ModuleTest, NullHandleStandsForTheExecutable) {
    std::string client = Client("cfgclient.exe");
    std::string dll = Dll("cfgplugin.dll");
    const ValueWatch module("Module");
    // The code runs inside the DLL, but InitLogging receives null in place of the DLL's handle.
    // The module then has to be the executable, not the library that contains the code.
    ClientReport report = Run(client, {"--dll", dll, "--null-module", "--categories", "w:Module"});
    EXPECT_EQ("1", report["result"]);
    EXPECT_EQ(LowerCase(client), report["modulePath"]);
    EXPECT_EQ("cfgclient.exe", report["moduleName"]);
    // No subkey for the DLL: categories go directly into the executable's Categories key.
    EXPECT_EQ(Keys{ExecutableKey("cfgclient.exe") + "\\Categories"}, module.Gained());
}

TEST_F(ModuleTest, KeyPathThatWouldNotFitFailsBeforeTouchingAnything) {
    // Software\Quorvant\Logging\cfgclient.exe\Categories\ is 51 characters: a
    // DLL name of 208 characters still fits into a key path of 259, one of
    // 209 does not.
    std::string client = Client("cfgclient.exe");
    ScratchFolder shortFolder("k");  // keeps the DLL's own full path short enough
    // 204 letters and ".dll" make 208 characters, and 51 + 208 = 259. The name on the next line
    // has one letter more, which makes 260.
    std::string fits = shortFolder / (std::string(204, 'p') + ".dll");
    std::string tooLong = shortFolder / (std::string(205, 'p') + ".dll");
    ASSERT_TRUE(::CopyFileA(Dll("cfgplugin.dll").c_str(), fits.c_str(), FALSE));
    ASSERT_TRUE(::CopyFileA(fits.c_str(), tooLong.c_str(), FALSE));
    // The DLL's own path has to stay within the limit, so that a refusal can only come from the
    // key path.
    ASSERT_LT(tooLong.size(), 260u);

    // The name that does not fit goes first: the checks after it expect neither key nor log, and
    // the successful run below creates both.
    ClientReport report = Run(client, {"--dll", tooLong, "--categories", "w:Module"});
    // The client returns 4 when it cannot load the DLL, and the fields below would then say
    // nothing about the key path.
    ASSERT_EQ(0, report.exitCode) << "the DLL could not be loaded";
    ExpectFailed(report);
    EXPECT_FALSE(RegistryKeyExists(HKEY_LOCAL_MACHINE, ExecutableKey("cfgclient.exe")));
    EXPECT_FALSE(PathExists(*scratch_ / "cfgclient.log"));

    const std::string categories =
        ExecutableKey("cfgclient.exe") + "\\Categories\\" + LowerCase(FileNameOf(fits));
    // Made after the refused run, so it records what the second run alone adds.
    const ValueWatch module("Module");
    report = Run(client, {"--dll", fits, "--categories", "w:Module"});
    EXPECT_EQ("1", report["result"]);
    // Confirms that the accepted path really is at the limit, should the root path or the client's
    // name ever change.
    EXPECT_EQ(259u, categories.size());
    EXPECT_EQ(Keys{categories}, module.Gained());
    EXPECT_EQ("1", report["category:w:Module"]);
    // The value was stored under the full name, so the longest path works for writing as well as
    // for the check of its length.
    EXPECT_EQ(1u, ReadValues(categories).size());
}

}  // namespace
