// The repair procedure against the Wine prefix's real side-by-side store.
#include "RepairSystemCalls.h"
#include "SideBySideStore.h"
#include "SxsMender.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

const int Row40 = 0;        // MSXML 4.0 component, not critical
const int RowSp1 = 2;       // MSXML 4.0 SP1 component, critical
const int RowSp1Res = 3;    // MSXML 4.0 SP1 resource assembly, critical
const int RowSp2 = 4;       // MSXML 4.0 SP2 component, not critical

class ManifestRepair : public ::testing::Test {
protected:
    void TearDown() override { GetRepairSystemCalls() = RepairSystemCalls(); }

    RepairResult Run() { return RunManifestRepair("sxsmender.exe /ignored --switches"); }

    SideBySideStore store;
};

TEST_F(ManifestRepair, CorrectStoreIsLeftAloneAndReportsZero) {
    store.InstallAll();
    EXPECT_EQ(RepairAllCorrect, Run());
    for (int row = 0; row < ManifestCatalogueSize; ++row) EXPECT_TRUE(store.ManifestCorrect(row));
}

TEST_F(ManifestRepair, EmptyStoreTouchesNothingButReportsMissingCriticalFiles) {
    EXPECT_EQ(RepairCriticalMissing, Run());
    for (int row = 0; row < ManifestCatalogueSize; ++row) {
        EXPECT_FALSE(PathExists(store.ManifestPath(row)));
        EXPECT_FALSE(PathExists(store.CatalogPath(row)));
    }
}

TEST_F(ManifestRepair, MissingManifestsAreWrittenAndASecondRunFindsThemCorrect) {
    for (int row = 0; row < ManifestCatalogueSize; ++row) store.InstallDll(row);
    EXPECT_EQ(RepairFixed, Run());
    for (int row = 0; row < ManifestCatalogueSize; ++row) EXPECT_TRUE(store.ManifestCorrect(row));
    EXPECT_EQ(RepairAllCorrect, Run());
}

// Installed manifests that differ from the embedded one in any way are rewritten.
TEST_F(ManifestRepair, DifferingManifestsAreRewritten) {
    const std::string correct = SideBySideStore::EmbeddedManifest(RowSp1);
    std::string oneByte = correct;
    oneByte[oneByte.size() / 2] ^= 0x20;
    struct Case {
        const char* name;
        std::string bytes;
        bool readOnly;
    } cases[] = {
        {"empty", "", false},
        {"shorter", correct.substr(0, correct.size() - 1), false},
        {"longer", correct + " ", false},
        {"one byte different", oneByte, false},
        {"read-only and different", oneByte, true},
        {"another assembly's manifest", SideBySideStore::EmbeddedManifest(RowSp2), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        store.InstallAll();
        store.WriteManifest(RowSp1, c.bytes);
        if (c.readOnly)
            ::SetFileAttributesA(store.ManifestPath(RowSp1).c_str(), FILE_ATTRIBUTE_READONLY);
        EXPECT_EQ(RepairFixed, Run());
        EXPECT_TRUE(store.ManifestCorrect(RowSp1));
        EXPECT_EQ(0u, ::GetFileAttributesA(store.ManifestPath(RowSp1).c_str()) &
                          FILE_ATTRIBUTE_READONLY);
    }
}

TEST_F(ManifestRepair, DirectoryInPlaceOfTheManifestCannotBeRewritten) {
    store.InstallAll();
    RemovePath(store.ManifestPath(Row40));
    ASSERT_TRUE(::CreateDirectoryA(store.ManifestPath(Row40).c_str(), nullptr));
    EXPECT_EQ(RepairFailed, Run());
    EXPECT_NE(0u, ::GetFileAttributesA(store.ManifestPath(Row40).c_str()) &
                      FILE_ATTRIBUTE_DIRECTORY);
    for (int row = 1; row < ManifestCatalogueSize; ++row) EXPECT_TRUE(store.ManifestCorrect(row));
}

TEST_F(ManifestRepair, ManifestHeldOpenByAnotherProgramIsKeptAndReportedAsFailure) {
    store.InstallAll();
    const std::string stale = "stale manifest";
    store.WriteManifest(RowSp2, stale);
    FileHandle held(::CreateFileA(store.ManifestPath(RowSp2).c_str(), GENERIC_READ | GENERIC_WRITE,
                                  0, nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(held.IsValid());
    EXPECT_EQ(RepairFailed, Run());
    held.Reset();
    EXPECT_EQ(stale, store.Manifest(RowSp2));
}

TEST_F(ManifestRepair, StoreWhoseManifestFolderCannotBeWrittenReportsFailure) {
    // A file in place of the Manifests folder makes every write fail.
    const std::string folder = SideBySideStore::Folder() + "Manifests";
    const std::string aside = SideBySideStore::Folder() + "Manifests.aside";
    ASSERT_TRUE(::MoveFileA(folder.c_str(), aside.c_str()));
    WriteFileBytes(folder, "not a folder");
    for (int row = 0; row < ManifestCatalogueSize; ++row) store.InstallDll(row);
    RepairResult result = Run();
    RemovePath(folder);
    ASSERT_TRUE(::MoveFileA(aside.c_str(), folder.c_str()));
    // Every rewrite failed (2), and so the critical manifests are missing (3).
    EXPECT_EQ(RepairCriticalMissing, result);
}

TEST_F(ManifestRepair, OrphanManifestsAndCatalogsAreDeleted) {
    struct Case {
        const char* name;
        bool manifest, readOnlyManifest, catalog;
    } cases[] = {
        {"manifest", true, false, false},
        {"read-only manifest", true, true, false},
        {"catalog only", false, false, true},
        {"manifest and catalog", true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        store.InstallAll();
        store.RemoveDll(Row40);
        if (!c.manifest) RemovePath(store.ManifestPath(Row40));
        if (c.readOnlyManifest)
            ::SetFileAttributesA(store.ManifestPath(Row40).c_str(), FILE_ATTRIBUTE_READONLY);
        if (c.catalog) store.WriteCatalog(Row40);
        EXPECT_EQ(RepairFixed, Run());
        EXPECT_FALSE(PathExists(store.ManifestPath(Row40)));
        EXPECT_FALSE(PathExists(store.CatalogPath(Row40)));
    }
}

TEST_F(ManifestRepair, CatalogOfAnInstalledAssemblyIsNeverTouched) {
    store.InstallAll();
    store.WriteCatalog(Row40);
    EXPECT_EQ(RepairAllCorrect, Run());
    EXPECT_TRUE(PathExists(store.CatalogPath(Row40)));
}

TEST_F(ManifestRepair, OrphanThatCannotBeDeletedStaysAndIsReportedAsFailure) {
    store.InstallAll();
    store.RemoveDll(RowSp2);
    store.WriteCatalog(RowSp2);
    FileHandle held(::CreateFileA(store.CatalogPath(RowSp2).c_str(), GENERIC_READ,
                                  FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(held.IsValid());
    EXPECT_EQ(RepairFailed, Run());
    held.Reset();
    EXPECT_TRUE(PathExists(store.CatalogPath(RowSp2)));
    EXPECT_FALSE(PathExists(store.ManifestPath(RowSp2)));  // the manifest still went
}

TEST_F(ManifestRepair, MissingCriticalFileOutranksRepairsAndFailuresOutrankRepairs) {
    // Row 1 repaired, a critical DLL missing: 3.
    store.InstallAll();
    store.WriteManifest(Row40, "old");
    store.RemoveDll(RowSp1Res);
    EXPECT_EQ(RepairCriticalMissing, Run());
    EXPECT_TRUE(store.ManifestCorrect(Row40));
    EXPECT_FALSE(PathExists(store.ManifestPath(RowSp1Res)));  // deleted as an orphan

    // Row 1 repaired, a later row's rewrite failing: 2.
    store.InstallAll();
    store.WriteManifest(Row40, "old");
    RemovePath(store.ManifestPath(RowSp2));
    ::CreateDirectoryA(store.ManifestPath(RowSp2).c_str(), nullptr);
    EXPECT_EQ(RepairFailed, Run());
    EXPECT_TRUE(store.ManifestCorrect(Row40));
}

// --- Failures that Windows does not produce on demand, through the seam. ---

DWORD g_shortWriteCount = 0;
BOOL WINAPI ShortWriteFile(HANDLE file, LPCVOID data, DWORD size, LPDWORD written,
                           LPOVERLAPPED overlapped) {
    ++g_shortWriteCount;
    return ::WriteFile(file, data, size / 2, written, overlapped);
}

TEST_F(ManifestRepair, ShortWriteLeavesNoPartManifestBehind) {
    store.InstallAll();
    store.WriteManifest(RowSp2, "old");
    g_shortWriteCount = 0;
    GetRepairSystemCalls().writeFile = ShortWriteFile;
    EXPECT_EQ(RepairFailed, Run());
    EXPECT_EQ(1u, g_shortWriteCount);
    EXPECT_FALSE(PathExists(store.ManifestPath(RowSp2)));
    EXPECT_TRUE(store.ManifestCorrect(RowSp1));
}

int g_failingResource = 0;
HRSRC WINAPI FindResourceFailingOne(HMODULE module, LPCSTR name, LPCSTR type) {
    if (reinterpret_cast<uintptr_t>(name) == static_cast<uintptr_t>(g_failingResource))
        return nullptr;
    return ::FindResourceA(module, name, type);
}
HGLOBAL WINAPI LoadResourceFailingOne(HMODULE module, HRSRC resource) {
    if (resource == ::FindResourceA(module, MAKEINTRESOURCEA(g_failingResource),
                                    MAKEINTRESOURCEA(24)))
        return nullptr;
    return ::LoadResource(module, resource);
}
LPVOID WINAPI LockResourceFailingOne(HGLOBAL loaded) {
    HMODULE module = ::GetModuleHandleA(nullptr);
    HRSRC failing =
        ::FindResourceA(module, MAKEINTRESOURCEA(g_failingResource), MAKEINTRESOURCEA(24));
    if (loaded == ::LoadResource(module, failing)) return nullptr;
    return ::LockResource(loaded);
}

TEST_F(ManifestRepair, EmbeddedManifestThatFailsToLoadGivesTwentyAndOtherRowsGoOn) {
    struct Case {
        const char* name;
        void (*install)(RepairSystemCalls&);
    } cases[] = {
        {"not found", [](RepairSystemCalls& c) { c.findResource = FindResourceFailingOne; }},
        {"not loaded", [](RepairSystemCalls& c) { c.loadResource = LoadResourceFailingOne; }},
        {"not locked", [](RepairSystemCalls& c) { c.lockResource = LockResourceFailingOne; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The SP1 component fails to load while its manifest is missing, so
        // the critical test fails too; 20 outranks it.
        for (int row = 0; row < ManifestCatalogueSize; ++row) store.InstallDll(row);
        g_failingResource = 130;
        c.install(GetRepairSystemCalls());
        EXPECT_EQ(RepairResourceFailure, Run());
        GetRepairSystemCalls() = RepairSystemCalls();
        EXPECT_FALSE(PathExists(store.ManifestPath(RowSp1)));
        for (int row : {Row40, RowSp1Res, RowSp2, 5}) EXPECT_TRUE(store.ManifestCorrect(row));
        store.RemoveAll();
    }
}

const char* g_missingFunction = nullptr;
FARPROC WINAPI GetProcAddressLacking(HMODULE module, LPCSTR name) {
    if (std::strcmp(name, g_missingFunction) == 0) return nullptr;
    return ::GetProcAddress(module, name);
}

TEST_F(ManifestRepair, KernelWithoutVersionFunctionsGivesTenAndTouchesNothing) {
    for (const char* missing : {"VerifyVersionInfoA", "VerSetConditionMask"}) {
        SCOPED_TRACE(missing);
        store.InstallAll();
        store.WriteManifest(Row40, "old");
        store.RemoveDll(RowSp2);
        g_missingFunction = missing;
        GetRepairSystemCalls().getProcAddress = GetProcAddressLacking;
        EXPECT_EQ(RepairUnsupportedWindows, Run());
        EXPECT_EQ("old", store.Manifest(Row40));
        EXPECT_TRUE(PathExists(store.ManifestPath(RowSp2)));
    }
}

}  // namespace
