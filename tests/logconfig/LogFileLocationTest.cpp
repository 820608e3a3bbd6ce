// The log file's location, the mutex named after it, and the header written
// only by the process that creates the mutex.
#include "ConfigCase.h"

#include <gtest/gtest.h>

namespace {

const std::string DefaultColumnLine = "ThreadID\tModuleName\tSeverity\tCategory\tMessage";

using LogFileLocationTest = ConfigTest;

TEST_F(LogFileLocationTest, LogFilePathOrTheDefaultBesideTheExecutable) {
    std::string client = Client("cfgclient.exe");
    std::string defaultPath = LowerCase(*scratch_ / "cfgclient.log");
    CreateFolders(*scratch_ / "Logs");
    // A current directory so deep that a relative name no longer fits.
    std::string deep = *scratch_ / (std::string(70, 'd') + "\\" + std::string(70, 'e'));
    CreateFolders(deep);

    struct Case {
        const char* name;
        DWORD type;
        std::string data;
        std::string currentDirectory;
        std::string logFilePath;
        std::string logFileName;
    } const cases[] = {
        {"absolute, lower-cased", REG_SZ, TextData(*scratch_ / "Logs\\Mender.LOG"), "",
         LowerCase(*scratch_ / "logs\\mender.log"), "mender.log"},
        {"relative to the current directory", REG_SZ, TextData("Logs\\Rel.Log"), scratch_->Path(),
         LowerCase(*scratch_ / "logs\\rel.log"), "rel.log"},
        {"REG_EXPAND_SZ is not used", REG_EXPAND_SZ, TextData("%TEMP%\\x.log"), "", defaultPath,
         "cfgclient.log"},
        {"REG_DWORD is not used", REG_DWORD, DwordData(1), "", defaultPath, "cfgclient.log"},
        {"empty text names no file", REG_SZ, TextData(""), "", defaultPath, "cfgclient.log"},
        {"a folder names no file", REG_SZ, TextData(*scratch_ / "Logs\\"), "", defaultPath,
         "cfgclient.log"},
        {"longer than the buffer", REG_SZ, TextData("C:\\" + std::string(300, 'x') + ".log"), "",
         defaultPath, "cfgclient.log"},
        {"260 characters without a terminator", REG_SZ, std::string(260, 'a'), "", defaultPath,
         "cfgclient.log"},
        {"full path too long", REG_SZ, TextData(std::string(100, 'f') + ".log"), deep,
         defaultPath, "cfgclient.log"},
    };
    std::string key = ExecutableKey("cfgclient.exe");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DeleteRegistryTree(HKEY_LOCAL_MACHINE, key);
        SetValue(key, "LogFilePath", c.type, c.data);
        ClientReport report =
            Run(client, {}, c.currentDirectory.empty() ? nullptr : c.currentDirectory.c_str());
        EXPECT_EQ("1", report["result"]);
        EXPECT_EQ(c.logFilePath, report["logFilePath"]);
        EXPECT_EQ(c.logFileName, report["logFileName"]);
        EXPECT_EQ("7", report["severityMask"]);
        ExpectHeader(FileLines(c.logFilePath), DefaultColumnLine);
        RemovePath(c.logFilePath);
        EXPECT_EQ(1u, ReadValues(key).count("LogFilePath")) << "left as it was";
    }
}

TEST_F(LogFileLocationTest, HeaderFlagsAreReadFromTheExecutableKey) {
    struct Flag {
        const char* name;
        DWORD type;
        std::string data;
    };
    struct Case {
        const char* name;
        std::vector<Flag> flags;
        bool appended;    // the earlier content stays
        bool fullHeader;  // the empty line, Logging started, the empty line
        bool columnNames;
    } const cases[] = {
        {"defaults", {}, false, true, true},
        {"append", {{"AlwaysAppend", REG_DWORD, DwordData(1)}}, true, true, true},
        {"append as text counts as 0", {{"AlwaysAppend", REG_SZ, TextData("1")}}, false, true,
         true},
        {"no full header", {{"FullHeader", REG_DWORD, DwordData(0)}}, false, false, true},
        {"no column names", {{"ColumnNames", REG_DWORD, DwordData(0)}}, false, true, false},
        {"flags as text count as missing",
         {{"FullHeader", REG_SZ, TextData("0")}, {"ColumnNames", REG_BINARY, DwordData(0)}},
         false, true, true},
        {"nothing at all",
         {{"FullHeader", REG_DWORD, DwordData(0)}, {"ColumnNames", REG_DWORD, DwordData(0)}},
         false, false, false},
    };
    std::string key = ExecutableKey("cfgclient.exe");
    std::string client = Client("cfgclient.exe");
    std::string log = *scratch_ / "cfgclient.log";
    const std::string earlier = "earlier entry\r\n";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DeleteRegistryTree(HKEY_LOCAL_MACHINE, key);
        for (const Flag& flag : c.flags) SetValue(key, flag.name, flag.type, flag.data);
        ASSERT_TRUE(WriteFileBytes(log, earlier));
        ClientReport report = Run(client);
        EXPECT_EQ("7", report["severityMask"]);
        std::string text = ReadFileBytes(log);
        std::string header = text;
        if (c.appended) {
            ASSERT_EQ(0u, text.find(earlier));
            header = text.substr(earlier.size());
        }
        std::string expected;
        if (c.fullHeader) {
            size_t end = header.find("Z\r\n\r\n");
            ASSERT_NE(std::string::npos, end) << header;
            EXPECT_EQ(0u, header.find("\r\nLogging started: ")) << header;
            expected = header.substr(0, end + 5);
        }
        if (c.columnNames) expected += "ThreadID\tModuleName\tSeverity\tCategory\tMessage\r\n";
        EXPECT_EQ(expected, header);
        for (const Flag& flag : c.flags)
            EXPECT_EQ(flag.type, ReadValues(key)[flag.name].type) << "not written";
    }
}

TEST_F(LogFileLocationTest, MissingLogFolderTurnsLoggingOff) {
    if (PathExists("C:\\Logs")) GTEST_SKIP() << "C:\\Logs exists in this prefix";
    SetValue(ExecutableKey("cfgclient.exe"), "LogFilePath", REG_SZ, TextData("C:\\Logs\\Mender.LOG"));
    std::string client = Client("cfgclient.exe");
    ClientReport report = Run(client, {"--log", "SxsMender"});
    EXPECT_EQ("1", report["result"]) << "a failed header still initialises";
    EXPECT_EQ("1", report["initialized"]);
    EXPECT_EQ("c:\\logs\\mender.log", report["logFilePath"]);
    EXPECT_EQ("mender.log", report["logFileName"]);
    EXPECT_EQ("0", report["severityMask"]);
    EXPECT_EQ("1", report["mutex"]);
    EXPECT_EQ("free", report["mutexProbe"]) << "released after the failed header";
    EXPECT_FALSE(PathExists("C:\\Logs"));
}

TEST_F(LogFileLocationTest, MutexNameThatWouldNotFitFails) {
    // "Quorvant Log File " and a 249-character file name is 267 characters.
    std::string name = std::string(245, 'm') + ".log";
    SetValue(ExecutableKey("cfgclient.exe"), "LogFilePath", REG_SZ, TextData("C:\\" + name));
    std::string client = Client("cfgclient.exe");
    // Every further call fails the same way, after the columns step: each
    // starts the column list afresh.
    ClientReport report = Run(client, {"--init-again", "3", "--categories", "w:Module"});
    EXPECT_EQ("0", report["result"]);
    EXPECT_EQ("000", report["again"]);
    EXPECT_EQ("5", report["columnCount"]);
    EXPECT_EQ("ThreadID,ModuleName,Severity,Category,Message", report["columns"]);
    EXPECT_EQ("0", report["initialized"]);
    EXPECT_EQ("0", report["severityMask"]);
    EXPECT_EQ("0", report["mutex"]);
    EXPECT_EQ("0", report["category:w:Module"]);
    EXPECT_FALSE(PathExists("C:\\" + name));
}

TEST_F(LogFileLocationTest, SecondProcessOnTheSameLogWritesNoHeader) {
    // Two executables, one log file name (in different case): one mutex.
    std::string first = Client("cfgclient.exe");
    std::string second = Client("cfgother.exe");
    std::string log = *scratch_ / "shared.log";
    SetValue(ExecutableKey("cfgclient.exe"), "LogFilePath", REG_SZ, TextData(log));
    SetValue(ExecutableKey("cfgother.exe"), "LogFilePath", REG_SZ,
             TextData(*scratch_ / "SHARED.LOG"));
    ASSERT_TRUE(WriteFileBytes(log, "earlier run\r\n"));

    // The first process logs an entry before the second one starts: a
    // second header, emptying the file, would take it away.
    std::string hold = "SxsLogConfigHold-" + std::to_string(::GetCurrentProcessId());
    RunningClient running(
        CommandLine(first, *scratch_ / "first.txt", {"--log", "Module", "--hold", hold}), hold);
    ASSERT_TRUE(running.Ready(60000));
    std::vector<std::string> afterFirst = FileLines(log);
    ExpectHeader(afterFirst, DefaultColumnLine);
    EXPECT_EQ(5u, afterFirst.size()) << "the first process emptied the file";

    ClientReport report = Run(second, {"--log", "SxsMender"});
    EXPECT_EQ("1", report["result"]);
    EXPECT_EQ("7", report["severityMask"]);
    EXPECT_EQ("shared.log", report["logFileName"]);
    EXPECT_EQ("free", report["mutexProbe"]);
    EXPECT_EQ(0, running.Finish());

    std::vector<std::string> lines = FileLines(log);
    ExpectHeader(lines, DefaultColumnLine);
    ASSERT_EQ(6u, lines.size()) << "no second header, the file not emptied";
    const struct {
        const char* module;
        const char* message;
    } entries[] = {{"cfgclient.exe", "entry from Module"},
                   {"cfgother.exe", "entry from SxsMender"}};
    for (size_t at = 0; at < 2; ++at) {
        std::vector<std::string> entry = SplitFields(lines[4 + at]);
        ASSERT_EQ(5u, entry.size());
        EXPECT_EQ(entries[at].module, entry[1]);
        EXPECT_EQ(entries[at].message, entry[4]);
    }
}

TEST_F(LogFileLocationTest, ExistingMutexMeansNoHeaderAndNoWait) {
    // A process that holds the mutex owned: the client neither waits for it
    // nor writes a header, and is still on.
    std::string client = Client("cfgclient.exe");
    ASSERT_TRUE(WriteFileBytes(*scratch_ / "cfgclient.log", "kept\r\n"));
    HANDLE mutex = ::CreateMutexA(nullptr, TRUE, "Quorvant Log File cfgclient.log");
    ASSERT_TRUE(mutex != nullptr);
    ClientReport report = Run(client);
    ::ReleaseMutex(mutex);
    ::CloseHandle(mutex);
    EXPECT_EQ("1", report["result"]);
    EXPECT_EQ("7", report["severityMask"]);
    EXPECT_EQ("1", report["mutex"]);
    EXPECT_EQ("owned", report["mutexProbe"]) << "still owned by this test";
    EXPECT_EQ("kept\r\n", ReadFileBytes(*scratch_ / "cfgclient.log"));
}

}  // namespace
