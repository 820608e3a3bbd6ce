// The shipped sxsmender.exe, run from a copy in a scratch folder with every
// severity logged, against a whole store and a broken MSXML registration
// (the first interface's TypeLib key deleted). Every key it changes is put
// back when it goes.
#pragma once

#include "ChildLogging.h"
#include "RegistrySnapshot.h"
#include "SideBySideStore.h"
#include "SystemErrorText.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace brokenregistration {

const char* const FirstTypeLibKey = "Interface\\{2933BF80-7B36-11D2-B20E-00C04F983E60}\\TypeLib";
const char* const ServerKey = "CLSID\\{88d969c0-f192-11d4-a65f-0040963251e5}\\InProcServer32";
const char* const TypeLibrary = "{F5078F18-C551-11D3-89B9-0000F81FE221}";
const char* const AppDefaults = "Software\\Wine\\AppDefaults\\sxsmender.exe";

inline std::string SystemFolder() {
    char folder[MAX_PATH] = {};
    ::GetSystemDirectoryA(folder, MAX_PATH);
    return folder;
}

// A system error text as the log's Message column shows it.
inline std::string LoggedErrorText(DWORD error) {
    std::string text = GetSystemErrorText<char>(error);
    for (char& c : text)
        if (c == '\r' || c == '\n') c = ' ';
    return text;
}

}  // namespace brokenregistration

class BrokenRegistrationRun : public ::testing::Test {
protected:
    void SetUp() override {
        using namespace brokenregistration;
        ASSERT_EQ(TypeLibrary, GetRegistryText(HKEY_CLASSES_ROOT, FirstTypeLibKey, ""))
            << "registration not whole before the test";
        serverPath_ = GetRegistryText(HKEY_CLASSES_ROOT, ServerKey, "");
        store_.InstallAll();
        ASSERT_TRUE(::CopyFileA(SXS_SHIPPED_EXE, exe_.c_str(), FALSE));
        DeleteRegistryTree(HKEY_CLASSES_ROOT, FirstTypeLibKey);
    }

    int Run(const std::string& currentFolder) {
        log_.RemoveLog();
        return RunProcess("\"" + exe_ + "\"", 120000, currentFolder.c_str());
    }

    // The registration check's entries of the last run, "severity line message".
    std::vector<std::string> CheckEntries() const {
        std::vector<std::string> check;
        for (const ChildLogEntry& entry : log_.Entries())
            if (entry.category == "MsxmlUtil")
                check.push_back(entry.severity + " " + std::to_string(entry.line) + " " +
                                entry.message);
        return check;
    }

    // The check's entries up to the third place's attempt (entry 306).
    std::vector<std::string> UpToTheThirdPlace() const {
        using namespace brokenregistration;
        return {
            "Info 212 Checking MSXML4 TypeLib GUIDs.",
            "Error 269 Couldn't open '" + std::string(FirstTypeLibKey) +
                "' registry key. Error 0x00000002: " + LoggedErrorText(ERROR_FILE_NOT_FOUND),
            "Debug 288 Loading msxml4.dll from '" + serverPath_ + "' (InprocServer32).",
            "Debug 298 Loading msxml4.dll from '" + SystemFolder() + "\\msxml4.dll'.",
            "Debug 306 Loading msxml4.dll from 'msxml4.dll'.",
        };
    }

    SideBySideStore store_;
    RegistrySnapshot typeLib_{HKEY_CLASSES_ROOT, brokenregistration::FirstTypeLibKey};
    RegistrySnapshot server_{HKEY_CLASSES_ROOT, brokenregistration::ServerKey};
    RegistrySnapshot appDefaults_{HKEY_CURRENT_USER, brokenregistration::AppDefaults};
    ScratchFolder program_{"program"};
    std::string exe_ = program_ / "sxsmender.exe";
    ChildLogging log_{"sxsmender.exe", program_ / "sxsmender.log"};
    std::string serverPath_;
};
