// The registration check inside the shipped sxsmender.exe, run from a copy in
// a scratch folder with logging switched on: whole and broken registrations.
#include "ChildLogging.h"
#include "RegistrySnapshot.h"
#include "SideBySideStore.h"
#include "SystemErrorText.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

const char* const FirstTypeLibKey = "Interface\\{2933BF80-7B36-11D2-B20E-00C04F983E60}\\TypeLib";
const char* const ServerKey = "CLSID\\{88d969c0-f192-11d4-a65f-0040963251e5}\\InProcServer32";
const char* const TypeLibrary = "{F5078F18-C551-11D3-89B9-0000F81FE221}";

std::string ReadDefault(const std::string& path) {
    HKEY key = nullptr;
    if (::RegOpenKeyExA(HKEY_CLASSES_ROOT, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return "(no key)";
    char buffer[1024] = {};
    DWORD size = sizeof(buffer) - 1;
    ::RegQueryValueExA(key, "", nullptr, nullptr, reinterpret_cast<BYTE*>(buffer), &size);
    ::RegCloseKey(key);
    return buffer;
}

class ShippedCheck : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(TypeLibrary, ReadDefault(FirstTypeLibKey));
        log_.SetSeverities(1, 1, 1, 0);  // the defaults of a first run
        // A whole store: the run ends with result 0 and opens no article.
        store_.InstallAll();
        exe_ = folder_ / "sxsmender.exe";
        ASSERT_TRUE(::CopyFileA(SXS_SHIPPED_EXE, exe_.c_str(), FALSE));
    }

    // The run's entries: the line and message of each, category by category.
    std::vector<ChildLogEntry> Run() {
        log_.RemoveLog();
        EXPECT_EQ(0, RunProcess("\"" + exe_ + "\"", 120000, folder_.Path().c_str()));
        return log_.Entries();
    }

    static std::vector<std::string> CheckEntries(const std::vector<ChildLogEntry>& entries) {
        std::vector<std::string> check;
        for (size_t i = 0; i < entries.size(); ++i) {
            const ChildLogEntry& entry = entries[i];
            if (entry.category != "MsxmlUtil") continue;
            EXPECT_EQ(".\\MsxmlUtil", entry.sourceFile);
            // The check runs right after the start entry, before the repair.
            const size_t before = i - check.size();
            EXPECT_TRUE(before > 0 && entries[before - 1].line == 356) << entry.line;
            check.push_back(entry.severity + " " + std::to_string(entry.line) + " " + entry.message);
        }
        return check;
    }

    SideBySideStore store_;
    RegistrySnapshot typeLib_{HKEY_CLASSES_ROOT, FirstTypeLibKey};
    RegistrySnapshot server_{HKEY_CLASSES_ROOT, ServerKey};
    ScratchFolder folder_{"shipped"};
    ChildLogging log_{"sxsmender.exe", folder_ / "sxsmender.log"};
    std::string exe_;
};

TEST_F(ShippedCheck, WholeRegistrationIsOnlyChecked) {
    EXPECT_EQ(std::vector<std::string>{"Info 212 Checking MSXML4 TypeLib GUIDs."},
              CheckEntries(Run()));
}

TEST_F(ShippedCheck, BrokenRegistrationIsRepairedByTheDll) {
    DeleteRegistryTree(HKEY_CLASSES_ROOT, FirstTypeLibKey);
    std::string system = GetSystemErrorText<char>(ERROR_FILE_NOT_FOUND);
    for (char& c : system)
        if (c == '\r' || c == '\n') c = ' ';
    char folder[MAX_PATH] = {};
    ::GetSystemDirectoryA(folder, MAX_PATH);
    EXPECT_EQ((std::vector<std::string>{
                  "Info 212 Checking MSXML4 TypeLib GUIDs.",
                  "Error 269 Couldn't open '" + std::string(FirstTypeLibKey) +
                      "' registry key. Error 0x00000002: " + system,
                  "Info 321 Successfully invoked DllRegisterServer in '" + std::string(folder) +
                      "\\msxml4.dll'.",
              }),
              CheckEntries(Run()));
    EXPECT_EQ(TypeLibrary, ReadDefault(FirstTypeLibKey));
    // The next run finds it whole.
    EXPECT_EQ(std::vector<std::string>{"Info 212 Checking MSXML4 TypeLib GUIDs."},
              CheckEntries(Run()));
}

}  // namespace
