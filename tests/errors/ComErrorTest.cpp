// The COM error object: its reference to the error information, and its
// message text with the two fallbacks, the line-end trim and the cache.
#include "ComError.h"
#include "FakeErrorInfo.h"
#include "SavedSeam.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace {

TEST(ComError, TakesOverTheCallersReferenceByDefault) {
    FakeErrorInfo info;
    info.AddRef();  // the reference handed over
    {
        _com_error error(E_FAIL, &info);
        EXPECT_EQ(2u, info.references);
        EXPECT_EQ(&info, error.ErrorInfo());
        EXPECT_EQ(E_FAIL, error.Error());
    }
    EXPECT_EQ(1u, info.references);
}

TEST(ComError, AddsAReferenceWhenAsked) {
    FakeErrorInfo info;
    {
        _com_error error(E_FAIL, &info, true);
        EXPECT_EQ(2u, info.references);
    }
    EXPECT_EQ(1u, info.references);
}

TEST(ComError, CopiesAndAssignmentsHoldReferencesOfTheirOwn) {
    FakeErrorInfo first;
    FakeErrorInfo second;
    {
        _com_error original(E_FAIL, &first, true);
        _com_error copy(original);
        EXPECT_EQ(3u, first.references);
        EXPECT_EQ(&first, copy.ErrorInfo());

        _com_error other(E_OUTOFMEMORY, &second, true);
        EXPECT_EQ(2u, second.references);
        copy = other;
        EXPECT_EQ(2u, first.references);
        EXPECT_EQ(3u, second.references);
        EXPECT_EQ(E_OUTOFMEMORY, copy.Error());
        EXPECT_EQ(&second, copy.ErrorInfo());

        copy = copy;  // self-assignment changes nothing
        EXPECT_EQ(3u, second.references);

        _com_error none(E_ABORT);
        copy = none;
        EXPECT_EQ(2u, second.references);
        EXPECT_EQ(nullptr, copy.ErrorInfo());
    }
    EXPECT_EQ(1u, first.references);
    EXPECT_EQ(1u, second.references);
}

TEST(ComError, CopyThrownAndCaughtKeepsTheErrorInformationAlive) {
    FakeErrorInfo info;
    try {
        throw _com_error(E_FAIL, &info, true);
    } catch (const _com_error& caught) {
        EXPECT_EQ(&info, caught.ErrorInfo());
        EXPECT_EQ(2u, info.references);
    }
    EXPECT_EQ(1u, info.references);
}

TEST(GetComErrorText, SystemSentenceLosesItsLineEnd) {
    _com_error error(E_OUTOFMEMORY);
    EXPECT_STREQ("Out of memory.", GetComErrorText(error));
    _com_error invalid(E_INVALIDARG);
    EXPECT_STREQ("Invalid parameter.", GetComErrorText(invalid));
}

struct FallbackCase {
    HRESULT code;
    const char* text;
};

TEST(GetComErrorText, CodesWithoutSystemTextGetTheFallbacks) {
    const FallbackCase cases[] = {
        {HRESULT(0x80040200), "IDispatch error #0"},
        {HRESULT(0x80040201), "IDispatch error #1"},
        {HRESULT(0x8004FFFF), "IDispatch error #65023"},
        {HRESULT(0x800401FF), "Unknown error 0x800401FF"},
        {HRESULT(0x80050000), "Unknown error 0x80050000"},
        {HRESULT(0x0ABCDEF0), "Unknown error 0xABCDEF0"},
        {HRESULT(0x00000ABC), "Unknown error 0xABC"},
    };
    for (const FallbackCase& fallback : cases) {
        SCOPED_TRACE(fallback.text);
        // The system has no text for these codes on this prefix.
        char* system = nullptr;
        ASSERT_EQ(0u, ::FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_ALLOCATE_BUFFER |
                                           FORMAT_MESSAGE_IGNORE_INSERTS,
                                       nullptr, static_cast<DWORD>(fallback.code), 0x0400,
                                       reinterpret_cast<char*>(&system), 0, nullptr));
        _com_error error(fallback.code);
        EXPECT_STREQ(fallback.text, GetComErrorText(error));
    }
}

// A formatter standing in for the system's: counts its calls and gives the
// text the test chooses, in local memory as the system does.
struct StandInFormatter {
    static int calls;
    static const char* text;
    static size_t bufferSize;  // the text's own size when 0
    static DWORD lastFlags;
    static DWORD lastLanguage;

    static DWORD WINAPI Format(DWORD flags, LPCVOID, DWORD, DWORD language, LPSTR buffer, DWORD,
                               va_list*) {
        ++calls;
        lastFlags = flags;
        lastLanguage = language;
        if (!text) return 0;
        size_t size = std::strlen(text) + 1;
        char* copy = static_cast<char*>(::LocalAlloc(LMEM_FIXED, std::max(size, bufferSize)));
        std::memcpy(copy, text, size);
        *reinterpret_cast<char**>(buffer) = copy;
        return static_cast<DWORD>(size - 1);
    }
};
int StandInFormatter::calls = 0;
const char* StandInFormatter::text = nullptr;
size_t StandInFormatter::bufferSize = 0;
DWORD StandInFormatter::lastFlags = 0;
DWORD StandInFormatter::lastLanguage = 0;

class ComErrorTextFormatting : public ::testing::Test {
protected:
    void SetUp() override {
        StandInFormatter::calls = 0;
        StandInFormatter::bufferSize = 0;
    }

private:
    const SavedSeam<ComErrorFormatter> formatter_{GetComErrorFormatter(),
                                                  StandInFormatter::Format};
};

TEST_F(ComErrorTextFormatting, SecondRequestReturnsTheKeptTextWithoutFormatting) {
    StandInFormatter::text = "Some failure.\r\n";
    _com_error error(E_FAIL);
    const char* first = GetComErrorText(error);
    const char* second = GetComErrorText(error);
    EXPECT_EQ(1, StandInFormatter::calls);
    EXPECT_EQ(first, second);
    EXPECT_STREQ("Some failure.", second);
    EXPECT_EQ(DWORD(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_ALLOCATE_BUFFER |
                    FORMAT_MESSAGE_IGNORE_INSERTS),
              StandInFormatter::lastFlags);
    EXPECT_EQ(0x0400u, StandInFormatter::lastLanguage);

    // A copy computes its own text once.
    _com_error copy(error);
    EXPECT_STREQ("Some failure.", GetComErrorText(copy));
    EXPECT_STREQ("Some failure.", copy.ErrorMessage());
    EXPECT_EQ(2, StandInFormatter::calls);
}

TEST_F(ComErrorTextFormatting, FallbackIsKeptToo) {
    StandInFormatter::text = nullptr;
    _com_error error(HRESULT(0x80040201));
    const char* first = GetComErrorText(error);
    EXPECT_STREQ("IDispatch error #1", first);
    EXPECT_EQ(first, GetComErrorText(error));
    EXPECT_EQ(1, StandInFormatter::calls);
}

struct TrimCase {
    const char* system;
    const char* kept;
};

TEST_F(ComErrorTextFormatting, OneLineEndAtMostIsRemoved) {
    const TrimCase cases[] = {
        {"Text.\r\n", "Text."},
        {"Text.\n", "Text."},
        {"Text.\r\n\r\n", "Text.\r\n"},
        {"Text.\n\n", "Text.\n"},
        {"Text.\r", "Text.\r"},          // no LF: nothing removed
        {"First.\r\nSecond.\r\n", "First.\r\nSecond."},
        {"\n", "\n"},                    // a one-character text stays
        {"\r\n", ""},
        {"x", "x"},
    };
    for (const TrimCase& trim : cases) {
        SCOPED_TRACE(::testing::PrintToString(std::string(trim.system)));
        StandInFormatter::text = trim.system;
        _com_error error(E_FAIL);
        EXPECT_STREQ(trim.kept, GetComErrorText(error));
    }
}

TEST_F(ComErrorTextFormatting, AssignmentDropsTheKeptText) {
    StandInFormatter::text = "Old text.\r\n";
    _com_error error(E_FAIL);
    EXPECT_STREQ("Old text.", GetComErrorText(error));
    StandInFormatter::text = nullptr;
    error = _com_error(HRESULT(0x80040200));
    EXPECT_STREQ("IDispatch error #0", GetComErrorText(error));
}

// Whether the block at `memory` is still committed. A text of 1 MiB has a
// block of address space of its own, which goes back to the system when the
// text is freed.
bool IsCommitted(const void* memory) {
    MEMORY_BASIC_INFORMATION block = {};
    return ::VirtualQuery(memory, &block, sizeof(block)) != 0 && block.State == MEM_COMMIT;
}

// The kept text's local memory goes when an assignment drops the text, and
// with the error.
TEST_F(ComErrorTextFormatting, KeptTextIsFreed) {
    StandInFormatter::text = "Large text.\r\n";
    StandInFormatter::bufferSize = 1 << 20;
    const char* kept = nullptr;
    {
        _com_error error(E_FAIL);
        const char* dropped = GetComErrorText(error);
        ASSERT_TRUE(IsCommitted(dropped));
        error = _com_error(E_FAIL);
        EXPECT_FALSE(IsCommitted(dropped)) << "dropped by the assignment";
        kept = GetComErrorText(error);
        EXPECT_STREQ("Large text.", kept);
        ASSERT_TRUE(IsCommitted(kept));
    }
    EXPECT_FALSE(IsCommitted(kept)) << "freed with the error";
}

}  // namespace
