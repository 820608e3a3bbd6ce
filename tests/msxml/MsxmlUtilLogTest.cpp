// How the registration check makes an entry (LogCheckEntry), in process, on
// a log of the test's own: an entry whose severity is off gathers nothing
// (no last error, no error text, no module path), one whose severity is on
// shows its severity, category, source file, id and values, and the values
// see the last error as the failure left it.
#include "LogTestSetup.h"
#include "MsxmlUtilLog.h"
#include "NamedCases.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr CheckEntry<char> NarrowDebugEntry = {LogSeverity::Debug, 4711, "narrow %s 0x%08X"};
constexpr CheckEntry<wchar_t> WideErrorEntry = {LogSeverity::Error, 4712, L"wide %s 0x%08X"};

const std::vector<std::string> NarrowDebugRow = {"Debug", "MsxmlUtil", ".\\MsxmlUtil", "4711",
                                                 "narrow value 0x0000007E"};
const std::vector<std::string> WideErrorRow = {"Error", "MsxmlUtil", ".\\MsxmlUtil", "4712",
                                               "wide value 0x00000002"};

struct MaskCase {
    const char* name;
    uint32_t severityMask;
    bool debugLogged;
    bool errorLogged;
};

const MaskCase MaskCases[] = {
    {"EverySeverity", 15, true, true},
    {"NoSeverity", 0, false, false},
    {"DebugAlone", 8, true, false},
    {"ErrorAlone", 1, false, true},
    {"WarningAndInfo", 6, false, false},
    {"AllButDebug", 7, false, true},
    {"AllButError", 14, true, false},
};

class CheckEntryLog : public ::testing::TestWithParam<MaskCase> {
protected:
    void SetUp() override {
        LogSetup setup;
        setup.logPath = logPath_;
        setup.columns = {LogColumn::Severity, LogColumn::Category, LogColumn::SourceFile,
                         LogColumn::SourceLine, LogColumn::Message};
        setup.severityMask = GetParam().severityMask;
        StartTestLog(setup);
    }
    void TearDown() override { ResetTestLog(); }

    ScratchFolder scratch_{"check-entry"};
    std::string logPath_ = scratch_ / "check-entry.log";
};

TEST_P(CheckEntryLog, GathersTheValuesOnlyForAnEntryThatIsLogged) {
    int debugGathered = 0;
    int errorGathered = 0;
    LogCheckEntry<NarrowDebugEntry>([&](auto log) {
        ++debugGathered;
        log("value", 0x7Eu);
    });
    LogCheckEntry<WideErrorEntry>([&](auto log) {
        ++errorGathered;
        log(L"value", 2u);
    });
    EXPECT_EQ(GetParam().debugLogged ? 1 : 0, debugGathered);
    EXPECT_EQ(GetParam().errorLogged ? 1 : 0, errorGathered);
    std::vector<std::vector<std::string>> expected;
    if (GetParam().debugLogged) expected.push_back(NarrowDebugRow);
    if (GetParam().errorLogged) expected.push_back(WideErrorRow);
    EXPECT_EQ(expected, ReadLogEntries(logPath_));
}

INSTANTIATE_TEST_SUITE_P(, CheckEntryLog, ::testing::ValuesIn(MaskCases), CaseName());

// The log as InitLogging leaves it, with the categories in a key of this
// test program's own that does not hold "MsxmlUtil" yet: the category's
// first use reads the registry (and fails to find its value) and writes it.
class CheckEntryLastError : public ::testing::Test {
protected:
    void SetUp() override {
        DeleteRegistryTree(HKEY_LOCAL_MACHINE, categoriesKey_);
        LogSetup setup;
        setup.logPath = logPath_;
        setup.columns = {LogColumn::Severity, LogColumn::Category, LogColumn::SourceFile,
                         LogColumn::SourceLine, LogColumn::Message};
        StartTestLog(setup);
        g_logSettings.categoriesInRegistry = true;
        std::strcpy(g_logSettings.categoriesKeyPath, categoriesKey_.c_str());
    }
    void TearDown() override {
        ResetTestLog();
        g_logSettings.categoriesKeyPath[0] = '\0';
        DeleteRegistryTree(HKEY_LOCAL_MACHINE, categoriesKey_);
        ::RegDeleteKeyA(HKEY_LOCAL_MACHINE, "Software\\SxsTest");  // when nothing else is left in it
    }

    ScratchFolder scratch_{"check-entry-error"};
    std::string logPath_ = scratch_ / "check-entry-error.log";
    std::string categoriesKey_ =
        "Software\\SxsTest\\CheckEntryCategories-" + std::to_string(::GetCurrentProcessId());
};

// Nothing that comes before the values, not even the category's first
// look-up in the registry, changes the last error they read.
TEST_F(CheckEntryLastError, ReachesTheValuesAsTheFailureLeftIt) {
    DWORD seen = 0;
    ::SetLastError(ERROR_MOD_NOT_FOUND);
    LogCheckEntry<WideErrorEntry>([&](auto log) {
        seen = ::GetLastError();
        log(L"value", static_cast<unsigned>(seen));
    });
    EXPECT_EQ(static_cast<DWORD>(ERROR_MOD_NOT_FOUND), seen);
    const std::vector<std::vector<std::string>> expected = {
        {"Error", "MsxmlUtil", ".\\MsxmlUtil", "4712", "wide value 0x0000007E"}};
    EXPECT_EQ(expected, ReadLogEntries(logPath_));
    // The entry did look the category up in the registry.
    DWORD enabled = 0;
    EXPECT_TRUE(GetRegistryDword(HKEY_LOCAL_MACHINE, categoriesKey_, "MsxmlUtil", enabled));
    EXPECT_EQ(1u, enabled);
}

}  // namespace
