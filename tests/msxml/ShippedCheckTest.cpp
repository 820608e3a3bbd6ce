// The registration check inside the shipped sxsmender.exe, run from a copy in
// a scratch folder with logging switched on: whole and broken registrations.
#include "CallerTrace.h"
#include "RegistrationCheckRows.h"
#include "ShippedRun.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace msxmlkeys;

class ShippedCheck : public ShippedRun {
protected:
    void SetUp() override {
        ShippedRun::SetUp();
        ASSERT_EQ(TypeLibrary, GetRegistryText(HKEY_CLASSES_ROOT, FirstTypeLibKey, ""));
        LogEverything().SetSeverities(1, 1, 1, 0);  // the defaults of a first run
        // A whole store: the run ends with result 0 and opens no article.
        store.InstallAll();
    }

    // The check's rows of one run, all from .\MsxmlUtil, in one stretch
    // right after the start entry, before the repair.
    std::vector<std::string> RunAndTakeCheckRows(const Caller& caller = Caller::current()) {
        const CallerTrace trace(caller);
        EXPECT_EQ(0, Run());
        const std::vector<ChildLogEntry> entries = Log().Entries();
        std::vector<std::string> rows;
        size_t first = entries.size();
        for (size_t at = 0; at < entries.size(); ++at) {
            if (entries[at].category != "MsxmlUtil") continue;
            if (rows.empty()) first = at;
            EXPECT_EQ(".\\MsxmlUtil", entries[at].sourceFile);
            EXPECT_EQ(first + rows.size(), at) << "the check's entries are not together";
            rows.push_back(LogRow(entries[at]));
        }
        EXPECT_TRUE(first > 0 && first < entries.size() && entries[first - 1].line == 356);
        NameTheRun(rows, LastRunId());
        return rows;
    }
};

TEST_F(ShippedCheck, WholeRegistrationIsOnlyChecked) {
    EXPECT_EQ(std::vector<std::string>{CheckingRow}, RunAndTakeCheckRows());
}

TEST_F(ShippedCheck, BrokenRegistrationIsRepairedByTheDll) {
    DeleteRegistryTree(HKEY_CLASSES_ROOT, FirstTypeLibKey);
    const std::string dll = SystemFolder() + "\\msxml4.dll";
    EXPECT_EQ(FirstKeyMissingRowsAnd(
                  {ReregistrationProcessRow, CallingRow(dll),
                   "Info 321 Successfully invoked DllRegisterServer in '" + dll + "'."}),
              RunAndTakeCheckRows());
    EXPECT_EQ(TypeLibrary, GetRegistryText(HKEY_CLASSES_ROOT, FirstTypeLibKey, ""));
    // The next run finds it whole.
    EXPECT_EQ(std::vector<std::string>{CheckingRow}, RunAndTakeCheckRows());
}

}  // namespace
