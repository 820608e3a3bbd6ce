// The conversions between UTF-16 and the ANSI code page, and into a code page
// the caller names: texts of every length, and the thread's code page told
// from the system's by a thread locale of another one.
#include "CodePageText.h"
#include "NamedCases.h"
#include "TextConversion.h"

#include <gtest/gtest.h>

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

}  // namespace
