// The MSXML 4 part of the Wine prefix's real side-by-side store, set up and
// inspected by the tests. Every object removes the six assemblies' files
// when it is made and again when it goes.
#pragma once

#include "ManifestCatalogue.h"

#include <string>

class SideBySideStore {
public:
    SideBySideStore();
    ~SideBySideStore();
    SideBySideStore(const SideBySideStore&) = delete;
    SideBySideStore& operator=(const SideBySideStore&) = delete;

    // ...\WinSxS\ with its trailing backslash, ANSI.
    static std::string Folder();
    static std::string DllPath(int row);
    static std::string ManifestPath(int row);
    static std::string CatalogPath(int row);
    // The embedded manifest of a row, read from the source tree's file.
    static std::string EmbeddedManifest(int row);

    void InstallDll(int row);
    void RemoveDll(int row);
    void WriteManifest(int row, const std::string& bytes);
    void WriteCorrectManifest(int row) { WriteManifest(row, EmbeddedManifest(row)); }
    void WriteCatalog(int row);
    // Every DLL installed and every manifest correct.
    void InstallAll();

    std::string Manifest(int row) const;
    bool ManifestCorrect(int row) const { return Manifest(row) == EmbeddedManifest(row); }

    void RemoveAll();
};
