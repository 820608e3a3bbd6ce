// The category filter in process: g_logSettings is set up as InitLogging
// leaves it, with categoriesKeyPath naming a categories key of this test
// program's own below HKEY_LOCAL_MACHINE (outside the logging root). What a
// category's first use cached shows in the answers to later uses, once the
// registry says otherwise.
#include "KeyAccess.h"
#include "LogConfiguration.h"
#include "LogState.h"
#include "Logging.h"
#include "Registry.h"
#include "TestSupport.h"
#include "TextConversion.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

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
        settings.categoriesKeyPath[0] = '\0';
        g_logState.categoryCache.clear();
        g_logState.wideCategoryCache.clear();
        DeleteRegistryTree(HKEY_LOCAL_MACHINE, path_);
        ::RegDeleteKeyA(HKEY_LOCAL_MACHINE, "Software\\SxsTest");  // when nothing else is left in it
    }

    void Configure(bool defaultEnabled, bool inRegistry) {
        LogSettings& settings = g_logSettings;
        settings.initialized = true;
        settings.categoriesInRegistry = inRegistry;
        settings.defaultCategoryEnabled = defaultEnabled;
        std::strcpy(settings.categoriesKeyPath, path_.c_str());
        g_logState.categoryCache.clear();
        g_logState.wideCategoryCache.clear();
    }

    // Sets the values to `flag`: what a lookup answers afterwards tells a
    // cached flag from one read again.
    void SetAll(const std::vector<std::string>& names, bool flag) {
        for (const std::string& name : names)
            SetRegistryDword(HKEY_LOCAL_MACHINE, path_, name.c_str(), flag ? 1 : 0);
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
    EXPECT_FALSE(IsCategoryEnabled(L"Other"));
    EXPECT_FALSE(RegistryKeyExists(HKEY_LOCAL_MACHINE, path_));
    g_logSettings.initialized = true;
    EXPECT_TRUE(IsCategoryEnabled("Module")) << "nothing was cached before";
    EXPECT_TRUE(IsCategoryEnabled(L"Other")) << "nothing was cached before";
    EXPECT_EQ(2u, ValueCount()) << "each read and written at its first use since";
}

TEST_F(CategoryFilterTest, UnknownCategoryTakesDefaultAndIsWrittenBack) {
    for (bool defaultEnabled : {true, false}) {
        DeleteRegistryTree(HKEY_LOCAL_MACHINE, path_);
        Configure(defaultEnabled, true);
        EXPECT_EQ(defaultEnabled, IsCategoryEnabled(L"SxsMender"));
        EXPECT_EQ(defaultEnabled, IsCategoryEnabled("MsxmlUtil"));
        EXPECT_EQ(defaultEnabled ? 1 : 0, Value("SxsMender")) << "the key is created on first use";
        EXPECT_EQ(defaultEnabled ? 1 : 0, Value("MsxmlUtil"));
        SetAll({"SxsMender", "MsxmlUtil"}, !defaultEnabled);
        EXPECT_EQ(defaultEnabled, IsCategoryEnabled("SxsMender")) << "cached under both names";
        EXPECT_EQ(defaultEnabled, IsCategoryEnabled(L"MsxmlUtil"));
        EXPECT_EQ(defaultEnabled, IsCategoryEnabled(L"SxsMender"));
        EXPECT_EQ(defaultEnabled, IsCategoryEnabled("MsxmlUtil"));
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
    // Three names cached apart, each under both its forms.
    SetAll({"Alpha"}, false);
    EXPECT_TRUE(IsCategoryEnabled(L"ALPHA"));
    EXPECT_TRUE(IsCategoryEnabled("ALPHA"));
    EXPECT_TRUE(IsCategoryEnabled(L"alpha"));
    SetAll({"Alpha"}, true);
    EXPECT_FALSE(IsCategoryEnabled(L"Alpha"));
    EXPECT_FALSE(IsCategoryEnabled("Alpha"));
}

TEST_F(CategoryFilterTest, WithoutRegistryTheDefaultIsCachedAndNothingCreated) {
    Configure(true, false);
    SetRegistryDword(HKEY_LOCAL_MACHINE, path_, "Module", 0);
    EXPECT_TRUE(IsCategoryEnabled(L"Module")) << "the registry is not consulted";
    EXPECT_TRUE(IsCategoryEnabled("Other"));
    EXPECT_EQ(1u, ValueCount());
    g_logSettings.defaultCategoryEnabled = false;
    EXPECT_TRUE(IsCategoryEnabled("Module")) << "the default was cached under both names";
    EXPECT_TRUE(IsCategoryEnabled(L"Other"));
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
    // Without the key, and with Default off, a category that was not
    // preloaded would read false and create the key again.
    DeleteRegistryTree(HKEY_LOCAL_MACHINE, path_);
    g_logSettings.defaultCategoryEnabled = false;
    const struct {
        const char* name;
        bool enabled;
    } preloaded[] = {{"Module", false}, {"SxsMender", true}, {"Text", false}, {"caf\xE9", true}};
    for (const auto& category : preloaded) {
        EXPECT_EQ(category.enabled, IsCategoryEnabled(category.name)) << category.name;
        EXPECT_EQ(category.enabled, IsCategoryEnabled(AnsiToWide(category.name).c_str()))
            << category.name;
    }
    EXPECT_FALSE(RegistryKeyExists(HKEY_LOCAL_MACHINE, path_))
        << "a preloaded category reads no registry";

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
    SetAll({ansi}, false);
    EXPECT_TRUE(IsCategoryEnabled(ansi.c_str())) << "the later insertion replaces the entry";
    EXPECT_FALSE(IsCategoryEnabled(first)) << "each UTF-16 name keeps its own entry";
    EXPECT_TRUE(IsCategoryEnabled(second));
}

}  // namespace
