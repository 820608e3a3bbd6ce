// The ISO date and time of the DateTime column and the log header.
#include "LogOutput.h"

#include <gtest/gtest.h>

namespace {

TEST(FormatIsoDateTime, GivesEachPrecisionOfTheTable) {
    SYSTEMTIME time = {};
    time.wYear = 2004;
    time.wMonth = 3;
    // SYSTEMTIME keeps the weekday between month and day. It must not show in the text, and its 2
    // differs from day 9 so that a mix-up would be seen.
    time.wDayOfWeek = 2;
    time.wDay = 9;
    time.wHour = 17;
    time.wMinute = 5;
    time.wSecond = 42;
    time.wMilliseconds = 7;
    // Precisions below 0 act as 0 and those above 6 as 6. The Z appears only once the text
    // includes an hour.
    const struct {
        int precision;
        const wchar_t* text;
    } cases[] = {
        {-1, L"2004"},
        {0, L"2004"},
        {1, L"2004-03"},
        {2, L"2004-03-09"},
        {3, L"2004-03-09T17Z"},
        {4, L"2004-03-09T17:05Z"},
        {5, L"2004-03-09T17:05:42Z"},
        {6, L"2004-03-09T17:05:42.007Z"},
        {9, L"2004-03-09T17:05:42.007Z"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.precision);
        EXPECT_EQ(std::wstring(c.text), FormatIsoDateTime(time, c.precision));
    }
}

TEST(FormatIsoDateTime, PadsEveryFieldWithZeros) {
    SYSTEMTIME time = {};
    // A year of three digits still takes four places, and 60 milliseconds become 060.
    time.wYear = 987;
    time.wMonth = 1;
    time.wDay = 2;
    time.wHour = 3;
    time.wMinute = 4;
    time.wSecond = 5;
    time.wMilliseconds = 60;
    EXPECT_EQ(L"0987-01-02T03:04:05.060Z", FormatIsoDateTime(time, 6));
    // The largest month, day and time values fill their places, so nothing is padded or cut.
    time.wYear = 2359;
    time.wMonth = 12;
    time.wDay = 31;
    time.wHour = 23;
    time.wMinute = 59;
    time.wSecond = 59;
    time.wMilliseconds = 999;
    EXPECT_EQ(L"2359-12-31T23:59:59.999Z", FormatIsoDateTime(time, 6));
}

}  // namespace
