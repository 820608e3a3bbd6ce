// On 32-bit Windows (the standard prefix) there is no WoW64: the system
// folder is what it says, and the run logs nothing about it.
#include "ShippedRun.h"
#include "Wow64.h"

#include <gtest/gtest.h>

namespace {

TEST(ThirtyTwoBitWindows, HasNoWow64AndNoFolderBehindTheSystemFolder) {
    EXPECT_FALSE(IsRunningUnderWow64());
    EXPECT_EQ("", GetWow64SystemFolder());
}

class ThirtyTwoBitRun : public ShippedRun {};

TEST_F(ThirtyTwoBitRun, LogsNoWordOnWow64) {
    LogEverything();
    store.InstallAll();
    EXPECT_EQ(0, Run());
    ASSERT_FALSE(Log().Entries().empty());
    for (const ChildLogEntry& entry : Log().Entries())
        EXPECT_EQ(std::string::npos, entry.message.find("64-bit Windows")) << LogRow(entry);
}

}  // namespace
