// The log file is written only where it is a plain file of its own: a hard
// or symbolic link in its place (made from the Linux side, as Wine makes
// none), one that leads nowhere too, or a device, is a log that cannot be
// opened; nothing is created where a link points. Logging goes off and
// the file the link points at keeps its bytes, whether the header empties
// the log, appends to it, or an entry comes first.
#include "HostFiles.h"
#include "LogOutput.h"
#include "LogSystemCalls.h"
#include "LogTestSetup.h"
#include "SavedSeam.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

namespace {

const char* const Source = ".\\LogFileLinkTest";
const std::string OutsideBytes = "127.0.0.1";  // 9 bytes, as a hosts file might hold

struct Start {
    const char* name;
    bool writeHeader;
    bool alwaysAppend;
};
const Start Starts[] = {
    {"header that empties the log", true, false},
    {"header that appends", true, true},
    {"entry without a header", false, false},
};

class LogFileLinks : public ::testing::Test {
protected:
    // A link that a failed test leaves, a dangling one too, goes from the
    // host's side.
    void TearDown() override {
        ResetTestLog();
        RunOnHost("rm -f '" + UnixPath(logPath_) + "' '" + UnixPath(linkedFolder_) + "'");
    }

    // Starts the log at `logPath` and logs one entry; true when logging is
    // off afterwards.
    bool StartAndLog(const Start& start, const std::string& logPath) {
        LogSetup setup;
        setup.logPath = logPath;
        setup.writeHeader = start.writeHeader;
        setup.alwaysAppend = start.alwaysAppend;
        EXPECT_TRUE(StartTestLog(setup));
        LogMessage(LogSeverity::Error, L"C", Source, 1, L"an entry");
        const bool off = g_logSettings.severityMask == 0;
        ResetTestLog();
        return off;
    }

    ScratchFolder folder_{"loglinks"};
    ScratchFolder outside_{"loglinks-outside"};
    const std::string logPath_ = folder_ / "linked.log";
    const std::string linkedFolder_ = folder_ / "elsewhere";  // leads to outside_
};

TEST_F(LogFileLinks, LinkInPlaceOfTheLogIsNoLogAndItsTargetKeepsItsBytes) {
    for (bool symbolic : {false, true}) {
        for (const Start& start : Starts) {
            SCOPED_TRACE(std::string(symbolic ? "symbolic link, " : "hard link, ") + start.name);
            const std::string target = outside_ / "hosts";
            ASSERT_TRUE(WriteFileBytes(target, OutsideBytes));
            RunOnHost("rm -f '" + UnixPath(logPath_) + "'");
            ASSERT_TRUE(LinkOnHost(target, logPath_, symbolic));
            EXPECT_TRUE(StartAndLog(start, logPath_)) << "logging stayed on";
            EXPECT_EQ(OutsideBytes, ReadFileBytes(target));
        }
    }
}

// The same starts on a plain file: the log is written (and so the links'
// case above is no log that fails for another reason).
TEST_F(LogFileLinks, PlainFileInPlaceOfTheLogIsWritten) {
    for (const Start& start : Starts) {
        SCOPED_TRACE(start.name);
        ASSERT_TRUE(WriteFileBytes(logPath_, "old entry\r\n"));
        EXPECT_FALSE(StartAndLog(start, logPath_)) << "logging went off";
        const std::string log = ReadFileBytes(logPath_);
        EXPECT_EQ(start.writeHeader && !start.alwaysAppend ? std::string::npos : 0u,
                  log.find("old entry\r\n"));
        EXPECT_NE(std::string::npos, log.find("an entry\r\n"));
    }
}

// The path of the file opened has the folders' long names; a log path that
// names its folder by its short name still names the log's own file.
TEST_F(LogFileLinks, PlainFileNamedThroughAShortFolderNameIsWritten) {
    char shortFolder[MAX_PATH] = {};
    ASSERT_NE(0u, ::GetShortPathNameA(folder_.Path().c_str(), shortFolder, MAX_PATH));
    ASSERT_NE(folder_.Path(), shortFolder) << "no short name here";
    const std::string shortPath = std::string(shortFolder) + "\\linked.log";
    for (const Start& start : Starts) {
        SCOPED_TRACE(start.name);
        EXPECT_FALSE(StartAndLog(start, shortPath)) << "logging went off";
        EXPECT_NE(std::string::npos, ReadFileBytes(logPath_).find("an entry\r\n"));
    }
}

// A folder that leads elsewhere (a junction, a SUBST or mapped drive; here a
// link made from the host) is where the administrator put the log: a plain
// file in it is written, in the folder it leads to. A link in place of the
// log is still no log there.
TEST_F(LogFileLinks, InAFolderThatLeadsElsewhereOnlyAPlainFileIsALog) {
    ASSERT_TRUE(LinkOnHost(outside_.Path(), linkedFolder_, true));
    const std::string logThere = outside_ / "linked.log";
    const std::string target = outside_ / "hosts";
    for (bool fileIsALink : {false, true}) {
        for (const Start& start : Starts) {
            SCOPED_TRACE(std::string(fileIsALink ? "link, " : "plain file, ") + start.name);
            ASSERT_TRUE(WriteFileBytes(target, OutsideBytes));
            RunOnHost("rm -f '" + UnixPath(logThere) + "'");
            if (fileIsALink) {
                ASSERT_TRUE(LinkOnHost(target, logThere, true));
            }
            EXPECT_EQ(fileIsALink, StartAndLog(start, linkedFolder_ + "\\linked.log"))
                << "logging off";
            EXPECT_EQ(OutsideBytes, ReadFileBytes(target));
            if (!fileIsALink) {
                EXPECT_NE(std::string::npos, ReadFileBytes(logThere).find("an entry\r\n"));
            }
        }
    }
    RunOnHost("rm -f '" + UnixPath(logThere) + "'");
}

TEST_F(LogFileLinks, DeviceInPlaceOfTheLogIsNoLog) {
    for (const Start& start : Starts) {
        SCOPED_TRACE(start.name);
        EXPECT_TRUE(StartAndLog(start, "nul")) << "logging stayed on";
    }
}

// A symbolic link to a file that does not exist: an open that creates a
// missing file would create it where the link points.
TEST_F(LogFileLinks, LinkThatLeadsNowhereIsNoLogAndCreatesNothing) {
    const std::string target = outside_ / "missing.log";
    ASSERT_TRUE(LinkOnHost(target, logPath_, true));
    for (const Start& start : Starts) {
        SCOPED_TRACE(start.name);
        EXPECT_TRUE(StartAndLog(start, logPath_)) << "logging stayed on";
        EXPECT_FALSE(PathExists(target)) << "created where the link points";
        RemovePath(target);
    }
}

// Where nothing stands, the log is created.
TEST_F(LogFileLinks, MissingLogIsCreated) {
    for (const Start& start : Starts) {
        SCOPED_TRACE(start.name);
        RemovePath(logPath_);
        EXPECT_FALSE(StartAndLog(start, logPath_)) << "logging went off";
        EXPECT_NE(std::string::npos, ReadFileBytes(logPath_).find("an entry\r\n"));
    }
}

// Another writer of the same file, under another name of it and so another
// log mutex, creates it between this writer's look for it and its creation.
HANDLE WINAPI CreatedMeanwhile(LPCSTR path, DWORD access, DWORD share,
                               LPSECURITY_ATTRIBUTES security, DWORD disposition, DWORD flags,
                               HANDLE model) {
    if (disposition == CREATE_NEW) WriteFileBytes(path, "the other writer's entry\r\n");
    return ::CreateFileA(path, access, share, security, disposition, flags, model);
}

TEST_F(LogFileLinks, LogThatAnotherWriterCreatesMeanwhileIsWritten) {
    for (const Start& start : Starts) {
        SCOPED_TRACE(start.name);
        RemovePath(logPath_);
        bool off;
        {
            const SavedSeam create(GetLogSystemCalls().createFile, CreatedMeanwhile);
            off = StartAndLog(start, logPath_);
        }
        EXPECT_FALSE(off) << "logging went off";
        const std::string log = ReadFileBytes(logPath_);
        EXPECT_EQ(start.writeHeader && !start.alwaysAppend ? std::string::npos : 0u,
                  log.find("the other writer's entry\r\n"));
        EXPECT_NE(std::string::npos, log.find("an entry\r\n"));
    }
}

}  // namespace
