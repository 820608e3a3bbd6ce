#include "SideBySideStore.h"

#include "TestSupport.h"

#include <algorithm>
#include <cstdio>

const StoreRow SideBySideStore::Rows[RowCount] = {
    {"x86_Microsoft.MSXML2_6bd6b9abf345378f_4.0.2.0_x-ww_702998db", "msxml4.dll", 128, false},
    {"x86_Microsoft.MSXML2R_6bd6b9abf345378f_4.0.2.0_x-ww_e6d36d6b", "msxml4r.dll", 129, false},
    {"x86_Microsoft.MSXML2_6bd6b9abf345378f_4.1.0.0_x-ww_b319d8da", "msxml4.dll", 130, true},
    {"x86_Microsoft.MSXML2R_6bd6b9abf345378f_4.1.0.0_x-ww_29c3ad6a", "msxml4r.dll", 131, true},
    {"x86_Microsoft.MSXML2_6bd6b9abf345378f_4.20.9818.0_x-ww_8ff50c5d", "msxml4.dll", 132, false},
    {"x86_Microsoft.MSXML2_6bd6b9abf345378f_4.20.9821.0_x-ww_bb097095", "msxml4.dll", 133, false},
};

ProcessIdentity IdentityOf(HANDLE process, DWORD id) {
    ProcessIdentity identity = {id, {}};
    FILETIME exit, kernel, user;
    ::GetProcessTimes(process, &identity.created, &exit, &kernel, &user);
    return identity;
}

ProcessIdentity ThisProcess() {
    return IdentityOf(::GetCurrentProcess(), ::GetCurrentProcessId());
}

SideBySideStore::SideBySideStore() { RemoveAll(); }
SideBySideStore::~SideBySideStore() { RemoveAll(); }

std::string SideBySideStore::Folder() { return WindowsFolder() + "\\WinSxS\\"; }

std::string SideBySideStore::DllPath(int row) {
    return Folder() + Rows[row].folder + "\\" + Rows[row].dll;
}

std::string SideBySideStore::ManifestPath(int row) {
    return ManifestsFolder() + Rows[row].folder + ".Manifest";
}

std::string SideBySideStore::CatalogPath(int row) {
    return ManifestsFolder() + Rows[row].folder + ".cat";
}

std::string SideBySideStore::EmbeddedManifest(int row) {
    return ReadFileBytes(std::string(SXS_SOURCE_DIR) + "\\app\\Manifest" +
                         std::to_string(Rows[row].resourceId) + ".manifest");
}

void SideBySideStore::InstallDll(int row) {
    CreateFolders(Folder() + Rows[row].folder);
    WriteFileBytes(DllPath(row), "MZ stand-in for the assembly's DLL");
}

void SideBySideStore::RemoveDll(int row) { RemovePath(DllPath(row)); }

void SideBySideStore::WriteManifest(int row, const std::string& bytes) {
    RemovePath(ManifestPath(row));
    WriteFileBytes(ManifestPath(row), bytes);
}

void SideBySideStore::WriteCatalog(int row) { WriteFileBytes(CatalogPath(row), "catalog"); }

void SideBySideStore::InstallAll() {
    for (int row = 0; row < RowCount; ++row) {
        InstallDll(row);
        WriteCorrectManifest(row);
    }
}

std::string SideBySideStore::Manifest(int row) const { return ReadFileBytes(ManifestPath(row)); }

std::string SideBySideStore::NewFileName(int row, const ProcessIdentity& writer) {
    char suffix[64];
    std::snprintf(suffix, sizeof(suffix), ".%08lX.%08lX%08lX.new",
                  static_cast<unsigned long>(writer.id),
                  static_cast<unsigned long>(writer.created.dwHighDateTime),
                  static_cast<unsigned long>(writer.created.dwLowDateTime));
    return std::string(Rows[row].folder) + ".Manifest" + suffix;
}

std::vector<std::string> SideBySideStore::FilesBesideManifest(int row) {
    const std::string manifest = std::string(Rows[row].folder) + ".Manifest";
    std::vector<std::string> names = ListFolder(ManifestPath(row) + ".*");
    names.erase(std::remove_if(names.begin(), names.end(),
                               [&](const std::string& name) {
                                   return name.size() <= manifest.size() + 1 ||
                                          name.compare(0, manifest.size() + 1, manifest + ".") != 0;
                               }),
                names.end());
    return names;
}

std::vector<std::string> SideBySideStore::ManifestsFolderListing() {
    return ListFolder(ManifestsFolder() + "*");
}

void SideBySideStore::RemoveAll() {
    for (int row = 0; row < RowCount; ++row) {
        RemovePath(Folder() + Rows[row].folder);
        RemovePath(ManifestPath(row));
        RemovePath(CatalogPath(row));
        for (const std::string& name : FilesBesideManifest(row))
            RemovePath(ManifestsFolder() + name);
    }
}
