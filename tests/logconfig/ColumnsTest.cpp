// The column list from the columns key, and the process status library of
// the MemUsage column.
#include "ConfigCase.h"

#include <gtest/gtest.h>

namespace {

const char* const Names[] = {
    "Entry",     "Message",   "Category",  "Severity",   "ThreadID",   "ProcessID",  "ModuleName",
    "ModulePath", "ProcessName", "ProcessPath", "MemUsage", "DateTime", "TickCount", "PerfCount",
    "KernelTime", "UserTime", "TotalTime", "SourceFile", "SourceLine", "SourceFileLine"};

struct ColumnValue {
    std::string name;
    DWORD type;
    std::string data;
};

ColumnValue Text(const std::string& name, const std::string& text) {
    return {name, REG_SZ, TextData(text)};
}

std::string Join(const std::vector<std::string>& names, const std::string& separator) {
    std::string joined;
    for (size_t at = 0; at < names.size(); ++at) joined += (at ? separator : "") + names[at];
    return joined;
}

struct ColumnsCase {
    const char* name;
    std::vector<ColumnValue> values;
    std::vector<std::string> columns;
};

using ColumnsTest = ConfigTest;

TEST_F(ColumnsTest, ColumnListIsReadUntilItsFirstGap) {
    std::vector<ColumnValue> twentyFive;
    std::vector<std::string> firstTwenty;
    for (int at = 0; at < 25; ++at) {
        twentyFive.push_back(Text(std::to_string(at + 1), Names[(at + 3) % 20]));
        if (at < 20) firstTwenty.push_back(Names[(at + 3) % 20]);
    }
    ::SetEnvironmentVariableA("SXS_CONFIG_COLUMN", "PROCESSID");  // inherited by the client

    const ColumnsCase cases[] = {
        {"empty key", {}, {}},
        {"names ignore case", {Text("1", "message"), Text("2", "DATETIME")},
         {"Message", "DateTime"}},
        {"an unknown name ends the list",
         {Text("1", "Message"), Text("2", "Bogus"), Text("3", "Category")}, {"Message"}},
        {"a gap ends the list", {Text("1", "Message"), Text("3", "Category")}, {"Message"}},
        {"an empty text ends the list", {Text("1", ""), Text("2", "Message")}, {}},
        {"no leading zeros", {Text("01", "Message")}, {}},
        {"at most twenty", twentyFive, firstTwenty},
        {"repetitions are kept", {Text("1", "Message"), Text("2", "message")},
         {"Message", "Message"}},
        {"expanded through the environment",
         {{"1", REG_EXPAND_SZ, TextData("%SXS_CONFIG_COLUMN%")},
          {"2", REG_DWORD, DwordData(1)},
          Text("3", "Message")},
         {"ProcessID"}},
    };
    std::string key = ExecutableKey("cfgclient.exe");
    std::string client = Client("cfgclient.exe");
    for (const ColumnsCase& c : cases) {
        SCOPED_TRACE(c.name);
        DeleteRegistryTree(HKEY_LOCAL_MACHINE, key);
        ASSERT_TRUE(CreateKey(key + "\\Columns"));
        for (const ColumnValue& value : c.values)
            SetValue(key + "\\Columns", value.name.c_str(), value.type, value.data);
        ClientReport report = Run(client);
        EXPECT_EQ("1", report["result"]);
        EXPECT_EQ(std::to_string(c.columns.size()), report["columnCount"]);
        EXPECT_EQ(Join(c.columns, ","), report["columns"]);
        // The header prints the names as the column table writes them.
        ExpectHeader(FileLines(*scratch_ / "cfgclient.log"), Join(c.columns, "\t"));
        EXPECT_EQ(c.values.size(), ReadValues(key + "\\Columns").size()) << "nothing written";
    }
    ::SetEnvironmentVariableA("SXS_CONFIG_COLUMN", nullptr);
}

TEST_F(ColumnsTest, MemUsageLoadsTheProcessStatusLibraryOnce) {
    std::string key = ExecutableKey("cfgclient.exe") + "\\Columns";
    SetValue(key, "1", REG_SZ, TextData("MemUsage"));
    SetValue(key, "2", REG_SZ, TextData("Message"));
    SetValue(key, "3", REG_SZ, TextData("memusage"));
    std::string client = Client("cfgclient.exe");
    ClientReport report = Run(client, {"--probe-psapi", "--log", "SxsMender"});
    EXPECT_EQ("MemUsage,Message,MemUsage", report["columns"]);
    EXPECT_EQ("1", report["psapiLoaded"]);
    EXPECT_EQ("0", report["psapiAfterOneRelease"]) << "one reference for the one handle held";

    std::vector<std::string> lines = FileLines(*scratch_ / "cfgclient.log");
    ExpectHeader(lines, "MemUsage\tMessage\tMemUsage");
    ASSERT_EQ(5u, lines.size());
    std::vector<std::string> entry = SplitFields(lines[4]);
    ASSERT_EQ(3u, entry.size());
    EXPECT_EQ('K', entry[0].back()) << entry[0];
    EXPECT_EQ("entry from SxsMender", entry[1]);
}

TEST_F(ColumnsTest, WithoutMemUsageTheLibraryIsNotLoaded) {
    std::string client = Client("cfgclient.exe");
    ClientReport report = Run(client);
    EXPECT_EQ("0", report["psapiLoaded"]);
}

}  // namespace
