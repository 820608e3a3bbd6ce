#include "SideBySideStore.h"

#include "NamedFolders.h"
#include "TestSupport.h"
#include "TextConversion.h"

SideBySideStore::SideBySideStore() { RemoveAll(); }
SideBySideStore::~SideBySideStore() { RemoveAll(); }

std::string SideBySideStore::Folder() {
    return WideToAnsi(GetNamedFolderPath(L"Windows")) + "\\WinSxS\\";
}

std::string SideBySideStore::DllPath(int row) {
    const ManifestEntry& entry = ManifestCatalogue[row];
    return Folder() + WideToAnsi(entry.assemblyDirectory) + "\\" + WideToAnsi(entry.dllFileName);
}

std::string SideBySideStore::ManifestPath(int row) {
    return Folder() + "Manifests\\" + WideToAnsi(ManifestCatalogue[row].assemblyDirectory) +
           ".Manifest";
}

std::string SideBySideStore::CatalogPath(int row) {
    return Folder() + "Manifests\\" + WideToAnsi(ManifestCatalogue[row].assemblyDirectory) +
           ".cat";
}

std::string SideBySideStore::EmbeddedManifest(int row) {
    return ReadFileBytes(std::string(SXS_SOURCE_DIR) + "\\app\\Manifest" +
                         std::to_string(ManifestCatalogue[row].manifestResourceId) + ".manifest");
}

void SideBySideStore::InstallDll(int row) {
    CreateFolders(Folder() + WideToAnsi(ManifestCatalogue[row].assemblyDirectory));
    WriteFileBytes(DllPath(row), "MZ stand-in for the assembly's DLL");
}

void SideBySideStore::RemoveDll(int row) { RemovePath(DllPath(row)); }

void SideBySideStore::WriteManifest(int row, const std::string& bytes) {
    RemovePath(ManifestPath(row));
    WriteFileBytes(ManifestPath(row), bytes);
}

void SideBySideStore::WriteCatalog(int row) { WriteFileBytes(CatalogPath(row), "catalog"); }

void SideBySideStore::InstallAll() {
    for (int row = 0; row < ManifestCatalogueSize; ++row) {
        InstallDll(row);
        WriteCorrectManifest(row);
    }
}

std::string SideBySideStore::Manifest(int row) const { return ReadFileBytes(ManifestPath(row)); }

void SideBySideStore::RemoveAll() {
    for (int row = 0; row < ManifestCatalogueSize; ++row) {
        RemovePath(Folder() + WideToAnsi(ManifestCatalogue[row].assemblyDirectory));
        RemovePath(ManifestPath(row));
        RemovePath(CatalogPath(row));
    }
}
