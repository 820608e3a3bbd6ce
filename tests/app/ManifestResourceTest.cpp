// The six embedded manifests: their files have the documented sizes, and the
// resources built into the shipped executable and this test program equal them.
#include "ManifestCatalogue.h"
#include "SideBySideStore.h"
#include "TestSupport.h"
#include "TextConversion.h"

#include <gtest/gtest.h>

namespace {

struct ExpectedManifest {
    int id;
    size_t size;
};

const ExpectedManifest Expected[] = {
    {128, 3544}, {129, 555}, {130, 3489}, {131, 500}, {132, 3478}, {133, 3478},
};

std::string ManifestFile(int id) {
    return ReadFileBytes(std::string(SXS_SOURCE_DIR) + "\\app\\Manifest" + std::to_string(id) +
                         ".manifest");
}

BOOL CALLBACK TakeLanguage(HMODULE, LPCSTR, LPCSTR, WORD language, LONG_PTR out) {
    *reinterpret_cast<WORD*>(out) = language;
    return FALSE;
}

BOOL CALLBACK CollectId(HMODULE, LPCSTR, LPSTR name, LONG_PTR out) {
    reinterpret_cast<std::vector<int>*>(out)->push_back(
        IS_INTRESOURCE(name) ? static_cast<int>(reinterpret_cast<uintptr_t>(name)) : -1);
    return TRUE;
}

std::string ResourceBytes(HMODULE module, int id, WORD* language = nullptr) {
    HRSRC found = ::FindResourceA(module, MAKEINTRESOURCEA(id), MAKEINTRESOURCEA(24));
    if (!found) return std::string();
    if (language) {
        *language = 0;
        ::EnumResourceLanguagesA(module, MAKEINTRESOURCEA(24), MAKEINTRESOURCEA(id), TakeLanguage,
                                 reinterpret_cast<LONG_PTR>(language));
    }
    const char* bytes = static_cast<const char*>(::LockResource(::LoadResource(module, found)));
    return std::string(bytes, ::SizeofResource(module, found));
}

TEST(ManifestResources, FilesHaveTheDocumentedSizesAndShape) {
    for (const ExpectedManifest& manifest : Expected) {
        SCOPED_TRACE(manifest.id);
        std::string text = ManifestFile(manifest.id);
        EXPECT_EQ(manifest.size, text.size());
        EXPECT_EQ(0u, text.find("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"));
        EXPECT_EQ(text.size() - 13, text.rfind("</assembly>\r\n"));
        EXPECT_EQ(std::string::npos, text.find_first_of(std::string("\0", 1)));
        for (size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + 1))
            ASSERT_EQ('\r', text[at - 1]) << "bare LF at " << at;
        for (unsigned char c : text) ASSERT_LT(c, 0x80);
    }
}

TEST(ManifestResources, EmbeddedCopiesEqualTheFilesInBothExecutables) {
    LibraryHandle shipped(::LoadLibraryExA(SXS_SHIPPED_EXE, nullptr, LOAD_LIBRARY_AS_DATAFILE));
    ASSERT_TRUE(shipped.IsValid()) << SXS_SHIPPED_EXE;
    // A data-file load sets the low bit of the handle; resource calls accept it.
    for (HMODULE module : {shipped.Get(), ::GetModuleHandleA(nullptr)}) {
        SCOPED_TRACE(module == shipped.Get() ? "shipped executable" : "test program");
        for (const ExpectedManifest& manifest : Expected) {
            SCOPED_TRACE(manifest.id);
            WORD language = 0;
            EXPECT_EQ(ManifestFile(manifest.id), ResourceBytes(module, manifest.id, &language));
            EXPECT_EQ(5129, language);
        }
    }
}

TEST(ManifestResources, ShippedExecutableCarriesNoOtherManifest) {
    LibraryHandle shipped(::LoadLibraryExA(SXS_SHIPPED_EXE, nullptr, LOAD_LIBRARY_AS_DATAFILE));
    ASSERT_TRUE(shipped.IsValid());
    std::vector<int> ids;
    ::EnumResourceNamesA(shipped.Get(), MAKEINTRESOURCEA(24), CollectId,
                         reinterpret_cast<LONG_PTR>(&ids));
    EXPECT_EQ((std::vector<int>{128, 129, 130, 131, 132, 133}), ids);
}

// Every field of every row against the tests' own spelling of the six rows.
TEST(ManifestCatalogue, RowsInOrderWithTheirResourcesAndCriticalFlags) {
    ASSERT_EQ(SideBySideStore::RowCount, ManifestCatalogueSize);
    for (int row = 0; row < ManifestCatalogueSize; ++row) {
        SCOPED_TRACE(row);
        const StoreRow& expected = SideBySideStore::Rows[row];
        EXPECT_EQ(expected.folder, WideToAnsi(ManifestCatalogue[row].assemblyDirectory));
        EXPECT_EQ(expected.dll, WideToAnsi(ManifestCatalogue[row].dllFileName));
        EXPECT_EQ(expected.resourceId, ManifestCatalogue[row].manifestResourceId);
        EXPECT_EQ(expected.critical, ManifestCatalogue[row].critical);
    }
}

}  // namespace
