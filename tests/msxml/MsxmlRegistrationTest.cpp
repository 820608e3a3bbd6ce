// The MSXML 4 registration check, run by the helper program msxmlcheck.exe
// against the prefix's real HKEY_CLASSES_ROOT and Wine's own msxml4.dll,
// whose DllRegisterServer writes the registrations back. Every key a test
// changes is copied first and put back afterwards.
#include "RegistrationCheckRows.h"
#include "CallerTrace.h"
#include "ChildLogging.h"
#include "MsxmlKeys.h"
#include "RegistrySnapshot.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using msxmlkeys::ServerKey;
using msxmlkeys::TypeLibKey;

const std::string TypeLibrary = msxmlkeys::TypeLibrary;
const std::string OtherTypeLibrary = "{D63E0CE2-A0A2-11D0-9C02-00C04FC99C8E}";  // MSXML 2
const char* const AppDefaults = "Software\\Wine\\AppDefaults\\msxmlcheck.exe";

// The default value of a key under HKEY_CLASSES_ROOT; "(none)" when there is none.
std::string DefaultOf(const std::string& path) {
    return GetRegistryText(HKEY_CLASSES_ROOT, path, "");
}

std::string NoRegisterDll() { return std::string(SXS_TEST_BIN) + "\\msxml\\noregister.dll"; }

class MsxmlRegistration : public ::testing::Test {
protected:
    void SetUp() override {
        for (int n = 1; n <= 26; ++n)
            ASSERT_EQ(TypeLibrary, DefaultOf(TypeLibKey(n)))
                << TypeLibKey(n) << ": registration not whole before the test";
        serverPath_ = DefaultOf(ServerKey);
        ASSERT_NE("(none)", serverPath_);
    }

    void TearDown() override {
        ::DeleteFileA(rootPlant_.c_str());
        registration_.Restore();
        for (int n = 1; n <= 26; ++n)
            EXPECT_EQ(TypeLibrary, DefaultOf(TypeLibKey(n))) << "left behind: " << TypeLibKey(n);
        EXPECT_EQ(serverPath_, DefaultOf(ServerKey));
    }

    // The check's entries of one run as rows; each in its category and from
    // its source file.
    std::vector<std::string> RunCheck(const std::string& options = std::string(),
                                      const Caller& caller = Caller::current()) {
        const CallerTrace trace(caller);
        log_.RemoveLog();
        const std::string command =
            "\"" + std::string(SXS_TEST_BIN) + "\\msxml\\msxmlcheck.exe\" " + options;
        StartOptions startOptions;
        startOptions.folder = folder_.Path().c_str();
        const StartedProcess check(command, startOptions);
        EXPECT_EQ(0, check.Wait(120000));
        const std::vector<ChildLogEntry> entries = log_.Entries();
        for (const ChildLogEntry& entry : entries) {
            EXPECT_EQ("MsxmlUtil", entry.category) << LogRow(entry);
            EXPECT_EQ(".\\MsxmlUtil", entry.sourceFile) << LogRow(entry);
        }
        std::vector<std::string> rows = LogRows(entries);
        NameTheRun(rows, check.Id());
        return rows;
    }

    void SetServer(const std::string& path, DWORD type = REG_SZ) {
        SetRegistryString(HKEY_CLASSES_ROOT, ServerKey, "", path, type);
    }

    std::string SystemDll() const { return SystemFolder() + "\\msxml4.dll"; }

    // The rows of a re-registration that loads msxml4.dll from the server
    // path, in a process of its own.
    std::vector<std::string> RegisteredFromServer(const std::string& logged) const {
        return {
            ReregistrationProcessRow,
            "Debug 288 Loading msxml4.dll from '" + logged + "' (InprocServer32).",
            "Debug 313 Loaded msxml4.dll from '" + SystemDll() + "'.",
            CallingRow(SystemDll()),
            "Info 321 Successfully invoked DllRegisterServer in '" + SystemDll() + "'.",
        };
    }

    static std::vector<std::string> Join(std::vector<std::string> first,
                                         const std::vector<std::string>& then) {
        first.insert(first.end(), then.begin(), then.end());
        return first;
    }

    static std::string Checking() { return CheckingRow; }
    static std::string MissingKey(int n) { return MissingKeyRow(TypeLibKey(n)); }

    SavedMsxmlRegistration registration_;
    RegistrySnapshot appDefaults_{HKEY_CURRENT_USER, AppDefaults};
    std::string serverPath_;
    ScratchFolder folder_{"msxml"};
    ChildLogging log_{"msxmlcheck.exe", folder_ / "check.log"};
    std::string rootPlant_;
};

TEST_F(MsxmlRegistration, WholeRegistrationGivesOnlyTheFirstEntryAndLoadsNothing) {
    EXPECT_EQ(std::vector<std::string>{Checking()}, RunCheck());
    // Lower-case digits name the same type library.
    const std::string lower = LowerCase(TypeLibrary);
    for (int n = 1; n <= 26; ++n) SetRegistryString(HKEY_CLASSES_ROOT, TypeLibKey(n), "", lower);
    EXPECT_EQ(std::vector<std::string>{Checking()}, RunCheck());
}

TEST_F(MsxmlRegistration, MissingFirstKeyIsReportedAndTheDllReregisters) {
    DeleteRegistryTree(HKEY_CLASSES_ROOT, TypeLibKey(1));
    SetRegistryString(HKEY_CLASSES_ROOT, TypeLibKey(2), "", OtherTypeLibrary);  // never reached
    EXPECT_EQ(Join({Checking(), MissingKey(1)}, RegisteredFromServer(serverPath_)), RunCheck());
    // msxml4.dll's own registration wrote the keys back.
    EXPECT_EQ(TypeLibrary, DefaultOf(TypeLibKey(1)));
    EXPECT_EQ(TypeLibrary, DefaultOf(TypeLibKey(2)));
}

TEST_F(MsxmlRegistration, TenthKeyNamingAnotherTypeLibraryEndsTheCheck) {
    SetRegistryString(HKEY_CLASSES_ROOT, TypeLibKey(10), "", OtherTypeLibrary);
    DeleteRegistryTree(HKEY_CLASSES_ROOT, TypeLibKey(11));  // would show if key 11 were read
    EXPECT_EQ(Join({Checking(),
                    "Error 260 'Interface\\{2933BF89-7B36-11D2-B20E-00C04F983E60}\\TypeLib' set "
                    "to '" + OtherTypeLibrary + "'; re-registering msxml4.dll"},
                   RegisteredFromServer(serverPath_)),
              RunCheck());
    EXPECT_EQ(TypeLibrary, DefaultOf(TypeLibKey(10)));
}

struct ValueCase {
    const char* name;
    DWORD type;      // 0: no default value at all
    std::string data;
    std::string shown;  // UTF-8, as the entry shows it
};

TEST_F(MsxmlRegistration, UnusableTypeLibraryValuesAreMismatches) {
    // The fixture DLL stands in for msxml4.dll, which keeps these runs short.
    const std::string fixture = NoRegisterDll();
    SetServer(fixture);
    const ValueCase cases[] = {
        {"empty text", REG_SZ, "", ""},
        {"no default value", 0, "", ""},
        {"a number", REG_DWORD, std::string("\x01\0\0\0", 4), ""},
        {"no GUID", REG_SZ, "MSXML 4.0", "MSXML 4.0"},
        // ANSI entry: each byte is one character, whatever the code page.
        {"byte 0x80", REG_SZ, "type library \x80", "type library \xC2\x80"},
    };
    for (const ValueCase& value : cases) {
        SCOPED_TRACE(value.name);
        if (value.type == 0) {
            DeleteRegistryValue(HKEY_CLASSES_ROOT, TypeLibKey(1), "");
        } else {
            HKEY key = nullptr;
            ASSERT_EQ(ERROR_SUCCESS, ::RegOpenKeyExA(HKEY_CLASSES_ROOT, TypeLibKey(1).c_str(), 0,
                                                     KEY_SET_VALUE, &key));
            ::RegSetValueExA(key, "", 0, value.type,
                             reinterpret_cast<const BYTE*>(value.data.c_str()),
                             static_cast<DWORD>(value.data.size() + (value.type == REG_SZ)));
            ::RegCloseKey(key);
        }
        EXPECT_EQ((std::vector<std::string>{
                      Checking(),
                      "Error 260 '" + TypeLibKey(1) + "' set to '" + value.shown +
                          "'; re-registering msxml4.dll",
                      ReregistrationProcessRow,
                      "Debug 288 Loading msxml4.dll from '" + fixture + "' (InprocServer32).",
                      "Debug 313 Loaded msxml4.dll from '" + fixture + "'.",
                      StillNotWholeRow(TypeLibKey(1)),
                  }),
                  RunCheck());
    }
}

TEST_F(MsxmlRegistration, TypeLibraryValueOfAnyLengthIsCutOnlyByTheLog) {
    SetServer(NoRegisterDll());
    SetRegistryString(HKEY_CLASSES_ROOT, TypeLibKey(1), "", std::string(10000, 'x'));
    std::vector<std::string> rows = RunCheck();
    ASSERT_EQ(6u, rows.size());
    // The message stops at 4095 characters.
    const std::string head = "'" + TypeLibKey(1) + "' set to '";
    EXPECT_EQ("Error 260 " + head + std::string(4095 - head.size(), 'x'), rows[1]);
}

TEST_F(MsxmlRegistration, ExpandableServerPathIsExpandedBeforeItIsLoggedAndLoaded) {
    DeleteRegistryTree(HKEY_CLASSES_ROOT, TypeLibKey(1));
    SetServer("%SystemRoot%\\system32\\msxml4.dll", REG_EXPAND_SZ);
    char expanded[MAX_PATH] = {};
    ::ExpandEnvironmentStringsA("%SystemRoot%\\system32\\msxml4.dll", expanded, MAX_PATH);
    ASSERT_EQ(std::string::npos, std::string(expanded).find('%'));
    EXPECT_EQ(Join({Checking(), MissingKey(1)}, RegisteredFromServer(expanded)), RunCheck());
}

// The user's own SystemRoot and windir in the environment of the check (as
// an elevated run inherits them), naming a folder whose system32 holds a DLL
// of that name (preferred to Wine's own, as Windows prefers every native
// DLL): the server path still names the system's copy.
TEST_F(MsxmlRegistration, UsersSystemRootDoesNotExpandTheServerPath) {
    const std::string userRoot = folder_ / "userroot";
    CreateFolders(userRoot + "\\system32");
    ASSERT_TRUE(::CopyFileA(NoRegisterDll().c_str(), (userRoot + "\\system32\\msxml4.dll").c_str(),
                            FALSE));
    SetRegistryString(HKEY_CURRENT_USER, std::string(AppDefaults) + "\\DllOverrides", "msxml4",
                      "native,builtin");
    DeleteRegistryTree(HKEY_CLASSES_ROOT, TypeLibKey(1));
    SetServer("%SystemRoot%\\system32\\msxml4.dll", REG_EXPAND_SZ);
    EXPECT_EQ(Join({Checking(), MissingKey(1)}, RegisteredFromServer(SystemDll())),
              RunCheck("--system-root \"" + userRoot + "\""));
}

// A variable the machine does not have leaves the path unusable as a whole,
// even where the text as stored names a folder: one that anybody may make
// under that very name. The check goes on to the system folder.
TEST_F(MsxmlRegistration, ServerPathNamingAVariableTheMachineLacksIsPassedOver) {
    const std::string stored = folder_ / "%SxsNowhere%\\noregister.dll";
    CreateFolders(folder_ / "%SxsNowhere%");
    ASSERT_TRUE(::CopyFileA(NoRegisterDll().c_str(), stored.c_str(), FALSE));
    DeleteRegistryTree(HKEY_CLASSES_ROOT, TypeLibKey(1));
    SetServer(stored, REG_EXPAND_SZ);
    EXPECT_EQ((std::vector<std::string>{
                  Checking(), MissingKey(1), ReregistrationProcessRow,
                  "Debug 288 Loading msxml4.dll from '" + stored + "' (InprocServer32).",
                  "Debug 298 Loading msxml4.dll from '" + SystemDll() + "'.",
                  "Debug 313 Loaded msxml4.dll from '" + SystemDll() + "'.",
                  CallingRow(SystemDll()),
                  "Info 321 Successfully invoked DllRegisterServer in '" + SystemDll() + "'.",
              }),
              RunCheck());
}

TEST_F(MsxmlRegistration, DllWithoutRegisterServerIsLoadedAndReleasedSilently) {
    // A folder name with the byte 0x80 (the euro sign in code page 1252)
    // shows the width of each entry: ANSI entries widen byte by byte, the
    // wide ones convert through the code page.
    ASSERT_EQ(1252u, ::GetACP());
    const std::string folder = folder_ / "fixture\x80";
    CreateFolders(folder);
    const std::string fixture = folder + "\\noregister.dll";
    ASSERT_TRUE(::CopyFileA(NoRegisterDll().c_str(), fixture.c_str(), FALSE));
    DeleteRegistryTree(HKEY_CLASSES_ROOT, TypeLibKey(1));
    SetServer(fixture);
    std::string ansiShown = fixture;
    ansiShown.replace(ansiShown.find('\x80'), 1, "\xC2\x80");
    std::string wideShown = fixture;
    wideShown.replace(wideShown.find('\x80'), 1, "\xE2\x82\xAC");
    EXPECT_EQ((std::vector<std::string>{
                  Checking(), MissingKey(1), ReregistrationProcessRow,
                  "Debug 288 Loading msxml4.dll from '" + ansiShown + "' (InprocServer32).",
                  "Debug 313 Loaded msxml4.dll from '" + wideShown + "'.",
                  StillNotWholeRow(TypeLibKey(1)),
              }),
              RunCheck());
    // Nothing registered the interface again.
    EXPECT_FALSE(RegistryKeyExists(HKEY_CLASSES_ROOT, TypeLibKey(1)));
    // The DLL was released: its file can go.
    EXPECT_TRUE(::DeleteFileA(fixture.c_str()));
}

// The places msxml4.dll is loaded from, in order: the DOM class's server,
// the system folder, then the bare name. A DLL planted in the root of the
// current drive, where any user may write, is never taken, even when there
// is no system folder to look in.
TEST_F(MsxmlRegistration, LoadAttemptsGoThroughThePlacesInOrder) {
    rootPlant_ = "C:\\msxml4.dll";
    ASSERT_FALSE(PathExists(rootPlant_));
    ASSERT_TRUE(::CopyFileA(NoRegisterDll().c_str(), rootPlant_.c_str(), TRUE));
    const std::string absent = folder_ / "absent\\msxml4.dll";
    const std::string fromServer =
        "Debug 288 Loading msxml4.dll from '" + absent + "' (InprocServer32).";
    const std::string fromSystem = "Debug 298 Loading msxml4.dll from '" + SystemDll() + "'.";
    const std::string byName = "Debug 306 Loading msxml4.dll from 'msxml4.dll'.";
    const std::vector<std::string> registered = {
        "Debug 313 Loaded msxml4.dll from '" + SystemDll() + "'.",
        CallingRow(SystemDll()),
        "Info 321 Successfully invoked DllRegisterServer in '" + SystemDll() + "'.",
    };
    struct Case {
        const char* name;
        bool serverKey;       // the server key names a DLL that is not there; else no key
        bool folderFunction;  // the shell's folder lookup finds SHGetFolderPathA
        bool msxmlLoads;      // Wine may load its msxml4.dll for the helper
        std::vector<std::string> rows;  // after Checking(), MissingKey(1) and the process's first
    } const cases[] = {
        {"the system folder is the second place", true, true, true,
         Join({fromServer, fromSystem}, registered)},
        {"a missing server key is no error", false, true, true, Join({fromSystem}, registered)},
        {"without the system folder the bare name is loaded", true, false, true,
         Join({fromServer, byName}, registered)},
        {"all three attempts failing", true, true, false,
         {fromServer, fromSystem, byName,
          "Error 326 Could not load msxml4.dll. " + LoggedError(ERROR_MOD_NOT_FOUND),
          StillNotWholeRow(TypeLibKey(1))}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DeleteRegistryTree(HKEY_CLASSES_ROOT, TypeLibKey(1));
        if (c.serverKey)
            SetServer(absent);
        else
            DeleteRegistryTree(HKEY_CLASSES_ROOT, ServerKey);
        // Wine's per-program DLL override switches msxml4.dll off for the helper.
        DeleteRegistryTree(HKEY_CURRENT_USER, AppDefaults);
        if (!c.msxmlLoads)
            SetRegistryString(HKEY_CURRENT_USER, std::string(AppDefaults) + "\\DllOverrides",
                              "msxml4", "");
        EXPECT_EQ(Join({Checking(), MissingKey(1), ReregistrationProcessRow}, c.rows),
                  RunCheck(c.folderFunction ? "" : "--no-folder-function"));
        EXPECT_EQ(c.msxmlLoads, RegistryKeyExists(HKEY_CLASSES_ROOT, TypeLibKey(1)));
    }
}

// A re-registration leaves the process as it found it: the abort handler set
// before (the program's own, which ends the run) is back in front once
// DllRegisterServer returns, however it returns, and so is the error mode,
// which the processes started later inherit. DllRegisterServer itself runs
// with neither the critical-error box nor the crash's error-report window.
TEST_F(MsxmlRegistration, ReregistrationPutsBackTheAbortHandlerAndTheErrorMode) {
    const struct Case {
        const char* name;
        std::string dll;
        std::string lastRow;           // the re-registration process's last entry
        std::string registrationMode;  // as DllRegisterServer saw it
        bool registersNothing;
    } cases[] = {
        {"DllRegisterServer succeeds",
         std::string(SXS_TEST_BIN) + "\\msxml\\errormoderegister.dll", "Info 321", "0x3", true},
        {"DllRegisterServer returns E_FAIL",
         std::string(SXS_TEST_BIN) + "\\e2e\\ending_returns_e_fail.dll", "Error 323", "(none)",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DeleteRegistryTree(HKEY_CLASSES_ROOT, TypeLibKey(1));
        SetServer(c.dll);
        const std::string report = folder_ / "restored.txt";
        ::DeleteFileA(report.c_str());
        const std::vector<std::string> rows = RunCheck("--restore-report");
        ASSERT_LE(2u, rows.size());
        // Then the run's own check: errormoderegister.dll registers nothing.
        const std::string& last = c.registersNothing ? rows[rows.size() - 2] : rows.back();
        EXPECT_EQ(c.lastRow, last.substr(0, c.lastRow.size())) << last;
        EXPECT_EQ("abort handler kept\nerror mode 0x0\nregistration error mode " +
                      c.registrationMode + "\n",
                  ReadFileBytes(report));
    }
}

// The loaded DLL's path is fetched for the entries that show it whichever of
// their severities is on, each alone.
TEST_F(MsxmlRegistration, EachEntryNamingTheLoadedDllNamesItUnderItsSeverityAlone) {
    const std::string registers = std::string(SXS_TEST_BIN) + "\\msxml\\errormoderegister.dll";
    const std::string fails = std::string(SXS_TEST_BIN) + "\\e2e\\ending_returns_e_fail.dll";
    const struct Case {
        const char* name;
        DWORD error, warning, info, debug;
        std::string dll;
        std::vector<std::string> rows;
    } cases[] = {
        {"debug alone", 0, 0, 0, 1, registers,
         {"Debug 288 Loading msxml4.dll from '" + registers + "' (InprocServer32).",
          "Debug 313 Loaded msxml4.dll from '" + registers + "'."}},
        {"info alone", 0, 0, 1, 0, registers,
         {Checking(), ReregistrationProcessRow, CallingRow(registers),
          "Info 321 Successfully invoked DllRegisterServer in '" + registers + "'."}},
        {"error alone", 1, 0, 0, 0, fails,
         {MissingKey(1),
          "Error 323 DllRegisterServer in '" + fails + "' failed. " + LoggedError(E_FAIL)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log_.SetSeverities(c.error, c.warning, c.info, c.debug);
        DeleteRegistryTree(HKEY_CLASSES_ROOT, TypeLibKey(1));
        SetServer(c.dll);
        EXPECT_EQ(c.rows, RunCheck());
    }
}

// The check reads the machine's registration alone. Where the classes root
// shows a user's own keys first (as on Windows), a user's key cannot decide
// for the machine: one that is right while the machine's is missing still
// leads to the re-registration, and one that is wrong while the machine's is
// right leads to none.
TEST_F(MsxmlRegistration, UsersOwnTypeLibKeysDecideNothing) {
    const std::string userKey = "Software\\Classes\\" + TypeLibKey(1);
    const RegistrySnapshot userInterface(HKEY_CURRENT_USER,
                                         "Software\\Classes\\" + TypeLibKey(1).substr(
                                             0, TypeLibKey(1).rfind('\\')));
    SetServer(NoRegisterDll());

    SetRegistryString(HKEY_CURRENT_USER, userKey, "", TypeLibrary);
    DeleteRegistryTree(HKEY_CLASSES_ROOT, TypeLibKey(1));
    EXPECT_EQ((std::vector<std::string>{
                  Checking(), MissingKey(1), ReregistrationProcessRow,
                  "Debug 288 Loading msxml4.dll from '" + NoRegisterDll() + "' (InprocServer32).",
                  "Debug 313 Loaded msxml4.dll from '" + NoRegisterDll() + "'.",
                  StillNotWholeRow(TypeLibKey(1)),
              }),
              RunCheck("--user-classes-first"));

    registration_.Restore();
    SetServer(NoRegisterDll());
    SetRegistryString(HKEY_CURRENT_USER, userKey, "", OtherTypeLibrary);
    EXPECT_EQ(std::vector<std::string>{Checking()}, RunCheck("--user-classes-first"));
}

TEST_F(MsxmlRegistration, WithErrorsOffTheFailuresAreSilent) {
    log_.SetSeverities(0, 1, 1, 1);
    DeleteRegistryTree(HKEY_CLASSES_ROOT, TypeLibKey(1));
    EXPECT_EQ(Join({Checking()}, RegisteredFromServer(serverPath_)), RunCheck());
}

TEST_F(MsxmlRegistration, WithSeverityMaskZeroTheCheckStillReregisters) {
    log_.SetSeverities(0, 0, 0, 0);
    DeleteRegistryTree(HKEY_CLASSES_ROOT, TypeLibKey(1));
    EXPECT_EQ(std::vector<std::string>(), RunCheck());
    EXPECT_TRUE(PathExists(log_.LogPath()));  // the log was opened, and nothing written
    EXPECT_EQ(TypeLibrary, DefaultOf(TypeLibKey(1)));
}

}  // namespace
