// DLLs planted under the names of the system libraries the program uses
// (version.dll, psapi.dll, shfolder.dll, msxml4.dll), beside the shipped
// sxsmender.exe and in its current folder, with Wine told to prefer such
// native DLLs as Windows does for every DLL outside its known ones. Logging
// is on with the MemUsage column (psapi.dll), the MSXML registration broken
// and the system's msxml4.dll set aside, so that the check tries all three
// places. Each planted DLL creates "<its path>.ran" when its DllMain runs.
#include "BrokenRegistrationRun.h"
#include "PlantedLibraries.h"
#include "SystemLibrary.h"

#include <memory>

namespace {

using namespace msxmlkeys;

const char* const PlantedNames[] = {"version.dll", "psapi.dll", "shfolder.dll", "msxml4.dll"};

class PlantedLibraries : public BrokenRegistrationRun {
protected:
    void SetUp() override {
        BrokenRegistrationRun::SetUp();
        if (HasFatalFailure()) return;
        CreateFolders(below_);
        for (const std::string& folder : {program_.Path(), current_.Path(), below_})
            for (const char* name : PlantedNames)
                ASSERT_TRUE(::CopyFileA(PlantedDll(name).c_str(), (folder + "\\" + name).c_str(),
                                        FALSE))
                    << folder << "\\" << name;
        for (const char* name : {"version", "psapi", "shfolder", "msxml4"})
            SetRegistryString(HKEY_CURRENT_USER, AppDefaults() + "\\DllOverrides",
                              name, "native,builtin");
        // The MemUsage column makes the log load psapi.dll.
        SetRegistryString(HKEY_LOCAL_MACHINE, "Software\\Quorvant\\Logging\\sxsmender.exe\\Columns",
                          "6", "MemUsage");
        systemDll_ = std::make_unique<SetAside>(SystemFolder() + "\\msxml4.dll",
                                                 keep_ / "msxml4.dll");
        ASSERT_TRUE(systemDll_->Moved());
        // Folders of the machine's Path that the last place must pass over:
        // the program's, the current one, and a relative entry, which names a
        // folder below it.
        path_.Prepend(program_.Path() + ";" + current_.Path() + "\\;.;below");
    }

    void TearDown() override {
        systemDll_.reset();
        EXPECT_TRUE(PathExists(SystemFolder() + "\\msxml4.dll")) << "system msxml4.dll not put back";
    }

    // No planted DLL ran. Wine's own user32 imports version.dll, so under
    // Wine the copy beside the program is loaded at process start whatever
    // the program does; the program must still use the system's version
    // functions, which read its version as 2.1.4.1 where the planted ones
    // give 0.0.0.0.
    void ExpectNonePlantedRan(const Caller& caller = Caller::current()) const {
        const CallerTrace trace(caller);
        for (const std::string& folder : {program_.Path(), current_.Path(), below_})
            for (const char* name : PlantedNames) {
                if (folder == program_.Path() && std::string(name) == "version.dll") continue;
                EXPECT_FALSE(PathExists(folder + "\\" + name + ".ran")) << folder << "\\" << name;
            }
        ExpectOwnVersionLogged();
    }

    ScratchFolder current_{"current"};
    std::string below_ = current_ / "below";
    ScratchFolder keep_{"keep"};
    SavedMachineVariable path_{"Path"};  // the machine's
    std::unique_ptr<SetAside> systemDll_;  // goes before keep_
};

TEST_F(PlantedLibraries, NoneRunsAndTheOutcomeIsTheStores) {
    EXPECT_EQ(0, Run(current_.Path()));
    ExpectNonePlantedRan();
    std::vector<std::string> expected = UpToTheThirdPlace();
    expected.push_back("Error 326 Could not load msxml4.dll. " +
                       LoggedError(ERROR_MOD_NOT_FOUND));
    EXPECT_EQ(expected, CheckEntries());
}

TEST_F(PlantedLibraries, RealMsxmlReachableOnlyThroughPathIsRegistered) {
    ScratchFolder onPath("onpath");
    const std::string dll = onPath / "msxml4.dll";
    ASSERT_TRUE(::CopyFileA(systemDll_->Kept().c_str(), dll.c_str(), FALSE));
    path_.Prepend(program_.Path() + ";.;below;" + current_.Path() + ";" + onPath.Path());

    EXPECT_EQ(0, Run(current_.Path()));
    ExpectNonePlantedRan();
    std::vector<std::string> expected = UpToTheThirdPlace();
    expected.push_back("Debug 313 Loaded msxml4.dll from '" + dll + "'.");
    expected.push_back("Info 321 Successfully invoked DllRegisterServer in '" + dll + "'.");
    EXPECT_EQ(expected, CheckEntries());
    EXPECT_EQ(TypeLibrary, GetRegistryText(HKEY_CLASSES_ROOT, FirstTypeLibKey, ""));
}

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
