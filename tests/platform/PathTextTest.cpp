// What a path's text says by itself: full paths, drive paths and the path
// without its "\\?\" prefix, in both widths.
#include "NamedCases.h"
#include "PathText.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Runs three path functions over tables of literal paths and compares each answer with the one in
// the row. The full-path rows share one loop, while the drive and prefix tables feed parameterized
// suites in which each row is a test of its own. The functions get nothing but text, so none of
// the paths has to exist. A share is a full path but no drive path.
TEST(FullPath, OnlyADriveWithItsRootOrANetworkPathNamesItsPlaceByItself) {
    struct PathCase {
        const char* path;
        bool full;
    };
    const PathCase cases[] = {
        {"C:\\bin", true},  {"C:/bin", true},  {"C:\\", true},     {"\\\\server\\share", true},
        {"\\\\?\\C:\\bin", true}, {"C:bin", false}, {"C:", false}, {"\\bin", false},
        {"bin", false},     {".", false},      {"", false},        {"msxml4.dll", false},
    };
    // EXPECT lets the loop go on after a failing row, and the streamed path tells which row it
    // was.
    for (const PathCase& path : cases) EXPECT_EQ(path.full, IsFullPath(path.path)) << path.path;
}

struct DriveCase {
    const char* name;
    const char* path;
    bool drive;
};

// The rows around the letters catch a range check that is off by one: '@' is 0x40, just before 'A'
// (0x41), and '{' is 0x7B, just after 'z' (0x7A). Slashes count as the separator after the colon
// but not in the prefix.
const DriveCase DriveCases[] = {
    {"Drive", "C:\\bin", true},
    {"DriveRoot", "C:\\", true},
    {"DriveWithSlash", "C:/bin", true},
    {"FirstLetter", "A:\\x", true},
    {"LastLetter", "Z:\\x", true},
    {"FirstLowerCaseLetter", "a:\\x", true},
    {"LastLowerCaseLetter", "z:\\x", true},
    {"DriveBehindThePrefix", "\\\\?\\C:\\bin", true},
    {"DriveWithSlashBehindThePrefix", "\\\\?\\C:/bin", true},
    {"BeforeTheFirstLetter", "@:\\x", false},
    {"AfterTheLastLetter", "[:\\x", false},
    {"BeforeTheFirstLowerCaseLetter", "`:\\x", false},
    {"AfterTheLastLowerCaseLetter", "{:\\x", false},
    {"Digit", "1:\\x", false},
    {"RelativeToTheDrivesFolder", "C:bin", false},
    {"DriveAlone", "C:", false},
    {"DriveAloneBehindThePrefix", "\\\\?\\C:", false},
    {"RootOfTheCurrentDrive", "\\bin", false},
    {"Relative", "bin", false},
    {"Empty", "", false},
    {"PrefixAlone", "\\\\?\\", false},
    {"Share", "\\\\host\\share", false},
    {"ShareBehindThePrefix", "\\\\?\\UNC\\host\\share", false},
    {"Device", "\\\\.\\C:\\x", false},
    {"DeviceBehindThePrefix", "\\\\?\\GLOBALROOT\\Device\\x", false},
    {"PrefixWithSlashes", "//?/C:/x", false},
};

class DrivePath : public ::testing::TestWithParam<DriveCase> {};

TEST_P(DrivePath, IsALetterAColonAndASeparator) {
    EXPECT_EQ(GetParam().drive, IsDrivePath(GetParam().path)) << GetParam().path;
}

INSTANTIATE_TEST_SUITE_P(, DrivePath, ::testing::ValuesIn(DriveCases), CaseName());

struct PrefixCase {
    const char* name;
    const char* path;
    const char* withoutPrefix;
};

// With "UNC\" behind it the prefix becomes two backslashes; without that last backslash only the
// four characters of the prefix go, which leaves "UNC".
const PrefixCase PrefixCases[] = {
    {"Drive", "\\\\?\\C:\\x", "C:\\x"},
    {"Share", "\\\\?\\UNC\\host\\share", "\\\\host\\share"},
    {"FileOnAShare", "\\\\?\\UNC\\host\\share\\logs\\a.log", "\\\\host\\share\\logs\\a.log"},
    {"UncAlone", "\\\\?\\UNC\\", "\\\\"},
    {"UncWithoutItsBackslash", "\\\\?\\UNC", "UNC"},
    {"PrefixAlone", "\\\\?\\", ""},
    {"PlainDrive", "C:\\x", "C:\\x"},
    {"PlainShare", "\\\\host\\share", "\\\\host\\share"},
    {"Device", "\\\\.\\C:\\x", "\\\\.\\C:\\x"},
    {"PrefixCut", "\\\\?", "\\\\?"},
    {"Relative", "x", "x"},
    {"Empty", "", ""},
};

// The ASCII text as UTF-16, unit by unit.
std::wstring Ascii(const char* text) {
    const std::string narrow(text);
    // Widens each char by value, which is right for ASCII only: where char is signed, 0xE9 would
    // become 0xFFE9.
    return std::wstring(narrow.begin(), narrow.end());
}

class LongPathPrefix : public ::testing::TestWithParam<PrefixCase> {};

TEST_P(LongPathPrefix, IsLeftOutInBothWidths) {
    EXPECT_EQ(GetParam().withoutPrefix, WithoutLongPathPrefix(std::string(GetParam().path)));
    EXPECT_EQ(Ascii(GetParam().withoutPrefix), WithoutLongPathPrefix(Ascii(GetParam().path)));
}

INSTANTIATE_TEST_SUITE_P(, LongPathPrefix, ::testing::ValuesIn(PrefixCases), CaseName());

}  // namespace
