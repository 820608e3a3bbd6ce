// One entry from the entry points to the log file, in this process: the
// columns, the filters, the bounds and widening of the entry points, and the
// ways the log switches itself off without taking the program down.
#include "LogOutput.h"
#include "LogSystemCalls.h"
#include "AllocationFailure.h"
#include "LogTestSetup.h"
#include "MutexProbe.h"
#include "SavedSeam.h"
#include "TestSupport.h"

#include <gtest/gtest.h>
#include <psapi.h>

#include <cstdio>
#include <cstring>
#include <new>
#include <thread>

namespace {

const char* const Source = ".\\LogEntryTest";

// Fixture for tests that write real entries to a log of their own. TearDown runs before the
// members are destroyed, so the log is reset while its folder and the saved system calls are still
// there.
class LogEntryTest : public ::testing::Test {
protected:
    // The log's system calls as they were, put back after every test.
    SavedSeam<LogSystemCalls> logCalls_{GetLogSystemCalls()};

    // A fatal failure inside Start during SetUp keeps the test body from running, so a test can
    // rely on a started log with these three columns.
    void SetUp() override { Start({LogColumn::Severity, LogColumn::Category, LogColumn::Message}); }
    // The read-only attribute goes first: a test that made the log read-only may have ended early,
    // and Windows refuses to delete a read-only file.
    void TearDown() override {
        ::SetFileAttributesA(logPath_.c_str(), FILE_ATTRIBUTE_NORMAL);
        ResetTestLog();
    }

    // Sets up the log again at the same path. Tests call it a second time to replace the columns
    // chosen by SetUp, or to bring back a log that has switched itself off.
    void Start(std::vector<LogColumn> columns, bool traceRelease = false) {
        LogSetup setup;
        setup.logPath = logPath_;
        setup.columns = std::move(columns);
        setup.traceRelease = traceRelease;
        ASSERT_TRUE(StartTestLog(setup));
        // 15 is 1 + 2 + 4 + 8, the bits of Error, Warning, Info and Debug together. Later checks
        // for 15 mean that the log is still fully on, checks for 0 that it has switched itself
        // off.
        ASSERT_EQ(15u, g_logSettings.severityMask);
    }

    // Reads the file afresh on each call. The outer vector holds the entries in file order, the
    // inner one the fields of an entry in column order.
    std::vector<std::vector<std::string>> Entries() const { return ReadLogEntries(logPath_); }

    // The fields of the only entry in the log.
    std::vector<std::string> OnlyEntry() const {
        auto entries = Entries();
        EXPECT_EQ(1u, entries.size());
        // ASSERT_EQ cannot be used in a function that returns a value, so a missing entry gives an
        // empty vector here. Callers assert the number of fields before they index.
        return entries.empty() ? std::vector<std::string>() : entries[0];
    }

    // The message column of every entry, as wide text (columns as in SetUp).
    std::vector<std::wstring> Messages() const {
        std::vector<std::wstring> messages;
        // at(2) throws when an entry has fewer than three fields, which fails the test instead of
        // reading past the end.
        for (const auto& fields : Entries()) messages.push_back(Utf8ToWide(fields.at(2)));
        return messages;
    }

    // Must stay declared before logPath_, whose initializer uses it.
    ScratchFolder folder_{"logentry"};
    std::string logPath_ = folder_ / "Entries.log";
};

// To be asserted before Number: std::stoull throws on text without digits, but accepts leading
// blanks or a sign and ignores whatever follows the digits.
bool AllDigits(const std::string& text) {
    return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
}

uint64_t Number(const std::string& text) { return std::stoull(text); }

// The program runs with the clock's time zone at +05:30 (its registration
// in CMakeLists.txt sets TZ), so that the DateTime column below and the
// header's start time (LogHeaderTest), both checked against GetSystemTime,
// would show a time taken from the local clock. Without that zone those
// checks could not tell the two clocks apart.
TEST(LogClock, LocalTimeOfThisProgramIsFarFromUtc) {
    SYSTEMTIME utc, local;
    ::GetSystemTime(&utc);
    ::GetLocalTime(&local);
    // With the zone at +05:30, 12:00 UTC reads 17:30 here, so the two texts differ at any time of
    // day.
    EXPECT_NE(FormatIsoDateTime(utc, 5), FormatIsoDateTime(local, 5)) << "local time is UTC";
    TIME_ZONE_INFORMATION zone = {};
    ASSERT_NE(TIME_ZONE_ID_INVALID, ::GetTimeZoneInformation(&zone));
    // Windows defines UTC as local time plus Bias, so a zone ahead of UTC has a negative one: -(5
    // * 60 + 30) = -330.
    EXPECT_EQ(-330, zone.Bias) << "minutes from local time to UTC";
}

// Values that can't be known beforehand are bracketed: each clock is read before and after the
// entry, and the logged value must lie between the two readings.
TEST_F(LogEntryTest, EveryColumnGivesItsText) {
    std::vector<LogColumn> all;
    // The columns are listed in the order of their ids, so field f[n] below is the column with id
    // n. A new column must be added in step with these indexes.
    for (int id = 0; id < LogColumnCount; ++id) all.push_back(static_cast<LogColumn>(id));
    Start(all);
    // A source file name with a byte that the ANSI code page maps above U+00FF.
    const char sourceFile[] = ".\\Source\x80" "File";

    DWORD tickBefore = ::GetTickCount();
    LARGE_INTEGER perfBefore;
    ::QueryPerformanceCounter(&perfBefore);
    SYSTEMTIME timeBefore;
    ::GetSystemTime(&timeBefore);
    WriteLogEntry(LogSeverity::Warning, L"Cat\x20AC", sourceFile, -42, L"the message");
    SYSTEMTIME timeAfter;
    ::GetSystemTime(&timeAfter);
    LARGE_INTEGER perfAfter;
    ::QueryPerformanceCounter(&perfAfter);
    DWORD tickAfter = ::GetTickCount();
    FILETIME creation, exit, kernelAfter, userAfter;
    ::GetProcessTimes(::GetCurrentProcess(), &creation, &exit, &kernelAfter, &userAfter);

    std::vector<std::string> f = OnlyEntry();
    // Fatal, because the checks below index up to f[19].
    ASSERT_EQ(20u, f.size());
    char module[MAX_PATH];
    ::GetModuleFileNameA(nullptr, module, MAX_PATH);
    ::CharLowerA(module);
    // The path was lowered to small letters above, so the log is expected to show the module's
    // name and path in lower case.
    std::string path = module;
    // Keeps what follows the last backslash: "c:\bin\app.exe" gives "app.exe".
    std::string name = path.substr(path.rfind('\\') + 1);
    char hex[16];

    EXPECT_EQ("0", f[0]);
    EXPECT_EQ("the message", f[1]);
    EXPECT_EQ(ToUtf8(L"Cat\x20AC"), f[2]);
    EXPECT_EQ("Warning", f[3]);
    // Upper-case hexadecimal digits without padding: thread id 420 is expected as "0x1A4".
    std::snprintf(hex, sizeof(hex), "0x%lX", ::GetCurrentThreadId());
    EXPECT_EQ(hex, f[4]);
    std::snprintf(hex, sizeof(hex), "0x%lX", ::GetCurrentProcessId());
    EXPECT_EQ(hex, f[5]);
    EXPECT_EQ(ToUtf8(Widen(name)), f[6]);
    EXPECT_EQ(ToUtf8(Widen(path)), f[7]);
    EXPECT_EQ(ToUtf8(Widen(name)), f[8]);
    EXPECT_EQ(ToUtf8(Widen(path)), f[9]);
    EXPECT_EQ("N/A", f[10]);
    std::string before = ToUtf8(FormatIsoDateTime(timeBefore, 5));
    std::string after = ToUtf8(FormatIsoDateTime(timeAfter, 5));
    // Both bounds come from the same formatter and have the same fixed width with the largest unit
    // first, so comparing the texts compares the times.
    EXPECT_EQ(20u, f[11].size());
    EXPECT_LE(before, f[11]);
    EXPECT_GE(after, f[11]);
    ASSERT_TRUE(AllDigits(f[12])) << f[12];
    EXPECT_LE(tickBefore, Number(f[12]));
    EXPECT_GE(tickAfter, Number(f[12]));
    ASSERT_TRUE(AllDigits(f[13])) << f[13];
    EXPECT_LE(static_cast<uint64_t>(perfBefore.QuadPart), Number(f[13]));
    EXPECT_GE(static_cast<uint64_t>(perfAfter.QuadPart), Number(f[13]));
    for (int column : {14, 15, 16}) ASSERT_TRUE(AllDigits(f[column])) << column << ": " << f[column];
    uint64_t kernel = Number(f[14]), user = Number(f[15]), total = Number(f[16]);
    // A FILETIME is two 32-bit halves. The high one is widened before the shift, as shifting a
    // 32-bit value by 32 is undefined; high 1 and low 5 give 4294967301.
    EXPECT_LE(kernel, (uint64_t(kernelAfter.dwHighDateTime) << 32) | kernelAfter.dwLowDateTime);
    EXPECT_LE(user, (uint64_t(userAfter.dwHighDateTime) << 32) | userAfter.dwLowDateTime);
    // A bound rather than an exact sum, which would need all three columns to come from one
    // sampling of the process times.
    EXPECT_LE(kernel + user, total);
    EXPECT_EQ(ToUtf8(Widen(sourceFile)), f[17]);
    EXPECT_EQ("-42", f[18]);
    EXPECT_EQ(ToUtf8(Widen(sourceFile)) + "(-42)", f[19]);
    EXPECT_EQ(1u, g_logState.entryCount);
}

TEST_F(LogEntryTest, NumbersAreDecimalWithoutPaddingOrSign) {
    Start({LogColumn::Entry, LogColumn::SourceLine, LogColumn::SourceFileLine});
    // The smallest int32_t is written as a subtraction because 2147483648 doesn't fit an int, so
    // negating it would not be an int constant. Both ends of the range are covered, where a
    // conversion by negation would overflow.
    const int32_t lines[] = {0, 7, 2147483647, -2147483647 - 1};
    for (int32_t line : lines) WriteLogEntry(LogSeverity::Info, L"C", "f.cpp", line, L"m");
    // The Entry column must count from 0 after Start, and go up by one with each line.
    auto entries = Entries();
    ASSERT_EQ(4u, entries.size());
    const char* const expected[][3] = {{"0", "0", "f.cpp(0)"},
                                       {"1", "7", "f.cpp(7)"},
                                       {"2", "2147483647", "f.cpp(2147483647)"},
                                       {"3", "-2147483648", "f.cpp(-2147483648)"}};
    for (size_t at = 0; at < 4; ++at) {
        ASSERT_EQ(3u, entries[at].size());
        for (size_t column = 0; column < 3; ++column)
            EXPECT_EQ(expected[at][column], entries[at][column]);
    }
}

TEST_F(LogEntryTest, MemUsageShowsKilobytesWhenTheLibraryIsThere) {
    // Start alone leaves this column without its function, so the test supplies the library and
    // the function itself before it logs.
    Start({LogColumn::MemUsage});
    // What InitLogging leaves for a MemUsage column: the library held, and its function.
    HMODULE psapi = ::LoadLibraryA("psapi.dll");
    ASSERT_NE(nullptr, psapi);
    g_logState.memoryInfoLibrary.Reset(psapi);
    const auto getMemoryInfo = reinterpret_cast<MemoryInfoFunction>(
        ::GetProcAddress(psapi, "GetProcessMemoryInfo"));
    ASSERT_NE(nullptr, getMemoryInfo);
    g_logState.memoryInfoFunction = getMemoryInfo;
    WriteLogEntry(LogSeverity::Info, L"C", Source, 1, L"m");
    PROCESS_MEMORY_COUNTERS counters = {};
    // GetProcessMemoryInfo expects the size of the structure in cb, so this must come before the
    // call.
    counters.cb = sizeof(counters);
    getMemoryInfo(::GetCurrentProcess(), &counters, sizeof(counters));

    std::vector<std::string> f = OnlyEntry();
    ASSERT_EQ(1u, f.size());
    // At least one digit and the "K", so that back() and the shortened substr below have something
    // to work on. The logged number is in units of 1024 bytes: a working set of 5242880 bytes
    // shows as "5120K".
    ASSERT_GE(f[0].size(), 2u);
    EXPECT_EQ('K', f[0].back());
    std::string digits = f[0].substr(0, f[0].size() - 1);
    ASSERT_TRUE(AllDigits(digits)) << f[0];
    uint64_t kilobytes = Number(digits);
    EXPECT_GT(kilobytes, 0u);
    // The working set of the same process a moment later, within 4 MB.
    EXPECT_NEAR(static_cast<double>(counters.WorkingSetSize >> 10),
                static_cast<double>(kilobytes), 4096.0);
}

TEST_F(LogEntryTest, MessageLosesItsLineBreaksAndTabsOnly) {
    Start({LogColumn::Category, LogColumn::Message, LogColumn::Severity});
    // Each TAB, CR and LF turns into a space of its own, so "\r\n" leaves two: "a\tb\r\nc" becomes
    // "a b  c". The "|" and the characters beyond ASCII must come through unchanged.
    WriteLogEntry(LogSeverity::Info, L"Plain", Source, 1, L"a\tb\r\nc \x00E9\x20AC|");
    WriteLogEntry(LogSeverity::Info, L"Tab\tIn", Source, 2, L"m");
    auto entries = Entries();
    ASSERT_EQ(2u, entries.size());
    EXPECT_EQ((std::vector<std::string>{"Plain", ToUtf8(L"a b  c \x00E9\x20AC|"), "Info"}),
              entries[0]);
    // A TAB in the category is kept and shifts the columns after it.
    EXPECT_EQ((std::vector<std::string>{"Tab", "In", "m", "Info"}), entries[1]);
}

TEST_F(LogEntryTest, ColumnListShapesTheLine) {
    // The line is the column texts joined by TABs and ended by CR LF, so n columns give n - 1
    // TABs, even where a text is empty. No columns still give the line end.
    const struct {
        const char* what;
        std::vector<LogColumn> columns;
        std::string line;
    } cases[] = {
        {"no columns", {}, "\r\n"},
        {"message twice", {LogColumn::Message, LogColumn::Message}, "m x\tm x\r\n"},
        {"severity first", {LogColumn::Severity, LogColumn::Message}, "Debug\tm x\r\n"},
        {"empty category keeps its place",
         {LogColumn::Category, LogColumn::Message, LogColumn::Category},
         "\tm x\t\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The check compares the whole file, so the line of the preceding case must be gone. The
        // header is switched off below for the same reason.
        RemovePath(logPath_);
        LogSetup setup;
        setup.logPath = logPath_;
        setup.columns = c.columns;
        setup.writeHeader = false;
        StartTestLog(setup);
        WriteLogEntry(LogSeverity::Debug, L"", Source, 1, L"m\nx");
        EXPECT_EQ(c.line, ReadFileBytes(logPath_));
    }
}

TEST_F(LogEntryTest, SeverityFilterAndSeverityText) {
    // An entry is logged when severity & mask is not zero, but its text needs an exact match with
    // one severity. Severity 3 with mask 1 gives 1 and is logged as "N/A"; 3 with mask 12 gives 0
    // and is dropped. Severity 0 shares no bit with any mask.
    const struct {
        uint32_t severity;
        uint32_t mask;
        const char* text;  // null: not logged
    } cases[] = {
        {1, 15, "Error"}, {2, 15, "Warning"}, {4, 15, "Info"},   {8, 15, "Debug"},
        {8, 7, nullptr},  {1, 14, nullptr},   {0, 15, nullptr},  {0, 0xFFFFFFFF, nullptr},
        {3, 1, "N/A"},    {3, 2, "N/A"},      {3, 12, nullptr},  {16, 15, nullptr},
        {16, 0xFFFFFFFF, "N/A"}, {6, 15, "N/A"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "severity " << c.severity << " mask " << c.mask);
        // Only the file is deleted, the log itself stays set up; the next entry that passes the
        // filter creates the file again.
        RemovePath(logPath_);
        g_logSettings.severityMask = c.mask;
        LogMessage(static_cast<LogSeverity>(c.severity), L"Cat", Source, 1, L"text");
        auto entries = Entries();
        if (!c.text) {
            EXPECT_TRUE(entries.empty());
            continue;
        }
        ASSERT_EQ(1u, entries.size());
        EXPECT_EQ((std::vector<std::string>{c.text, "Cat", "text"}), entries[0]);
    }
}

// A wide or ANSI "%s" argument that would crash if it were ever formatted.
const wchar_t* const PoisonWide = reinterpret_cast<const wchar_t*>(1);
const char* const PoisonAnsi = reinterpret_cast<const char*>(1);

// Sends one entry through each of the six overloads: plain and formatted, each with wide category
// and text, wide category and ANSI text, or ANSI for both. The formatted ones carry the poison
// pointers, so a filter applied only after formatting would read address 1 and crash.
void LogEveryForm(LogSeverity severity, const wchar_t* wideCategory, const char* category) {
    LogMessage(severity, wideCategory, Source, 1, L"wide");
    LogMessage(severity, wideCategory, Source, 2, "ansi");
    LogMessage(severity, category, Source, 3, "ansi");
    LogFormat(severity, wideCategory, Source, 4, L"%s", PoisonWide);
    LogFormat(severity, wideCategory, Source, 5, "%s", PoisonAnsi);
    LogFormat(severity, category, Source, 6, "%s", PoisonAnsi);
}

TEST_F(LogEntryTest, FilteredEntriesAreNeitherFormattedNorWritten) {
    // First used while the default is off: "Off" stays off under both its names.
    g_logSettings.defaultCategoryEnabled = false;
    ASSERT_FALSE(IsCategoryEnabled("Off"));
    // Back on, so that the category "On" is enabled and the severity is the one reason left for
    // dropping its entries.
    g_logSettings.defaultCategoryEnabled = true;
    LogEveryForm(LogSeverity::Info, L"Off", "Off");  // category disabled
    g_logSettings.severityMask = 3;
    LogEveryForm(LogSeverity::Info, L"On", "On");  // severity disabled
    LogEveryForm(static_cast<LogSeverity>(0), L"On", "On");
    g_logSettings.severityMask = 0;
    LogEveryForm(LogSeverity::Error, L"On", "On");  // log switched off
    // The file need not exist when nothing was logged; a file without entries, such as one with
    // just a header, passes as well.
    EXPECT_FALSE(PathExists(logPath_) && !Entries().empty());
    EXPECT_EQ(0u, g_logState.entryCount);

    // Before initialisation every category is off, whatever the mask.
    g_logSettings.initialized = false;
    // All four severities are let through again, so that the missing initialisation is what drops
    // the entries. "New" was not used before, so no earlier answer for it can be cached.
    g_logSettings.severityMask = 15;
    LogEveryForm(LogSeverity::Error, L"New", "New");
    EXPECT_EQ(0u, g_logState.entryCount);
}

TEST_F(LogEntryTest, EveryFormReachesTheLogWithItsOwnWidth) {
    const wchar_t* wide = L"w\x20AC";
    LogMessage(LogSeverity::Info, L"C1", Source, 1, L"wide text");
    LogMessage(LogSeverity::Info, L"C2", Source, 2, "ansi text");
    LogMessage(LogSeverity::Info, "C3", Source, 3, "ansi text");
    // The wide form takes no narrow text at all (so no "%hs"); a wide "%c" takes a wide character.
    LogFormat(LogSeverity::Info, L"C4", Source, 4, L"[%s] %d %c 0x%08X", wide, -5, L'n', 0xABCu);
    LogFormat(LogSeverity::Info, L"C5", Source, 5, "[%s] %d %ls", "ansi", 6, L"w");
    LogFormat(LogSeverity::Info, "C6", Source, 6, "Result: %d - %s", 3, "Missing");
    auto entries = Entries();
    ASSERT_EQ(6u, entries.size());
    const std::wstring expected[] = {L"wide text", L"ansi text", L"ansi text",
                                     L"[w\x20AC] -5 n 0x00000ABC", L"[ansi] 6 w",
                                     L"Result: 3 - Missing"};
    for (size_t at = 0; at < 6; ++at) {
        SCOPED_TRACE(at);
        // Each category carries the number of its entry, so this also shows that the entries are
        // in the order of the calls.
        EXPECT_EQ("C" + std::to_string(at + 1), entries[at][1]);
        EXPECT_EQ(expected[at], Utf8ToWide(entries[at][2]));
    }
}

TEST_F(LogEntryTest, FormsThatFormatOrWidenStopAt4095Characters) {
    std::wstring wide5000;
    for (int i = 0; i < 5000; ++i) wide5000 += static_cast<wchar_t>(L'a' + i % 26);
    // Copies character by character; that loses nothing because the text holds only the letters a
    // to z.
    std::string ansi5000(wide5000.begin(), wide5000.end());
    std::wstring cut(wide5000, 0, 4095);

    // Wide text under a wide category needs neither formatting nor widening, so this form has no
    // bound and all 5000 characters are expected.
    LogMessage(LogSeverity::Info, L"C", Source, 1, wide5000.c_str());
    LogMessage(LogSeverity::Info, L"C", Source, 2, ansi5000.c_str());
    LogMessage(LogSeverity::Info, "C", Source, 3, ansi5000.c_str());
    LogFormat(LogSeverity::Info, L"C", Source, 4, L"%s", wide5000.c_str());
    LogFormat(LogSeverity::Info, L"C", Source, 5, "%s", ansi5000.c_str());
    LogFormat(LogSeverity::Info, "C", Source, 6, "%s", ansi5000.c_str());
    // Text of exactly 4095 characters must come through whole; a bound one too small would cut its
    // last character here, while the longer texts alone could not tell a full buffer from a
    // fitting one.
    LogFormat(LogSeverity::Info, L"C", Source, 7, L"%s", cut.c_str());  // exactly fits
    EXPECT_EQ((std::vector<std::wstring>{wide5000, cut, cut, cut, cut, cut, cut}), Messages());
}

TEST_F(LogEntryTest, AnsiTextIsWidenedByteByByteAnsiCategoryByCodePage) {
    // 0xE9 is U+00E9 byte by byte; 0x80 stays U+0080 byte by byte but is
    // U+20AC in code page 1252.
    const char ansi[] = "caf\xE9 \x80";
    const std::wstring byteByByte = L"caf\x00E9 \x0080";
    const std::wstring viaCodePage = Widen(ansi);
    // On another ANSI code page 0x80 may stand for something else; the checks below then go by
    // whatever Widen gives there.
    if (::GetACP() == 1252) {
        EXPECT_EQ(L"caf\x00E9 \x20AC", viaCodePage);
    }

    LogMessage(LogSeverity::Info, L"W", Source, 1, ansi);
    // The same bytes serve as category and message, so one entry shows both conversions side by
    // side.
    LogMessage(LogSeverity::Info, ansi, Source, 2, ansi);
    LogFormat(LogSeverity::Info, L"W", Source, 3, "%s", ansi);
    LogFormat(LogSeverity::Info, ansi, Source, 4, "%s!", ansi);
    auto entries = Entries();
    ASSERT_EQ(4u, entries.size());
    EXPECT_EQ(ToUtf8(byteByByte), entries[0][2]);
    // Spelled out in bytes, so that this check does not depend on ToUtf8: U+00E9 is C3 A9 and
    // U+0080 is C2 80.
    EXPECT_EQ(std::string("caf\xC3\xA9 \xC2\x80"), entries[0][2]);
    EXPECT_EQ(ToUtf8(viaCodePage), entries[1][1]);
    EXPECT_EQ(ToUtf8(byteByByte), entries[1][2]);
    EXPECT_EQ(ToUtf8(byteByByte), entries[2][2]);
    EXPECT_EQ(ToUtf8(viaCodePage), entries[3][1]);
    EXPECT_EQ(ToUtf8(byteByByte + L"!"), entries[3][2]);
}

TEST_F(LogEntryTest, OutOfMemoryWideningAnAnsiCategoryDropsTheEntry) {
    // Longer than a string holds without memory of its own.
    const char category[] = "A category name longer than any short string";
    // Caching the category beforehand leaves the copy of its name as the first thing that needs
    // memory in the calls below.
    LogMessage(LogSeverity::Info, category, Source, 1, "first");  // the category is cached now
    const struct {
        const char* form;
        void (*log)(const char* category);
    } forms[] = {
        {"LogMessage", [](const char* name) {
             // The lambdas capture nothing, which lets them convert to the plain function pointer
             // in the table.
             LogMessage(LogSeverity::Info, name, Source, 2, "dropped");
         }},
        {"LogFormat", [](const char* name) {
             LogFormat(LogSeverity::Info, name, Source, 3, "%s %d", "dropped", 3);
         }},
    };
    for (const auto& form : forms) {
        SCOPED_TRACE(form.form);
        bool escaped = false;
        int refused = 0;
        {
            // Allocations fail while this object lives. Results go to plain locals and are checked
            // after the block, because the test macros may need memory themselves.
            AllocationFailure failing;
            try {
                form.log(category);
            } catch (...) {
                escaped = true;
            }
            refused = failing.Refused();
        }
        EXPECT_FALSE(escaped);
        // Exactly one refusal: the entry is given up at the first failed allocation, with no
        // further attempt to allocate.
        EXPECT_EQ(1, refused) << "the copy of the category";
    }
    LogMessage(LogSeverity::Info, category, Source, 4, "after");
    EXPECT_EQ((std::vector<std::wstring>{L"first", L"after"}), Messages());
    EXPECT_EQ(15u, g_logSettings.severityMask) << "only the entry is lost";
    // "first" and "after" only: the dropped entries did not use up a number, unlike an entry that
    // fails while it is being written.
    EXPECT_EQ(2u, g_logState.entryCount);
}

// A cached category is found by the caller's own text, in either form: the
// look-up builds no string, so it still answers once memory has run out.
TEST_F(LogEntryTest, ACachedCategoryIsFoundWithoutMemory) {
    // Longer than a string holds without memory of its own.
    const char category[] = "A category name longer than any short string";
    const wchar_t wideCategory[] = L"A category name longer than any short string";
    ASSERT_TRUE(IsCategoryEnabled(category));  // cached under both its names now
    bool ansiFound = false;
    bool wideFound = false;
    int refused = 0;
    {
        // Both look-ups run while allocation fails, and the count of refusals must stay 0. A
        // look-up that built a string from this long name would raise it, even if the exception
        // were caught inside.
        AllocationFailure failing;
        ansiFound = IsCategoryEnabled(category);
        wideFound = IsCategoryEnabled(wideCategory);
        refused = failing.Refused();
    }
    EXPECT_TRUE(ansiFound);
    EXPECT_TRUE(wideFound);
    EXPECT_EQ(0, refused);
}

// Stand-ins for WriteFile: at most 7 bytes per call; 7 bytes then failure;
// an exception as from memory exhaustion.
BOOL WINAPI ShortWrite(HANDLE file, LPCVOID buffer, DWORD size, LPDWORD written, LPOVERLAPPED) {
    // Succeeds but reports at most 7 bytes written, so the caller has to go on from there: 20
    // bytes take calls of 7, 7 and 6.
    return ::WriteFile(file, buffer, size < 7 ? size : 7, written, nullptr);
}
int g_writeCalls = 0;
BOOL WINAPI FailAfterSevenBytes(HANDLE file, LPCVOID buffer, DWORD size, LPDWORD written,
                                LPOVERLAPPED) {
    // The first call writes up to seven bytes and succeeds, the following ones fail. That leaves
    // the start of an entry in the file for the log to take back. The counter must be set to 0
    // before each use.
    if (g_writeCalls++ > 0) {
        ::SetLastError(ERROR_DISK_FULL);
        return FALSE;
    }
    return ::WriteFile(file, buffer, size < 7 ? size : 7, written, nullptr);
}
BOOL WINAPI ThrowingWrite(HANDLE, LPCVOID, DWORD, LPDWORD, LPOVERLAPPED) {
    throw std::bad_alloc();
}

// Whether another thread can take the log mutex now.
const char* LogMutexFound() { return MutexProbeName(ProbeMutex(g_logState.mutex.Get())); }
// Whether no handle is left open on the log file (an exclusive open succeeds).
bool FileIsClosed(const std::string& path) {
    // Share mode 0 makes this open fail with a sharing violation while another handle holds the
    // file open for reading or writing.
    FileHandle file(::CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                  OPEN_EXISTING, 0, nullptr));
    return file.IsValid();
}

TEST_F(LogEntryTest, ShortWritesAreCompleted) {
    GetLogSystemCalls().writeFile = ShortWrite;
    LogMessage(LogSeverity::Info, L"C", Source, 1, L"longer than seven bytes \x20AC");
    LogMessage(LogSeverity::Info, L"C", Source, 2, L"next");
    EXPECT_EQ((std::vector<std::wstring>{L"longer than seven bytes \x20AC", L"next"}), Messages());
    EXPECT_EQ(15u, g_logSettings.severityMask);
}

// Both failures strike after the entry has taken the mutex and opened the file, so each case also
// checks that the two are let go again.
TEST_F(LogEntryTest, FailedWriteLeavesNoTornEntryAndSwitchesTheLogOff) {
    const struct {
        const char* name;
        BOOL(WINAPI* write)(HANDLE, LPCVOID, DWORD, LPDWORD, LPOVERLAPPED);
    } standIns[] = {
        {"a disk full after seven bytes", FailAfterSevenBytes},
        {"an exception inside the entry", ThrowingWrite},
    };
    for (const auto& standIn : standIns) {
        SCOPED_TRACE(standIn.name);
        RemovePath(logPath_);
        // The preceding case left the mask at 0; starting again turns the log on and sets the
        // entry count back, so 2 is right for both cases.
        Start({LogColumn::Severity, LogColumn::Category, LogColumn::Message});
        LogMessage(LogSeverity::Info, L"C", Source, 1, L"first");
        std::string before = ReadFileBytes(logPath_);
        g_writeCalls = 0;
        {
            const SavedSeam write(GetLogSystemCalls().writeFile, standIn.write);
            EXPECT_NO_THROW(LogMessage(LogSeverity::Info, L"C", Source, 2, L"second, cut short"));
        }
        LogMessage(LogSeverity::Info, L"C", Source, 3, L"third");
        // Equal bytes mean that the seven bytes already written were removed again, and that the
        // third entry added nothing.
        EXPECT_EQ(before, ReadFileBytes(logPath_));
        EXPECT_EQ(0u, g_logSettings.severityMask);
        // The first entry and the failed one each took a number; the third was filtered before it
        // got one.
        EXPECT_EQ(2u, g_logState.entryCount);
        EXPECT_STREQ("free", LogMutexFound());
        EXPECT_TRUE(FileIsClosed(logPath_));
    }
}

// Whether the read-only attribute keeps this process from writing a file:
// Wine run by root writes such files all the same.
bool ReadOnlyIsEnforced(const std::string& folder) {
    std::string probe = folder + "\\probe.txt";
    WriteFileBytes(probe, "x");
    ::SetFileAttributesA(probe.c_str(), FILE_ATTRIBUTE_READONLY);
    FileHandle file(::CreateFileA(probe.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                  OPEN_ALWAYS, 0, nullptr));
    bool enforced = !file;
    // Closed before the removal, as Windows does not delete a file held by a handle that does not
    // share deletion.
    file.Reset();
    RemovePath(probe);
    return enforced;
}

TEST_F(LogEntryTest, UnopenableLogFileCostsOneEntryAndSwitchesTheLogOff) {
    enum class Block { ReadOnly, HeldByReader, MissingFolder };
    for (Block block : {Block::ReadOnly, Block::HeldByReader, Block::MissingFolder}) {
        SCOPED_TRACE(static_cast<int>(block));
        if (block == Block::ReadOnly && !ReadOnlyIsEnforced(folder_.Path())) {
            std::printf("note: read-only files are writable here (Wine run by root); "
                        "the read-only case is left out\n");
            continue;
        }
        RemovePath(logPath_);
        Start({LogColumn::Entry, LogColumn::Message});
        LogMessage(LogSeverity::Info, L"C", Source, 1, L"first");
        // Declared outside the condition below so that it stays open across both entries; it is
        // closed at the end of the round, before the next one removes the file.
        FileHandle reader;
        if (block == Block::ReadOnly) {
            ASSERT_TRUE(::SetFileAttributesA(logPath_.c_str(), FILE_ATTRIBUTE_READONLY));
        }
        if (block == Block::HeldByReader) {
            // Shares reading only: the log's open for writing is refused, while ReadFileBytes can
            // still read the file if it asks for read access alone.
            reader.Reset(::CreateFileA(logPath_.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                       OPEN_EXISTING, 0, nullptr));
        }
        if (block == Block::MissingFolder) {
            std::string missing = folder_ / "missing\\entries.log";
            // Changed only after the first entry, so the log starts normally and the path fails
            // from the second entry on. The file at logPath_ must then stay as it was.
            std::strcpy(g_logSettings.logFilePath, missing.c_str());
        }
        std::string before = ReadFileBytes(logPath_);

        DWORD start = ::GetTickCount();
        LogMessage(LogSeverity::Info, L"C", Source, 2, L"second");
        // Unsigned subtraction gives the right span even when the tick count wraps to 0 in
        // between.
        DWORD elapsed = ::GetTickCount() - start;
        LogMessage(LogSeverity::Info, L"C", Source, 3, L"third");

        // Ten attempts have nine pauses between them: 9 * 100 ms = 900 ms.
        EXPECT_GE(elapsed, 900u) << "ten attempts 100 ms apart";
        EXPECT_EQ(before, ReadFileBytes(logPath_));
        EXPECT_EQ(0u, g_logSettings.severityMask);
        EXPECT_EQ(2u, g_logState.entryCount) << "the failed entry used up its number";
        EXPECT_STREQ("free", LogMutexFound());
        ::SetFileAttributesA(logPath_.c_str(), FILE_ATTRIBUTE_NORMAL);
    }
}

// A reader holds the log without sharing writes; it lets go when the entry's
// first open has been refused, and the open is tried again.
HANDLE g_briefReader = INVALID_HANDLE_VALUE;
int g_refusedOpens = 0;
HANDLE WINAPI OpenLettingTheReaderGo(LPCSTR path, DWORD access, DWORD share,
                                     LPSECURITY_ATTRIBUTES security, DWORD disposition,
                                     DWORD flags, HANDLE model) {
    const HANDLE file = ::CreateFileA(path, access, share, security, disposition, flags, model);
    if (file == INVALID_HANDLE_VALUE && ::GetLastError() == ERROR_SHARING_VIOLATION) {
        ++g_refusedOpens;
        if (g_briefReader != INVALID_HANDLE_VALUE) ::CloseHandle(g_briefReader);
        // Cleared so that a further refusal doesn't close the same handle twice. The error code is
        // set again afterwards because CloseHandle may change it, and the caller must still see
        // the sharing violation.
        g_briefReader = INVALID_HANDLE_VALUE;
        ::SetLastError(ERROR_SHARING_VIOLATION);
    }
    return file;
}

TEST_F(LogEntryTest, BriefLockIsAbsorbedByTheRetries) {
    LogMessage(LogSeverity::Info, L"C", Source, 1, L"first");
    // Opened after the first entry because OPEN_EXISTING needs the file to be there.
    g_briefReader = ::CreateFileA(logPath_.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                  OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, g_briefReader);
    g_refusedOpens = 0;
    GetLogSystemCalls().createFile = OpenLettingTheReaderGo;
    LogMessage(LogSeverity::Info, L"C", Source, 2, L"second");
    // One refusal shows that the reader really was in the way and that the second attempt
    // succeeded; 0 would mean the retry was never exercised.
    EXPECT_EQ(1, g_refusedOpens) << "the reader held the log at the first open";
    EXPECT_EQ(INVALID_HANDLE_VALUE, g_briefReader);
    EXPECT_EQ((std::vector<std::wstring>{L"first", L"second"}), Messages());
    EXPECT_EQ(15u, g_logSettings.severityMask);
}

TEST_F(LogEntryTest, LogFileIsUtf8WithoutByteOrderMark) {
    RemovePath(logPath_);
    LogSetup setup;
    setup.logPath = logPath_;
    setup.writeHeader = false;
    setup.columns = {LogColumn::Message};
    StartTestLog(setup);
    LogMessage(LogSeverity::Info, L"C", Source, 1, L"\x00E9");
    // The whole file is the two UTF-8 bytes of U+00E9 and the line end; a byte order mark would
    // put EF BB BF in front.
    EXPECT_EQ(std::string("\xC3\xA9\r\n"), ReadFileBytes(logPath_));
}

TEST_F(LogEntryTest, MutexThatCannotBeWaitedForSwitchesTheLogOff) {
    g_logState.mutex.Reset();
    LogMessage(LogSeverity::Error, L"C", Source, 1, L"dropped");
    EXPECT_EQ(0u, g_logSettings.severityMask);
    // The entry is dropped before it takes a number, while an entry whose file cannot be opened
    // has already used one up.
    EXPECT_EQ(0u, g_logState.entryCount);
    EXPECT_TRUE(Entries().empty());
}

// Runs without the fixture because it needs a log that was never set up; the reset clears what
// earlier tests left in the global state.
TEST(ShutdownLogging, DoesNothingBeforeInitialisationAndIsHarmlessTwice) {
    ResetTestLog();
    // Neither 0 nor 15, so any change made by the shutdown would show.
    g_logSettings.severityMask = 5;
    ShutdownLogging();
    EXPECT_EQ(5u, g_logSettings.severityMask);

    ScratchFolder folder("shutdown");
    LogSetup setup;
    setup.logPath = folder / "shutdown.log";
    StartTestLog(setup);
    LogMessage(LogSeverity::Info, L"C", Source, 1, L"before");
    ShutdownLogging();
    EXPECT_EQ(0u, g_logSettings.severityMask);
    EXPECT_FALSE(g_logState.mutex);
    // Shutdown clears the mask and the mutex but leaves the log marked as initialized. The entry
    // after it is therefore stopped by the mask, not by the check for initialisation.
    EXPECT_TRUE(g_logSettings.initialized);
    EXPECT_EQ(1u, g_logState.entryCount);
    LogMessage(LogSeverity::Info, L"C", Source, 2, L"after");
    ShutdownLogging();
    EXPECT_EQ(0u, g_logSettings.severityMask);
    EXPECT_TRUE(g_logSettings.initialized);
    EXPECT_EQ(1u, g_logState.entryCount);
    auto entries = ReadLogEntries(setup.logPath);
    ASSERT_EQ(1u, entries.size());
    EXPECT_EQ("before", entries[0].back());
    // No TearDown does this here. It has to come before the scratch folder goes at the end of the
    // test.
    ResetTestLog();
}

}  // namespace
