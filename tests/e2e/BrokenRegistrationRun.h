// The shipped sxsmender.exe with every severity logged, against a whole
// store and a broken MSXML registration (the first interface's TypeLib key
// deleted).
#pragma once

#include "CallerTrace.h"
#include "RegistrationCheckRows.h"
#include "ShippedRun.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

class BrokenRegistrationRun : public ShippedRun {
protected:
    void SetUp() override {
        ShippedRun::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_EQ(msxmlkeys::TypeLibrary,
                  GetRegistryText(HKEY_CLASSES_ROOT, msxmlkeys::FirstTypeLibKey, ""))
            << "registration not whole before the test";
        serverPath_ = GetRegistryText(HKEY_CLASSES_ROOT, msxmlkeys::ServerKey, "");
        LogEverything();
        store.InstallAll();
        DeleteRegistryTree(HKEY_CLASSES_ROOT, msxmlkeys::FirstTypeLibKey);
    }

    // The registration check's rows of the last run, its re-registration
    // process's among them (NameTheRun).
    std::vector<std::string> CheckEntries() const {
        std::vector<std::string> rows = Log().Rows({"MsxmlUtil"});
        NameTheRun(rows, LastRunId());
        return rows;
    }

    // The check's rows up to the third place's attempt (entry 306), the
    // re-registration process's first entry among them.
    std::vector<std::string> UpToTheThirdPlace() const {
        return FirstKeyMissingRowsAnd({
            ReregistrationProcessRow,
            "Debug 288 Loading msxml4.dll from '" + serverPath_ + "' (InprocServer32).",
            "Debug 298 Loading msxml4.dll from '" + SystemFolder() + "\\msxml4.dll'.",
            "Debug 306 Loading msxml4.dll from 'msxml4.dll'.",
        });
    }

    // The run got as far as logging its version, and read it with the
    // system's version functions: a planted version.dll would give 0.0.0.0.
    void ExpectOwnVersionLogged(const Caller& caller = Caller::current()) const {
        const CallerTrace trace(caller);
        bool started = false;
        for (const ChildLogEntry& entry : Log().Entries())
            if (entry.line == 356) {
                started = true;
                EXPECT_EQ("Initializing module (version 2.1.4.1).", entry.message);
            }
        EXPECT_TRUE(started);
    }

    std::string serverPath_;
};
