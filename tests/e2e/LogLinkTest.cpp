// The shipped sxsmender.exe with logging on and its log at the default place
// (sxsmender.log beside it), where a hard or symbolic link to a file outside
// (made from the Linux side) stands: the file keeps its bytes, with and
// without AlwaysAppend, and the run's outcome is that of the store. A link
// to a file that does not exist creates nothing where it points; where
// nothing stands the log is created, and a plain log is continued or
// started anew.
#include "HostFiles.h"
#include "ShippedRun.h"

#include <gtest/gtest.h>

namespace {

const char* const ExeKey = "Software\\Quorvant\\Logging\\sxsmender.exe";
const std::string OutsideBytes = "127.0.0.1";  // 9 bytes, as a hosts file might hold

enum class Place { Nothing, PlainFile, HardLink, SymbolicLink, LinkToNothing };

const char* Name(Place place) {
    switch (place) {
    case Place::Nothing: return "nothing";
    case Place::PlainFile: return "plain file";
    case Place::HardLink: return "hard link";
    case Place::SymbolicLink: return "symbolic link";
    case Place::LinkToNothing: return "symbolic link to nothing";
    }
    return "";
}

class LogLink : public ShippedRun {
protected:
    void SetUp() override {
        ShippedRun::SetUp();
        if (HasFatalFailure()) return;
        LogEverything();
        // The default place: no LogFilePath value. The header as by default.
        ASSERT_TRUE(DeleteRegistryValue(HKEY_LOCAL_MACHINE, ExeKey, "LogFilePath"));
        SetRegistryDword(HKEY_LOCAL_MACHINE, ExeKey, "FullHeader", 1);
        SetRegistryDword(HKEY_LOCAL_MACHINE, ExeKey, "ColumnNames", 1);
    }
    // A link that a failed test leaves goes from the host's side.
    void TearDown() override { RunOnHost("rm -f '" + UnixPath(logPath_) + "'"); }

    // Runs the copy over what stands at the log's place (Run would remove it).
    int RunOverTheLogsPlace() const { return Start().Wait(); }

    ScratchFolder outside_{"loglink-outside"};
    std::string logPath_ = program_ / "sxsmender.log";
};

TEST_F(LogLink, FileALinkAtTheLogsPlacePointsAtKeepsItsBytes) {
    const std::string target = outside_ / "hosts";
    const std::string missing = outside_ / "missing.log";
    for (DWORD alwaysAppend : {0u, 1u}) {
        for (Place place : {Place::Nothing, Place::PlainFile, Place::HardLink,
                            Place::SymbolicLink, Place::LinkToNothing}) {
            SCOPED_TRACE(testing::Message() << "AlwaysAppend " << alwaysAppend << ", "
                                            << Name(place));
            SetRegistryDword(HKEY_LOCAL_MACHINE, ExeKey, "AlwaysAppend", alwaysAppend);
            ASSERT_TRUE(RunOnHost("rm -f '" + UnixPath(logPath_) + "'"));
            ASSERT_TRUE(WriteFileBytes(target, OutsideBytes));
            RemovePath(missing);
            if (place == Place::PlainFile) {
                ASSERT_TRUE(WriteFileBytes(logPath_, OutsideBytes + "\r\n"));
            } else if (place == Place::LinkToNothing) {
                ASSERT_TRUE(LinkOnHost(missing, logPath_, true));
            } else if (place != Place::Nothing) {
                ASSERT_TRUE(LinkOnHost(target, logPath_, place == Place::SymbolicLink));
            }
            store.InstallAll();
            store.WriteManifest(4, "broken");

            EXPECT_EQ(1, RunOverTheLogsPlace());
            EXPECT_TRUE(store.ManifestCorrect(4));
            EXPECT_EQ(OutsideBytes, ReadFileBytes(target));
            EXPECT_FALSE(PathExists(missing)) << "created where the link points";
            if (place == Place::PlainFile || place == Place::Nothing) {
                // The log of this run, after the old text or in its place.
                const std::string log = ReadFileBytes(logPath_);
                EXPECT_EQ(alwaysAppend && place == Place::PlainFile ? 0u : std::string::npos,
                          log.find(OutsideBytes));
                EXPECT_NE(std::string::npos, log.find("Logging started: "));
                EXPECT_NE(std::string::npos, log.find("Terminating module."));
            }
        }
    }
}

}  // namespace
