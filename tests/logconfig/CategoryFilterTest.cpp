// The category filter in process: g_logSettings is set up as InitLogging
// leaves it, with registryKeyPath naming a categories key of this test
// program's own below HKEY_LOCAL_MACHINE (outside the logging root).
#include "KeyAccess.h"
#include "LogConfiguration.h"
#include "Logging.h"
#include "Registry.h"
#include "TestSupport.h"
#include "TextConversion.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

class CategoryFilterTest : public ::testing::Test {
protected:
    void SetUp() override {
        path_ = "Software\\SxsTest\\ConfigCategories-" + std::to_string(::GetCurrentProcessId());
        DeleteRegistryTree(HKEY_LOCAL_MACHINE, path_);
        Configure(true, true);
    }
    void TearDown() override {
        LogSettings& settings = g_logSettings;
        settings.initialized = false;
        settings.categoriesInRegistry = false;
        settings.defaultCategoryEnabled = false;
        settings.registryKeyPath[0] = '\0';
        settings.categoryCache.clear();
        settings.wideCategoryCache.clear();
        DeleteRegistryTree(HKEY_LOCAL_MACHINE, path_);
        ::RegDeleteKeyA(HKEY_LOCAL_MACHINE, "Software\\SxsTest");  // when nothing else is left in it
    }

    void Configure(bool defaultEnabled, bool inRegistry) {
        LogSettings& settings = g_logSettings;
        settings.initialized = true;
        settings.categoriesInRegistry = inRegistry;
        settings.defaultCategoryEnabled = defaultEnabled;
        std::strcpy(settings.registryKeyPath, path_.c_str());
        settings.categoryCache.clear();
        settings.wideCategoryCache.clear();
    }

    // The value as REG_DWORD, or -1 when it is missing or of another type.
    long Value(const std::string& name) {
        DWORD value = 0;
        return GetRegistryDword(HKEY_LOCAL_MACHINE, path_, name.c_str(), value)
                   ? static_cast<long>(value)
                   : -1;
    }
    size_t ValueCount() {
        RegistryKey key = OpenRegistryKey(HKEY_LOCAL_MACHINE, path_.c_str(), KEY_READ);
        return key ? EnumerateValueNames(key.Get()).size() : 0;
    }

    std::string path_;
};

TEST_F(CategoryFilterTest, BeforeInitializationEveryCategoryIsDisabled) {
    g_logSettings.initialized = false;
    EXPECT_FALSE(IsCategoryEnabled(L"Module"));
    EXPECT_FALSE(IsCategoryEnabled("Module"));
    EXPECT_TRUE(g_logSettings.categoryCache.empty());
    EXPECT_TRUE(g_logSettings.wideCategoryCache.empty());
    EXPECT_FALSE(RegistryKeyExists(HKEY_LOCAL_MACHINE, path_));
}

TEST_F(CategoryFilterTest, UnknownCategoryTakesDefaultAndIsWrittenBack) {
    for (bool defaultEnabled : {true, false}) {
        DeleteRegistryTree(HKEY_LOCAL_MACHINE, path_);
        Configure(defaultEnabled, true);
        EXPECT_EQ(defaultEnabled, IsCategoryEnabled(L"SxsMender"));
        EXPECT_EQ(defaultEnabled, IsCategoryEnabled("MsxmlUtil"));
        EXPECT_EQ(defaultEnabled ? 1 : 0, Value("SxsMender")) << "the key is created on first use";
        EXPECT_EQ(defaultEnabled ? 1 : 0, Value("MsxmlUtil"));
        const LogSettings& settings = g_logSettings;
        EXPECT_EQ(2u, settings.categoryCache.size());
        EXPECT_EQ(2u, settings.wideCategoryCache.size());
        EXPECT_EQ(defaultEnabled, settings.categoryCache.at("SxsMender"));
        EXPECT_EQ(defaultEnabled, settings.wideCategoryCache.at(L"MsxmlUtil"));
    }
}

TEST_F(CategoryFilterTest, RegistryValuesDecideAndAreNotRewritten) {
    SetRegistryDword(HKEY_LOCAL_MACHINE, path_, "Module", 0);
    SetRegistryDword(HKEY_LOCAL_MACHINE, path_, "SxsMender", 5);
    SetRegistryString(HKEY_LOCAL_MACHINE, path_, "Text", "1");
    struct Case {
        const wchar_t* wide;
        const char* ansi;
        bool enabled;
    } const cases[] = {
        {L"Module", "Module", false},
        {L"SxsMender", "SxsMender", true},
        {L"Text", "Text", false},  // not a DWORD: disabled
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.enabled, IsCategoryEnabled(c.wide)) << c.ansi;
        EXPECT_EQ(c.enabled, IsCategoryEnabled(c.ansi)) << c.ansi;
    }
    EXPECT_EQ(-1, Value("Text")) << "the REG_SZ value stays as it was";
    EXPECT_EQ(5, Value("SxsMender"));
    EXPECT_EQ(3u, ValueCount());
}

TEST_F(CategoryFilterTest, ACategoryCostsOneRegistryAccessInEitherForm) {
    EXPECT_TRUE(IsCategoryEnabled("Beta"));
    SetRegistryDword(HKEY_LOCAL_MACHINE, path_, "Beta", 0);
    EXPECT_TRUE(IsCategoryEnabled(L"Beta")) << "cached under its wide name by the ANSI lookup";
    EXPECT_TRUE(IsCategoryEnabled("Beta"));

    SetRegistryDword(HKEY_LOCAL_MACHINE, path_, "Gamma", 0);
    EXPECT_FALSE(IsCategoryEnabled(L"Gamma"));
    SetRegistryDword(HKEY_LOCAL_MACHINE, path_, "Gamma", 1);
    EXPECT_FALSE(IsCategoryEnabled("Gamma")) << "cached under its ANSI name by the wide lookup";
}

TEST_F(CategoryFilterTest, NamesDifferingInCaseShareOneRegistryValue) {
    Configure(false, true);
    EXPECT_FALSE(IsCategoryEnabled(L"Alpha"));
    EXPECT_EQ(0, Value("Alpha"));
    SetRegistryDword(HKEY_LOCAL_MACHINE, path_, "Alpha", 1);
    EXPECT_TRUE(IsCategoryEnabled(L"ALPHA")) << "reads the value the first lookup created";
    EXPECT_TRUE(IsCategoryEnabled("alpha"));
    EXPECT_EQ(1u, ValueCount());
    const LogSettings& settings = g_logSettings;
    EXPECT_EQ(3u, settings.categoryCache.size());
    EXPECT_EQ(3u, settings.wideCategoryCache.size());
    EXPECT_FALSE(settings.wideCategoryCache.at(L"Alpha"));
    EXPECT_TRUE(settings.wideCategoryCache.at(L"ALPHA"));
}

TEST_F(CategoryFilterTest, WithoutRegistryTheDefaultIsCachedAndNothingCreated) {
    Configure(true, false);
    SetRegistryDword(HKEY_LOCAL_MACHINE, path_, "Module", 0);
    EXPECT_TRUE(IsCategoryEnabled(L"Module")) << "the registry is not consulted";
    EXPECT_TRUE(IsCategoryEnabled("Other"));
    EXPECT_EQ(1u, ValueCount());
    EXPECT_EQ(2u, g_logSettings.wideCategoryCache.size());
}

TEST_F(CategoryFilterTest, UnwritableCategoriesKeyGivesTheDefault) {
    SetRegistryDword(HKEY_LOCAL_MACHINE, path_, "Known", 0);
    ReadOnlyKey readOnly(HKEY_LOCAL_MACHINE, path_);
    ASSERT_TRUE(readOnly.Applied());
    Configure(true, true);
    EXPECT_TRUE(IsCategoryEnabled(L"Known")) << "not consulted without write access";
    EXPECT_TRUE(IsCategoryEnabled("Fresh"));
    EXPECT_EQ(-1, Value("Fresh"));
    EXPECT_EQ(1u, ValueCount());
}

TEST_F(CategoryFilterTest, PreloadFillsBothCaches) {
    SetRegistryDword(HKEY_LOCAL_MACHINE, path_, "Module", 0);
    SetRegistryDword(HKEY_LOCAL_MACHINE, path_, "SxsMender", 1);
    SetRegistryString(HKEY_LOCAL_MACHINE, path_, "Text", "1");
    SetRegistryDword(HKEY_LOCAL_MACHINE, path_, "caf\xE9", 1);
    {
        RegistryKey key = OpenRegistryKey(HKEY_LOCAL_MACHINE, path_.c_str(), KEY_READ);
        ASSERT_TRUE(key.IsValid());
        PreloadCategories(key.Get());
    }
    const LogSettings& settings = g_logSettings;
    EXPECT_EQ(4u, settings.categoryCache.size());
    EXPECT_EQ(4u, settings.wideCategoryCache.size());
    EXPECT_FALSE(settings.categoryCache.at("Module"));
    EXPECT_TRUE(settings.wideCategoryCache.at(L"SxsMender"));
    EXPECT_FALSE(settings.wideCategoryCache.at(L"Text"));
    EXPECT_TRUE(settings.wideCategoryCache.at(AnsiToWide("caf\xE9")));

    SetRegistryDword(HKEY_LOCAL_MACHINE, path_, "Module", 1);
    EXPECT_FALSE(IsCategoryEnabled(L"Module")) << "a preloaded category reads no registry";
}

TEST_F(CategoryFilterTest, WideNamesTheCodePageCannotShowShareOneValue) {
    const wchar_t first[] = L"\u4E00";
    const wchar_t second[] = L"\u4E01";
    std::string ansi = WideToAnsi(first);
    if (ansi != WideToAnsi(second)) GTEST_SKIP() << "the ANSI code page has both characters";
    Configure(false, true);
    EXPECT_FALSE(IsCategoryEnabled(first));
    EXPECT_EQ(0, Value(ansi));
    SetRegistryDword(HKEY_LOCAL_MACHINE, path_, ansi.c_str(), 1);
    EXPECT_TRUE(IsCategoryEnabled(second));
    const LogSettings& settings = g_logSettings;
    EXPECT_EQ(2u, settings.wideCategoryCache.size());
    EXPECT_EQ(1u, settings.categoryCache.size());
    EXPECT_TRUE(settings.categoryCache.at(ansi)) << "the later insertion replaces the entry";
}

}  // namespace
