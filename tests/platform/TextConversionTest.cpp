// The conversions between UTF-16 and the ANSI code page, into a code page
// the caller names, and from UTF-16 to UTF-8: texts of every length, the
// thread's code page told from the system's by a thread locale of another
// one, and every kind of UTF-16 unit.
#include "CodePageText.h"
#include "NamedCases.h"
#include "TextConversion.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <optional>
#include <string>

namespace {

struct TextCase {
    const char* name;
    const char* ansi;
    const wchar_t* wide;
};

const TextCase TextCases[] = {
    {"Empty", "", L""},
    {"OneCharacter", "x", L"x"},
    {"TwoCharacters", "xy", L"xy"},
    {"FileName", "SxsMender.log", L"SxsMender.log"},
};

class TextConversion : public ::testing::TestWithParam<TextCase> {};

TEST_P(TextConversion, ConvertsEveryCharacter) {
    const TextCase& text = GetParam();
    EXPECT_EQ(text.wide, AnsiToWide(text.ansi));
    EXPECT_EQ(text.wide, AnsiToWide(std::string(text.ansi)));
    EXPECT_EQ(text.ansi, WideToAnsi(text.wide));
    EXPECT_EQ(text.ansi, WideToAnsi(std::wstring(text.wide)));
    EXPECT_EQ(text.ansi, WideToCodePage(text.wide, std::wstring(text.wide).size(), CP_ACP));
}

INSTANTIATE_TEST_SUITE_P(, TextConversion, ::testing::ValuesIn(TextCases), CaseName());

// The exact conversion: a text the code page holds as it is, or nothing.
// Where the plain conversion would give a best fit ("O" for the omega in
// code page 1252) or the default character, the exact one gives none.
struct ExactCase {
    const char* name;
    UINT codePage;
    const wchar_t* wide;
    std::optional<std::string> exact;  // none: the code page cannot hold it
};

const ExactCase ExactCases[] = {
    {"Empty", 1252, L"", ""},
    {"Ascii", 1252, L"C:\\srv\\msxml4.dll", "C:\\srv\\msxml4.dll"},
    {"LatinInItsCodePage", 1252, L"C:\\caf\u00E9", "C:\\caf\xE9"},
    {"QuestionMarkItself", 1252, L"a?b", "a?b"},
    {"OmegaOnlyABestFitIn1252", 1252, L"C:\\srv\u03A9\\msxml4.dll", std::nullopt},
    {"FullwidthLetterOnlyABestFitIn1252", 1252, L"\uFF21", std::nullopt},
    {"CyrillicNotIn1252", 1252, L"\u0416", std::nullopt},
    {"CyrillicIn1251", 1251, L"\u0416", "\xC6"},
    {"OmegaIn1253", 1253, L"\u03A9", "\xD9"},
    {"OmegaInShiftJis", 932, L"x\u03A9", "x\x83\xB6"},
    {"OmegaInUtf8", CP_UTF8, L"\u03A9", "\xCE\xA9"},
    {"PairOfSurrogatesInUtf8", CP_UTF8, L"\xD83D\xDE00", "\xF0\x9F\x98\x80"},
    {"LoneHighSurrogateInUtf8", CP_UTF8, L"a\xD800", std::nullopt},
    {"HighSurrogateBeforeALetterInUtf8", CP_UTF8, L"\xD800" L"a", std::nullopt},
    {"LoneLowSurrogateInUtf8", CP_UTF8, L"a\xDC00" L"b", std::nullopt},
    {"TwoHighSurrogatesInUtf8", CP_UTF8, L"\xD800\xD800\xDC00", std::nullopt},
};

class ExactConversion : public ::testing::TestWithParam<ExactCase> {};

TEST_P(ExactConversion, GivesTheTextAsItIsOrNothing) {
    const ExactCase& c = GetParam();
    const std::wstring wide = c.wide;
    std::string converted = "unchanged";
    EXPECT_EQ(c.exact.has_value(), WideToCodePageExact(wide.c_str(), wide.size(), c.codePage,
                                                       converted));
    EXPECT_EQ(c.exact.value_or(""), converted);
}

INSTANTIATE_TEST_SUITE_P(, ExactConversion, ::testing::ValuesIn(ExactCases), CaseName());

// Only the length given counts: a high surrogate that ends it is lone, even
// where its partner follows (the next entry of a list read in one piece).
TEST(ExactConversionLength, AHighSurrogateAtTheEndIsLone) {
    const std::wstring pair = L"a\xD83D\xDE00";
    std::string converted;
    EXPECT_FALSE(WideToCodePageExact(pair.c_str(), 2, CP_UTF8, converted));
    EXPECT_TRUE(WideToCodePageExact(pair.c_str(), 3, CP_UTF8, converted));
    EXPECT_EQ("a\xF0\x9F\x98\x80", converted);
    EXPECT_TRUE(WideToCodePageExact(pair.c_str(), 1, 1252, converted));
    EXPECT_EQ("a", converted);
}

// The ANSI code page of the prefix, 1252: the omega has only its best fit
// there, which the plain conversion gives without a word.
TEST(ExactAnsiConversion, RefusesWhatTheAnsiCodePageHoldsOnlyAsABestFit) {
    ASSERT_EQ(1252u, ::GetACP());
    const std::wstring omega = L"C:\\srv\u03A9";
    ASSERT_EQ("C:\\srvO", WideToAnsi(omega)) << "no best fit to refuse";
    std::string converted = "unchanged";
    EXPECT_FALSE(WideToAnsiExact(omega, converted));
    EXPECT_EQ("", converted);
    EXPECT_TRUE(WideToAnsiExact(L"C:\\caf\u00E9", converted));
    EXPECT_EQ("C:\\caf\xE9", converted);
}

// The calling thread's locale, Russian (ANSI code page 1251) for the life of
// the object and the one before again afterwards.
class RussianThreadLocale {
public:
    RussianThreadLocale() : saved_(::GetThreadLocale()) {
        set_ = ::SetThreadLocale(MAKELCID(MAKELANGID(LANG_RUSSIAN, SUBLANG_DEFAULT), SORT_DEFAULT));
    }
    ~RussianThreadLocale() { ::SetThreadLocale(saved_); }
    RussianThreadLocale(const RussianThreadLocale&) = delete;
    RussianThreadLocale& operator=(const RussianThreadLocale&) = delete;
    bool Set() const { return set_ != FALSE; }

private:
    const LCID saved_;
    BOOL set_ = FALSE;
};

TEST(TextConversionCodePage, TheThreadsCodePageIsTheThreadLocalesAndTheAnsiOneTheSystems) {
    ASSERT_NE(1251u, ::GetACP()) << "the system's ANSI code page is the thread locale's";
    const std::wstring zhe = L"\u0416";
    const std::wstring eAcute = L"\u00E9";
    const std::string systemEAcute = Narrow(eAcute);
    const RussianThreadLocale locale;
    ASSERT_TRUE(locale.Set());
    ASSERT_NE(systemEAcute, Narrow(eAcute, CP_THREAD_ACP)) << "the code pages agree on it";
    EXPECT_EQ("\xC6", WideToCodePage(zhe.c_str(), zhe.size(), CP_THREAD_ACP));
    EXPECT_EQ("\xC6", WideToCodePage(zhe.c_str(), zhe.size(), 1251));
    EXPECT_EQ("\xD0\x96", WideToCodePage(zhe.c_str(), zhe.size(), CP_UTF8));
    EXPECT_EQ(systemEAcute, WideToAnsi(eAcute));
    EXPECT_EQ(systemEAcute, WideToAnsi(eAcute.c_str()));
    EXPECT_EQ(systemEAcute, WideToCodePage(eAcute.c_str(), eAcute.size(), CP_ACP));
}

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
    for (int i = 0; i < 1000; ++i) text += (i % 2) ? wchar_t(0x20AC) : wchar_t(0xDC00);
    EXPECT_EQ(3000u, WideToUtf8(text).size());
}

}  // namespace
