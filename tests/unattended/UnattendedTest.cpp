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
#include "Usage.h"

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

// The program's box once it shows, polled for while the program runs, at
// most a minute; null when none appeared.
HWND AwaitBox(const StartedProcess& run) {
    HWND box = nullptr;
    for (int i = 0; i < 600 && !box && !run.HasExited(100); ++i)
        box = ::FindWindowA(nullptr, Caption);
    return box;
}

TEST_F(UnattendedRun, OnTheUsersDesktopTheBoxWaitsForTheUser) {
    StartedProcess run = Start();
    ASSERT_TRUE(run);
    const HWND box = AwaitBox(run);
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
    const HWND box = AwaitBox(run);
    ASSERT_TRUE(box) << "no message box appeared";
    EXPECT_FALSE(run.HasExited());
    ::PostMessageA(box, WM_KEYDOWN, VK_RETURN, 0);
    ::PostMessageA(box, WM_KEYUP, VK_RETURN, 0);
    ASSERT_TRUE(run.HasExited(60000)) << "the box did not close";
    EXPECT_EQ(87, run.ExitCode());
    EXPECT_TRUE(Log().Entries().empty());
}

// Without a standard output, started from a program that has a console (an
// administrator's cmd prompt), the usage goes to that console, and no box
// waits; with /quiet as well.
struct ConsoleCase {
    const char* name;
    const char* arguments;
    const char* firstLine;
};
const ConsoleCase ConsoleCases[] = {
    {"help", "/?", "Usage: sxsmender.exe [/verify] [/quiet]"},
    {"typo_quiet", "/qiuet /quiet", "Unknown argument \"/qiuet\"."},
};

class UsageOnTheParentsConsole : public UnattendedRun,
                                 public ::testing::WithParamInterface<ConsoleCase> {};

TEST_P(UsageOnTheParentsConsole, IsWrittenThereAndNowhereElse) {
    const std::string text = program_ / "console.txt";
    const std::string parent = std::string(SXS_TEST_BIN) + "\\unattended\\console_parent.exe";
    StartOptions options;
    options.folder = program_.Path().c_str();
    options.output = nullptr;
    const int exitCode = StartedProcess("\"" + parent + "\" \"" + text + "\" \"" + exe_ + "\" " +
                                            GetParam().arguments,
                                        options)
                             .Wait();
    EXPECT_EQ(87, exitCode) << "1002: the program waited (a box), 1001: no console";
    const std::vector<std::string> lines = SplitLines(ReadFileBytes(text));
    ASSERT_FALSE(lines.empty()) << "nothing on the parent's console";
    EXPECT_EQ(GetParam().firstLine, lines[0]);
    EXPECT_NE(lines.end(), std::find(lines.begin(), lines.end(),
                                     "Usage: sxsmender.exe [/verify] [/quiet]"));
    EXPECT_TRUE(Log().Entries().empty());
}

INSTANTIATE_TEST_SUITE_P(, UsageOnTheParentsConsole, ::testing::ValuesIn(ConsoleCases),
                         CaseName());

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

// The usage with nowhere to be written (no standard output, and a console
// that cannot be opened): a box on the user's station, an error for an
// argument refused and information for /?; none with /quiet, and none
// where no one sees it.
UINT g_usageStyle = 0;

int WINAPI RecordUsageBox(HWND, LPCSTR, LPCSTR caption, UINT style) {
    g_shown.push_back(std::string("box ") + caption);
    g_usageStyle = style;
    return IDOK;
}

TEST(UnattendedShell, UsageWithNowhereToWriteItShowsItsBoxOnlyWhereSomeoneSeesIt) {
    // This process's console, where it has one, is one that no file opens
    // here: the usage has only the box left.
    ASSERT_FALSE(FileHandle(::CreateFileA("CONOUT$", GENERIC_READ | GENERIC_WRITE,
                                          FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                          OPEN_EXISTING, 0, nullptr))
                     .IsValid());
    InvisibleStation invisible;
    ASSERT_TRUE(invisible.Made());
    const HWINSTA own = ::GetProcessWindowStation();
    RunOptions help;
    help.help = true;
    RunOptions helpQuiet = help;
    helpQuiet.quiet = true;
    RunOptions typo;
    typo.unknownArgument = L"/vreify";
    struct Case {
        const char* name;
        HWINSTA station;
        const RunOptions& options;
        std::vector<std::string> shown;
        UINT style;
    } const cases[] = {
        {"help", own, help, {std::string("box ") + Caption},
         MB_OK | MB_ICONINFORMATION | MB_SETFOREGROUND},
        {"typo", own, typo, {std::string("box ") + Caption},
         MB_OK | MB_ICONERROR | MB_SETFOREGROUND},
        {"help_quiet", own, helpQuiet, {}, 0},
        {"help_in_an_invisible_station", invisible.Get(), help, {}, 0},
    };
    const SavedSeam box(GetShellSystemCalls().messageBox, RecordUsageBox);
    const HANDLE output = ::GetStdHandle(STD_OUTPUT_HANDLE);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_shown.clear();
        g_usageStyle = 0;
        const bool entered = ::SetProcessWindowStation(c.station) != FALSE;
        EXPECT_TRUE(entered);
        if (!entered) continue;
        ::SetStdHandle(STD_OUTPUT_HANDLE, INVALID_HANDLE_VALUE);
        const int exitCode = ShowUsage(::GetModuleHandleA(nullptr), c.options);
        ::SetStdHandle(STD_OUTPUT_HANDLE, output);
        ::SetProcessWindowStation(own);
        EXPECT_EQ(87, exitCode);
        EXPECT_EQ(c.shown, g_shown);
        EXPECT_EQ(c.style, g_usageStyle);
    }
}

}  // namespace
