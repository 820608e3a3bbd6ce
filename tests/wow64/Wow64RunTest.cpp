// The shipped sxsmender.exe as a 32-bit program on 64-bit Windows (WoW64),
// in a 64-bit Wine prefix of its own (run-in-64-bit-prefix.sh): the system
// folder stands for SysWOW64, HKEY_LOCAL_MACHINE\Software for its 32-bit
// view (Wow6432Node), and the side-by-side store is shared. Beside each
// setting the program must read, the 64-bit view holds another one that must
// never be used: a decoy server of the DOM class and logging settings with a
// log file of their own.
#include "CallerTrace.h"
#include "MsxmlKeys.h"
#include "NamedCases.h"
#include "ShippedRun.h"
#include "Wow64.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

#ifndef KEY_WOW64_64KEY
#define KEY_WOW64_64KEY 0x0100
#endif

// A key of HKEY_LOCAL_MACHINE in the 64-bit view of the registry, which a
// 32-bit program reaches only when it asks for it.
class Key64 {
public:
    Key64(const std::string& path, bool create) {
        const REGSAM access = KEY_READ | KEY_WRITE | KEY_WOW64_64KEY;
        if (create)
            ::RegCreateKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, access, nullptr,
                              &key_, nullptr);
        else
            ::RegOpenKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, access, &key_);
    }
    ~Key64() {
        if (key_) ::RegCloseKey(key_);
    }
    Key64(const Key64&) = delete;
    Key64& operator=(const Key64&) = delete;
    HKEY Get() const { return key_; }

private:
    HKEY key_ = nullptr;
};

void SetString64(const std::string& path, const char* name, const std::string& value) {
    const Key64 key(path, true);
    ASSERT_TRUE(key.Get()) << path;
    ASSERT_EQ(ERROR_SUCCESS, ::RegSetValueExA(key.Get(), name, 0, REG_SZ,
                                              reinterpret_cast<const BYTE*>(value.c_str()),
                                              static_cast<DWORD>(value.size() + 1)));
}

void SetDword64(const std::string& path, const char* name, DWORD value) {
    const Key64 key(path, true);
    ASSERT_TRUE(key.Get()) << path;
    ASSERT_EQ(ERROR_SUCCESS, ::RegSetValueExA(key.Get(), name, 0, REG_DWORD,
                                              reinterpret_cast<const BYTE*>(&value),
                                              sizeof(value)));
}

std::string GetString64(const std::string& path, const char* name) {
    const Key64 key(path, false);
    char value[1024] = {};
    DWORD size = sizeof(value) - 1;
    if (!key.Get() ||
        ::RegQueryValueExA(key.Get(), name, nullptr, nullptr, reinterpret_cast<BYTE*>(value),
                           &size) != ERROR_SUCCESS)
        return std::string();
    return value;
}

// Deletes the subkey `name` of `parent` (64-bit view) with everything below.
void DeleteTree64(HKEY parent, const std::string& name) {
    HKEY key = nullptr;
    if (::RegOpenKeyExA(parent, name.c_str(), 0, KEY_READ | KEY_WRITE | KEY_WOW64_64KEY, &key) !=
        ERROR_SUCCESS)
        return;
    char child[256];
    DWORD length = sizeof(child);
    while (::RegEnumKeyExA(key, 0, child, &length, nullptr, nullptr, nullptr, nullptr) ==
           ERROR_SUCCESS) {
        DeleteTree64(key, child);
        length = sizeof(child);
    }
    ::RegCloseKey(key);
    ::RegDeleteKeyA(parent, name.c_str());
}

const std::string ServerKey64 = std::string("Software\\Classes\\") + msxmlkeys::ServerKey;
const std::string Logging64 = "Software\\Quorvant\\Logging";

// The 64-bit view's server path as it was, put back when the object goes, and
// its logging settings removed then.
class Saved64BitView {
public:
    Saved64BitView() : server_(GetString64(ServerKey64, "")) {}
    ~Saved64BitView() {
        SetString64(ServerKey64, "", server_);
        const Key64 software("Software", false);
        DeleteTree64(software.Get(), "Quorvant");
    }
    Saved64BitView(const Saved64BitView&) = delete;
    Saved64BitView& operator=(const Saved64BitView&) = delete;

private:
    std::string server_;
};

// The run's word on where its system folder really is.
const std::string Wow64Row =
    "Info 358 SxsMender runs as a 32-bit program on 64-bit Windows: its system folder "
    "'C:\\windows\\system32' stands for 'C:\\windows\\syswow64'.";

std::string PlantedMsxml() { return std::string(SXS_TEST_BIN) + "\\e2e\\planted\\msxml4.dll"; }

TEST(Wow64Facts, TheProcessRunsUnderWow64AndItsSystemFolderStandsForSysWow64) {
    EXPECT_TRUE(IsRunningUnderWow64());
    EXPECT_EQ("C:\\windows\\syswow64", GetWow64SystemFolder());
    EXPECT_EQ("C:\\windows\\system32", SystemFolder());
}

TEST(Wow64Facts, TheTwoViewsOfTheRegistryAreApart) {
    const Saved64BitView saved;
    SetString64(ServerKey64, "", "C:\\sixty-four\\msxml4.dll");
    EXPECT_EQ("C:\\sixty-four\\msxml4.dll", GetString64(ServerKey64, ""));
    EXPECT_NE("C:\\sixty-four\\msxml4.dll",
              GetRegistryText(HKEY_CLASSES_ROOT, msxmlkeys::ServerKey, ""));
}

struct VersionCase {
    const char* name;
    const char* version;  // as Wine's per-program Version takes it
    bool xpStore;         // 5.2: the store has the XP names, the critical test runs
};

const VersionCase VersionCases[] = {
    {"WinXp64", "winxp64", true},
    {"Win2003", "win2003", true},
    {"Win10", "win10", false},
};

// A store with a broken manifest (4.0), a leftover manifest (SP2, its DLL
// gone) and a critical DLL missing (the SP1 resource assembly, its manifest
// then a leftover too), and a broken registration: the first interface's
// TypeLib key deleted in the 32-bit view, the 32-bit view's server a
// stand-in, the 64-bit view's a decoy.
class Wow64Run : public ShippedRun, public ::testing::WithParamInterface<VersionCase> {
protected:
    void SetUp() override {
        ShippedRun::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(::CopyFileA(PlantedMsxml().c_str(), standIn_.c_str(), FALSE)) << PlantedMsxml();
        ASSERT_TRUE(::CopyFileA(PlantedMsxml().c_str(), decoy_.c_str(), FALSE));
        LogEverything();
        SetDword64(Logging64, "Enabled", 1);
        SetDword64(Logging64 + "\\" + exeName_, "Enabled", 1);
        SetString64(Logging64 + "\\" + exeName_, "LogFilePath", decoyLog_);
        SetString64(ServerKey64, "", decoy_);
        SetRegistryString(HKEY_CLASSES_ROOT, msxmlkeys::ServerKey, "", standIn_);
        DeleteRegistryTree(HKEY_CLASSES_ROOT, msxmlkeys::FirstTypeLibKey);
        store.InstallAll();
        store.WriteManifest(Row40, "broken");
        store.RemoveDll(RowSp2);
        store.RemoveDll(RowSp1Res);
        SetWindowsVersion(GetParam().version);
        // Native first, as Windows loads a DLL outside its known ones: Wine
        // would take its own msxml4.dll for either path.
        SetRegistryString(HKEY_CURRENT_USER, AppDefaults() + "\\DllOverrides", "msxml4",
                          "native,builtin");
    }

    bool Logged(const std::string& row) const {
        const std::vector<std::string> rows = Log().Rows();
        return std::find(rows.begin(), rows.end(), row) != rows.end();
    }
    bool LoggedLine(int line) const {
        for (const ChildLogEntry& entry : Log().Entries())
            if (entry.line == line && entry.category == "SxsMender") return true;
        return false;
    }

    Saved64BitView saved64_;
    ScratchFolder view32_{"view32"};
    ScratchFolder view64_{"view64"};
    const std::string standIn_ = view32_ / "msxml4.dll";
    const std::string decoy_ = view64_ / "msxml4.dll";
    const std::string decoyLog_ = view64_ / "decoy.log";
};

TEST_P(Wow64Run, RepairsTheStoreAndRegistersThroughThe32BitView) {
    EXPECT_EQ(GetParam().xpStore ? 3 : 1, Run());

    EXPECT_TRUE(store.ManifestCorrect(Row40));
    EXPECT_FALSE(PathExists(store.ManifestPath(RowSp2)));
    EXPECT_FALSE(PathExists(store.ManifestPath(RowSp1Res)));
    EXPECT_TRUE(store.ManifestCorrect(RowSp1));

    EXPECT_TRUE(PathExists(standIn_ + ".ran")) << "the 32-bit view's server was not loaded";
    EXPECT_FALSE(PathExists(decoy_ + ".ran")) << "the 64-bit view's server ran";
    EXPECT_TRUE(Logged("Debug 313 Loaded msxml4.dll from '" + standIn_ + "'."));
    EXPECT_TRUE(Logged("Info 321 Successfully invoked DllRegisterServer in '" + standIn_ + "'."));

    EXPECT_FALSE(Log().Entries().empty()) << "the 32-bit view's logging settings were not read";
    EXPECT_FALSE(PathExists(decoyLog_)) << "the 64-bit view's logging settings were read";

    // Once, before the registration check's first entry.
    const std::vector<std::string> rows = Log().Rows();
    EXPECT_EQ(1, std::count(rows.begin(), rows.end(), Wow64Row));
    const auto check = std::find(rows.begin(), rows.end(), "Info 212 Checking MSXML4 TypeLib GUIDs.");
    EXPECT_LT(std::find(rows.begin(), rows.end(), Wow64Row), check);
    EXPECT_EQ(GetParam().xpStore, LoggedLine(334)) << "the critical test";
    EXPECT_EQ(!GetParam().xpStore, LoggedLine(140)) << "the entry of a store of other names";
}

// The word on the system folder needs info entries alone, not debug ones.
TEST_P(Wow64Run, NamesItsSystemFolderWithDebugEntriesOff) {
    Log().SetSeverities(1, 1, 1, 0);
    Run();
    const std::vector<std::string> rows = Log().Rows();
    EXPECT_EQ(1, std::count(rows.begin(), rows.end(), Wow64Row));
}

INSTANTIATE_TEST_SUITE_P(, Wow64Run, ::testing::ValuesIn(VersionCases), CaseName());

// The word is an info entry of the run's own, as the repair's entries are:
// with info entries alone switched on it is there, in the run's category and
// from its source file.
class Wow64RunWithInfoAlone : public ShippedRun {};

TEST_F(Wow64RunWithInfoAlone, LogsTheWordAsTheRunsOwnInfoEntry) {
    LogEverything().SetSeverities(0, 0, 1, 0);
    store.InstallAll();
    EXPECT_EQ(0, Run());
    std::vector<ChildLogEntry> words;
    for (const ChildLogEntry& entry : Log().Entries())
        if (entry.line == 358) words.push_back(entry);
    ASSERT_EQ(1u, words.size());
    EXPECT_EQ(Wow64Row, LogRow(words[0]));
    EXPECT_EQ("SxsMender", words[0].category);
    EXPECT_EQ(".\\SxsMender", words[0].sourceFile);
}

}  // namespace
