// The MSXML 4 registration check, run by the helper program msxmlcheck.exe
// against the prefix's real HKEY_CLASSES_ROOT and Wine's own msxml4.dll,
// whose DllRegisterServer writes the registrations back. Every key a test
// changes is copied first and put back afterwards.
#include "ChildLogging.h"
#include "RegistrySnapshot.h"
#include "SystemErrorText.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

const char* const Interfaces[26] = {
    "{2933BF80-7B36-11D2-B20E-00C04F983E60}", "{2933BF81-7B36-11D2-B20E-00C04F983E60}",
    "{2933BF82-7B36-11D2-B20E-00C04F983E60}", "{2933BF83-7B36-11D2-B20E-00C04F983E60}",
    "{2933BF84-7B36-11D2-B20E-00C04F983E60}", "{2933BF85-7B36-11D2-B20E-00C04F983E60}",
    "{2933BF86-7B36-11D2-B20E-00C04F983E60}", "{2933BF87-7B36-11D2-B20E-00C04F983E60}",
    "{2933BF88-7B36-11D2-B20E-00C04F983E60}", "{2933BF89-7B36-11D2-B20E-00C04F983E60}",
    "{2933BF8A-7B36-11D2-B20E-00C04F983E60}", "{2933BF8B-7B36-11D2-B20E-00C04F983E60}",
    "{2933BF8C-7B36-11D2-B20E-00C04F983E60}", "{2933BF8D-7B36-11D2-B20E-00C04F983E60}",
    "{2933BF8E-7B36-11D2-B20E-00C04F983E60}", "{2933BF8F-7B36-11D2-B20E-00C04F983E60}",
    "{2933BF92-7B36-11D2-B20E-00C04F983E60}", "{2933BF93-7B36-11D2-B20E-00C04F983E60}",
    "{2933BF95-7B36-11D2-B20E-00C04F983E60}", "{373984C8-B845-449B-91E7-45AC83036ADE}",
    "{3EFAA413-272F-11D2-836F-0000F87A7782}", "{3EFAA425-272F-11D2-836F-0000F87A7782}",
    "{3EFAA426-272F-11D2-836F-0000F87A7782}", "{3EFAA427-272F-11D2-836F-0000F87A7782}",
    "{50EA08B0-DD1B-4664-9A50-C2F40F4BD79A}", "{AA634FC7-5888-44A7-A257-3A47150D3A0E}",
};
const std::string TypeLibrary = "{F5078F18-C551-11D3-89B9-0000F81FE221}";
const std::string OtherTypeLibrary = "{D63E0CE2-A0A2-11D0-9C02-00C04FC99C8E}";  // MSXML 2
const char* const ServerKey = "CLSID\\{88d969c0-f192-11d4-a65f-0040963251e5}\\InProcServer32";
const char* const AppDefaults = "Software\\Wine\\AppDefaults\\msxmlcheck.exe";

// Key path of interface n (1 to 26), as the check names it.
std::string TypeLibKey(int n) { return std::string("Interface\\") + Interfaces[n - 1] + "\\TypeLib"; }

bool ReadDefault(HKEY root, const std::string& path, std::string& text, DWORD* type = nullptr) {
    HKEY key = nullptr;
    if (::RegOpenKeyExA(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    char buffer[4096] = {};
    DWORD size = sizeof(buffer) - 1;
    DWORD valueType = 0;
    LONG status = ::RegQueryValueExA(key, "", nullptr, &valueType,
                                     reinterpret_cast<BYTE*>(buffer), &size);
    ::RegCloseKey(key);
    if (type) *type = valueType;
    text = buffer;
    return status == ERROR_SUCCESS;
}

void DeleteDefault(HKEY root, const std::string& path) {
    HKEY key = nullptr;
    if (::RegOpenKeyExA(root, path.c_str(), 0, KEY_SET_VALUE, &key) != ERROR_SUCCESS) return;
    ::RegDeleteValueA(key, "");
    ::RegCloseKey(key);
}

std::string SystemFolder() {
    char folder[MAX_PATH] = {};
    ::GetSystemDirectoryA(folder, MAX_PATH);
    return folder;
}

// A system text as the log's Message column shows it: line ends as blanks.
std::string AsLogged(std::string text) {
    for (char& c : text)
        if (c == '\r' || c == '\n') c = ' ';
    return text;
}

struct Expected {
    const char* severity;
    int line;
    std::string message;
};

class MsxmlRegistration : public ::testing::Test {
protected:
    void SetUp() override {
        for (int n = 1; n <= 26; ++n) {
            std::string value;
            ASSERT_TRUE(ReadDefault(HKEY_CLASSES_ROOT, TypeLibKey(n), value)) << TypeLibKey(n);
            ASSERT_EQ(TypeLibrary, value) << "registration not whole before the test";
            saved_.push_back(std::make_unique<RegistrySnapshot>(HKEY_CLASSES_ROOT, TypeLibKey(n)));
        }
        ASSERT_TRUE(ReadDefault(HKEY_CLASSES_ROOT, ServerKey, serverPath_));
        saved_.push_back(std::make_unique<RegistrySnapshot>(HKEY_CLASSES_ROOT, ServerKey));
        saved_.push_back(std::make_unique<RegistrySnapshot>(HKEY_CURRENT_USER, AppDefaults));
    }

    void TearDown() override {
        ::DeleteFileA(rootPlant_.c_str());
        saved_.clear();  // puts every key back
        for (int n = 1; n <= 26; ++n) {
            std::string value;
            EXPECT_TRUE(ReadDefault(HKEY_CLASSES_ROOT, TypeLibKey(n), value));
            EXPECT_EQ(TypeLibrary, value) << "left behind: " << TypeLibKey(n);
        }
        std::string server;
        EXPECT_TRUE(ReadDefault(HKEY_CLASSES_ROOT, ServerKey, server));
        EXPECT_EQ(serverPath_, server);
    }

    std::vector<ChildLogEntry> RunCheck(const std::string& options = std::string()) {
        log_.RemoveLog();
        const std::string command =
            "\"" + std::string(SXS_TEST_BIN) + "\\msxml\\msxmlcheck.exe\" " + options;
        EXPECT_EQ(0, RunProcess(command, 120000, folder_.Path().c_str()));
        std::vector<ChildLogEntry> entries = log_.Entries();
        for (const ChildLogEntry& entry : entries) {
            EXPECT_EQ("MsxmlUtil", entry.category);
            EXPECT_EQ(".\\MsxmlUtil", entry.sourceFile);
        }
        return entries;
    }

    static void ExpectEntries(const std::vector<Expected>& expected,
                              const std::vector<ChildLogEntry>& entries) {
        std::string shown;
        for (const ChildLogEntry& entry : entries)
            shown += entry.severity + " " + std::to_string(entry.line) + " " + entry.message + "\n";
        ASSERT_EQ(expected.size(), entries.size()) << shown;
        for (size_t i = 0; i < expected.size(); ++i) {
            SCOPED_TRACE("entry " + std::to_string(i + 1));
            EXPECT_EQ(expected[i].severity, entries[i].severity);
            EXPECT_EQ(expected[i].line, entries[i].line);
            EXPECT_EQ(expected[i].message, entries[i].message);
        }
    }

    void SetServer(const std::string& path, DWORD type = REG_SZ) {
        SetRegistryString(HKEY_CLASSES_ROOT, ServerKey, "", path, type);
    }

    std::string SystemDll() const { return SystemFolder() + "\\msxml4.dll"; }

    // The entries of a re-registration that loads msxml4.dll from the server path.
    std::vector<Expected> RegisteredFromServer(const std::string& logged) const {
        return {
            {"Debug", 288, "Loading msxml4.dll from '" + logged + "' (InprocServer32)."},
            {"Debug", 313, "Loaded msxml4.dll from '" + SystemDll() + "'."},
            {"Info", 321, "Successfully invoked DllRegisterServer in '" + SystemDll() + "'."},
        };
    }

    static std::vector<Expected> Join(std::vector<Expected> first, const std::vector<Expected>& then) {
        first.insert(first.end(), then.begin(), then.end());
        return first;
    }

    static Expected Checking() { return {"Info", 212, "Checking MSXML4 TypeLib GUIDs."}; }
    static Expected MissingKey(int n) {
        return {"Error", 269,
                "Couldn't open '" + TypeLibKey(n) + "' registry key. Error 0x00000002: " +
                    AsLogged(GetSystemErrorText<char>(ERROR_FILE_NOT_FOUND))};
    }

    std::vector<std::unique_ptr<RegistrySnapshot>> saved_;
    std::string serverPath_;
    ScratchFolder folder_{"msxml"};
    ChildLogging log_{"msxmlcheck.exe", folder_ / "check.log"};
    std::string rootPlant_;
};

TEST_F(MsxmlRegistration, WholeRegistrationGivesOnlyTheFirstEntryAndLoadsNothing) {
    ExpectEntries({Checking()}, RunCheck());
    // Lower-case digits name the same type library.
    std::string lower = TypeLibrary;
    for (char& c : lower) c = static_cast<char>(::tolower(static_cast<unsigned char>(c)));
    for (int n = 1; n <= 26; ++n) SetRegistryString(HKEY_CLASSES_ROOT, TypeLibKey(n), "", lower);
    ExpectEntries({Checking()}, RunCheck());
}

TEST_F(MsxmlRegistration, MissingFirstKeyIsReportedAndTheDllReregisters) {
    DeleteRegistryTree(HKEY_CLASSES_ROOT, TypeLibKey(1));
    SetRegistryString(HKEY_CLASSES_ROOT, TypeLibKey(2), "", OtherTypeLibrary);  // never reached
    ExpectEntries(Join({Checking(), MissingKey(1)}, RegisteredFromServer(serverPath_)),
                  RunCheck());
    // msxml4.dll's own registration wrote the keys back.
    std::string value;
    EXPECT_TRUE(ReadDefault(HKEY_CLASSES_ROOT, TypeLibKey(1), value));
    EXPECT_EQ(TypeLibrary, value);
    EXPECT_TRUE(ReadDefault(HKEY_CLASSES_ROOT, TypeLibKey(2), value));
    EXPECT_EQ(TypeLibrary, value);
}

TEST_F(MsxmlRegistration, TenthKeyNamingAnotherTypeLibraryEndsTheCheck) {
    SetRegistryString(HKEY_CLASSES_ROOT, TypeLibKey(10), "", OtherTypeLibrary);
    DeleteRegistryTree(HKEY_CLASSES_ROOT, TypeLibKey(11));  // would show if key 11 were read
    ExpectEntries(Join({Checking(),
                        {"Error", 260,
                         "'Interface\\{2933BF89-7B36-11D2-B20E-00C04F983E60}\\TypeLib' set to '" +
                             OtherTypeLibrary + "'; re-registering msxml4.dll"}},
                       RegisteredFromServer(serverPath_)),
                  RunCheck());
    std::string value;
    EXPECT_TRUE(ReadDefault(HKEY_CLASSES_ROOT, TypeLibKey(10), value));
    EXPECT_EQ(TypeLibrary, value);
}

struct ValueCase {
    const char* name;
    DWORD type;      // 0: no default value at all
    std::string data;
    std::string shown;  // UTF-8, as the entry shows it
};

TEST_F(MsxmlRegistration, UnusableTypeLibraryValuesAreMismatches) {
    // The fixture DLL stands in for msxml4.dll, which keeps these runs short.
    const std::string fixture = std::string(SXS_TEST_BIN) + "\\msxml\\noregister.dll";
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
            DeleteDefault(HKEY_CLASSES_ROOT, TypeLibKey(1));
        } else {
            HKEY key = nullptr;
            ASSERT_EQ(ERROR_SUCCESS, ::RegOpenKeyExA(HKEY_CLASSES_ROOT, TypeLibKey(1).c_str(), 0,
                                                     KEY_SET_VALUE, &key));
            ::RegSetValueExA(key, "", 0, value.type,
                             reinterpret_cast<const BYTE*>(value.data.c_str()),
                             static_cast<DWORD>(value.data.size() + (value.type == REG_SZ)));
            ::RegCloseKey(key);
        }
        ExpectEntries({Checking(),
                       {"Error", 260,
                        "'" + TypeLibKey(1) + "' set to '" + value.shown +
                            "'; re-registering msxml4.dll"},
                       {"Debug", 288, "Loading msxml4.dll from '" + fixture + "' (InprocServer32)."},
                       {"Debug", 313, "Loaded msxml4.dll from '" + fixture + "'."}},
                      RunCheck());
    }
}

TEST_F(MsxmlRegistration, TypeLibraryValueOfAnyLengthIsCutOnlyByTheLog) {
    SetServer(std::string(SXS_TEST_BIN) + "\\msxml\\noregister.dll");
    SetRegistryString(HKEY_CLASSES_ROOT, TypeLibKey(1), "", std::string(10000, 'x'));
    std::vector<ChildLogEntry> entries = RunCheck();
    ASSERT_EQ(4u, entries.size());
    EXPECT_EQ(260, entries[1].line);
    const std::string head = "'" + TypeLibKey(1) + "' set to '";
    EXPECT_EQ(4095u, entries[1].message.size());
    EXPECT_EQ(head + std::string(4095 - head.size(), 'x'), entries[1].message);
}

TEST_F(MsxmlRegistration, ExpandableServerPathIsExpandedBeforeItIsLoggedAndLoaded) {
    DeleteRegistryTree(HKEY_CLASSES_ROOT, TypeLibKey(1));
    SetServer("%SystemRoot%\\system32\\msxml4.dll", REG_EXPAND_SZ);
    char expanded[MAX_PATH] = {};
    ::ExpandEnvironmentStringsA("%SystemRoot%\\system32\\msxml4.dll", expanded, MAX_PATH);
    ASSERT_EQ(std::string::npos, std::string(expanded).find('%'));
    ExpectEntries(Join({Checking(), MissingKey(1)}, RegisteredFromServer(expanded)), RunCheck());
}

TEST_F(MsxmlRegistration, DllWithoutRegisterServerIsLoadedAndReleasedSilently) {
    // A folder name with the byte 0x80 (the euro sign in code page 1252)
    // shows the width of each entry: ANSI entries widen byte by byte, the
    // wide ones convert through the code page.
    ASSERT_EQ(1252u, ::GetACP());
    const std::string folder = folder_ / "fixture\x80";
    CreateFolders(folder);
    const std::string fixture = folder + "\\noregister.dll";
    ASSERT_TRUE(::CopyFileA((std::string(SXS_TEST_BIN) + "\\msxml\\noregister.dll").c_str(),
                            fixture.c_str(), FALSE));
    DeleteRegistryTree(HKEY_CLASSES_ROOT, TypeLibKey(1));
    SetServer(fixture);
    std::string ansiShown = fixture;
    ansiShown.replace(ansiShown.find('\x80'), 1, "\xC2\x80");
    std::string wideShown = fixture;
    wideShown.replace(wideShown.find('\x80'), 1, "\xE2\x82\xAC");
    ExpectEntries({Checking(), MissingKey(1),
                   {"Debug", 288, "Loading msxml4.dll from '" + ansiShown + "' (InprocServer32)."},
                   {"Debug", 313, "Loaded msxml4.dll from '" + wideShown + "'."}},
                  RunCheck());
    // Nothing registered the interface again.
    EXPECT_FALSE(RegistryKeyExists(HKEY_CLASSES_ROOT, TypeLibKey(1)));
    // The DLL was released: its file can go.
    EXPECT_TRUE(::DeleteFileA(fixture.c_str()));
}

TEST_F(MsxmlRegistration, SystemFolderIsTheSecondPlace) {
    DeleteRegistryTree(HKEY_CLASSES_ROOT, TypeLibKey(1));
    const std::string absent = folder_ / "absent\\msxml4.dll";
    SetServer(absent);
    ExpectEntries({Checking(), MissingKey(1),
                   {"Debug", 288, "Loading msxml4.dll from '" + absent + "' (InprocServer32)."},
                   {"Debug", 298, "Loading msxml4.dll from '" + SystemDll() + "'."},
                   {"Debug", 313, "Loaded msxml4.dll from '" + SystemDll() + "'."},
                   {"Info", 321, "Successfully invoked DllRegisterServer in '" + SystemDll() + "'."}},
                  RunCheck());
}

TEST_F(MsxmlRegistration, MissingServerKeyIsNoError) {
    DeleteRegistryTree(HKEY_CLASSES_ROOT, TypeLibKey(1));
    DeleteRegistryTree(HKEY_CLASSES_ROOT, ServerKey);
    ExpectEntries({Checking(), MissingKey(1),
                   {"Debug", 298, "Loading msxml4.dll from '" + SystemDll() + "'."},
                   {"Debug", 313, "Loaded msxml4.dll from '" + SystemDll() + "'."},
                   {"Info", 321, "Successfully invoked DllRegisterServer in '" + SystemDll() + "'."}},
                  RunCheck());
}

TEST_F(MsxmlRegistration, WithoutSystemFolderNothingIsLoadedFromTheDriveRoot) {
    // A DLL planted in the root of the current drive, where any user may
    // write: with no system folder the check must not take "\msxml4.dll".
    rootPlant_ = "C:\\msxml4.dll";
    ASSERT_FALSE(PathExists(rootPlant_));
    ASSERT_TRUE(::CopyFileA((std::string(SXS_TEST_BIN) + "\\msxml\\noregister.dll").c_str(),
                            rootPlant_.c_str(), TRUE));
    DeleteRegistryTree(HKEY_CLASSES_ROOT, TypeLibKey(1));
    const std::string absent = folder_ / "absent\\msxml4.dll";
    SetServer(absent);
    ExpectEntries({Checking(), MissingKey(1),
                   {"Debug", 288, "Loading msxml4.dll from '" + absent + "' (InprocServer32)."},
                   {"Debug", 306, "Loading msxml4.dll from 'msxml4.dll'."},
                   {"Debug", 313, "Loaded msxml4.dll from '" + SystemDll() + "'."},
                   {"Info", 321, "Successfully invoked DllRegisterServer in '" + SystemDll() + "'."}},
                  RunCheck("--no-folder-function"));
}

TEST_F(MsxmlRegistration, AllThreeAttemptsFailing) {
    // Wine's per-program DLL override switches msxml4.dll off for the helper.
    SetRegistryString(HKEY_CURRENT_USER, std::string(AppDefaults) + "\\DllOverrides", "msxml4", "");
    DeleteRegistryTree(HKEY_CLASSES_ROOT, TypeLibKey(1));
    const std::string absent = folder_ / "absent\\msxml4.dll";
    SetServer(absent);
    std::vector<ChildLogEntry> entries = RunCheck();
    ASSERT_EQ(6u, entries.size());
    ExpectEntries({Checking(), MissingKey(1),
                   {"Debug", 288, "Loading msxml4.dll from '" + absent + "' (InprocServer32)."},
                   {"Debug", 298, "Loading msxml4.dll from '" + SystemDll() + "'."},
                   {"Debug", 306, "Loading msxml4.dll from 'msxml4.dll'."},
                   {"Error", 326,
                    "Could not load msxml4.dll. Error 0x0000007E: " +
                        AsLogged(GetSystemErrorText<char>(ERROR_MOD_NOT_FOUND))}},
                  entries);
    EXPECT_FALSE(RegistryKeyExists(HKEY_CLASSES_ROOT, TypeLibKey(1)));
}

TEST_F(MsxmlRegistration, WithErrorsOffTheFailuresAreSilent) {
    log_.SetSeverities(0, 1, 1, 1);
    DeleteRegistryTree(HKEY_CLASSES_ROOT, TypeLibKey(1));
    ExpectEntries(Join({Checking()}, RegisteredFromServer(serverPath_)), RunCheck());
}

TEST_F(MsxmlRegistration, WithSeverityMaskZeroTheCheckStillReregisters) {
    log_.SetSeverities(0, 0, 0, 0);
    DeleteRegistryTree(HKEY_CLASSES_ROOT, TypeLibKey(1));
    ExpectEntries({}, RunCheck());
    EXPECT_TRUE(PathExists(log_.LogPath()));  // the log was opened, and nothing written
    std::string value;
    EXPECT_TRUE(ReadDefault(HKEY_CLASSES_ROOT, TypeLibKey(1), value));
    EXPECT_EQ(TypeLibrary, value);
}

}  // namespace
