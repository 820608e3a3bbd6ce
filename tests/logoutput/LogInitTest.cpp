// The log output of processes that configure their log through InitLogging
// and the registry: the header that the first of them writes, for each
// combination of AlwaysAppend, FullHeader and ColumnNames, and several of
// them appending to one file.
#include "ChildLogging.h"
#include "ChildProcess.h"
#include "LogTestSetup.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <map>

namespace {

// The tests write settings under this key, run the child program, which reads them when it
// initialises its log, and then check the file it leaves. The registry and the log file are all
// that test and child share, so every value must be set before the child starts. The key ends in
// the child's program name, which the fixture also passes to LoggingSwitchedOn; the two have to
// agree.
const char ChildKey[] = "Software\\Quorvant\\Logging\\log_output_child.exe";

class LogInitTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetRegistryString(HKEY_LOCAL_MACHINE, ChildKey, "LogFilePath", logPath_);
    }

    // Writes the names as values "1", "2" and so on, in column order. The key is deleted first so
    // that a longer earlier list leaves no values behind.
    void SetColumns(const std::vector<std::string>& names) {
        std::string columnsKey = std::string(ChildKey) + "\\Columns";
        DeleteRegistryTree(HKEY_LOCAL_MACHINE, columnsKey);
        // The key is created even for an empty list: an existing key without values means no
        // columns, while a missing key gives the default ones.
        HKEY key = nullptr;
        ::RegCreateKeyExA(HKEY_LOCAL_MACHINE, columnsKey.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                          nullptr, &key, nullptr);
        ::RegCloseKey(key);
        for (size_t at = 0; at < names.size(); ++at)
            SetRegistryString(HKEY_LOCAL_MACHINE, columnsKey, std::to_string(at + 1).c_str(),
                              names[at]);
    }

    // Runs one child that initialises its log and logs `count` entries.
    int RunChild(int count) {
        // The dashes fill the places where the gated test passes its ready and gate names.
        return RunProcess(ChildProgram() + " init " + std::to_string(count) + " - -");
    }

    LoggingSwitchedOn logging_{"log_output_child.exe"};
    ScratchFolder folder_{"loginit"};
    std::string logPath_ = folder_ / (UniqueName("Init") + ".log");
};

// The header with its start time written as <time>.
std::string MaskTime(std::string bytes) {
    const std::string label = "Logging started: ";
    // Masks every start time, not just the first, so that a text with several headers can still be
    // compared.
    for (size_t at = bytes.find(label); at != std::string::npos; at = bytes.find(label, at + 1))
        bytes.replace(at + label.size(), 20, "<time>");
    return bytes;
}

TEST_F(LogInitTest, HeaderOfTheFirstProcessFollowsTheRegistry) {
    const std::string names = "ThreadID\tModuleName\tSeverity\tCategory\tMessage\r\n";
    const std::string started = "\r\nLogging started: <time>\r\n\r\n";
    const std::string old = "old entry\r\n";
    const struct {
        const char* what;
        int alwaysAppend, fullHeader, columnNames;  // -1: value missing
        bool noColumns;
        std::string file;
    } cases[] = {
        {"defaults", -1, -1, -1, false, started + names},
        {"AlwaysAppend", 1, -1, -1, false, old + started + names},
        {"column names only", -1, 0, 1, false, names},
        {"start line only", 0, 1, 0, false, started},
        {"nothing: file emptied", 0, 0, 0, false, ""},
        {"no columns", -1, -1, -1, true, started + "\r\n"},
    };
    // With all values missing, AlwaysAppend acts as 0 and the other two flags as 1.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WriteFileBytes(logPath_, old);
        const std::pair<const char*, int> flags[] = {
            {"AlwaysAppend", c.alwaysAppend},
            {"FullHeader", c.fullHeader},
            {"ColumnNames", c.columnNames}};
        for (const auto& flag : flags) {
            // Values from the previous case are still in the registry; without this, -1 would not
            // mean missing.
            DeleteRegistryValue(HKEY_LOCAL_MACHINE, ChildKey, flag.first);
            if (flag.second >= 0)
                SetRegistryDword(HKEY_LOCAL_MACHINE, ChildKey, flag.first, flag.second);
        }
        // Has to come before SetColumns, which makes the empty key that the last case needs.
        DeleteRegistryTree(HKEY_LOCAL_MACHINE, std::string(ChildKey) + "\\Columns");
        if (c.noColumns) SetColumns({});
        // With no entries to log, the file holds just the header and whatever was kept of the old
        // text.
        EXPECT_EQ(0, RunChild(0));
        EXPECT_EQ(c.file, MaskTime(ReadFileBytes(logPath_)));
    }
}

TEST_F(LogInitTest, DefaultColumnsOfAnEntry) {
    EXPECT_EQ(0, RunChild(1));
    auto entries = ReadLogEntries(logPath_);
    ASSERT_EQ(1u, entries.size());
    ASSERT_EQ(5u, entries[0].size());
    // The thread's number differs from run to run, so only its hexadecimal prefix is checked.
    EXPECT_EQ(0u, entries[0][0].find("0x"));
    EXPECT_EQ("log_output_child.exe", entries[0][1]);
    EXPECT_EQ("Info", entries[0][2]);
    EXPECT_EQ("Child", entries[0][3]);
    EXPECT_EQ(0u, entries[0][4].find("pid "));
}

TEST_F(LogInitTest, ProcessesStartedTogetherAppendToOneFile) {
    const int processes = 3, perProcess = 200;
    // Column names are matched without regard to case; the header below still shows the table's
    // own spelling, "ProcessID" and "Message".
    SetColumns({"Entry", "processid", "MESSAGE"});
    // Appending, every header would stay in the file: exactly one may be there.
    SetRegistryDword(HKEY_LOCAL_MACHINE, ChildKey, "AlwaysAppend", 1);
    // With no file to begin with, the header must start at offset 0 even though the log appends.
    RemovePath(logPath_);
    std::vector<StartedProcess> children =
        StartGated(processes, [&](const std::string& ready, const std::string& gate) {
            return ChildProgram() + " init " + std::to_string(perProcess) + " " + ready + " " +
                   gate;
        });
    ASSERT_EQ(static_cast<size_t>(processes), children.size());
    for (const StartedProcess& child : children) EXPECT_EQ(0, child.Wait());

    std::string bytes = MaskTime(ReadFileBytes(logPath_));
    EXPECT_EQ(0u, bytes.find("\r\nLogging started: <time>\r\n\r\nEntry\tProcessID\tMessage\r\n"));
    // Equal first and last positions mean a single header; the check above has already ruled out
    // that there is none.
    EXPECT_EQ(bytes.find("Logging started"), bytes.rfind("Logging started")) << "one header";
    auto entries = ReadLogEntries(logPath_);
    ASSERT_EQ(static_cast<size_t>(processes * perProcess), entries.size());
    // The next entry number for each process, keyed by the ProcessID text. Lines of different
    // processes may interleave, but each process must count up from 0, the value a new key starts
    // with.
    std::map<std::string, int> next;
    for (const auto& fields : entries) {
        ASSERT_EQ(3u, fields.size());
        int& expected = next[fields[1]];
        ASSERT_EQ(std::to_string(expected), fields[0]);
        // The column is hexadecimal and the message decimal: 0x1A4 in the column goes with "pid
        // 420" in the message.
        unsigned long pid = std::stoul(fields[1], nullptr, 16);
        // The closing space makes the number match whole, so "entry 1 " does not accept "entry 10
        // ".
        ASSERT_EQ(0u, fields[2].find("pid " + std::to_string(pid) + " entry " + fields[0] + " "));
        ++expected;
    }
    EXPECT_EQ(static_cast<size_t>(processes), next.size());
}

}  // namespace
