// The machine's own variables, with the user's own environment (this
// process's, which the variables of the same names fill with other folders)
// left out, against values of the machine's Environment key that the tests
// set for themselves.
#include "MachineEnvironment.h"
#include "SavedVariables.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

// One value to put under the machine's Environment key. The registry type matters as much as the
// text: SxsLiteral holds "%SystemRoot%" as REG_SZ and has to come out with its percent signs,
// while the REG_EXPAND_SZ rows are expanded further.
struct MachineValue {
    const char* name;
    const char* value;
    DWORD type;
};
// The key's default value stands for the empty name, which names no variable.
const MachineValue MachineValues[] = {
    {"SxsPlain", "C:\\plain", REG_SZ},
    {"SxsNested", "%SystemDrive%\\nested", REG_EXPAND_SZ},
    {"SxsDeeper", "%SxsNested%\\deeper", REG_EXPAND_SZ},
    {"SxsTwice", "%SxsPlain%;%SxsPlain%", REG_EXPAND_SZ},
    {"SxsLiteral", "%SystemRoot%", REG_SZ},
    {"SxsSelf", "C:\\%SxsSelf%", REG_EXPAND_SZ},
    {"SxsLoopA", "%SxsLoopB%", REG_EXPAND_SZ},
    {"SxsLoopB", "%SxsLoopA%", REG_EXPAND_SZ},
    {"SystemRoot", "C:\\machine-key-root", REG_SZ},
    {"windir", "C:\\machine-key-windir", REG_SZ},
    {"", "C:\\default", REG_SZ},
};
// Names the user's environment has and the machine's does not, or with
// other folders.
const char* const UserNames[] = {"SystemRoot", "windir", "SystemDrive", "SxsUserOnly",
                                 "SxsPlain"};

class MachineVariables : public ::testing::Test {
protected:
    void SetUp() override {
        for (const MachineValue& value : MachineValues) {
            machine_.push_back(std::make_unique<SavedMachineVariable>(value.name));
            machine_.back()->Set(value.value, value.type);
        }
        for (const char* name : UserNames) {
            user_.push_back(std::make_unique<SavedUserVariable>(name));
            user_.back()->Set("Q:\\user");
        }
    }

    // Held through pointers so that the saved variables stay where they are when the vector grows,
    // and last until the fixture is destroyed.
    std::vector<std::unique_ptr<SavedMachineVariable>> machine_;
    std::vector<std::unique_ptr<SavedUserVariable>> user_;
};

struct ExpansionCase {
    const char* name;
    const char* text;
    // "<W>" in it stands for the Windows folder; none when the text cannot be
    // expanded.
    std::optional<std::string> expanded;
};

// Searches from the start after each replacement; this ends because a Windows path cannot contain
// '<'.
std::string WithWindowsFolder(std::string text) {
    for (size_t at; (at = text.find("<W>")) != std::string::npos;)
        text.replace(at, 3, WindowsFolder());
    return text;
}

// SystemRoot and windir must give the real Windows folder even though the key holds other values
// for them. With Windows in C:\Windows, %SxsDeeper% goes through %SxsNested%\deeper and
// %SystemDrive%\nested\deeper to C:\nested\deeper. One name that cannot be resolved, or that leads
// back to itself, fails the whole text.
TEST_F(MachineVariables, ExpandOnlyWhatTheMachineDefines) {
    const ExpansionCase cases[] = {
        {"no variable", "C:\\x\\msxml4.dll", "C:\\x\\msxml4.dll"},
        {"SystemRoot", "%SystemRoot%\\system32\\msxml4.dll", "<W>\\system32\\msxml4.dll"},
        {"windir", "%windir%", "<W>"},
        {"any case", "%SYSTEMROOT%;%WinDir%", "<W>;<W>"},
        {"SystemDrive", "%SystemDrive%\\x", WindowsFolder().substr(0, 2) + "\\x"},
        {"a value of the key", "%SxsPlain%\\x", "C:\\plain\\x"},
        {"an expandable value", "%SxsNested%", WindowsFolder().substr(0, 2) + "\\nested"},
        {"a value through another", "%SxsDeeper%",
         WindowsFolder().substr(0, 2) + "\\nested\\deeper"},
        {"one value twice", "%SxsTwice%", "C:\\plain;C:\\plain"},
        {"an expandable value twice", "%SxsNested%;%SxsNested%",
         WindowsFolder().substr(0, 2) + "\\nested;" + WindowsFolder().substr(0, 2) + "\\nested"},
        {"a plain value is not expanded", "%SxsLiteral%", "%SystemRoot%"},
        {"side by side", "%SystemRoot%%SxsPlain%", "<W>C:\\plain"},
        {"a lone percent sign", "50%\\x", "50%\\x"},
        {"a lone one after a variable", "%SxsPlain%\\50%", "C:\\plain\\50%"},
        {"only the user's", "%SxsUserOnly%\\msxml4.dll", std::nullopt},
        {"only the user's, after a machine's", "%SxsPlain%\\%SxsUserOnly%", std::nullopt},
        {"unknown anywhere", "%SxsNowhere%", std::nullopt},
        {"the empty name", "%%\\x", std::nullopt},
        {"a value that names itself", "%SxsSelf%", std::nullopt},
        {"two values that name each other", "%SxsLoopA%", std::nullopt},
    };
    for (const ExpansionCase& c : cases) {
        SCOPED_TRACE(std::string(c.name) + ": " + c.text);
        // Filled beforehand so that a failed expansion has to clear the output: leaving it alone
        // would show up as "unchanged" against the expected empty string.
        std::string expanded = "unchanged";
        const bool ok = ExpandMachineVariables(c.text, expanded);
        EXPECT_EQ(c.expanded.has_value(), ok);
        EXPECT_EQ(c.expanded ? WithWindowsFolder(*c.expanded) : std::string(), expanded);
    }
}

struct ListCase {
    const char* name;
    const char* stored;
    DWORD type;
    std::vector<std::string> entries;
};

// Unlike a single text, a list loses only the entries that fail. In the first case the empty
// entries and %SxsUserOnly%\bin drop out, and %SxsTwice% becomes two entries, which leaves four. A
// REG_SZ list is still split at semicolons, but its entries keep their percent signs.
TEST_F(MachineVariables, ListEntriesExpandOneByOne) {
    const ListCase cases[] = {
        {"expandable", "%SxsPlain%;;%SxsUserOnly%\\bin;%SxsTwice%;C:\\last;", REG_EXPAND_SZ,
         {"C:\\plain", "C:\\plain", "C:\\plain", "C:\\last"}},
        {"plain", "%SxsPlain%;C:\\last", REG_SZ, {"%SxsPlain%", "C:\\last"}},
        {"an expandable value in two entries", "%SxsNested%;%SxsNested%", REG_EXPAND_SZ,
         {WindowsFolder().substr(0, 2) + "\\nested", WindowsFolder().substr(0, 2) + "\\nested"}},
        {"one entry", "C:\\only", REG_EXPAND_SZ, {"C:\\only"}},
        {"none that expands", "%SxsUserOnly%;%SxsSelf%", REG_EXPAND_SZ, {}},
        {"empty", "", REG_EXPAND_SZ, {}},
    };
    SavedMachineVariable list("SxsList");
    for (const ListCase& c : cases) {
        SCOPED_TRACE(std::string(c.name) + ": " + c.stored);
        list.Set(c.stored, c.type);
        EXPECT_EQ(c.entries, ReadMachineVariableList("SxsList"));
    }
    // A variable that does not exist gives an empty list, just as an empty value does.
    EXPECT_EQ(std::vector<std::string>(), ReadMachineVariableList("SxsNowhere"));
}

// A value of the machine's Environment key written as UTF-16, as a setup
// program or an administrator's reg file may write one (a SavedMachineVariable
// of the name puts it back).
void SetWide(const char* name, const std::wstring& value, DWORD type) {
    RegistryKey key = OpenKey(HKEY_LOCAL_MACHINE, MachineEnvironmentKey, KEY_SET_VALUE);
    ASSERT_TRUE(key);
    const std::wstring wideName(name, name + std::string(name).size());
    ASSERT_EQ(ERROR_SUCCESS,
              ::RegSetValueExW(key.Get(), wideName.c_str(), 0, type,
                               reinterpret_cast<const BYTE*>(value.c_str()),
                               static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t))));
}

// A folder that the ANSI code page (1252) cannot name: its omega has only
// the best fit "O", and the folder of that name, which any user may create
// below C:\, exists. Neither a variable nor a Path entry naming the first is
// used, and the second is never given in its place.
TEST_F(MachineVariables, TextTheCodePageHoldsOnlyAsABestFitIsUnusable) {
    ASSERT_EQ(1252u, ::GetACP());
    const std::string twin = "C:\\sxsbestfitO";
    CreateFolders(twin);
    ASSERT_TRUE(PathExists(twin));
    const SavedMachineVariable omega("SxsOmega"), nested("SxsOmegaNested"), latin("SxsLatin"),
        list("SxsList");
    SetWide("SxsOmega", L"C:\\sxsbestfit\u03A9", REG_SZ);
    SetWide("SxsOmegaNested", L"%SxsOmega%\\bin", REG_EXPAND_SZ);
    SetWide("SxsLatin", L"C:\\caf\u00E9", REG_SZ);

    const ExpansionCase cases[] = {
        {"a value with the omega", "%SxsOmega%\\msxml4.dll", std::nullopt},
        {"through another value", "%SxsOmegaNested%", std::nullopt},
        {"after a usable one", "%SxsPlain%;%SxsOmega%", std::nullopt},
        {"a value of the code page", "%SxsLatin%\\msxml4.dll", "C:\\caf\xE9\\msxml4.dll"},
    };
    for (const ExpansionCase& c : cases) {
        SCOPED_TRACE(std::string(c.name) + ": " + c.text);
        std::string expanded = "unchanged";
        EXPECT_EQ(c.expanded.has_value(), ExpandMachineVariables(c.text, expanded));
        EXPECT_EQ(c.expanded.value_or(""), expanded);
    }

    struct WideListCase {
        const char* name;
        const wchar_t* stored;
        DWORD type;
        std::vector<std::string> entries;
    };
    const WideListCase lists[] = {
        {"plain", L"C:\\sxsbestfit\u03A9;C:\\last;C:\\caf\u00E9", REG_SZ,
         {"C:\\last", "C:\\caf\xE9"}},
        {"expandable", L"C:\\sxsbestfit\u03A9;%SxsOmega%;C:\\last;%SxsOmegaNested%;%SxsLatin%",
         REG_EXPAND_SZ, {"C:\\last", "C:\\caf\xE9"}},
        {"an omega in a variable's name", L"%Sxs\u03A9%;C:\\last", REG_EXPAND_SZ, {"C:\\last"}},
    };
    for (const WideListCase& c : lists) {
        SCOPED_TRACE(c.name);
        SetWide("SxsList", c.stored, c.type);
        EXPECT_EQ(c.entries, ReadMachineVariableList("SxsList"));
    }
    RemovePath(twin);
}

// The most that LoadLibraryA takes: its ANSI path goes through the thread's
// static UTF-16 buffer of MAX_PATH + 1 units, so a path of MAX_PATH
// characters loads and one of MAX_PATH + 1 fails with
// ERROR_FILENAME_EXCED_RANGE. An expansion past that gives nothing to load.
std::string Filled(size_t length, const std::string& start = "C:\\") {
    return start + std::string(length - start.size(), 'l');
}

struct BoundCase {
    const char* name;
    std::string value;  // of SxsLong
    std::string text;
    bool usable;        // then the text is SxsLong's value in place of its name
};

TEST_F(MachineVariables, ExpansionStopsPastTheLongestPathTheLoaderTakes) {
    const SavedMachineVariable longValue("SxsLong"), nested("SxsLongNested");
    nested.Set("%SxsLong%", REG_EXPAND_SZ);
    const BoundCase cases[] = {
        {"MAX_PATH-1 from a value", Filled(MAX_PATH - 1), "%SxsLong%", true},
        {"MAX_PATH from a value", Filled(MAX_PATH), "%SxsLong%", true},
        {"MAX_PATH+1 from a value", Filled(MAX_PATH + 1), "%SxsLong%", false},
        {"MAX_PATH+1 from a value through another", Filled(MAX_PATH + 1), "%SxsLongNested%",
         false},
        {"MAX_PATH with text after the value", Filled(MAX_PATH - 4), "%SxsLong%.dll", true},
        {"MAX_PATH+1 with text after the value", Filled(MAX_PATH - 3), "%SxsLong%.dll", false},
        {"MAX_PATH with text before the value", Filled(MAX_PATH - 5), "C:\\x\\%SxsLong%", true},
        {"MAX_PATH+1 with text before the value", Filled(MAX_PATH - 4), "C:\\x\\%SxsLong%",
         false},
        {"MAX_PATH of text alone", "C:\\", Filled(MAX_PATH), true},
        {"MAX_PATH+1 of text alone", "C:\\", Filled(MAX_PATH + 1), false},
    };
    for (const BoundCase& c : cases) {
        SCOPED_TRACE(c.name);
        longValue.Set(c.value);
        std::string expected = c.text;
        for (const char* name : {"%SxsLongNested%", "%SxsLong%"}) {
            const size_t at = expected.find(name);
            if (at != std::string::npos) expected.replace(at, std::strlen(name), c.value);
        }
        std::string expanded = "unchanged";
        EXPECT_EQ(c.usable, ExpandMachineVariables(c.text, expanded));
        EXPECT_EQ(c.usable ? expected : std::string(), expanded);
    }
    // An entry of a list the same: past the bound it is left out.
    const SavedMachineVariable list("SxsList");
    longValue.Set(Filled(MAX_PATH + 1));
    list.Set("%SxsLong%;C:\\last;%SxsLongNested%", REG_EXPAND_SZ);
    EXPECT_EQ(std::vector<std::string>{"C:\\last"}, ReadMachineVariableList("SxsList"));
}

// Each of 14 values names the one before twice, over a first one of 500
// characters: expanded in full, the last would hold 4 million. The expansion
// stops at the first value past the bound.
TEST_F(MachineVariables, ValuesThatDoubleTheTextStopAtTheBound) {
    std::vector<std::unique_ptr<SavedMachineVariable>> doubling;
    for (int step = 1; step <= 14; ++step) {
        doubling.push_back(
            std::make_unique<SavedMachineVariable>("SxsDouble" + std::to_string(step)));
        const std::string previous = "%SxsDouble" + std::to_string(step - 1) + "%";
        if (step == 1)
            doubling.back()->Set(std::string(500, 'd'));
        else
            doubling.back()->Set(previous + previous, REG_EXPAND_SZ);
    }
    std::string expanded = "unchanged";
    EXPECT_FALSE(ExpandMachineVariables("%SxsDouble14%\\msxml4.dll", expanded));
    EXPECT_EQ("", expanded);
    // Short enough, the doubling is no fault of its own.
    doubling.front()->Set("d");
    EXPECT_TRUE(ExpandMachineVariables("C:\\%SxsDouble8%", expanded));
    EXPECT_EQ("C:\\" + std::string(128, 'd'), expanded);
}

// The bound is the loader's: a library at a path of MAX_PATH characters
// loads with LoadLibraryA, one at MAX_PATH + 1 does not.
TEST(LongestLoadablePath, IsMaxPathCharacters) {
    ScratchFolder folder("longestpath");
    const std::string source = SXS_TEST_BIN "\\logconfig\\logconfig_dll.dll";
    const std::wstring wideSource(source.begin(), source.end());
    for (const size_t length : {size_t(MAX_PATH), size_t(MAX_PATH + 1)}) {
        SCOPED_TRACE(length);
        const std::string path =
            folder / (std::string(length - folder.Path().size() - 1 - 4, 'n') + ".dll");
        ASSERT_EQ(length, path.size());
        const std::wstring longPath = L"\\\\?\\" + std::wstring(path.begin(), path.end());
        ASSERT_TRUE(::CopyFileW(wideSource.c_str(), longPath.c_str(), FALSE));
        ::SetLastError(0);
        HMODULE module = ::LoadLibraryA(path.c_str());
        if (length <= MAX_PATH) {
            EXPECT_NE(nullptr, module);
        } else {
            EXPECT_EQ(nullptr, module);
            EXPECT_EQ(static_cast<DWORD>(ERROR_FILENAME_EXCED_RANGE), ::GetLastError());
        }
        if (module) ::FreeLibrary(module);
        ::DeleteFileW(longPath.c_str());
    }
}

}  // namespace
