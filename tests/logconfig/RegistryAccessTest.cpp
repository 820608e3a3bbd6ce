// The registry access functions of the logging library, on a key of this
// test program's own below HKEY_CURRENT_USER.
#include "KeyAccess.h"
#include "RegistrySystemCalls.h"
#include "Registry.h"
#include "SavedSeam.h"
#include "ScratchKeyFixture.h"
#include "TestSupport.h"
#include "TextConversion.h"

#include <gtest/gtest.h>

#include <string>

namespace {

const DWORD Untouched = 0xBEEF;  // a last error no registry call produces

class RegistryAccessTest : public ScratchKeyFixture<> {
protected:
    RegistryAccessTest() : ScratchKeyFixture("RegistryAccess") {}

    void SetRaw(const char* name, DWORD type, const std::string& bytes) {
        ASSERT_EQ(ERROR_SUCCESS,
                  ::RegSetValueExA(key_.Get(), name, 0, type,
                                   reinterpret_cast<const BYTE*>(bytes.data()),
                                   static_cast<DWORD>(bytes.size())));
    }
    void SetDword(const char* name, DWORD value) {
        SetRaw(name, REG_DWORD, std::string(reinterpret_cast<const char*>(&value), 4));
    }
};

TEST_F(RegistryAccessTest, OpenAndCreateReportTheirStatusAsLastError) {
    ::SetLastError(Untouched);
    RegistryKey open = OpenRegistryKey(HKEY_CURRENT_USER, path_.c_str(), KEY_READ);
    EXPECT_TRUE(open.IsValid());
    EXPECT_EQ(Untouched, ::GetLastError()) << "success leaves the last error alone";

    std::string missing = path_ + "\\Missing";
    RegistryKey none = OpenRegistryKey(HKEY_CURRENT_USER, missing.c_str(), KEY_READ);
    EXPECT_FALSE(none.IsValid());
    EXPECT_EQ(static_cast<DWORD>(ERROR_FILE_NOT_FOUND), ::GetLastError());
    EXPECT_FALSE(RegistryKeyExists(HKEY_CURRENT_USER, missing)) << "opening creates nothing";

    std::string nested = path_ + "\\One\\Two\\Three";
    ::SetLastError(Untouched);
    RegistryKey created = CreateRegistryKey(HKEY_CURRENT_USER, nested.c_str(), KEY_READ);
    EXPECT_TRUE(created.IsValid());
    EXPECT_EQ(Untouched, ::GetLastError());
    EXPECT_TRUE(RegistryKeyExists(HKEY_CURRENT_USER, nested)) << "parents are created too";
    EXPECT_TRUE(CreateRegistryKey(HKEY_CURRENT_USER, nested.c_str(), KEY_READ).IsValid())
        << "an existing key is opened";
}

// A created key lasts beyond the session: a volatile one could hold no
// lasting key of its own.
TEST_F(RegistryAccessTest, CreatedKeysAreNonVolatile) {
    const std::string fresh = path_ + "\\Fresh";
    RegistryKey created = CreateRegistryKey(HKEY_CURRENT_USER, fresh.c_str(), KEY_CREATE_SUB_KEY);
    ASSERT_TRUE(created.IsValid());
    HKEY child = nullptr;
    EXPECT_EQ(ERROR_SUCCESS, ::RegCreateKeyExA(created.Get(), "Child", 0, nullptr,
                                               REG_OPTION_NON_VOLATILE, KEY_READ, nullptr, &child,
                                               nullptr));
    RegistryKey childKey(child);
}

// A process that may not create keys still opens the existing ones.
TEST_F(RegistryAccessTest, DeniedCreationReportsItsStatusAndOpensExistingKeys) {
    std::string missing = path_ + "\\Denied";
    RegistryKey none, existing;
    DWORD error = 0;
    {
        const SavedSeam create(GetRegistrySystemCalls().regCreateKeyEx, CreateKeyWithoutTheRight);
        ::SetLastError(Untouched);
        none = CreateRegistryKey(HKEY_CURRENT_USER, missing.c_str(), KEY_READ);
        error = ::GetLastError();
        existing = CreateRegistryKey(HKEY_CURRENT_USER, path_.c_str(), KEY_READ);
    }
    EXPECT_FALSE(none.IsValid());
    EXPECT_EQ(static_cast<DWORD>(ERROR_ACCESS_DENIED), error);
    EXPECT_FALSE(RegistryKeyExists(HKEY_CURRENT_USER, missing));
    EXPECT_TRUE(existing.IsValid());
}

TEST_F(RegistryAccessTest, ReadRegistryFlagAcceptsOnlyFourByteDwords) {
    SetDword("Zero", 0);
    SetDword("One", 1);
    SetDword("Seven", 7);
    SetRaw("Text", REG_SZ, std::string("1\0", 2));
    SetRaw("Binary", REG_BINARY, std::string("\1\0\0\0", 4));
    SetRaw("ShortDword", REG_DWORD, std::string("\1\0", 2));
    SetRaw("Qword", REG_QWORD, std::string("\1\0\0\0\0\0\0\0", 8));
    SetRaw("LongText", REG_SZ, std::string("enabled\0", 8));

    struct Case {
        const char* name;
        bool flag;
        DWORD lastError;
    } const cases[] = {
        {"Zero", false, Untouched},
        {"One", true, Untouched},
        {"Seven", true, Untouched},
        {"Text", false, ERROR_INVALID_DATA},
        {"Binary", false, ERROR_INVALID_DATA},
        {"ShortDword", false, ERROR_INVALID_DATA},
        {"Qword", false, ERROR_MORE_DATA},     // the call itself fails: its status
        {"LongText", false, ERROR_MORE_DATA},
        {"Missing", false, ERROR_FILE_NOT_FOUND},
    };
    for (const Case& c : cases) {
        ::SetLastError(Untouched);
        EXPECT_EQ(c.flag, ReadRegistryFlag(key_.Get(), c.name)) << c.name;
        EXPECT_EQ(c.lastError, ::GetLastError()) << c.name;
    }
}

TEST_F(RegistryAccessTest, WriteRegistryFlagWritesDwordOneOrZero) {
    SetRaw("Replaced", REG_SZ, std::string("text\0", 5));
    EXPECT_TRUE(WriteRegistryFlag(key_.Get(), "On", true));
    EXPECT_TRUE(WriteRegistryFlag(key_.Get(), "Off", false));
    EXPECT_TRUE(WriteRegistryFlag(key_.Get(), "Replaced", true));
    for (const char* name : {"On", "Off", "Replaced"}) {
        DWORD type = 0, value = 99, size = sizeof(value);
        ASSERT_EQ(ERROR_SUCCESS, ::RegQueryValueExA(key_.Get(), name, nullptr, &type,
                                                    reinterpret_cast<BYTE*>(&value), &size));
        EXPECT_EQ(static_cast<DWORD>(REG_DWORD), type) << name;
        EXPECT_EQ(4u, size) << name;
        EXPECT_EQ(std::string(name) == "Off" ? 0u : 1u, value) << name;
    }

    RegistryKey readOnly = OpenRegistryKey(HKEY_CURRENT_USER, path_.c_str(), KEY_READ);
    EXPECT_FALSE(WriteRegistryFlag(readOnly.Get(), "Denied", true));
    EXPECT_EQ(static_cast<DWORD>(ERROR_ACCESS_DENIED), ::GetLastError());
}

TEST_F(RegistryAccessTest, ValueExistenceAndRawReads) {
    SetRaw("Empty", REG_SZ, std::string("\0", 1));
    SetRaw("Bytes", REG_BINARY, "abcdef");
    ::SetLastError(Untouched);
    EXPECT_TRUE(RegistryValueExists(key_.Get(), "Empty"));
    EXPECT_TRUE(RegistryValueExists(key_.Get(), "bytes")) << "value names ignore case";
    EXPECT_EQ(Untouched, ::GetLastError());
    EXPECT_FALSE(RegistryValueExists(key_.Get(), "Missing"));
    EXPECT_EQ(static_cast<DWORD>(ERROR_FILE_NOT_FOUND), ::GetLastError());

    char buffer[16] = {};
    DWORD type = 0, size = sizeof(buffer);
    EXPECT_TRUE(ReadRegistryValue(key_.Get(), "Bytes", &type, buffer, &size));
    EXPECT_EQ(static_cast<DWORD>(REG_BINARY), type);
    EXPECT_EQ("abcdef", std::string(buffer, size));
    size = 4;
    EXPECT_FALSE(ReadRegistryValue(key_.Get(), "Bytes", &type, buffer, &size));
    EXPECT_EQ(static_cast<DWORD>(ERROR_MORE_DATA), ::GetLastError());
}

TEST_F(RegistryAccessTest, ReadRegistryTextInBothForms) {
    ::SetEnvironmentVariableA("SXS_CONFIG_TEST_DIR", "C:\\Expanded");
    std::string accented = "caf\xE9";  // an ANSI byte above 0x7F
    std::string longText(5000, 'x');
    struct Case {
        const char* name;
        DWORD type;
        std::string data;
        bool ok;
        std::string ansi;  // expected ANSI text; the wide form is its conversion
        DWORD lastError;
    } const cases[] = {
        {"Plain", REG_SZ, std::string("Message\0", 8), true, "Message", Untouched},
        {"Empty", REG_SZ, std::string("\0", 1), true, "", Untouched},
        {"NoTerminator", REG_SZ, "ThreadID", true, "ThreadID", Untouched},
        {"EmbeddedNul", REG_SZ, std::string("Entry\0Other\0", 12), true, "Entry", Untouched},
        {"Accented", REG_SZ, accented + '\0', true, accented, Untouched},
        {"Long", REG_SZ, longText + '\0', true, longText, Untouched},
        {"Expand", REG_EXPAND_SZ, std::string("%SXS_CONFIG_TEST_DIR%\\log\0", 26), true,
         "C:\\Expanded\\log", Untouched},
        {"ExpandUnknown", REG_EXPAND_SZ, std::string("%SXS_CONFIG_NO_SUCH%\0", 21), true,
         "%SXS_CONFIG_NO_SUCH%", Untouched},
        {"Dword", REG_DWORD, std::string("\1\0\0\0", 4), false, "", ERROR_INVALID_DATA},
        {"Multi", REG_MULTI_SZ, std::string("a\0b\0\0", 5), false, "", ERROR_INVALID_DATA},
    };
    for (const Case& c : cases) SetRaw(c.name, c.type, c.data);

    for (const Case& c : cases) {
        std::wstring wide = L"stale";
        ::SetLastError(Untouched);
        EXPECT_EQ(c.ok, ReadRegistryText(key_.Get(), c.name, wide)) << c.name;
        EXPECT_EQ(c.lastError, ::GetLastError()) << c.name;
        EXPECT_EQ(AnsiToWide(c.ansi), wide) << c.name;

        std::string ansi = "stale";
        ::SetLastError(Untouched);
        EXPECT_EQ(c.ok, ReadRegistryText(key_.Get(), c.name, ansi)) << c.name;
        EXPECT_EQ(c.lastError, ::GetLastError()) << c.name;
        EXPECT_EQ(c.ansi, ansi) << c.name;
    }

    std::wstring wide = L"stale";
    EXPECT_FALSE(ReadRegistryText(key_.Get(), "Missing", wide));
    EXPECT_EQ(static_cast<DWORD>(ERROR_FILE_NOT_FOUND), ::GetLastError());
    EXPECT_TRUE(wide.empty());
    ::SetEnvironmentVariableA("SXS_CONFIG_TEST_DIR", nullptr);
}

TEST_F(RegistryAccessTest, ExpandEnvironmentTextConvertsThroughTheAnsiCodePage) {
    ::SetEnvironmentVariableA("SXS_CONFIG_TEST_A", "caf\xE9");
    std::string big(3000, 'b');
    ::SetEnvironmentVariableA("SXS_CONFIG_TEST_BIG", big.c_str());
    EXPECT_EQ(AnsiToWide("<caf\xE9>"), ExpandEnvironmentText("<%SXS_CONFIG_TEST_A%>"));
    EXPECT_EQ(AnsiToWide(big + big), ExpandEnvironmentText("%SXS_CONFIG_TEST_BIG%%SXS_CONFIG_TEST_BIG%"));
    EXPECT_EQ(L"", ExpandEnvironmentText(""));
    EXPECT_EQ(L"100%", ExpandEnvironmentText("100%"));
    ::SetEnvironmentVariableA("SXS_CONFIG_TEST_A", nullptr);
    ::SetEnvironmentVariableA("SXS_CONFIG_TEST_BIG", nullptr);
}

TEST_F(RegistryAccessTest, EnumerateValueNamesInRegistryOrder) {
    EXPECT_TRUE(EnumerateValueNames(key_.Get()).empty()) << "a key without values";

    const char* names[] = {"Module", "A", "SxsMender", "a much longer category name", "x y"};
    for (const char* name : names) SetDword(name, 1);
    SetRaw("Text", REG_SZ, std::string("t\0", 2));

    std::vector<std::string> expected;
    char buffer[256];
    for (DWORD index = 0;; ++index) {
        DWORD size = sizeof(buffer);
        if (::RegEnumValueA(key_.Get(), index, buffer, &size, nullptr, nullptr, nullptr,
                            nullptr) != ERROR_SUCCESS)
            break;
        expected.emplace_back(buffer, size);
    }
    ASSERT_EQ(6u, expected.size());
    ::SetLastError(Untouched);
    EXPECT_EQ(expected, EnumerateValueNames(key_.Get()));
    EXPECT_EQ(Untouched, ::GetLastError()) << "the normal end leaves no error";

    RegistryKey writeOnly;
    {
        HKEY key = nullptr;
        ASSERT_EQ(ERROR_SUCCESS, ::RegOpenKeyExA(HKEY_CURRENT_USER, path_.c_str(), 0,
                                                 KEY_SET_VALUE, &key));
        writeOnly.Reset(key);
    }
    EXPECT_TRUE(EnumerateValueNames(writeOnly.Get()).empty());
    EXPECT_EQ(static_cast<DWORD>(ERROR_ACCESS_DENIED), ::GetLastError())
        << "a key that may not be queried";
}

TEST_F(RegistryAccessTest, ReadOnlyKeyRefusesWriteAccessUntilRestored) {
    // The test programs rely on the prefix enforcing a key's access list.
    {
        ReadOnlyKey guard(HKEY_CURRENT_USER, path_);
        ASSERT_TRUE(guard.Applied());
        RegistryKey write = OpenRegistryKey(HKEY_CURRENT_USER, path_.c_str(),
                                            KEY_READ | KEY_SET_VALUE);
        EXPECT_FALSE(write.IsValid());
        EXPECT_EQ(static_cast<DWORD>(ERROR_ACCESS_DENIED), ::GetLastError());
        EXPECT_TRUE(OpenRegistryKey(HKEY_CURRENT_USER, path_.c_str(), KEY_READ).IsValid());
    }
    EXPECT_TRUE(
        OpenRegistryKey(HKEY_CURRENT_USER, path_.c_str(), KEY_READ | KEY_SET_VALUE).IsValid());
}

}  // namespace
