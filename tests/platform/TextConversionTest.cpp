// The conversions between UTF-16 and the ANSI code page, and into a code page
// the caller names: texts of every length, and the thread's code page told
// from the system's by a thread locale of another one.
#include "CodePageText.h"
#include "NamedCases.h"
#include "RussianThreadLocale.h"
#include "TextConversion.h"

#include <gtest/gtest.h>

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
    {"LastPairOfSurrogatesInUtf8", CP_UTF8, L"\xDBFF\xDFFF", "\xF4\x8F\xBF\xBF"},
    {"LoneHighSurrogateInUtf8", CP_UTF8, L"a\xD800", std::nullopt},
    {"HighSurrogateBeforeALetterInUtf8", CP_UTF8, L"\xD800" L"a", std::nullopt},
    {"LoneLowSurrogateInUtf8", CP_UTF8, L"a\xDC00" L"b", std::nullopt},
    {"TwoHighSurrogatesInUtf8", CP_UTF8, L"\xD800\xD800\xDC00", std::nullopt},
    // A code page that takes neither flag, and one that does not exist: the
    // conversion fails, and no other code page stands in.
    {"Utf7TakesNoFlags", CP_UTF7, L"a", std::nullopt},
    {"UnknownCodePage", 12345, L"a", std::nullopt},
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

// The exact conversion into the ANSI code page is into the system's too, not
// the thread's: a path names the same file whatever the thread's locale.
TEST(TextConversionCodePage, TheExactAnsiConversionIsIntoTheSystemsCodePage) {
    ASSERT_NE(1251u, ::GetACP()) << "the system's ANSI code page is the thread locale's";
    const std::wstring zhe = L"C:\\\u0416";
    const std::wstring eAcute = L"C:\\caf\u00E9";
    const std::string systemEAcute = Narrow(eAcute);
    ASSERT_NE(Narrow(zhe), Narrow(zhe, 1251)) << "the system's code page holds the zhe";
    const RussianThreadLocale locale;
    ASSERT_TRUE(locale.Set());
    std::string converted = "unchanged";
    EXPECT_FALSE(WideToAnsiExact(zhe, converted));
    EXPECT_EQ("", converted);
    EXPECT_TRUE(WideToAnsiExact(eAcute, converted));
    EXPECT_EQ(systemEAcute, converted);
}

}  // namespace
