// System and message-table texts, narrow and wide, with and without inserts.
#include "SystemErrorText.h"
#include "TextConversion.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// The single insert for message 106, whose text has one place to fill. The tests pass it with a
// count of 1 to fill that place, and with a count of 0 to show that the array is then not used.
const char* const ArticleInsert[] = {"http://example.test/ArticleViewer/511"};

TEST(GetSystemErrorText, NarrowTextOfFileNotFoundKeepsItsLineEnd) {
    const std::string text = GetSystemErrorText<char>(ERROR_FILE_NOT_FOUND);
    // This has to stop the test: for a text shorter than two characters, size() - 2 wraps round to
    // a huge position and substr throws std::out_of_range.
    ASSERT_GT(text.size(), 2u);
    EXPECT_EQ("\r\n", text.substr(text.size() - 2));
    EXPECT_EQ(std::string::npos, text.substr(0, text.size() - 2).find_first_of("\r\n"));
    // Wine's wording of the sentence.
    EXPECT_EQ("File not found.\r\n", text);
}

TEST(GetSystemErrorText, WideTextHasTheSameCharacters) {
    for (DWORD code : {DWORD(ERROR_FILE_NOT_FOUND), DWORD(ERROR_INVALID_DATA),
                       DWORD(ERROR_MOD_NOT_FOUND), DWORD(ERROR_BAD_EXE_FORMAT)}) {
        SCOPED_TRACE(code);
        const std::string narrow = GetSystemErrorText<char>(code);
        const std::wstring wide = GetSystemErrorText<wchar_t>(code);
        // Two empty texts would compare equal below, so a lookup that fails in both widths must
        // end the test here.
        ASSERT_FALSE(narrow.empty());
        // Widening char by char gives the same characters only while the messages are plain ASCII.
        EXPECT_EQ(std::wstring(narrow.begin(), narrow.end()), wide);
    }
}

TEST(GetSystemErrorText, UnknownCodeGivesEmptyText) {
    EXPECT_EQ("", GetSystemErrorText<char>(0x0ABCDEF0));
    EXPECT_EQ(L"", GetSystemErrorText<wchar_t>(0x0ABCDEF0));
    // A module without that message.
    EXPECT_EQ("", GetSystemErrorText<char>(4711, ::GetModuleHandleA(nullptr)));
}

TEST(GetSystemErrorText, SystemMessageWithAnInsertComesOutWithItsPlaceEmpty) {
    // "Bad EXE format for %1." on Wine: the insert reads as empty text.
    const std::string text = GetSystemErrorText<char>(ERROR_BAD_EXE_FORMAT);
    EXPECT_EQ(std::string::npos, text.find('%')) << text;
    EXPECT_EQ("Bad EXE format for .\r\n", text);
    const char* const inserts[] = {"setup.exe"};
    EXPECT_EQ("Bad EXE format for setup.exe.\r\n",
              GetSystemErrorText<char>(ERROR_BAD_EXE_FORMAT, nullptr, 0, 1, inserts));
}

TEST(GetSystemErrorText, ModuleMessageWithItsInsertGivenAndNotGiven) {
    HMODULE self = ::GetModuleHandleA(nullptr);
    // A null name gives the handle of the test program itself, so message 106 must be in the
    // message table linked into it.
    const std::string given = GetSystemErrorText<char>(106, self, 0, 1, ArticleInsert);
    EXPECT_EQ("Your system is missing critical files related to MSXML 4.0 SP1.\r\n"
              "Click OK to visit http://example.test/ArticleViewer/511\r\n"
              "for details on fixing this problem.",
              given);
    // Only the insert vanishes: the space before it and the line break after it stay, hence "visit
    // " at the end of the second line.
    const std::string missing = GetSystemErrorText<char>(106, self, 0, 0, nullptr);
    EXPECT_EQ("Your system is missing critical files related to MSXML 4.0 SP1.\r\n"
              "Click OK to visit \r\n"
              "for details on fixing this problem.",
              missing);
    // A count of zero ignores whatever array is passed.
    EXPECT_EQ(missing, GetSystemErrorText<char>(106, self, 0, 0, ArticleInsert));
    // The inserts are narrow strings for the wide text too.
    EXPECT_EQ(AnsiToWide(given), GetSystemErrorText<wchar_t>(106, self, 0, 1, ArticleInsert));
}

TEST(GetSystemErrorText, InsertsBeyondTheHundredthAreIgnored) {
    std::vector<std::string> texts(150, "x");
    texts[0] = "first";
    std::vector<const char*> inserts;
    // The pointers lead into the strings of texts, so the loop must take references, not copies,
    // and texts must not change before the call.
    for (const std::string& text : texts) inserts.push_back(text.c_str());
    const std::string text = GetSystemErrorText<char>(106, ::GetModuleHandleA(nullptr), 0,
                                                      static_cast<DWORD>(inserts.size()),
                                                      inserts.data());
    // Message 106 shows only the first insert, so this checks that a count of 150 still leaves
    // that one in place.
    EXPECT_NE(std::string::npos, text.find("Click OK to visit first\r\n")) << text;
}

TEST(GetSystemErrorText, NullInsertReadsAsEmptyText) {
    const char* const inserts[] = {nullptr};
    EXPECT_EQ(GetSystemErrorText<char>(106, ::GetModuleHandleA(nullptr), 0, 0, nullptr),
              GetSystemErrorText<char>(106, ::GetModuleHandleA(nullptr), 0, 1, inserts));
}

}  // namespace
