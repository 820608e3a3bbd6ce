// The shipped sxsmender.exe under Wine with a display, where a message box
// really shows and waits (run-with-display.sh gives this program an X
// server and a prefix of its own). Started into a window station of its own
// that no one sees, as a deployment system's service account would start it,
// the program shows nothing and exits at once with its result; started on
// the user's desktop, it shows its box until a key closes it.
#include "ChildLogging.h"
#include "SideBySideStore.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

const char* const Caption = "Quorvant Sxs Mender Tool";
const char* const Article = "https://support.quorvant.com/ArticleViewer/511\n";
const std::string NotShown =
    "The window station is not visible: no message box is shown and no support article is "
    "opened.";

// A started copy of the program, ended by the owner at the latest.
class Started {
public:
    Started(const std::string& exe, const char* folder, const char* desktop) {
        STARTUPINFOA startup = {};
        startup.cb = sizeof(startup);
        startup.lpDesktop = const_cast<char*>(desktop);
        std::string commandLine = "\"" + exe + "\"";
        PROCESS_INFORMATION process = {};
        if (::CreateProcessA(nullptr, &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr,
                             folder, &startup, &process)) {
            process_.Reset(process.hProcess);
            ::CloseHandle(process.hThread);
        }
    }
    ~Started() {
        if (process_ && !HasExited(0)) ::TerminateProcess(process_.Get(), 9999);
    }

    bool IsRunning() const { return process_.IsValid(); }
    bool HasExited(DWORD waitMs) const {
        return ::WaitForSingleObject(process_.Get(), waitMs) == WAIT_OBJECT_0;
    }
    int ExitCode() const {
        DWORD code = 0;
        ::GetExitCodeProcess(process_.Get(), &code);
        return static_cast<int>(code);
    }

private:
    FileHandle process_;
};

class UnattendedRun : public ::testing::Test {
protected:
    void SetUp() override {
        exe_ = folder_ / "sxsmender.exe";
        ASSERT_TRUE(::CopyFileA(SXS_SHIPPED_EXE, exe_.c_str(), FALSE));
        RemovePath(OpenedUrlsFile());
        // Result 3: the box, and after it the support article.
        store_.InstallAll();
        store_.RemoveDll(3);
    }

    bool Logged(const std::string& message) {
        for (const ChildLogEntry& entry : log_.Entries())
            if (entry.message == message) return true;
        return false;
    }

    ScratchFolder folder_{"unattended"};
    std::string exe_;
    SideBySideStore store_;
    ChildLogging log_{"sxsmender.exe", folder_ / "sxsmender.log"};
};

TEST_F(UnattendedRun, InAnInvisibleWindowStationNothingIsShownAndTheResultReturns) {
    WindowStationHandle station(
        ::CreateWindowStationA("SxsMenderUnattended", 0, WINSTA_ALL_ACCESS, nullptr));
    ASSERT_TRUE(station);
    USEROBJECTFLAGS flags = {};
    DWORD needed = 0;
    ASSERT_TRUE(::GetUserObjectInformationA(station.Get(), UOI_FLAGS, &flags, sizeof(flags),
                                            &needed));
    ASSERT_EQ(0u, flags.dwFlags & WSF_VISIBLE);
    // A desktop belongs to the window station of the process that makes it.
    HWINSTA own = ::GetProcessWindowStation();
    ASSERT_TRUE(::SetProcessWindowStation(station.Get()));
    DesktopHandle desktop(::CreateDesktopA("Service", nullptr, nullptr, 0, GENERIC_ALL, nullptr));
    ASSERT_TRUE(::SetProcessWindowStation(own));
    ASSERT_TRUE(desktop);

    Started run(exe_, folder_.Path().c_str(), "SxsMenderUnattended\\Service");
    ASSERT_TRUE(run.IsRunning());
    // A box there would wait for ever; the bound only ends a failed test.
    ASSERT_TRUE(run.HasExited(60000)) << "the program waits in the invisible window station";
    EXPECT_EQ(3, run.ExitCode());
    // The entry comes between the result and the end of the run.
    const std::vector<ChildLogEntry> entries = log_.Entries();
    size_t at = 1;
    while (at + 1 < entries.size() && entries[at].message != NotShown) ++at;
    ASSERT_LT(at + 1, entries.size()) << "no entry about the invisible window station";
    EXPECT_EQ("Info", entries[at].severity);
    EXPECT_EQ("SxsMender", entries[at].category);
    EXPECT_EQ(".\\SxsMender", entries[at].sourceFile);
    EXPECT_EQ(424, entries[at].line);
    EXPECT_EQ(419, entries[at - 1].line);
    EXPECT_EQ(429, entries[at + 1].line);
    EXPECT_EQ("", ReadFileBytes(OpenedUrlsFile()));
}

TEST_F(UnattendedRun, OnTheUsersDesktopTheBoxWaitsForTheUser) {
    Started run(exe_, folder_.Path().c_str(), nullptr);
    ASSERT_TRUE(run.IsRunning());
    HWND box = nullptr;
    // Polls for the box while the program runs, at most a minute.
    for (int i = 0; i < 600 && !box && !run.HasExited(100); ++i)
        box = ::FindWindowA(nullptr, Caption);
    ASSERT_TRUE(box) << "no message box appeared";
    EXPECT_FALSE(run.HasExited(0));
    EXPECT_EQ("", ReadFileBytes(OpenedUrlsFile()));  // the article waits for the box

    ::PostMessageA(box, WM_KEYDOWN, VK_RETURN, 0);
    ::PostMessageA(box, WM_KEYUP, VK_RETURN, 0);
    ASSERT_TRUE(run.HasExited(60000)) << "the box did not close";
    EXPECT_EQ(3, run.ExitCode());
    EXPECT_FALSE(Logged(NotShown));
    // The browser stand-in may still be writing when the program has exited.
    for (int i = 0; i < 50 && ReadFileBytes(OpenedUrlsFile()).empty(); ++i) ::Sleep(100);
    EXPECT_EQ(Article, ReadFileBytes(OpenedUrlsFile()));
}

}  // namespace
