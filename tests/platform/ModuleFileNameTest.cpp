// The one reader of a module's file name: a name that fits into MAX_PATH
// characters with its terminating null is read whole; one character more is
// a failure, never a cut name (which would name another file).
#include "ModuleFileName.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

std::wstring Wide(const std::string& text) { return std::wstring(text.begin(), text.end()); }

TEST(ModuleFileName, NameThatDoesNotFitIsAFailure) {
    ScratchFolder folder("modulename");
    const std::wstring source = Wide(SXS_TEST_BIN "\\logconfig\\logconfig_dll.dll");
    struct LengthCase {
        size_t length;  // of the DLL's full path
        bool fits;
    };
    for (const LengthCase& name : {LengthCase{MAX_PATH - 1, true}, LengthCase{MAX_PATH, false}}) {
        SCOPED_TRACE(name.length);
        const std::string path =
            folder / (std::string(name.length - folder.Path().size() - 1 - 4, 'n') + ".dll");
        ASSERT_EQ(name.length, path.size());
        // The wide calls with "\\?\" take a path of any length.
        ASSERT_TRUE(::CopyFileW(source.c_str(), (L"\\\\?\\" + Wide(path)).c_str(), FALSE));
        HMODULE module = ::LoadLibraryW((L"\\\\?\\" + Wide(path)).c_str());
        ASSERT_NE(nullptr, module);
        char read[MAX_PATH];
        std::memset(read, 'x', sizeof(read));
        ::SetLastError(0);
        const DWORD length = ReadModuleFileName(module, read);
        if (name.fits) {
            EXPECT_EQ(name.length, length);
            EXPECT_EQ(path, read);
        } else {
            EXPECT_EQ(0u, length);
            EXPECT_STREQ("", read);
            EXPECT_EQ(static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER), ::GetLastError());
        }
        ::FreeLibrary(module);
        ::DeleteFileW((L"\\\\?\\" + Wide(path)).c_str());
    }
}

TEST(ModuleFileName, NullStandsForTheExecutable) {
    char expected[MAX_PATH] = {};
    ASSERT_GT(::GetModuleFileNameA(nullptr, expected, MAX_PATH), 0u);
    char read[MAX_PATH];
    EXPECT_EQ(std::strlen(expected), ReadModuleFileName(nullptr, read));
    EXPECT_STREQ(expected, read);
}

}  // namespace
