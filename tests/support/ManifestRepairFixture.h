// The fixture of the tests that run the repair procedure inside the test
// process against the prefix's side-by-side store: the store emptied before
// and after each test, and the repair's system calls and the lookup of
// system functions put back as they were.
#pragma once

#include "ManifestRepair.h"
#include "RepairSystemCalls.h"
#include "SavedSeam.h"
#include "SideBySideStore.h"
#include "SystemFunctionCalls.h"
#include "SystemLibrary.h"

#include <gtest/gtest.h>

class ManifestRepair : public ::testing::Test {
protected:
    // One run; the command line is ignored.
    RepairResult Run() { return RunManifestRepair("sxsmender.exe /ignored --switches"); }

    SavedSeam<RepairSystemCalls> repairCalls_{GetRepairSystemCalls()};
    SavedSeam<SystemFunctionCalls> functionCalls_{GetSystemFunctionCalls()};
    SideBySideStore store;
};
