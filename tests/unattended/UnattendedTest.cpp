// The shipped sxsmender.exe under Wine with a display, where a message box
// really shows and waits (run-with-display.sh gives this program an X
// server and a prefix of its own). Started into a window station of its own
// that no one sees, as a deployment system's service account would start it,
// the program shows nothing and exits at once with its result; started on
// the user's desktop, it shows its box until a key closes it. What the shell
// decides to show is seen where it decides it, in this process, through the
// shell's seam: the browser stand-in of the prefix writes its record only
// after the program has gone, so it cannot tell that nothing was opened.
#include "NamedCases.h"
#include "SavedSeam.h"
#include "ShellSystemCalls.h"
#include "ShippedRun.h"
#include "SxsMender.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

const char* const Caption = "Quorvant Sxs Mender Tool";
const char* const ArticleAddress = "https://support.quorvant.com/ArticleViewer/511";
const std::string NotShown =
    "The window station is not visible: no message box is shown and no support article is "
    "opened.";

// A window station that no one sees, with a desktop "Service" in it.
class InvisibleStation {
public:
    InvisibleStation()
        : station_(::CreateWindowStationA(Name, 0, WINSTA_ALL_ACCESS, nullptr)) {
        if (!station_) return;
        // A desktop belongs to the window station of the process that makes it.
        HWINSTA own = ::GetProcessWindowStation();
        if (!::SetProcessWindowStation(station_.Get())) return;
        desktop_.Reset(::CreateDesktopA("Service", nullptr, nullptr, 0, GENERIC_ALL, nullptr));
        ::SetProcessWindowStation(own);
    }
    bool Made() const { return station_ && desktop_; }
    bool Visible() const {
        USEROBJECTFLAGS flags = {};
        DWORD needed = 0;
        ::GetUserObjectInformationA(station_.Get(), UOI_FLAGS, &flags, sizeof(flags), &needed);
        return (flags.dwFlags & WSF_VISIBLE) != 0;
    }
    HWINSTA Get() const { return station_.Get(); }
    static std::string Desktop() { return std::string(Name) + "\\Service"; }

private:
    static constexpr const char* Name = "SxsMenderUnattended";
    WindowStationHandle station_;
    DesktopHandle desktop_;
};

class UnattendedRun : public ShippedRun {
protected:
    void SetUp() override {
        ShippedRun::SetUp();
        LogEverything();
        RemovePath(OpenedUrlsFile());
        // Result 3: the box, and after it the support article.
        store.InstallAll();
        store.RemoveDll(RowSp1Res);
    }

    bool Logged(const std::string& message) const {
        for (const ChildLogEntry& entry : Log().Entries())
            if (entry.message == message) return true;
        return false;
    }
};

TEST_F(UnattendedRun, InAnInvisibleWindowStationNothingIsShownAndTheResultReturns) {
    InvisibleStation station;
    ASSERT_TRUE(station.Made());
    ASSERT_FALSE(station.Visible());

    const std::string desktop = InvisibleStation::Desktop();
    StartOptions options;
    options.desktop = desktop.c_str();
    StartedProcess run = Start(options);
    ASSERT_TRUE(run);
    // A box there would wait for ever; the bound only ends a failed test.
    ASSERT_TRUE(run.HasExited(60000)) << "the program waits in the invisible window station";
    EXPECT_EQ(3, run.ExitCode());
    // The entry comes between the result and the end of the run.
    const std::vector<ChildLogEntry> entries = Log().Entries();
    size_t at = 1;
    while (at + 1 < entries.size() && entries[at].message != NotShown) ++at;
    ASSERT_LT(at + 1, entries.size()) << "no entry about the invisible window station";
    EXPECT_EQ("Info", entries[at].severity);
    EXPECT_EQ("SxsMender", entries[at].category);
    EXPECT_EQ(".\\SxsMender", entries[at].sourceFile);
    EXPECT_EQ(424, entries[at].line);
    EXPECT_EQ(419, entries[at - 1].line);
    EXPECT_EQ(429, entries[at + 1].line);
}

TEST_F(UnattendedRun, OnTheUsersDesktopTheBoxWaitsForTheUser) {
    StartedProcess run = Start();
    ASSERT_TRUE(run);
    HWND box = nullptr;
    // Polls for the box while the program runs, at most a minute.
    for (int i = 0; i < 600 && !box && !run.HasExited(100); ++i)
        box = ::FindWindowA(nullptr, Caption);
    ASSERT_TRUE(box) << "no message box appeared";
    EXPECT_FALSE(run.HasExited());
    EXPECT_EQ("", ReadFileBytes(OpenedUrlsFile()));  // the article waits for the box

    ::PostMessageA(box, WM_KEYDOWN, VK_RETURN, 0);
    ::PostMessageA(box, WM_KEYUP, VK_RETURN, 0);
    ASSERT_TRUE(run.HasExited(60000)) << "the box did not close";
    EXPECT_EQ(3, run.ExitCode());
    EXPECT_FALSE(Logged(NotShown));
    EXPECT_EQ(std::string(ArticleAddress) + "\n", AwaitOpenedUrls());
}

// On the user's desktop, where a box would wait for a key, /quiet shows
// none: the program ends by itself with its result. So does the usage with
// /quiet where the program has no standard output and no console to write
// it to.
struct QuietCase {
    const char* name;
    const char* arguments;
    int exitCode;
};
const QuietCase QuietCases[] = {
    {"quiet", "/quiet", 3},
    {"quiet_upper_case_dash", "-QUIET", 3},
    {"verify_quiet", "/verify /quiet", 3},
    {"help_quiet", "/? /quiet", 87},
    {"typo_quiet", "/quiet /qiuet", 87},
};

class QuietRun : public UnattendedRun, public ::testing::WithParamInterface<QuietCase> {};

TEST_P(QuietRun, OnTheUsersDesktopShowsNoBox) {
    StartOptions options;
    options.folder = program_.Path().c_str();
    options.output = nullptr;
    StartedProcess run("\"" + exe_ + "\" " + GetParam().arguments, options);
    ASSERT_TRUE(run);
    // A box would wait for ever; the bound only ends a failed test.
    ASSERT_TRUE(run.HasExited(60000)) << "the program waits on the desktop";
    EXPECT_EQ(GetParam().exitCode, run.ExitCode());
    EXPECT_FALSE(Logged(NotShown));
}

INSTANTIATE_TEST_SUITE_P(, QuietRun, ::testing::ValuesIn(QuietCases), CaseName());

// Without /quiet, the usage that has nowhere else to go shows in a box,
// which waits for the user.
TEST_F(UnattendedRun, UsageOnTheUsersDesktopWaitsInABox) {
    StartOptions options;
    options.folder = program_.Path().c_str();
    options.output = nullptr;
    StartedProcess run("\"" + exe_ + "\" /?", options);
    ASSERT_TRUE(run);
    HWND box = nullptr;
    // Polls for the box while the program runs, at most a minute.
    for (int i = 0; i < 600 && !box && !run.HasExited(100); ++i)
        box = ::FindWindowA(nullptr, Caption);
    ASSERT_TRUE(box) << "no message box appeared";
    EXPECT_FALSE(run.HasExited());
    ::PostMessageA(box, WM_KEYDOWN, VK_RETURN, 0);
    ::PostMessageA(box, WM_KEYUP, VK_RETURN, 0);
    ASSERT_TRUE(run.HasExited(60000)) << "the box did not close";
    EXPECT_EQ(87, run.ExitCode());
    EXPECT_TRUE(Log().Entries().empty());
}

// --- The shell's decision, in this process, through its seam. ---

std::vector<std::string> g_shown;

int WINAPI RecordBox(HWND, LPCSTR, LPCSTR caption, UINT) {
    g_shown.push_back(std::string("box ") + caption);
    return IDOK;
}

HINSTANCE WINAPI RecordOpen(HWND, LPCSTR verb, LPCSTR file, LPCSTR, LPCSTR, INT) {
    g_shown.push_back(std::string(verb) + " " + file);
    return reinterpret_cast<HINSTANCE>(33);
}

RepairResult CriticalFilesMissing(const char*) { return RepairCriticalMissing; }

TEST(UnattendedShell, ShowsNothingWithQuietOnTheUsersStation) {
    const SavedSeam box(GetShellSystemCalls().messageBox, RecordBox);
    const SavedSeam open(GetShellSystemCalls().shellExecute, RecordOpen);
    g_shown.clear();
    RunOptions quiet;
    quiet.quiet = true;
    EXPECT_EQ(3, RunSxsMender(::GetModuleHandleA(nullptr), CriticalFilesMissing, quiet));
    EXPECT_EQ(std::vector<std::string>(), g_shown);
}

TEST(UnattendedShell, ShowsNothingWhereNoOneSeesItAndBothOnTheUsersStation) {
    InvisibleStation invisible;
    ASSERT_TRUE(invisible.Made());
    const HWINSTA own = ::GetProcessWindowStation();
    struct Case {
        const char* name;
        HWINSTA station;
        std::vector<std::string> shown;
    } const cases[] = {
        {"invisible window station", invisible.Get(), {}},
        {"the user's window station", own,
         {std::string("box ") + Caption, std::string("open ") + ArticleAddress}},
    };
    const SavedSeam box(GetShellSystemCalls().messageBox, RecordBox);
    const SavedSeam open(GetShellSystemCalls().shellExecute, RecordOpen);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_shown.clear();
        const bool entered = ::SetProcessWindowStation(c.station) != FALSE;
        EXPECT_TRUE(entered);
        if (!entered) continue;
        const int result = RunSxsMender(::GetModuleHandleA(nullptr), CriticalFilesMissing);
        ::SetProcessWindowStation(own);
        EXPECT_EQ(3, result);
        EXPECT_EQ(c.shown, g_shown);
    }
}

}  // namespace
