// The MSXML 4 part of the Wine prefix's real side-by-side store, set up and
// inspected by the tests. Every object removes the six assemblies' files
// (and every new file a rewrite may leave beside a manifest) when it is made
// and again when it goes.
#pragma once

#include "ManifestCatalogue.h"

#include <windows.h>

#include <string>
#include <vector>

// One assembly as the tests know it, spelled out here rather than read from
// the program's catalogue, so that a wrong row there fails the tests.
struct StoreRow {
    const char* folder;  // under WinSxS; base name of its files under Manifests
    const char* dll;
    int resourceId;
    bool critical;
};

// A process as the name of a new manifest file shows it.
struct ProcessIdentity {
    DWORD id;
    FILETIME created;
};
ProcessIdentity IdentityOf(HANDLE process, DWORD id);
ProcessIdentity ThisProcess();
// The writer of a new file that no process in this prefix has: OpenProcess
// answers "no such process" for it.
const ProcessIdentity Gone = {0xFFFFFFF0, {0x12345678, 0x01DC0000}};

// The rows of SideBySideStore::Rows, by the assembly each stands for.
const int Row40 = 0;        // MSXML 4.0 component, not critical; a 3544-byte manifest
const int Row40Res = 1;     // MSXML 4.0 resource assembly, not critical
const int RowSp1 = 2;       // MSXML 4.0 SP1 component, critical
const int RowSp1Res = 3;    // MSXML 4.0 SP1 resource assembly, critical
const int RowSp2 = 4;       // MSXML 4.0 SP2 component, not critical; a 3478-byte manifest
const int RowSp2Later = 5;  // MSXML 4.0 SP2 component of a later build, not critical

class SideBySideStore {
public:
    static constexpr int RowCount = 6;
    static const StoreRow Rows[RowCount];

    SideBySideStore();
    ~SideBySideStore();
    SideBySideStore(const SideBySideStore&) = delete;
    SideBySideStore& operator=(const SideBySideStore&) = delete;

    // ...\WinSxS\ with its trailing backslash, ANSI.
    static std::string Folder();
    static std::string ManifestsFolder() { return Folder() + "Manifests\\"; }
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
    // The name of the new file that `writer` writes beside a row's manifest
    // before it puts it in place.
    static std::string NewFileName(int row, const ProcessIdentity& writer);
    // Names of the files in the Manifests folder that begin with a row's
    // manifest file name and are not the manifest itself.
    static std::vector<std::string> FilesBesideManifest(int row);
    // Names of everything in the Manifests folder, sorted.
    static std::vector<std::string> ManifestsFolderListing();

    void RemoveAll();
};
