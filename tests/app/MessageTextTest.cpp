// The message table, LoadMessageText and the program's version.
#include "MessageText.h"
#include "SupportArticle.h"
#include "SxsMender.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

HMODULE Self() { return ::GetModuleHandleA(nullptr); }

TEST(MessageTable, FormattedTextsOfEveryEntry) {
    struct Case {
        DWORD id;
        const char* text;
    } cases[] = {
        {100, "Quorvant Sxs Mender Tool"},
        {101, "This application can only be run on Windows XP or later."},
        {102, "All installed manifests are correct."},
        {103, "Incorrect manifests were detected and repaired."},
        {104, "Incorrect manifests were detected, but they could not be repaired."},
        {105, "An unknown error occurred. Repairing manifests failed."},
        {107, "A repair is needed: the check found manifests, files left by interrupted runs or "
              "the MSXML 4 registration to put right."},
        {108, "An installed manifest could not be read."},
        {109, "Nothing was changed: this run only checked (/verify)."},
    };
    for (const Case& c : cases) EXPECT_EQ(c.text, LoadMessageText(c.id, Self(), 0, 0, nullptr));
}

TEST(MessageTable, SupportArticleInsert) {
    const char* inserts[] = {SupportArticleAddress};
    EXPECT_EQ(std::string("Your system is missing critical files related to MSXML 4.0 SP1.\r\n"
                          "Click OK to visit ") +
                  SupportArticleAddress + "\r\nfor details on fixing this problem.",
              LoadMessageText(106, Self(), 0, 1, inserts));
    // An insert the caller does not give expands to nothing.
    EXPECT_EQ("Your system is missing critical files related to MSXML 4.0 SP1.\r\n"
              "Click OK to visit \r\nfor details on fixing this problem.",
              LoadMessageText(106, Self(), 0, 0, nullptr));
    EXPECT_NE(nullptr, std::strstr(SupportArticleAddress, "/ArticleViewer/511"));
}

// The usage names the switches first and the exit code of its own last.
TEST(MessageTable, UsageAndTheArgumentItRefuses) {
    const std::string usage = LoadMessageText(110, Self(), 0, 0, nullptr);
    EXPECT_EQ(0u, usage.find("Usage: sxsmender.exe [/verify] [/quiet]\r\n"
                             "       sxsmender.exe /?\r\n"))
        << usage;
    const std::string last = "  87  This text was shown (/? or an argument it does not know):\r\n"
                             "      nothing was checked or changed.";
    ASSERT_LE(last.size(), usage.size());
    EXPECT_EQ(last, usage.substr(usage.size() - last.size()));
    const char* inserts[] = {"/vreify"};
    EXPECT_EQ("Unknown argument \"/vreify\".", LoadMessageText(111, Self(), 0, 1, inserts));
}

TEST(MessageTable, UnknownMessageIsEmptyAndSystemMessagesComeWithoutAModule) {
    EXPECT_EQ("", LoadMessageText(112, Self(), 0, 0, nullptr));
    EXPECT_EQ("", LoadMessageText(99, Self(), 0, 0, nullptr));
    std::string system = LoadMessageText(ERROR_FILE_NOT_FOUND, nullptr, 0, 0, nullptr);
    EXPECT_FALSE(system.empty());
    EXPECT_EQ("\r\n", system.substr(system.size() - 2));
}

// The stored resource: one block of Unicode entries 100 to 111, each ending in %0 CR LF.
TEST(MessageTable, StoredAsOneBlockOfUnicodeEntries) {
    LibraryHandle shipped(::LoadLibraryExA(SXS_SHIPPED_EXE, nullptr, LOAD_LIBRARY_AS_DATAFILE));
    ASSERT_TRUE(shipped.IsValid());
    HRSRC found = ::FindResourceExA(shipped.Get(), MAKEINTRESOURCEA(11), MAKEINTRESOURCEA(1),
                                    MAKELANGID(LANG_ENGLISH, SUBLANG_NEUTRAL));
    ASSERT_NE(nullptr, found);
    const BYTE* table =
        static_cast<const BYTE*>(::LockResource(::LoadResource(shipped.Get(), found)));
    auto dword = [&](size_t at) { return *reinterpret_cast<const DWORD*>(table + at); };
    ASSERT_EQ(1u, dword(0));
    EXPECT_EQ(100u, dword(4));
    EXPECT_EQ(111u, dword(8));
    size_t entry = dword(12);
    for (int id = 100; id <= 111; ++id) {
        SCOPED_TRACE(id);
        WORD length = *reinterpret_cast<const WORD*>(table + entry);
        WORD flags = *reinterpret_cast<const WORD*>(table + entry + 2);
        EXPECT_EQ(1, flags);  // Unicode
        std::wstring text(reinterpret_cast<const wchar_t*>(table + entry + 4));
        ASSERT_GE(text.size(), 4u);
        EXPECT_EQ(L"%0\r\n", text.substr(text.size() - 4));
        entry += length;
    }
}

TEST(ModuleVersion, ExecutableAndModuleCarry2_1_4_1) {
    const uint64_t expected = (uint64_t{2} << 48) | (uint64_t{1} << 32) | (4u << 16) | 1u;
    EXPECT_EQ(expected, GetFileVersion(SXS_SHIPPED_EXE));
    EXPECT_EQ(expected, GetModuleVersion(Self()));
    EXPECT_EQ(0u, GetFileVersion("C:\\no\\such\\file.exe"));
    EXPECT_EQ(0u, GetFileVersion(""));
}

// The version of a module other than the executable is that of the module's
// own file.
TEST(ModuleVersion, OfALoadedSystemLibraryIsThatOfItsFile) {
    const uint64_t kernel = GetFileVersion((SystemFolder() + "\\kernel32.dll").c_str());
    EXPECT_NE(0u, kernel);
    EXPECT_NE(GetModuleVersion(Self()), kernel);
    EXPECT_EQ(kernel, GetModuleVersion(::GetModuleHandleA("kernel32.dll")));
}

TEST(ModuleVersion, StringTableNamesTheProduct) {
    DWORD ignored = 0;
    DWORD size = ::GetFileVersionInfoSizeA(SXS_SHIPPED_EXE, &ignored);
    ASSERT_GT(size, 0u);
    std::vector<BYTE> info(size);
    ASSERT_TRUE(::GetFileVersionInfoA(SXS_SHIPPED_EXE, 0, size, info.data()));
    struct Case {
        const char* name;
        const char* value;
    } cases[] = {
        {"FileVersion", "2.1.4.1"},         {"ProductVersion", "2.1.4.1"},
        {"FileDescription", "Quorvant Sxs Mender"}, {"ProductName", "Quorvant Sxs Mender"},
        {"InternalName", "SxsMender"},
    };
    for (const Case& c : cases) {
        char* value = nullptr;
        UINT length = 0;
        std::string key = std::string("\\StringFileInfo\\040904b0\\") + c.name;
        ASSERT_TRUE(::VerQueryValueA(info.data(), key.c_str(), reinterpret_cast<void**>(&value),
                                     &length))
            << c.name;
        EXPECT_STREQ(c.value, value);
    }
}

TEST(Shell, FailedModuleInitialisationExitsWithOneAndDoesNothing) {
    static bool repaired = false;
    repaired = false;
    EXPECT_EQ(1, RunSxsMender(nullptr, [](const char*) {
                  repaired = true;
                  return RepairAllCorrect;
              }));
    EXPECT_FALSE(repaired);
}

}  // namespace
