// The helpers that load system libraries, in this process, against DLLs
// planted under system names where a search by name would find them (each
// creates "<its path>.ran" when its DllMain runs). The shipped program among
// planted DLLs is tested in SystemFolderTest.cpp.
#include "PlantedLibraries.h"
#include "RegistrySnapshot.h"
#include "SystemLibrary.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

namespace {

// The helpers themselves, in this process, with a planted DLL in the current
// folder under a name of its own.
class OnlyInCurrentFolder : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(::CopyFileA(PlantedDll("psapi.dll").c_str(), planted_.c_str(), FALSE));
        ::GetCurrentDirectoryA(MAX_PATH, previous_);
        ASSERT_TRUE(::SetCurrentDirectoryA(folder_.Path().c_str()));
    }
    void TearDown() override { ::SetCurrentDirectoryA(previous_); }

    const std::string name_ = "sxs-only-in-current-folder.dll";
    ScratchFolder folder_{"currentonly"};
    const std::string planted_ = folder_ / name_;
    char previous_[MAX_PATH] = {};
};

TEST_F(OnlyInCurrentFolder, SystemLibraryComesFromTheSystemFolderOnly) {
    HMODULE psapi = LoadSystemLibrary("psapi.dll");
    ASSERT_NE(nullptr, psapi);
    char path[MAX_PATH] = {};
    ::GetModuleFileNameA(psapi, path, MAX_PATH);
    EXPECT_STREQ((SystemFolder() + "\\psapi.dll").c_str(), path);
    ::FreeLibrary(psapi);
    EXPECT_EQ(nullptr, LoadSystemLibrary(name_.c_str()));
    EXPECT_FALSE(PathExists(planted_ + ".ran"));
    EXPECT_EQ(nullptr, LoadSystemLibrary(std::string(MAX_PATH, 'x').c_str()));
    EXPECT_EQ(static_cast<DWORD>(ERROR_FILENAME_EXCED_RANGE), ::GetLastError());
}

// A Shell32.dll without SHGetFolderPathA sends the shell-folder lookup to
// SHFolder.dll, which is no known DLL: it must come from the system folder,
// not from beside the program or its current folder (with Wine told to prefer
// such native copies), whose planted copy's function fails.
TEST(FolderLookup, SHFolderComesFromTheSystemFolderOnly) {
    const std::string child = "folder_lookup_child.exe";
    const std::string appDefaults = "Software\\Wine\\AppDefaults\\" + child;
    RegistrySnapshot restored(HKEY_CURRENT_USER, appDefaults);
    SetRegistryString(HKEY_CURRENT_USER, appDefaults + "\\DllOverrides", "shfolder",
                      "native,builtin");
    ScratchFolder program("folderlookup");
    ScratchFolder current("folderlookupcurrent");
    ASSERT_TRUE(::CopyFileA((std::string(SXS_TEST_BIN) + "\\e2e\\" + child).c_str(),
                            (program / child).c_str(), FALSE));
    for (const ScratchFolder* folder : {&program, &current})
        ASSERT_TRUE(::CopyFileA(PlantedDll("shfolder.dll").c_str(),
                                (*folder / "shfolder.dll").c_str(), FALSE));

    EXPECT_EQ(0, RunProcess("\"" + program / child + "\"", 120000, current.Path().c_str()))
        << "0: the Windows folder, 1: another path, 2: SHFolder.dll not asked";
    EXPECT_FALSE(PathExists(program / "shfolder.dll.ran"));
    EXPECT_FALSE(PathExists(current / "shfolder.dll.ran"));
}

// Wine keeps the current folder in the search after SetDllDirectoryA(""),
// so what shows here is the DLL folder the process holds: the empty text.
TEST(SystemLibrary, SearchDropsTheCurrentFolder) {
    const HMODULE kernel = ::GetModuleHandleA("kernel32.dll");
    auto setDllDirectory = reinterpret_cast<BOOL(WINAPI*)(const char*)>(
        ::GetProcAddress(kernel, "SetDllDirectoryA"));
    auto getDllDirectory = reinterpret_cast<DWORD(WINAPI*)(DWORD, char*)>(
        ::GetProcAddress(kernel, "GetDllDirectoryA"));
    ASSERT_TRUE(setDllDirectory && getDllDirectory);
    ASSERT_TRUE(setDllDirectory("C:\\sxstest"));
    char folder[MAX_PATH] = "unchanged";
    RestrictDllSearchToSystemFolder();
    EXPECT_EQ(0u, getDllDirectory(MAX_PATH, folder));
    EXPECT_STREQ("", folder);
    setDllDirectory(nullptr);
}

}  // namespace
