// The category filter as InitLogging leaves it: preloaded from the
// categories key, extended and written back at the first use of a category.
#include "ConfigCase.h"
#include "KeyAccess.h"

#include <gtest/gtest.h>

namespace {

using CategoryConfigTest = ConfigTest;

std::vector<std::string> LoggedCategories(const std::vector<std::string>& lines) {
    std::vector<std::string> categories;
    for (size_t at = 4; at < lines.size(); ++at) {
        std::vector<std::string> fields = SplitFields(lines[at]);
        if (fields.size() == 5) categories.push_back(fields[3]);
    }
    return categories;
}

TEST_F(CategoryConfigTest, BeforeInitLoggingEveryCategoryIsDisabled) {
    std::string client = Client("cfgclient.exe");
    ClientReport report = Run(client, {"--before", "w:Module|a:Module", "--categories", "w:Module"});
    EXPECT_EQ("0", report["before:w:Module"]);
    EXPECT_EQ("0", report["before:a:Module"]);
    EXPECT_EQ("1", report["category:w:Module"]) << "nothing was cached before";
}

TEST_F(CategoryConfigTest, CategoryValuesFilterEntries) {
    std::string categories = ExecutableKey("cfgclient.exe") + "\\Categories";
    SetValue(categories, "Module", REG_DWORD, DwordData(0));
    SetValue(categories, "Exception", REG_SZ, TextData("1"));
    std::string client = Client("cfgclient.exe");
    // Module becomes 1 in the registry once InitLogging has preloaded it as 0.
    ClientReport report = Run(client, {"--flip-values", categories,
                                       "--categories", "a:Module|w:Module|w:Exception",
                                       "--log", "Module|SxsMender|Exception|MsxmlUtil"});
    EXPECT_EQ("0", report["category:a:Module"]) << "preloaded under its ANSI name";
    EXPECT_EQ("0", report["category:w:Module"]) << "and under its UTF-16 name";
    EXPECT_EQ("0", report["category:w:Exception"]) << "not a DWORD: disabled";

    std::vector<std::string> lines = FileLines(*scratch_ / "cfgclient.log");
    EXPECT_EQ((std::vector<std::string>{"SxsMender", "MsxmlUtil"}), LoggedCategories(lines));
    std::map<std::string, RegistryValue> values = ReadValues(categories);
    EXPECT_EQ(4u, values.size());
    EXPECT_EQ(DwordData(1), values["SxsMender"].data) << "created with Default";
    EXPECT_EQ(DwordData(1), values["MsxmlUtil"].data);
    EXPECT_EQ(static_cast<DWORD>(REG_SZ), values["Exception"].type) << "not rewritten";
}

TEST_F(CategoryConfigTest, DefaultZeroDisablesAndRecordsNewCategories) {
    std::string key = ExecutableKey("cfgclient.exe");
    SetValue(key, "Default", REG_DWORD, DwordData(0));
    SetValue(key + "\\Categories", "SxsMender", REG_DWORD, DwordData(1));
    std::string client = Client("cfgclient.exe");
    ClientReport report = Run(client, {"--log", "Module|SxsMender"});
    EXPECT_EQ("0", report["defaultCategoryEnabled"]);
    EXPECT_EQ((std::vector<std::string>{"SxsMender"}),
              LoggedCategories(FileLines(*scratch_ / "cfgclient.log")));
    std::map<std::string, RegistryValue> values = ReadValues(key + "\\Categories");
    EXPECT_EQ(static_cast<DWORD>(REG_DWORD), values["Module"].type);
    EXPECT_EQ(DwordData(0), values["Module"].data);
}

TEST_F(CategoryConfigTest, HundredsOfCategoriesArePreloaded) {
    std::string categories = ExecutableKey("cfgclient.exe") + "\\Categories";
    const int count = 600;
    for (int at = 0; at < count; ++at)
        SetValue(categories, ("Category" + std::to_string(at)).c_str(), REG_DWORD,
                 DwordData(at % 3 == 0 ? 0 : 1));
    // Every value is turned into its opposite once InitLogging has preloaded
    // it; each category is looked up by both its names.
    std::string lookups;
    for (int at = 0; at < count; ++at) {
        const std::string name = "Category" + std::to_string(at);
        lookups += (at ? "|w:" : "w:") + name + "|a:" + name;
    }
    std::string client = Client("cfgclient.exe");
    ClientReport report = Run(client, {"--flip-values", categories, "--categories", lookups});
    EXPECT_EQ("0", report["category:w:Category0"]);
    EXPECT_EQ("1", report["category:a:Category1"]);
    EXPECT_EQ("1", report["category:w:Category599"]);
    EXPECT_EQ("0", report["category:a:Category300"]);
    for (int at = 0; at < count; ++at) {
        const std::string name = "Category" + std::to_string(at);
        const char* preloaded = at % 3 == 0 ? "0" : "1";
        EXPECT_EQ(preloaded, report["category:w:" + name]) << name;
        EXPECT_EQ(preloaded, report["category:a:" + name]) << name;
    }
    EXPECT_EQ(static_cast<size_t>(count), ReadValues(categories).size());
}

TEST_F(CategoryConfigTest, ReadOnlyCategoriesKeyIsPreloadedButNotExtended) {
    std::string categories = ExecutableKey("cfgclient.exe") + "\\Categories";
    SetValue(categories, "Known", REG_DWORD, DwordData(0));
    ReadOnlyKey readOnly(HKEY_LOCAL_MACHINE, categories);
    ASSERT_TRUE(readOnly.Applied());
    std::string client = Client("cfgclient.exe");
    ClientReport report = Run(client, {"--categories", "w:Known|w:Fresh|a:Fresh"});
    EXPECT_EQ("0", report["category:w:Known"]);
    EXPECT_EQ("1", report["category:w:Fresh"]);
    EXPECT_EQ("1", report["category:a:Fresh"]);
    EXPECT_EQ(1u, ReadValues(categories).size());
}

TEST_F(CategoryConfigTest, LoggingOffCreatesNoCategory) {
    std::string key = ExecutableKey("cfgclient.exe");
    SetValue(key, "Enabled", REG_DWORD, DwordData(0));
    std::string client = Client("cfgclient.exe");
    ClientReport report = Run(client, {"--categories", "w:Module|a:Other", "--log", "Module"});
    EXPECT_EQ("0", report["category:w:Module"]);
    EXPECT_EQ("0", report["category:a:Other"]);
    EXPECT_FALSE(RegistryKeyExists(HKEY_LOCAL_MACHINE, key + "\\Categories"));
}

}  // namespace
