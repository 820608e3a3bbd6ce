// Descriptions of caught exceptions: both layouts, the trimming of system
// texts and descriptions, and the names that HKEY_CLASSES_ROOT gives the
// source and the interface of real error-information objects.
#include "ExceptionDescription.h"
#include "AllocationFailure.h"
#include "FakeErrorInfo.h"
#include "SavedSeam.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <new>
#include <string>

namespace {

const char* const F = ".\\SxsMender";

TEST(DescribeException, Layouts) {
    EXPECT_EQ("Exception: bad allocation [F(370)]", DescribeException("bad allocation", "F", 370));
    EXPECT_EQ("Exception: Structured Exception",
              DescribeException("Structured Exception", nullptr, 370));
    EXPECT_EQ("Exception:  [.\\SxsMender(370)]", DescribeException(nullptr, F, 370));
    EXPECT_EQ("Exception: ", DescribeException(nullptr, nullptr, 0));
    EXPECT_EQ("Exception in repair: lost [F(-7)]", DescribeException("lost", "repair", "F", -7));
    EXPECT_EQ("Exception: x [(0)]", DescribeException("x", "", 0));
}

TEST(DescribeException, LocationIsCutTo1023Characters) {
    const std::string file(2000, 'f');
    const std::string text = DescribeException("m", file.c_str(), 370);
    const std::string head = "Exception: m";
    ASSERT_EQ(head.size() + 1023, text.size());
    EXPECT_EQ(head + " [" + std::string(1021, 'f'), text);

    const std::string fits(1023 - 2 - 6, 'g');  // " [" + name + "(370)]" is 1023 long
    EXPECT_EQ(head + " [" + fits + "(370)]", DescribeException("m", fits.c_str(), 370));
}

// A real error-information object of the system's with the parts given.
_com_error MakeComError(HRESULT code, const wchar_t* source, const wchar_t* description,
                        const GUID* interfaceId = nullptr) {
    ICreateErrorInfo* create = nullptr;
    EXPECT_EQ(S_OK, ::CreateErrorInfo(&create));
    if (source) create->SetSource(const_cast<LPOLESTR>(source));
    if (description) create->SetDescription(const_cast<LPOLESTR>(description));
    // Wine leaves the identifier of a new object unset: always give one.
    create->SetGUID(interfaceId ? *interfaceId : GUID());
    IErrorInfo* info = nullptr;
    EXPECT_EQ(S_OK, create->QueryInterface(IID_IErrorInfo, reinterpret_cast<void**>(&info)));
    create->Release();
    return _com_error(code, info);  // takes over the reference
}

// {5A1C0DE5-7E57-4E11-9C3B-6E2D1A7B0001}, never registered.
const GUID UnregisteredId = {0x5a1c0de5, 0x7e57, 0x4e11,
                             {0x9c, 0x3b, 0x6e, 0x2d, 0x1a, 0x7b, 0x00, 0x01}};
const char* const UnregisteredText = "{5A1C0DE5-7E57-4E11-9C3B-6E2D1A7B0001}";
const GUID NamedId = {0x5a1c0de5, 0x7e57, 0x4e11, {0x9c, 0x3b, 0x6e, 0x2d, 0x1a, 0x7b, 0x00, 0x02}};
const char* const NamedKey = "Interface\\{5A1C0DE5-7E57-4E11-9C3B-6E2D1A7B0002}";
const GUID EmptyNameId = {0x5a1c0de5, 0x7e57, 0x4e11,
                          {0x9c, 0x3b, 0x6e, 0x2d, 0x1a, 0x7b, 0x00, 0x03}};
const char* const EmptyNameKey = "Interface\\{5A1C0DE5-7E57-4E11-9C3B-6E2D1A7B0003}";

const char* const ProgId = "Quorvant.ErrorTests.Widget.1";
const char* const EmptyProgId = "Quorvant.ErrorTests.Nameless.1";
const char* const LongProgId = "Quorvant.ErrorTests.Verbose.1";
const char* const FullProgId = "Quorvant.ErrorTests.Brimful.1";

// Registers test ProgIDs and interfaces under HKEY_CLASSES_ROOT and removes
// them again.
class ComErrorDescription : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        RemoveKeys();
        SetRegistryString(HKEY_CLASSES_ROOT, ProgId, "", "Quorvant Widget Class");
        SetRegistryString(HKEY_CLASSES_ROOT, EmptyProgId, "", "");
        SetRegistryString(HKEY_CLASSES_ROOT, LongProgId, "", std::string(1024, 'v'));
        SetRegistryString(HKEY_CLASSES_ROOT, FullProgId, "", std::string(1023, 'b'));
        SetRegistryString(HKEY_CLASSES_ROOT, NamedKey, "", "IQuorvantWidget");
        SetRegistryString(HKEY_CLASSES_ROOT, EmptyNameKey, "", "");
    }
    static void TearDownTestSuite() { RemoveKeys(); }

    static void RemoveKeys() {
        for (const char* key : {ProgId, EmptyProgId, LongProgId, FullProgId, NamedKey, EmptyNameKey})
            DeleteRegistryTree(HKEY_CLASSES_ROOT, key);
    }
};

TEST_F(ComErrorDescription, WithoutErrorInformation) {
    EXPECT_EQ("Exception 0x8007000e: Out of memory. [.\\SxsMender(370)]",
              DescribeComError(_com_error(E_OUTOFMEMORY), F, 370));
    EXPECT_EQ("Exception 0x80040201: IDispatch error #1 [F(370)]",
              DescribeComError(_com_error(HRESULT(0x80040201)), "F", 370));
    EXPECT_EQ("Exception 0xabc: Unknown error 0xABC",
              DescribeComError(_com_error(HRESULT(0xABC)), nullptr, 0));
    EXPECT_EQ("Exception 0x80004005 in load: Call failed. [F(1)]",
              DescribeComError(_com_error(E_FAIL), "load", "F", 1));
}

TEST_F(ComErrorDescription, DescriptionLosesItsTrailingLineEndsOnly) {
    EXPECT_EQ("Exception 0x80004005: Disk is full. [F(370)]",
              DescribeComError(MakeComError(E_FAIL, nullptr, L"Disk is full.\r\n\r\n"), "F", 370));
    EXPECT_EQ("Exception 0x80004005: First line.\r\nSecond line. [F(370)]",
              DescribeComError(
                  MakeComError(E_FAIL, nullptr, L"First line.\r\nSecond line.\n\r\n\r"), "F",
                  370));
}

TEST_F(ComErrorDescription, DescriptionOfLineEndsOnlyGivesTheSystemText) {
    EXPECT_EQ("Exception 0x8007000e: Out of memory. [F(370)]",
              DescribeComError(MakeComError(E_OUTOFMEMORY, nullptr, L"\r\n\n\r"), "F", 370));
    EXPECT_EQ("Exception 0x8007000e: Out of memory. [F(370)]",
              DescribeComError(MakeComError(E_OUTOFMEMORY, nullptr, L""), "F", 370));
}

TEST_F(ComErrorDescription, DescriptionIsConvertedThroughTheThreadCodePage) {
    ASSERT_EQ(1252u, ::GetACP());
    EXPECT_EQ("Exception 0x80004005: Caf\xe9 \x80", DescribeComError(
        MakeComError(E_FAIL, nullptr, L"Caf\u00e9 \u20ac"), nullptr, 0));
}

struct ClauseCase {
    const char* name;
    const wchar_t* source;
    const GUID* interfaceId;
    std::string clauses;
};

TEST_F(ComErrorDescription, SourceAndInterfaceClauses) {
    const std::string unregistered = UnregisteredText;
    const ClauseCase cases[] = {
        {"neither", nullptr, nullptr, ""},
        {"unregistered source", L"Quorvant.Unregistered.Source", nullptr,
         " (Source: Quorvant.Unregistered.Source)"},
        {"unregistered interface", nullptr, &UnregisteredId, " (Interface: " + unregistered + ")"},
        {"both unregistered", L"Quorvant.Unregistered.Source", &UnregisteredId,
         " (Source: Quorvant.Unregistered.Source; Interface: " + unregistered + ")"},
        {"registered ProgID", L"Quorvant.ErrorTests.Widget.1", nullptr,
         " (Source: Quorvant Widget Class)"},
        {"registered interface", nullptr, &NamedId, " (Interface: IQuorvantWidget)"},
        {"both registered", L"Quorvant.ErrorTests.Widget.1", &NamedId,
         " (Source: Quorvant Widget Class; Interface: IQuorvantWidget)"},
        {"registered empty source", L"Quorvant.ErrorTests.Nameless.1", nullptr, ""},
        {"registered empty source, interface", L"Quorvant.ErrorTests.Nameless.1",
         &UnregisteredId, " (Interface: " + unregistered + ")"},
        {"registered empty interface", L"Quorvant.Unregistered.Source", &EmptyNameId,
         " (Source: Quorvant.Unregistered.Source)"},
        {"source name too long for the buffer", L"Quorvant.ErrorTests.Verbose.1", nullptr,
         " (Source: Quorvant.ErrorTests.Verbose.1)"},
        {"source name filling the buffer", L"Quorvant.ErrorTests.Brimful.1", nullptr,
         " (Source: " + std::string(1023, 'b') + ")"},
        {"system's own interface name", nullptr, &IID_IDispatch, " (Interface: IDispatch)"},
    };
    for (const ClauseCase& clause : cases) {
        SCOPED_TRACE(clause.name);
        EXPECT_EQ("Exception 0x80004005: Went wrong." + clause.clauses + " [F(370)]",
                  DescribeComError(
                      MakeComError(E_FAIL, clause.source, L"Went wrong.", clause.interfaceId), "F",
                      370));
    }
}

TEST_F(ComErrorDescription, FailingSourceLeavesSourceAndDescriptionEmpty) {
    FakeErrorInfo info;
    info.id = UnregisteredId;
    info.source = L"Quorvant.Unregistered.Source";
    info.description = L"Described.";
    info.sourceFails = true;
    EXPECT_EQ("Exception 0x8007000e: Out of memory. (Interface: " + std::string(UnregisteredText) +
                  ")",
              DescribeComError(_com_error(E_OUTOFMEMORY, &info, true), nullptr, 0));
    info.sourceFails = false;
    info.descriptionFails = true;
    EXPECT_EQ("Exception 0x8007000e: Out of memory. (Source: Quorvant.Unregistered.Source; "
              "Interface: " + std::string(UnregisteredText) + ")",
              DescribeComError(_com_error(E_OUTOFMEMORY, &info, true), nullptr, 0));
    EXPECT_EQ(1u, info.references);
}

TEST_F(ComErrorDescription, SourceTextIsFreedWhenItsCopyRunsOutOfMemory) {
    // A text this long has a block of address space of its own, which goes
    // back to the system when the text is freed.
    const std::wstring longSource(1 << 20, L's');
    FakeErrorInfo info;
    info.source = longSource.c_str();
    info.description = L"Described.";
    _com_error error(E_FAIL, &info, true);
    int refused = 0;
    {
        AllocationFailure failing;
        try {
            DescribeComError(error, "F", 370);
        } catch (const std::bad_alloc&) {
            // the description itself needs memory too
        }
        refused = failing.Refused();
    }
    EXPECT_GE(refused, 1);
    ASSERT_NE(nullptr, info.sourceHandedOut);
    MEMORY_BASIC_INFORMATION block = {};
    ASSERT_NE(0u, ::VirtualQuery(info.sourceHandedOut, &block, sizeof(block)));
    EXPECT_NE(DWORD(MEM_COMMIT), block.State) << "the source text was not freed";
    if (block.State == MEM_COMMIT) ::SysFreeString(info.sourceHandedOut);
}

// The system's formatter with a text of two lines in its place.
DWORD WINAPI TwoLineFormatter(DWORD, LPCVOID, DWORD, DWORD, LPSTR buffer, DWORD, va_list*) {
    const char text[] = "First sentence.\r\nSecond sentence.\n\r\n";
    char* copy = static_cast<char*>(::LocalAlloc(LMEM_FIXED, sizeof(text)));
    std::memcpy(copy, text, sizeof(text));
    *reinterpret_cast<char**>(buffer) = copy;
    return sizeof(text) - 1;
}

TEST_F(ComErrorDescription, SystemTextWithAnInnerLineBreakBecomesOneLine) {
    // Wine's system messages are all single lines, so a stand-in formatter
    // supplies one with a line break inside.
    std::string text;
    {
        const SavedSeam<ComErrorFormatter> formatter(GetComErrorFormatter(), TwoLineFormatter);
        text = DescribeComError(_com_error(E_FAIL), "F", 370);
    }
    // GetComErrorText removes one line end; the description removes the rest.
    EXPECT_EQ("Exception 0x80004005: First sentence. Second sentence. [F(370)]", text);
}

}  // namespace
