// The two text conversions of the log: UTF-16 to UTF-8 for the file, and the
// ISO date and time of the DateTime column and the header.
#include "LogOutput.h"

#include <gtest/gtest.h>

namespace {

// Checks WideToUtf8 and FormatIsoDateTime against tables of inputs and exact results, with no
// state shared between tests. The UTF-8 cases sit on both sides of each change in encoded length
// and cover surrogates in and out of pairs; the date cases cover each precision and the padding.
// Bytes builds the expected UTF-8 from int values, because a braced list of char would reject
// constants above 0x7F as narrowing.
std::string Bytes(std::initializer_list<int> values) {
    std::string bytes;
    for (int value : values) bytes += static_cast<char>(value);
    return bytes;
}

struct Utf8Case {
    const char* what;
    std::wstring text;
    std::string bytes;
};

TEST(WideToUtf8, EncodesEveryUnitAndKeepsLoneSurrogates) {
    // A high unit followed by a low one becomes one four-byte character: D83D DE00 is U+1F600, F0
    // 9F 98 80. Any other surrogate is encoded by itself in three bytes, so of two highs before a
    // low only the second pairs.
    const Utf8Case cases[] = {
        {"empty", L"", ""},
        {"ASCII", L"Ab1\t\r\n", "Ab1\t\r\n"},
        {"U+007F, last single byte", std::wstring(1, 0x7F), Bytes({0x7F})},
        {"U+0080, first two-byte", std::wstring(1, 0x80), Bytes({0xC2, 0x80})},
        {"U+00E9", std::wstring(1, 0xE9), Bytes({0xC3, 0xA9})},
        {"U+07FF, last two-byte", std::wstring(1, 0x7FF), Bytes({0xDF, 0xBF})},
        {"U+0800, first three-byte", std::wstring(1, 0x800), Bytes({0xE0, 0xA0, 0x80})},
        {"U+20AC", std::wstring(1, 0x20AC), Bytes({0xE2, 0x82, 0xAC})},
        {"U+FFFF", std::wstring(1, 0xFFFF), Bytes({0xEF, 0xBF, 0xBF})},
        {"pair D83D DE00", std::wstring{wchar_t(0xD83D), wchar_t(0xDE00)},
         Bytes({0xF0, 0x9F, 0x98, 0x80})},
        {"pair DBFF DFFF, U+10FFFF", std::wstring{wchar_t(0xDBFF), wchar_t(0xDFFF)},
         Bytes({0xF4, 0x8F, 0xBF, 0xBF})},
        {"lone high D800 then A", std::wstring{wchar_t(0xD800), L'A'},
         Bytes({0xED, 0xA0, 0x80, 0x41})},
        {"lone low DC00", std::wstring(1, 0xDC00), Bytes({0xED, 0xB0, 0x80})},
        {"ends in high D83D", std::wstring{L'x', wchar_t(0xD83D)},
         Bytes({0x78, 0xED, 0xA0, 0xBD})},
        {"two highs then low", std::wstring{wchar_t(0xD800), wchar_t(0xD83D), wchar_t(0xDE00)},
         Bytes({0xED, 0xA0, 0x80, 0xF0, 0x9F, 0x98, 0x80})},
        {"low then high", std::wstring{wchar_t(0xDE00), wchar_t(0xD83D)},
         Bytes({0xED, 0xB8, 0x80, 0xED, 0xA0, 0xBD})},
    };
    for (const Utf8Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.bytes, WideToUtf8(c.text));
    }
}

TEST(WideToUtf8, ThreeBytesPerUnitIsEnough) {
    // The worst case: every unit a three-byte character or a lone surrogate.
    std::wstring text;
    // No high surrogate occurs, so no DC00 can pair. A pair would need less room: four bytes for
    // two units.
    for (int i = 0; i < 1000; ++i) text += (i % 2) ? wchar_t(0x20AC) : wchar_t(0xDC00);
    EXPECT_EQ(3000u, WideToUtf8(text).size());
}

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
