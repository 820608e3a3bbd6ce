// Well-known folders by name, through the shell's real folder lookup.
#include "FailingFolderLookup.h"
#include "NamedFolders.h"
#include "SavedSeam.h"
#include "SystemFunctionCalls.h"
#include "SystemLibrary.h"
#include "TestSupport.h"
#include "TextConversion.h"
#include "UniqueHandle.h"

#include <gtest/gtest.h>
#include <shlobj.h>

#include <map>
#include <set>

namespace {

const wchar_t* const AllNames[] = {
    L"Desktop", L"ProgramMenu", L"StartMenu", L"StartUp", L"Template", L"AdminTools",
    L"AppData", L"CommonAppData", L"Favorites", L"Personal", L"MyDocuments", L"SendTo",
    L"Fonts", L"ProgramFiles", L"CommonFiles", L"Windows", L"System", L"LocalAppData",
    L"MyPictures", L"Temporary",
};

class NamedFolders : public ::testing::Test {
protected:
    void SetUp() { Lookup(RecordedGetProcAddress); }
    void TearDown() { ForgetFolderPathFunction(); }
    // A fresh lookup that asks for the function through `getProcAddress`.
    static void Lookup(FARPROC(WINAPI* getProcAddress)(HMODULE, LPCSTR)) {
        // With a function still cached, the new getProcAddress would not be asked and the list
        // would stay empty.
        ForgetFolderPathFunction();
        GetSystemFunctionCalls().getProcAddress = getProcAddress;
        g_folderFunctionAskedIn.clear();
    }
    // The lower-case path of a file in the system folder.
    static std::string InSystemFolder(const std::string& fileName) {
        return LowerCase(SystemFolder() + "\\" + fileName);
    }

    // Constructed with the fixture, so it takes hold of the table before SetUp first changes it.
    SavedSeam<SystemFunctionCalls> lookup_{GetSystemFunctionCalls()};
};

TEST_F(NamedFolders, EveryNameResolves) {
    for (const wchar_t* name : AllNames) {
        SCOPED_TRACE(WideToAnsi(name));
        std::wstring path = GetNamedFolderPath(name);
        // Three characters is the length of a bare drive root such as C:\.
        EXPECT_GE(path.size(), 3u);
        EXPECT_EQ(L':', path[1]);
    }
}

// Each name with the shell folder id it stands for, spelled out here.
const struct {
    // Temporary has no row because its path comes from GetTempPathA, not from a folder id.
    const wchar_t* name;
    int folderId;
} ShellFolderIds[] = {
    {L"Desktop", 16},       {L"ProgramMenu", 2},   {L"StartMenu", 11},    {L"StartUp", 7},
    {L"Template", 21},      {L"AdminTools", 48},   {L"AppData", 26},      {L"CommonAppData", 35},
    {L"Favorites", 6},      {L"Personal", 5},      {L"MyDocuments", 5},   {L"SendTo", 9},
    {L"Fonts", 20},         {L"ProgramFiles", 38}, {L"CommonFiles", 43},  {L"Windows", 36},
    {L"System", 37},        {L"LocalAppData", 28}, {L"MyPictures", 39},
};

TEST_F(NamedFolders, EachNameGivesTheFolderOfItsOwnId) {
    LibraryHandle shell(::LoadLibraryA("shell32.dll"));
    ASSERT_TRUE(shell.IsValid());
    // Fetched with the real GetProcAddress, so the expected paths do not depend on the lookup
    // under test.
    auto getFolderPath =
        reinterpret_cast<FolderPathFunction>(::GetProcAddress(shell.Get(), "SHGetFolderPathA"));
    ASSERT_NE(nullptr, getFolderPath);
    std::map<int, std::wstring> pathOfId;
    for (const auto& folder : ShellFolderIds) {
        SCOPED_TRACE(WideToAnsi(folder.name));
        char path[MAX_PATH] = {};
        // The create flag lets the call succeed for a folder that does not exist yet in a new
        // profile.
        ASSERT_EQ(S_OK, getFolderPath(nullptr, folder.folderId | CSIDL_FLAG_CREATE, nullptr,
                                      SHGFP_TYPE_CURRENT, path));
        // Keyed by id, because Personal and MyDocuments share id 5: the 19 rows leave 18 entries,
        // which must give 18 distinct paths.
        pathOfId[folder.folderId] = AnsiToWide(path);
        EXPECT_EQ(AnsiToWide(path), GetNamedFolderPath(folder.name));
    }
    // Every id is a folder of its own here, so no two names can be swapped unseen.
    std::set<std::wstring> distinct;
    for (const auto& entry : pathOfId) distinct.insert(entry.second);
    EXPECT_EQ(pathOfId.size(), distinct.size());

    char temporary[MAX_PATH] = {};
    ASSERT_NE(0u, ::GetTempPathA(MAX_PATH, temporary));
    EXPECT_EQ(AnsiToWide(temporary), GetNamedFolderPath(L"Temporary"));
}

TEST_F(NamedFolders, NamesIgnoreCase) {
    std::wstring windows = GetNamedFolderPath(L"Windows");
    char system[MAX_PATH] = {};
    ::GetWindowsDirectoryA(system, MAX_PATH);
    // Only this comparison ignores case, since two different system calls may spell the folder
    // differently; the next ones must match exactly.
    EXPECT_EQ(0, _wcsicmp(AnsiToWide(system).c_str(), windows.c_str()));
    EXPECT_EQ(windows, GetNamedFolderPath(L"windows"));
    EXPECT_EQ(windows, GetNamedFolderPath(L"WINDOWS"));
    EXPECT_EQ(GetNamedFolderPath(L"Temporary"), GetNamedFolderPath(L"tEMPORARY"));
}

TEST_F(NamedFolders, TemporaryKeepsItsTrailingBackslashShellFoldersHaveNone) {
    char temp[MAX_PATH] = {};
    ::GetTempPathA(MAX_PATH, temp);
    std::wstring temporary = GetNamedFolderPath(L"Temporary");
    EXPECT_EQ(AnsiToWide(temp), temporary);
    // Code that appends a file name has to add a separator for shell folders but not for this one.
    EXPECT_EQ(L'\\', temporary.back());
    EXPECT_NE(L'\\', GetNamedFolderPath(L"Windows").back());
    EXPECT_NE(L'\\', GetNamedFolderPath(L"System").back());
}

TEST_F(NamedFolders, PersonalAndMyDocumentsAreOneFolder) {
    EXPECT_FALSE(GetNamedFolderPath(L"Personal").empty());
    EXPECT_EQ(GetNamedFolderPath(L"Personal"), GetNamedFolderPath(L"MyDocuments"));
}

TEST_F(NamedFolders, UnknownNameIsEmptyWithoutLookingForTheShell) {
    // A missing last letter or a trailing space is enough to make a name unknown: the whole name
    // has to match.
    for (const wchar_t* name : {L"", L"Window", L"Windows ", L"Temp", L"Bogus"}) {
        EXPECT_EQ(L"", GetNamedFolderPath(name));
    }
    // Temporary is a known name, yet it needs no shell function either, so the list must still be
    // empty after it.
    EXPECT_FALSE(GetNamedFolderPath(L"Temporary").empty());
    EXPECT_TRUE(g_folderFunctionAskedIn.empty());
}

TEST_F(NamedFolders, FunctionIsTakenOnceFromTheShell) {
    EXPECT_FALSE(GetNamedFolderPath(L"Windows").empty());
    EXPECT_FALSE(GetNamedFolderPath(L"System").empty());
    EXPECT_EQ(std::vector<std::string>{InSystemFolder("shell32.dll")}, g_folderFunctionAskedIn);
}

TEST_F(NamedFolders, FunctionIsTakenFromSHFolderWhenTheShellLacksIt) {
    // Taken through shell32.dll first; the Lookup that follows clears both the cache and the list,
    // so the entries checked below come from the fallback alone.
    const std::wstring expected = GetNamedFolderPath(L"Windows");
    Lookup(ShellWithoutFolderFunction);
    EXPECT_EQ(expected, GetNamedFolderPath(L"Windows"));
    EXPECT_FALSE(GetNamedFolderPath(L"System").empty());
    const std::vector<std::string> asked = {InSystemFolder("shell32.dll"),
                                            InSystemFolder("shfolder.dll")};
    EXPECT_EQ(asked, g_folderFunctionAskedIn) << "the function is cached once found";
    const HMODULE shfolder = ::GetModuleHandleA("shfolder.dll");
    // The cached pointer leads into this library, so unloading it would leave the pointer
    // dangling.
    ASSERT_NE(nullptr, shfolder) << "SHFolder.dll stays loaded";
    EXPECT_EQ(InSystemFolder("shfolder.dll"), LowerModulePath(shfolder));
}

TEST_F(NamedFolders, WithoutTheFunctionShellFoldersAreEmptyAndTheLookupIsRetried) {
    Lookup(NoFolderFunction);
    EXPECT_EQ(L"", GetNamedFolderPath(L"Windows"));
    EXPECT_EQ(L"", GetNamedFolderPath(L"AppData"));
    EXPECT_FALSE(GetNamedFolderPath(L"Temporary").empty());
    const std::vector<std::string> both = {InSystemFolder("shell32.dll"),
                                           InSystemFolder("shfolder.dll")};
    // Windows and AppData each ask shell32.dll and then shfolder.dll, which makes four entries;
    // Temporary adds none.
    std::vector<std::string> twice = both;
    twice.insert(twice.end(), both.begin(), both.end());
    EXPECT_EQ(twice, g_folderFunctionAskedIn) << "each shell folder asks both libraries";
    EXPECT_EQ(nullptr, ::GetModuleHandleA("shfolder.dll")) << "the last library is released";

    // Set directly instead of through Lookup, which would forget the cache: the call below
    // succeeds only if the earlier failure was not remembered.
    GetSystemFunctionCalls().getProcAddress = ::GetProcAddress;
    EXPECT_FALSE(GetNamedFolderPath(L"Windows").empty());
}

}  // namespace
