// The log header written by the process that creates the log mutex: its
// lines for each combination of FullHeader and ColumnNames, emptying or
// continuing the file as AlwaysAppend says, and its UTC start time.
#include "LogOutput.h"
#include "LogTestSetup.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Each test starts the log in this process over a scratch file and compares the file's exact bytes
// with the expected text. Header() does one round: it seeds the file, starts the log, masks the
// start time and resets the log, so calls with different flags don't affect each other. The
// settings live in the global g_logSettings, which outlasts a test and so has to be reset after
// it. The last test also calls WriteLogHeader directly to see its failure result.
const std::vector<LogColumn> DefaultColumns = {LogColumn::ThreadID, LogColumn::ModuleName,
                                               LogColumn::Severity, LogColumn::Category,
                                               LogColumn::Message};

class LogHeaderTest : public ::testing::Test {
protected:
    // Runs before folder_ is destroyed, so a log that a test left started is reset while its
    // folder object still exists.
    void TearDown() override { ResetTestLog(); }

    // Starts the log over an existing file holding "old entry" and returns the
    // file's bytes after the header, with the start time written as <time>.
    std::string Header(bool alwaysAppend, bool fullHeader, bool columnNames,
                       std::vector<LogColumn> columns = DefaultColumns) {
        WriteFileBytes(logPath_, "old entry\r\n");
        LogSetup setup;
        setup.logPath = logPath_;
        setup.columns = std::move(columns);
        setup.alwaysAppend = alwaysAppend;
        setup.fullHeader = fullHeader;
        setup.columnNames = columnNames;
        SYSTEMTIME before, after;
        ::GetSystemTime(&before);
        EXPECT_TRUE(StartTestLog(setup));
        ::GetSystemTime(&after);
        // StartTestLog returns true even when the header can't be written, as
        // UnwritableHeaderReportsFailure shows; a severity mask of 0 is the sign of that failure.
        EXPECT_NE(0u, g_logSettings.severityMask) << "header failed";
        std::string bytes = ReadFileBytes(logPath_);
        const std::string label = "Logging started: ";
        size_t at = bytes.find(label);
        if (at != std::string::npos) {
            // 20 is the length of a time with precision 5, such as 2004-03-09T17:05:42Z.
            std::string time = bytes.substr(at + label.size(), 20);
            // Comparing as text orders the times correctly because the fields have fixed widths
            // and run from year to second. Equality is allowed, since all three times may fall in
            // the same second.
            EXPECT_LE(ToUtf8(FormatIsoDateTime(before, 5)), time);
            EXPECT_GE(ToUtf8(FormatIsoDateTime(after, 5)), time);
            EXPECT_EQ('Z', time.back()) << "UTC time";
            bytes.replace(at + label.size(), 20, "<time>");
        }
        ResetTestLog();
        return bytes;
    }

    ScratchFolder folder_{"logheader"};
    std::string logPath_ = folder_ / "Header.log";
};

TEST_F(LogHeaderTest, LinesFollowTheFlags) {
    const std::string names = "ThreadID\tModuleName\tSeverity\tCategory\tMessage\r\n";
    const std::string started = "\r\nLogging started: <time>\r\n\r\n";
    const struct {
        bool alwaysAppend, fullHeader, columnNames;
        std::string file;
    } cases[] = {
        {false, true, true, started + names},
        {true, true, true, "old entry\r\n" + started + names},
        {false, false, true, names},
        {false, true, false, started},
        {false, false, false, ""},
        {true, false, false, "old entry\r\n"},
        {true, false, true, "old entry\r\n" + names},
    };
    // The old entry depends on AlwaysAppend alone: with all three flags false no header line is
    // written, yet the file is still emptied.
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "AlwaysAppend " << c.alwaysAppend << " FullHeader "
                                        << c.fullHeader << " ColumnNames " << c.columnNames);
        EXPECT_EQ(c.file, Header(c.alwaysAppend, c.fullHeader, c.columnNames));
    }
}

TEST_F(LogHeaderTest, ColumnNamesAreWrittenAsSpelledInTheTable) {
    std::vector<LogColumn> all;
    // Going from the highest id down to 0 shows that names follow the order of setup.columns, not
    // that of the enum. A column added at the end of the enum belongs at the front of the expected
    // text.
    for (int id = LogColumnCount - 1; id >= 0; --id) all.push_back(static_cast<LogColumn>(id));
    EXPECT_EQ(
        "SourceFileLine\tSourceLine\tSourceFile\tTotalTime\tUserTime\tKernelTime\tPerfCount\t"
        "TickCount\tDateTime\tMemUsage\tProcessPath\tProcessName\tModulePath\tModuleName\t"
        "ProcessID\tThreadID\tSeverity\tCategory\tMessage\tEntry\r\n",
        Header(false, false, true, all));
}

TEST_F(LogHeaderTest, NoColumnsEndsTheHeaderWithAnEmptyLine) {
    // The braces pass an empty vector, not DefaultColumns. The names line then consists of its
    // line end alone, which is the third \r\n after the time.
    EXPECT_EQ("\r\nLogging started: <time>\r\n\r\n\r\n", Header(false, true, true, {}));
}

TEST_F(LogHeaderTest, EntriesFollowTheHeader) {
    Header(false, true, true, {LogColumn::Severity, LogColumn::Message});
    LogSetup setup;
    setup.logPath = logPath_;
    setup.columns = {LogColumn::Severity, LogColumn::Message};
    setup.alwaysAppend = true;
    StartTestLog(setup);
    WriteLogEntry(LogSeverity::Error, L"C", "f", 1, L"entry");
    std::vector<std::string> lines = SplitLines(ReadFileBytes(logPath_));
    ASSERT_EQ(9u, lines.size());
    EXPECT_EQ("Severity\tMessage", lines[3]);
    EXPECT_EQ("", lines[4]);
    EXPECT_EQ("Severity\tMessage", lines[7]);
    EXPECT_EQ("Error\tentry", lines[8]);
}

TEST_F(LogHeaderTest, UnwritableHeaderReportsFailure) {
    LogSetup setup;
    setup.logPath = folder_ / "missing\\header.log";
    // WriteLogHeader takes its path and columns from g_logSettings, so they are filled in by hand
    // for the direct call below.
    g_logSettings.columnCount = 0;
    std::strcpy(g_logSettings.logFilePath, setup.logPath.c_str());
    EXPECT_FALSE(WriteLogHeader(false, true, true));
    EXPECT_TRUE(StartTestLog(setup));
    EXPECT_EQ(0u, g_logSettings.severityMask);
    EXPECT_FALSE(PathExists(setup.logPath));
}

}  // namespace
