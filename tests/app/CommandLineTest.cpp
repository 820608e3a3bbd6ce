// The switches the program reads from the arguments after its name: which
// are known, in any case and with '/' or '-', and the first argument that is
// not, as typed, after the C run-time's splitting rules.
#include "CommandLine.h"
#include "NamedCases.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct ArgumentsCase {
    const char* name;
    const char* arguments;
    bool verify;
    bool quiet;
    bool help;
    const wchar_t* unknown;  // null: every argument known
};

const ArgumentsCase ArgumentsCases[] = {
    {"none", "", false, false, false, nullptr},
    {"blanks_only", " \t ", false, false, false, nullptr},
    {"verify", "/verify", true, false, false, nullptr},
    {"verify_upper_case_dash", "-VERIFY", true, false, false, nullptr},
    {"verify_mixed_case", "/vErIfY", true, false, false, nullptr},
    {"quiet", "/quiet", false, true, false, nullptr},
    {"quiet_dash", "-Quiet", false, true, false, nullptr},
    {"help", "/?", false, false, true, nullptr},
    {"help_dash", "-?", false, false, true, nullptr},
    {"both_any_order_tabs", "\t-quiet \t /VERIFY  ", true, true, false, nullptr},
    {"twice", "/verify /verify", true, false, false, nullptr},
    {"help_beside_others", "/verify /? /quiet", true, true, true, nullptr},
    {"quoted_switch", "\"/verify\"", true, false, false, nullptr},
    {"typo", "/vreify", false, false, false, L"/vreify"},
    {"longer", "/verifyy", false, false, false, L"/verifyy"},
    {"shorter", "/verif", false, false, false, L"/verif"},
    {"no_sign", "verify", false, false, false, L"verify"},
    {"double_dash", "--verify", false, false, false, L"--verify"},
    {"sign_alone", "/", false, false, false, L"/"},
    {"dash_alone", "-", false, false, false, L"-"},
    {"long_help", "--help", false, false, false, L"--help"},
    {"help_word", "/help", false, false, false, L"/help"},
    {"help_doubled", "/??", false, false, false, L"/??"},
    {"empty_argument", "/verify \"\"", true, false, false, L""},
    {"first_unknown_of_two", "/quiet one two", false, true, false, L"one"},
    {"unknown_before_known", "x /verify", true, false, false, L"x"},
    {"quoted_blank", "\"/verify /quiet\"", false, false, false, L"/verify /quiet"},
    {"switch_glued_to_quote", "/verify\"\"", true, false, false, nullptr},
    {"escaped_quote", "a\\\"b", false, false, false, L"a\"b"},
    {"backslashes_before_quote", "\"a\\\\\" /quiet", false, true, false, L"a\\"},
    {"backslashes_alone", "a\\\\b", false, false, false, L"a\\\\b"},
    {"doubled_quote_inside_quotes", "\"a\"\"b\"", false, false, false, L"a\"b"},
    {"quote_mid_argument", "/ver\"ify\"", true, false, false, nullptr},
    {"switch_name_after_slash_dash", "/-verify", false, false, false, L"/-verify"},
};

class Arguments : public ::testing::TestWithParam<ArgumentsCase> {};

TEST_P(Arguments, GiveTheirOptions) {
    const ArgumentsCase& c = GetParam();
    const RunOptions options = ParseArguments(c.arguments);
    EXPECT_EQ(c.verify, options.verify);
    EXPECT_EQ(c.quiet, options.quiet);
    EXPECT_EQ(c.help, options.help);
    if (c.unknown) {
        ASSERT_TRUE(options.unknownArgument.has_value());
        EXPECT_EQ(std::wstring(c.unknown), *options.unknownArgument);
    } else {
        EXPECT_FALSE(options.unknownArgument.has_value());
    }
    EXPECT_EQ(c.help || c.unknown != nullptr, options.ShowsUsage());
}

INSTANTIATE_TEST_SUITE_P(, Arguments, ::testing::ValuesIn(ArgumentsCases), CaseName());

TEST(ArgumentText, NoneAtAll) {
    const RunOptions options = ParseArguments(nullptr);
    EXPECT_FALSE(options.verify || options.quiet || options.ShowsUsage());
}

// A character of the ANSI code page beyond ASCII is no letter of a switch,
// and the refused argument keeps it.
TEST(ArgumentText, NonAsciiLettersAreNoSwitch) {
    const RunOptions options = ParseArguments("/v\xC9rify");  // É in code page 1252
    EXPECT_FALSE(options.verify);
    ASSERT_TRUE(options.unknownArgument.has_value());
    EXPECT_EQ(3u, options.unknownArgument->find(L"rify"));
}

}  // namespace
