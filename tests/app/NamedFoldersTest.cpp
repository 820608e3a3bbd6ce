// Well-known folders by name, through the shell's real folder lookup.
#include "NamedFolders.h"
#include "TextConversion.h"

#include <gtest/gtest.h>

namespace {

const wchar_t* const AllNames[] = {
    L"Desktop", L"ProgramMenu", L"StartMenu", L"StartUp", L"Template", L"AdminTools",
    L"AppData", L"CommonAppData", L"Favorites", L"Personal", L"MyDocuments", L"SendTo",
    L"Fonts", L"ProgramFiles", L"CommonFiles", L"Windows", L"System", L"LocalAppData",
    L"MyPictures", L"Temporary",
};

class NamedFolders : public ::testing::Test {
protected:
    void SetUp() { ForgetFunction(); }
    void TearDown() {
        FolderPathLookup& lookup = GetFolderPathLookup();
        lookup.libraryNames[0] = "Shell32.dll";
        lookup.libraryNames[1] = "SHFolder.dll";
        ForgetFunction();
    }
    static void ForgetFunction() {
        GetFolderPathLookup().function = nullptr;
        GetFolderPathLookup().library.Reset();
    }
};

TEST_F(NamedFolders, EveryNameResolves) {
    for (const wchar_t* name : AllNames) {
        SCOPED_TRACE(WideToAnsi(name));
        std::wstring path = GetNamedFolderPath(name);
        EXPECT_GE(path.size(), 3u);
        EXPECT_EQ(L':', path[1]);
    }
}

TEST_F(NamedFolders, NamesIgnoreCase) {
    std::wstring windows = GetNamedFolderPath(L"Windows");
    char system[MAX_PATH] = {};
    ::GetWindowsDirectoryA(system, MAX_PATH);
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
    EXPECT_EQ(L'\\', temporary.back());
    EXPECT_NE(L'\\', GetNamedFolderPath(L"Windows").back());
    EXPECT_NE(L'\\', GetNamedFolderPath(L"System").back());
}

TEST_F(NamedFolders, PersonalAndMyDocumentsAreOneFolder) {
    EXPECT_FALSE(GetNamedFolderPath(L"Personal").empty());
    EXPECT_EQ(GetNamedFolderPath(L"Personal"), GetNamedFolderPath(L"MyDocuments"));
}

TEST_F(NamedFolders, UnknownNameIsEmptyWithoutLookingForTheShell) {
    for (const wchar_t* name : {L"", L"Window", L"Windows ", L"Temp", L"Bogus"}) {
        EXPECT_EQ(L"", GetNamedFolderPath(name));
    }
    EXPECT_EQ(nullptr, GetFolderPathLookup().function);
    EXPECT_FALSE(GetFolderPathLookup().library.IsValid());
}

TEST_F(NamedFolders, FunctionIsTakenFromSHFolderWhenTheShellLacksIt) {
    const std::wstring expected = GetNamedFolderPath(L"Windows");
    ForgetFunction();
    GetFolderPathLookup().libraryNames[0] = "kernel32.dll";  // has no SHGetFolderPathA
    EXPECT_EQ(expected, GetNamedFolderPath(L"Windows"));
    EXPECT_NE(nullptr, GetFolderPathLookup().function);
    EXPECT_EQ(::GetModuleHandleA("shfolder.dll"), GetFolderPathLookup().library.Get());
}

TEST_F(NamedFolders, WithoutTheFunctionShellFoldersAreEmptyAndTheLookupIsRetried) {
    FolderPathLookup& lookup = GetFolderPathLookup();
    lookup.libraryNames[0] = "kernel32.dll";
    lookup.libraryNames[1] = "user32.dll";
    EXPECT_EQ(L"", GetNamedFolderPath(L"Windows"));
    EXPECT_EQ(L"", GetNamedFolderPath(L"AppData"));
    EXPECT_FALSE(GetNamedFolderPath(L"Temporary").empty());
    EXPECT_EQ(nullptr, lookup.function);
    EXPECT_FALSE(lookup.library.IsValid());

    lookup.libraryNames[1] = "SHFolder.dll";
    EXPECT_FALSE(GetNamedFolderPath(L"Windows").empty());
}

}  // namespace
