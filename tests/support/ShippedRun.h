// The fixture of every test that runs the shipped sxsmender.exe: a copy of
// it in a scratch folder of its own, run from there against the prefix's
// side-by-side store (emptied when the test starts and when it ends). What
// the runs may change in the registry is put back when the test ends: Wine's
// per-program settings of the copy and the MSXML 4 registration keys, which
// every run checks and may restore. Logging is off, as the prefix has it,
// unless the test switches it on with LogEverything().
#pragma once

#include "ChildLogging.h"
#include "MsxmlKeys.h"
#include "RegistrySnapshot.h"
#include "SideBySideStore.h"
#include "StartedProcess.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

class ShippedRun : public ::testing::Test {
protected:
    // `exeName`: the copy's file name.
    explicit ShippedRun(const std::string& exeName = "sxsmender.exe");
    void SetUp() override;  // makes the copy

    // Logging switched on for the copy with every severity and the columns
    // of ChildLogging, into sxsmender.log beside it; Log() from then on.
    ChildLogging& LogEverything();
    const ChildLogging& Log() const { return *log_; }

    // Runs the copy to its end from `currentFolder` (its own folder when
    // empty), after removing the log of an earlier run: its exit code, or
    // -1 when it could not be started or did not end within two minutes.
    int Run(const std::string& currentFolder = std::string()) const;
    // The process id of the last Run().
    DWORD LastRunId() const { return lastRunId_; }
    // Starts the copy and leaves it running (see StartedProcess); from its
    // own folder unless `options` names another.
    StartedProcess Start(StartOptions options = {}) const;

    // Wine's per-program settings of the copy (HKEY_CURRENT_USER).
    const std::string& AppDefaults() const { return appDefaultsKey_; }
    // The Windows version Wine reports to the copy: "win2k", "winxp", ...
    void SetWindowsVersion(const char* version) const;

    SideBySideStore store;
    ScratchFolder program_{"program"};
    const std::string exeName_;
    const std::string exe_;  // the copy's full path

private:
    const std::string appDefaultsKey_;
    RegistrySnapshot appDefaults_;
    SavedMsxmlRegistration registration_;
    std::optional<ChildLogging> log_;
    mutable DWORD lastRunId_ = 0;
};
