// Several processes on one log file: whole lines and per-process numbering
// under the shared mutex, a writer that dies or stalls while it owns the
// mutex, and the debugger copy of entries, read by this process attached as
// the debugger of a child.
#include "CallerTrace.h"
#include "ChildProcess.h"
#include "LogOutput.h"
#include "LogTestSetup.h"
#include "MutexProbe.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <map>

namespace {

const char* const Source = ".\\LogProcessTest";

std::string Quote(const std::string& text) { return "\"" + text + "\""; }

// The children's message for entry `index` of process `pid` (see LogChild).
std::string ChildMessage(unsigned long pid, int index) {
    return "pid " + std::to_string(pid) + " entry " + std::to_string(index) + " " +
           std::string(200, static_cast<char>('a' + index % 26));
}

size_t CountOf(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

// Checks lines of Entry, ProcessID, Message: each whole, each process
// numbering its own entries from 0, `perProcess` entries for every process.
void ExpectWholeNumberedEntries(const std::vector<std::vector<std::string>>& entries,
                                size_t processes, int perProcess,
                                const Caller& caller = Caller::current()) {
    const CallerTrace trace(caller);
    std::map<unsigned long, int> next;
    for (const auto& fields : entries) {
        EXPECT_EQ(3u, fields.size()) << "torn or joined line";
        if (fields.size() != 3) continue;
        unsigned long pid = std::stoul(fields[1], nullptr, 16);
        int& expected = next[pid];
        EXPECT_EQ(std::to_string(expected), fields[0]) << "pid " << pid;
        EXPECT_EQ(ChildMessage(pid, expected), fields[2]);
        ++expected;
    }
    EXPECT_EQ(processes, next.size());
    for (const auto& process : next) EXPECT_EQ(perProcess, process.second) << process.first;
}

TEST(LogProcesses, WritersShareOneFileWithWholeLinesAndOneHeader) {
    const int processes = 4, perProcess = 250;
    ScratchFolder folder("logshare");
    std::string logPath = folder / (UniqueName("Shared") + ".log");
    // Every child holds the mutex open before any of them logs, so exactly
    // one of them creates it and writes the header.
    std::vector<StartedProcess> children =
        StartGated(processes, [&](const std::string& ready, const std::string& gate) {
            return ChildProgram() + " write " + Quote(logPath) + " " +
                   std::to_string(perProcess) + " " + ready + " " + gate;
        });
    ASSERT_EQ(static_cast<size_t>(processes), children.size());
    int creators = 0;
    for (const StartedProcess& child : children) {
        int code = child.Wait();
        EXPECT_TRUE(code == 10 || code == 11) << code;
        creators += code == 10;
    }
    EXPECT_EQ(1, creators);

    std::string bytes = ReadFileBytes(logPath);
    EXPECT_EQ(1u, CountOf(bytes, "Logging started: "));
    EXPECT_EQ(0u, bytes.find("\r\nLogging started: "));
    auto entries = ReadLogEntries(logPath);
    ASSERT_EQ(static_cast<size_t>(processes * perProcess), entries.size());
    ExpectWholeNumberedEntries(entries, processes, perProcess);
}

class LogMutexHolder : public ::testing::Test {
protected:
    void SetUp() override {
        LogSetup setup;
        setup.logPath = logPath_;
        setup.columns = {LogColumn::Entry, LogColumn::Message};
        ASSERT_TRUE(StartTestLog(setup));
        readyEvent_.Reset(::CreateEventA(nullptr, TRUE, FALSE, ready_.c_str()));
        releaseEvent_.Reset(::CreateEventA(nullptr, TRUE, FALSE, release_.c_str()));
    }
    void TearDown() override {
        ::SetEvent(releaseEvent_.Get());  // a child still holding lets go
        ResetTestLog();
    }

    // Starts the child and waits until it owns the log mutex.
    StartedProcess StartOwner(const std::string& arguments) {
        StartedProcess child(ChildProgram() + " " + arguments);
        EXPECT_TRUE(child);
        EXPECT_EQ(WAIT_OBJECT_0, ::WaitForSingleObject(readyEvent_.Get(), 60000));
        return child;
    }

    std::vector<std::string> Messages() const {
        std::vector<std::string> messages;
        for (const auto& fields : ReadLogEntries(logPath_))
            messages.push_back(fields.front() + " " + fields.back());
        return messages;
    }

    ScratchFolder folder_{"logholder"};
    std::string logPath_ = folder_ / (UniqueName("Held") + ".log");
    // "hold" arguments: the child owns the mutex until the test sets releaseEvent_.
    std::string HoldArguments() const {
        return "hold " + Quote(logPath_) + " " + ready_ + " " + release_;
    }

    std::string ready_ = UniqueName("owner");
    std::string release_ = UniqueName("release");
    FileHandle readyEvent_;
    FileHandle releaseEvent_;
};

DWORD WINAPI LogOneEntry(void*) {
    LogMessage(LogSeverity::Info, L"C", Source, 2, L"waited for the mutex");
    return 0;
}

TEST_F(LogMutexHolder, MutexAbandonedByADeadWriterCountsAsTaken) {
    LogMessage(LogSeverity::Info, L"C", Source, 1, L"before");
    StartedProcess child = StartOwner("die " + Quote(logPath_) + " " + ready_);
    EXPECT_EQ(3, child.Wait());
    LogMessage(LogSeverity::Info, L"C", Source, 2, L"after the owner died");
    LogMessage(LogSeverity::Info, L"C", Source, 3, L"and on");
    EXPECT_EQ((std::vector<std::string>{"0 before", "1 after the owner died", "2 and on"}),
              Messages());
    EXPECT_EQ(15u, g_logSettings.severityMask);
    // The entry took the abandoned mutex and let it go: it is free now, where
    // a probe before the entry would have found it abandoned.
    EXPECT_STREQ("free", MutexProbeName(ProbeMutex(g_logState.mutex.Get())));
}

TEST_F(LogMutexHolder, EntryWaitsWhileAnotherProcessOwnsTheMutex) {
    LogMessage(LogSeverity::Info, L"C", Source, 1, L"before");
    StartedProcess child = StartOwner(HoldArguments());
    FileHandle writer(::CreateThread(nullptr, 0, LogOneEntry, nullptr, 0, nullptr));
    ASSERT_TRUE(writer);
    // The owner holds on until it is told to let go: for these two seconds
    // the entry must neither be finished nor in the file.
    EXPECT_EQ(WAIT_TIMEOUT, ::WaitForSingleObject(writer.Get(), 2000)) << "did not wait";
    EXPECT_EQ((std::vector<std::string>{"0 before"}), Messages());
    ::SetEvent(releaseEvent_.Get());
    ASSERT_EQ(WAIT_OBJECT_0, ::WaitForSingleObject(writer.Get(), 60000));
    EXPECT_EQ(0, child.Wait());
    EXPECT_EQ((std::vector<std::string>{"0 before", "1 waited for the mutex"}), Messages());
    EXPECT_EQ(15u, g_logSettings.severityMask);
}

TEST_F(LogMutexHolder, OwnerPastTheLimitMakesTheWaiterDropItsEntryAndStop) {
    LogMessage(LogSeverity::Info, L"C", Source, 1, L"before");
    StartedProcess child = StartOwner(HoldArguments());
    LogMessage(LogSeverity::Info, L"C", Source, 2, L"dropped after 15 seconds");
    EXPECT_EQ(0u, g_logSettings.severityMask);
    EXPECT_EQ(1u, g_logState.entryCount);
    // The owner still owns the mutex and releases it when told to.
    EXPECT_EQ(WAIT_TIMEOUT, ::WaitForSingleObject(child.Handle(), 0));
    ::SetEvent(releaseEvent_.Get());
    EXPECT_EQ(0, child.Wait());
    LogMessage(LogSeverity::Error, L"C", Source, 3, L"not even attempted");
    EXPECT_EQ(1u, g_logState.entryCount);
    EXPECT_EQ((std::vector<std::string>{"0 before"}), Messages());
}

TEST(LogDebuggerCopy, EveryEntryGoesToTheDebuggerInTheAnsiCodePage) {
    ScratchFolder folder("logtrace");
    std::string logPath = folder / "trace.log";
    std::vector<std::string> texts;
    EXPECT_EQ(0, RunUnderDebugger(ChildProgram() + " trace " + Quote(logPath) + " 42 0", texts));
    std::wstring entry = L"Info\tTrace\tfirst \x00E9\x20AC\x4E00\r\n";
    ASSERT_EQ(1u, texts.size());
    EXPECT_EQ(".\\Child\x80(42):\t" + Narrow(entry), texts[0]);
    auto entries = ReadLogEntries(logPath);
    ASSERT_EQ(1u, entries.size());
    EXPECT_EQ(ToUtf8(L"first \x00E9\x20AC\x4E00"), entries[0][2]) << "the file keeps the text";
}

TEST(LogDebuggerCopy, EntryThatCannotBeWrittenStillReachesTheDebugger) {
    ScratchFolder folder("logtrace");
    std::string logPath = folder / "blocked.log";
    std::vector<std::string> texts;
    EXPECT_EQ(0, RunUnderDebugger(ChildProgram() + " trace " + Quote(logPath) + " -7 1", texts));
    ASSERT_EQ(2u, texts.size()) << "the third entry is never attempted";
    EXPECT_EQ(".\\Child\x80(-7):\t" + Narrow(L"Info\tTrace\tfirst \x00E9\x20AC\x4E00\r\n"),
              texts[0]);
    EXPECT_EQ(".\\Child\x80(-6):\tWarning\tTrace\tsecond\r\n", texts[1]);
    auto entries = ReadLogEntries(logPath);
    ASSERT_EQ(1u, entries.size());
    EXPECT_EQ("Info", entries[0][0]);
}

}  // namespace
