// The machine's own variables, with the user's own environment (this
// process's, which the variables of the same names fill with other folders)
// left out, against values of the machine's Environment key that the tests
// set for themselves.
#include "MachineEnvironment.h"
#include "SavedVariables.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

namespace {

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

std::string WithWindowsFolder(std::string text) {
    for (size_t at; (at = text.find("<W>")) != std::string::npos;)
        text.replace(at, 3, WindowsFolder());
    return text;
}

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
    EXPECT_EQ(std::vector<std::string>(), ReadMachineVariableList("SxsNowhere"));
}

}  // namespace
