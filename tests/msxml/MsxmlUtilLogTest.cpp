// How the registration check makes an entry (LogCheckEntry), in process, on
// a log of the test's own: an entry whose severity is off gathers nothing
// (no last error, no error text, no module path), and one whose severity is
// on shows its severity, category, source file, id and values.
#include "LogTestSetup.h"
#include "MsxmlUtilLog.h"
#include "NamedCases.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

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

}  // namespace
