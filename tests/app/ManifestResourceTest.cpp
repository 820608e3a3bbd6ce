// The six embedded manifests: their files have the documented sizes, and the
// resources built into the shipped executable and this test program equal them.
// Beside them the program's own manifest (id 1), read by an XML parser.
#include "ManifestCatalogue.h"
#include "SideBySideStore.h"
#include "TestSupport.h"
#include "TextConversion.h"
#include "UniqueHandle.h"

#include <gtest/gtest.h>

#include <msxml2.h>

#include <set>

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

TEST(ManifestResources, ShippedExecutableCarriesItsOwnManifestAndNoOther) {
    LibraryHandle shipped(::LoadLibraryExA(SXS_SHIPPED_EXE, nullptr, LOAD_LIBRARY_AS_DATAFILE));
    ASSERT_TRUE(shipped.IsValid());
    std::vector<int> ids;
    ::EnumResourceNamesA(shipped.Get(), MAKEINTRESOURCEA(24), CollectId,
                         reinterpret_cast<LONG_PTR>(&ids));
    EXPECT_EQ((std::vector<int>{1, 128, 129, 130, 131, 132, 133}), ids);
}

struct ComReleaser {
    void operator()(IUnknown* object) const noexcept { object->Release(); }
};
template <typename Interface>
using ComObject = UniqueHandle<Interface*, ComReleaser>;

SystemString Text(const wchar_t* text) { return SystemString(::SysAllocString(text)); }

std::wstring TextOf(BSTR text) { return text ? std::wstring(text) : std::wstring(); }

// What the program's own manifest asks of Windows, as an XML parser reads it.
struct OwnManifest {
    bool parsed = false;
    std::vector<std::wstring> executionLevelPath;  // its element, then its ancestors
    std::wstring executionLevelNamespace, level, uiAccess;
    std::wstring supportedOsNamespace;
    std::set<std::wstring> supportedOs;
};

std::wstring Attribute(IXMLDOMNode* node, const wchar_t* name) {
    IXMLDOMElement* element = nullptr;
    if (FAILED(node->QueryInterface(IID_IXMLDOMElement, reinterpret_cast<void**>(&element))))
        return std::wstring();
    ComObject<IXMLDOMElement> owner(element);
    VARIANT value;
    ::VariantInit(&value);
    std::wstring text;
    if (element->getAttribute(Text(name).Get(), &value) == S_OK && value.vt == VT_BSTR)
        text = TextOf(value.bstrVal);
    ::VariantClear(&value);
    return text;
}

// The nodes of one element name, in document order.
std::vector<ComObject<IXMLDOMNode>> Elements(IXMLDOMDocument* document, const wchar_t* name) {
    std::vector<ComObject<IXMLDOMNode>> nodes;
    IXMLDOMNodeList* list = nullptr;
    if (FAILED(document->getElementsByTagName(Text(name).Get(), &list)) || !list) return nodes;
    ComObject<IXMLDOMNodeList> owner(list);
    for (IXMLDOMNode* node = nullptr; list->nextNode(&node) == S_OK && node; node = nullptr)
        nodes.emplace_back(node);
    return nodes;
}

std::wstring NamespaceOf(IXMLDOMNode* node) {
    BSTR uri = nullptr;
    node->get_namespaceURI(&uri);
    SystemString owner(uri);
    return TextOf(uri);
}

OwnManifest ParseOwnManifest(const std::string& bytes) {
    OwnManifest manifest;
    CLSID parserClass;
    if (FAILED(::CLSIDFromProgID(L"Msxml2.DOMDocument.3.0", &parserClass))) return manifest;
    IXMLDOMDocument* document = nullptr;
    if (FAILED(::CoCreateInstance(parserClass, nullptr, CLSCTX_INPROC_SERVER, IID_IXMLDOMDocument,
                                  reinterpret_cast<void**>(&document))))
        return manifest;
    ComObject<IXMLDOMDocument> owner(document);
    // The resource is UTF-8 of 7-bit characters: each byte is its character.
    const std::wstring text(bytes.begin(), bytes.end());
    VARIANT_BOOL loaded = VARIANT_FALSE;
    document->loadXML(Text(text.c_str()).Get(), &loaded);
    manifest.parsed = loaded == VARIANT_TRUE;
    for (ComObject<IXMLDOMNode>& level : Elements(document, L"requestedExecutionLevel")) {
        manifest.level = Attribute(level.Get(), L"level");
        manifest.uiAccess = Attribute(level.Get(), L"uiAccess");
        manifest.executionLevelNamespace = NamespaceOf(level.Get());
        IXMLDOMNode* node = level.Get();
        node->AddRef();
        for (ComObject<IXMLDOMNode> at(node); at;) {
            BSTR name = nullptr;
            at.Get()->get_nodeName(&name);
            manifest.executionLevelPath.push_back(TextOf(SystemString(name).Get()));
            IXMLDOMNode* parent = nullptr;
            at.Get()->get_parentNode(&parent);
            at.Reset(parent);
        }
    }
    for (ComObject<IXMLDOMNode>& os : Elements(document, L"supportedOS")) {
        manifest.supportedOs.insert(Attribute(os.Get(), L"Id"));
        manifest.supportedOsNamespace = NamespaceOf(os.Get());
    }
    return manifest;
}

// Run elevated (no virtualisation of the store and HKEY_LOCAL_MACHINE), in
// the form Windows XP accepts, and told the true version from Vista to 11.
TEST(ManifestResources, OwnManifestAsksForAdministratorsOnTheWindowsItKnows) {
    ASSERT_TRUE(SUCCEEDED(::CoInitialize(nullptr)));
    LibraryHandle shipped(::LoadLibraryExA(SXS_SHIPPED_EXE, nullptr, LOAD_LIBRARY_AS_DATAFILE));
    ASSERT_TRUE(shipped.IsValid());
    for (HMODULE module : {shipped.Get(), ::GetModuleHandleA(nullptr)}) {
        SCOPED_TRACE(module == shipped.Get() ? "shipped executable" : "test program");
        const OwnManifest manifest = ParseOwnManifest(ResourceBytes(module, 1));
        EXPECT_TRUE(manifest.parsed);
        EXPECT_EQ((std::vector<std::wstring>{L"requestedExecutionLevel", L"requestedPrivileges",
                                             L"security", L"trustInfo", L"assembly", L"#document"}),
                  manifest.executionLevelPath);
        EXPECT_EQ(L"urn:schemas-microsoft-com:asm.v3", manifest.executionLevelNamespace);
        EXPECT_EQ(L"requireAdministrator", manifest.level);
        EXPECT_EQ(L"false", manifest.uiAccess);
        EXPECT_EQ(L"urn:schemas-microsoft-com:compatibility.v1", manifest.supportedOsNamespace);
        EXPECT_EQ((std::set<std::wstring>{
                      L"{e2011457-1546-43c5-a5fe-008deee3d3f0}",  // Vista
                      L"{35138b9a-5d96-4fbd-8e2d-a2440225f93a}",  // 7
                      L"{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}",  // 8
                      L"{1f676c76-80e1-4239-95bb-83d0f6d0da78}",  // 8.1
                      L"{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}",  // 10 and 11
                  }),
                  manifest.supportedOs);
    }
    ::CoUninitialize();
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
