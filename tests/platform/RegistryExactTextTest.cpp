// The registry's text read as UTF-16 and, in its ANSI form, converted
// exactly: on a key of this test program's own below HKEY_CURRENT_USER,
// values written in UTF-16, among them characters that the prefix's ANSI
// code page (1252) holds only as a best fit or not at all.
#include "NamedCases.h"
#include "Registry.h"
#include "ScratchKeyFixture.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

const DWORD Untouched = 0xBEEF;  // a last error no registry call produces

struct StoredValue {
    const char* name;
    DWORD type;
    std::wstring bytes;  // as stored, a terminating NUL only where written
    size_t cut = 0;      // bytes left off the end: an odd size leaves half a unit
};

// The value of the name and type of a case, and what each read gives.
struct ReadCase {
    const char* name;
    StoredValue stored;
    std::optional<std::wstring> wide;  // none: the read fails with `error`
    std::optional<std::string> ansi;   // none: the exact read fails with `ansiError`
    DWORD error;
    DWORD ansiError;
};

const DWORD NoUnicodeTranslation = ERROR_NO_UNICODE_TRANSLATION;
const DWORD InvalidData = ERROR_INVALID_DATA;

const ReadCase ReadCases[] = {
    {"Plain", {"Plain", REG_SZ, std::wstring(L"C:\\srv\\msxml4.dll", 18)},
     L"C:\\srv\\msxml4.dll", "C:\\srv\\msxml4.dll", 0, 0},
    {"Expandable", {"Expandable", REG_EXPAND_SZ, std::wstring(L"%SystemRoot%\\x", 15)},
     L"%SystemRoot%\\x", "%SystemRoot%\\x", 0, 0},
    {"Empty", {"Empty", REG_SZ, std::wstring(L"", 1)}, L"", "", 0, 0},
    {"NoNul", {"NoNul", REG_SZ, L"C:\\nonul"}, L"C:\\nonul", "C:\\nonul", 0, 0},
    {"UpToTheFirstNul", {"UpToTheFirstNul", REG_SZ, std::wstring(L"C:\\a\0C:\\b\0", 10)},
     L"C:\\a", "C:\\a", 0, 0},
    // A writer that counted one byte short: the last unit's low byte, all a
    // Latin letter has, still counts, so the text names the same file.
    {"OddSizeKeepsTheLastLetter", {"Odd", REG_SZ, std::wstring(L"C:\\msxml4.dll", 13), 1},
     L"C:\\msxml4.dll", "C:\\msxml4.dll", 0, 0},
    {"TheDefaultValue", {"", REG_SZ, std::wstring(L"C:\\default", 11)}, L"C:\\default",
     "C:\\default", 0, 0},
    {"LatinOfTheCodePage", {"Latin", REG_SZ, std::wstring(L"C:\\caf\u00E9", 8)},
     L"C:\\caf\u00E9", "C:\\caf\xE9", 0, 0},
    {"OmegaOnlyABestFit", {"Omega", REG_SZ, std::wstring(L"C:\\srv\u03A9\\msxml4.dll", 19)},
     L"C:\\srv\u03A9\\msxml4.dll", std::nullopt, 0, NoUnicodeTranslation},
    {"ExpandableOmega", {"ExpandableOmega", REG_EXPAND_SZ, std::wstring(L"%X%\\\u03A9", 6)},
     L"%X%\\\u03A9", std::nullopt, 0, NoUnicodeTranslation},
    {"CyrillicNotInTheCodePage", {"Cyrillic", REG_SZ, std::wstring(L"C:\\\u0416", 5)},
     L"C:\\\u0416", std::nullopt, 0, NoUnicodeTranslation},
    {"Dword", {"Dword", REG_DWORD, std::wstring(L"\x0001\x0000", 2)}, std::nullopt,
     std::nullopt, InvalidData, InvalidData},
    {"Binary", {"Binary", REG_BINARY, std::wstring(L"C:\\bin", 7)}, std::nullopt, std::nullopt,
     InvalidData, InvalidData},
};

class RegistryExactText : public ScratchKeyFixture<::testing::TestWithParam<ReadCase>> {
protected:
    RegistryExactText() : ScratchKeyFixture("RegistryExactText") {}

    void Store(const StoredValue& value) {
        const std::wstring name(value.name, value.name + std::string(value.name).size());
        ASSERT_EQ(ERROR_SUCCESS,
                  ::RegSetValueExW(key_.Get(), name.c_str(), 0, value.type,
                                   reinterpret_cast<const BYTE*>(value.bytes.data()),
                                   static_cast<DWORD>(value.bytes.size() * sizeof(wchar_t) -
                                                      value.cut)));
    }
};

TEST_P(RegistryExactText, ReadsTheStoredTextOrNothing) {
    const ReadCase& c = GetParam();
    Store(c.stored);

    DWORD type = 0;
    std::wstring wide = L"unchanged";
    ::SetLastError(Untouched);
    EXPECT_EQ(c.wide.has_value(), ReadRegistryWideString(key_.Get(), c.stored.name, type, wide));
    EXPECT_EQ(c.wide.value_or(L""), wide);
    EXPECT_EQ(c.wide ? Untouched : c.error, ::GetLastError());
    if (c.wide) {
        EXPECT_EQ(c.stored.type, type);
    }

    type = 0;
    std::string ansi = "unchanged";
    ::SetLastError(Untouched);
    EXPECT_EQ(c.ansi.has_value(), ReadRegistryStringExact(key_.Get(), c.stored.name, type, ansi));
    EXPECT_EQ(c.ansi.value_or(""), ansi);
    EXPECT_EQ(c.ansi ? Untouched : c.ansiError, ::GetLastError());
    if (c.ansi) {
        EXPECT_EQ(c.stored.type, type);
    }
}

INSTANTIATE_TEST_SUITE_P(, RegistryExactText, ::testing::ValuesIn(ReadCases), CaseName());

// What the exact read is for: the ANSI read gives the omega's best fit, a
// path to another folder, and says nothing.
TEST_F(RegistryExactText, TheAnsiReadGivesABestFitWhereTheExactOneGivesNothing) {
    ASSERT_EQ(1252u, ::GetACP());
    Store({"Omega", REG_SZ, std::wstring(L"C:\\srv\u03A9", 8)});
    DWORD type = 0;
    std::string ansi;
    ASSERT_TRUE(ReadRegistryString(key_.Get(), "Omega", type, ansi));
    EXPECT_EQ("C:\\srvO", ansi);
    EXPECT_FALSE(ReadRegistryStringExact(key_.Get(), "Omega", type, ansi));
}

TEST_F(RegistryExactText, AMissingValueFailsWithTheRegistrysStatus) {
    DWORD type = 0;
    std::wstring wide;
    ::SetLastError(Untouched);
    EXPECT_FALSE(ReadRegistryWideString(key_.Get(), "Missing", type, wide));
    EXPECT_EQ(static_cast<DWORD>(ERROR_FILE_NOT_FOUND), ::GetLastError());
    std::string ansi;
    ::SetLastError(Untouched);
    EXPECT_FALSE(ReadRegistryStringExact(key_.Get(), "Missing", type, ansi));
    EXPECT_EQ(static_cast<DWORD>(ERROR_FILE_NOT_FOUND), ::GetLastError());
}

}  // namespace
