// Paths that the ANSI code page holds only as a best fit: code page 1252 has
// "O" for the Greek capital omega, so the ANSI form of "...\srvΩ\msxml4.dll"
// names "...\srvO\msxml4.dll", a folder any user may make. The shipped run
// takes neither such a server path nor such a LogFilePath.
#include "BrokenRegistrationRun.h"
#include "CodePageText.h"
#include "PlantedLibraries.h"

#include <string>

namespace {

using namespace msxmlkeys;

const std::wstring Omega = L"\u03A9";

void SetWideDefault(HKEY root, const std::string& path, const char* name,
                    const std::wstring& value) {
    HKEY key = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, ::RegCreateKeyExA(root, path.c_str(), 0, nullptr, 0, KEY_SET_VALUE,
                                               nullptr, &key, nullptr));
    ::RegSetValueExW(key, Widen(name).c_str(), 0, REG_SZ,
                     reinterpret_cast<const BYTE*>(value.c_str()),
                     static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
    ::RegCloseKey(key);
}

class BestFitPath : public BrokenRegistrationRun {
protected:
    void SetUp() override {
        BrokenRegistrationRun::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_EQ(1252u, ::GetACP());
        wideFolder_ = Widen(program_.Path()) + L"\\srv" + Omega;
        bestFitFolder_ = program_ / "srvO";
        ASSERT_EQ(Narrow(wideFolder_), bestFitFolder_) << "no best fit to test";
        ASSERT_TRUE(::CreateDirectoryW(wideFolder_.c_str(), nullptr));
        CreateFolders(bestFitFolder_);
    }
    void TearDown() override {
        // The program's folder goes through ANSI calls, which cannot name it.
        ::DeleteFileW((wideFolder_ + L"\\msxml4.dll").c_str());
        ::DeleteFileW((wideFolder_ + L"\\msxml4.dll.ran").c_str());
        ::DeleteFileW((wideFolder_ + L"\\sxsmender.log").c_str());
        ::RemoveDirectoryW(wideFolder_.c_str());
        BrokenRegistrationRun::TearDown();
    }

    std::wstring wideFolder_;
    std::string bestFitFolder_;
};

TEST_F(BestFitPath, ServerPathIsPassedOverAndItsBestFitNeverLoads) {
    const std::string planted = bestFitFolder_ + "\\msxml4.dll";
    ASSERT_TRUE(::CopyFileA(PlantedDll("msxml4.dll").c_str(), planted.c_str(), FALSE));
    const std::wstring server = wideFolder_ + L"\\msxml4.dll";
    ASSERT_TRUE(::CopyFileW(Widen(PlantedDll("msxml4.dll")).c_str(), server.c_str(), FALSE));
    SetWideDefault(HKEY_CLASSES_ROOT, ServerKey, "", server);

    EXPECT_EQ(0, Run());
    EXPECT_FALSE(PathExists(planted + ".ran")) << "the best fit's DLL ran";
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, ::GetFileAttributesW((server + L".ran").c_str()));
    const std::string system = SystemFolder() + "\\msxml4.dll";
    EXPECT_EQ(FirstKeyMissingRowsAnd({
                  ReregistrationProcessRow,
                  "Error 290 The server path '" + ToUtf8(server) +
                      "' cannot be held exactly in the ANSI code page; it is passed over.",
                  "Debug 288 Loading msxml4.dll from '' (InprocServer32).",
                  "Debug 298 Loading msxml4.dll from '" + system + "'.",
                  "Debug 313 Loaded msxml4.dll from '" + system + "'.",
                  CallingRow(system),
                  "Info 321 Successfully invoked DllRegisterServer in '" + system + "'.",
              }),
              CheckEntries());
}

// Logging stays off: no log under the best fit's name, none at the default
// place beside the program, and none under the name as stored.
TEST_F(BestFitPath, LogFilePathLeavesLoggingOff) {
    const std::wstring logPath = wideFolder_ + L"\\sxsmender.log";
    SetWideDefault(HKEY_LOCAL_MACHINE, Log().ProgramKey(), "LogFilePath", logPath);

    EXPECT_EQ(0, Run());
    EXPECT_FALSE(PathExists(bestFitFolder_ + "\\sxsmender.log"));
    EXPECT_FALSE(PathExists(program_ / "sxsmender.log"));
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, ::GetFileAttributesW(logPath.c_str()));
    // The run itself went on: the registration is whole again.
    EXPECT_EQ(TypeLibrary, GetRegistryText(HKEY_CLASSES_ROOT, FirstTypeLibKey, ""));
}

}  // namespace
