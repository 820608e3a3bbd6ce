// The repair procedure against the Wine prefix's real side-by-side store.
#include "CallerTrace.h"
#include "FailingRepairCalls.h"
#include "HostFiles.h"
#include "ManifestRepairFixture.h"
#include "NamedCases.h"
#include "SystemFunctionCalls.h"
#include "SystemLibrary.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

TEST_F(ManifestRepair, CorrectStoreIsLeftAloneAndReportsZero) {
    store.InstallAll();
    EXPECT_EQ(RepairAllCorrect, Run());
    for (int row = 0; row < SideBySideStore::RowCount; ++row) EXPECT_TRUE(store.ManifestCorrect(row));
}

TEST_F(ManifestRepair, EmptyStoreTouchesNothingButReportsMissingCriticalFiles) {
    EXPECT_EQ(RepairCriticalMissing, Run());
    for (int row = 0; row < SideBySideStore::RowCount; ++row) {
        EXPECT_FALSE(PathExists(store.ManifestPath(row)));
        EXPECT_FALSE(PathExists(store.CatalogPath(row)));
    }
}

TEST_F(ManifestRepair, MissingManifestsAreWrittenAndASecondRunFindsThemCorrect) {
    for (int row = 0; row < SideBySideStore::RowCount; ++row) store.InstallDll(row);
    EXPECT_EQ(RepairFixed, Run());
    for (int row = 0; row < SideBySideStore::RowCount; ++row) EXPECT_TRUE(store.ManifestCorrect(row));
    EXPECT_EQ(RepairAllCorrect, Run());
}

// Installed manifests that differ from the embedded one in any way are rewritten.
TEST_F(ManifestRepair, DifferingManifestsAreRewritten) {
    const std::string correct = SideBySideStore::EmbeddedManifest(RowSp1);
    std::string oneByte = correct, firstByte = correct, lastByte = correct;
    oneByte[oneByte.size() / 2] ^= 0x20;
    firstByte.front() ^= 0x01;
    lastByte.back() ^= 0x01;
    struct Case {
        const char* name;
        std::string bytes;
        bool readOnly;
    } cases[] = {
        {"empty", "", false},
        {"shorter", correct.substr(0, correct.size() - 1), false},
        {"longer", correct + " ", false},
        {"one byte different", oneByte, false},
        {"first byte different", firstByte, false},
        {"last byte different", lastByte, false},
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
    for (int row = 1; row < SideBySideStore::RowCount; ++row) EXPECT_TRUE(store.ManifestCorrect(row));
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
    EXPECT_EQ(std::vector<std::string>(), store.FilesBesideManifest(RowSp2));
}

TEST_F(ManifestRepair, StoreWhoseManifestFolderCannotBeWrittenReportsFailure) {
    // A file in place of the Manifests folder makes every write fail.
    const std::string folder = SideBySideStore::Folder() + "Manifests";
    const std::string aside = SideBySideStore::Folder() + "Manifests.aside";
    ASSERT_TRUE(::MoveFileA(folder.c_str(), aside.c_str()));
    WriteFileBytes(folder, "not a folder");
    for (int row = 0; row < SideBySideStore::RowCount; ++row) store.InstallDll(row);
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

// Whatever step of the rewrite fails, the installed manifest keeps its old
// bytes, no new file stays beside it, and the run reports 2, also for a
// critical row (whose manifest is then still there).
TEST_F(ManifestRepair, FailedRewriteLeavesTheInstalledManifestAsItWas) {
    const std::string old = "old manifest\r\n";
    for (int row : {RowSp2, RowSp1}) {
        for (const RepairCallFailure& failure : RewriteFailures) {
            SCOPED_TRACE(std::string(failure.name) + (row == RowSp1 ? ", critical row" : ""));
            store.InstallAll();
            store.WriteManifest(row, old);
            const std::vector<std::string> before = store.ManifestsFolderListing();
            g_standInWriteCalls = 0;
            {
                const SavedSeam calls(GetRepairSystemCalls());
                failure.install(GetRepairSystemCalls());
                EXPECT_EQ(RepairFailed, Run());
            }
            EXPECT_EQ(old, store.Manifest(row));
            EXPECT_EQ(std::vector<std::string>(), store.FilesBesideManifest(row));
            EXPECT_EQ(before, store.ManifestsFolderListing());
            EXPECT_LE(g_standInWriteCalls, 1u);  // one write call, never a second try
            for (int other = 0; other < SideBySideStore::RowCount; ++other) {
                if (other != row) {
                    EXPECT_TRUE(store.ManifestCorrect(other)) << other;
                }
            }
        }
    }
}

struct MoveRecord {
    int calls = 0;
    std::string from, to;
    DWORD flags = 0;
    bool flushedBefore = false;
    bool fromClosed = false;
    DWORD manifestAttributes = 0;
    std::string fromBytes, manifestAtMove;
};
MoveRecord g_move;
bool g_flushed = false;

BOOL WINAPI RecordingFlush(HANDLE file) {
    g_flushed = true;
    return ::FlushFileBuffers(file);
}
BOOL WINAPI RecordingMove(LPCSTR from, LPCSTR to, DWORD flags) {
    ++g_move.calls;
    g_move.from = from;
    g_move.to = to;
    g_move.flags = flags;
    g_move.flushedBefore = g_flushed;
    // The writer opened the new file without sharing: this open succeeds
    // only once it has been closed.
    FileHandle probe(::CreateFileA(from, GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    g_move.fromClosed = probe.IsValid();
    probe.Reset();
    g_move.fromBytes = ReadFileBytes(from);
    g_move.manifestAtMove = ReadFileBytes(to);
    // Windows does not replace a read-only file.
    g_move.manifestAttributes = ::GetFileAttributesA(to);
    return ::MoveFileExA(from, to, flags);
}

TEST_F(ManifestRepair, NewFileIsWrittenWholeFlushedAndClosedBeforeItReplacesTheManifest) {
    store.InstallAll();
    store.WriteManifest(RowSp1, "old");
    ::SetFileAttributesA(store.ManifestPath(RowSp1).c_str(), FILE_ATTRIBUTE_READONLY);
    g_move = MoveRecord();
    g_flushed = false;
    {
        const SavedSeam flush(GetRepairSystemCalls().flushFileBuffers, RecordingFlush);
        const SavedSeam move(GetRepairSystemCalls().moveFileEx, RecordingMove);
        EXPECT_EQ(RepairFixed, Run());
    }
    EXPECT_EQ(1, g_move.calls);
    EXPECT_EQ(store.ManifestsFolder() + SideBySideStore::NewFileName(RowSp1, ThisProcess()), g_move.from);
    EXPECT_EQ(store.ManifestPath(RowSp1), g_move.to);
    EXPECT_EQ(static_cast<DWORD>(MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH),
              g_move.flags);
    EXPECT_TRUE(g_move.flushedBefore);
    EXPECT_TRUE(g_move.fromClosed);
    EXPECT_EQ(store.EmbeddedManifest(RowSp1), g_move.fromBytes);
    EXPECT_EQ("old", g_move.manifestAtMove);  // untouched until the replace
    EXPECT_EQ(0u, g_move.manifestAttributes & FILE_ATTRIBUTE_READONLY);
    EXPECT_TRUE(store.ManifestCorrect(RowSp1));
    EXPECT_EQ(std::vector<std::string>(), store.FilesBesideManifest(RowSp1));
}

// While the new file is written, it holds only part of a manifest: no other
// program may open it, to read it or to delete it, until the replace.
struct NewFileProbe {
    std::string path;
    int writes = 0;
    bool readable = true;
    bool deletable = true;
};
NewFileProbe g_newFileProbe;

bool OpensWhileWritten(const std::string& path, DWORD access) {
    const DWORD everyShare = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    FileHandle other(::CreateFileA(path.c_str(), access, everyShare, nullptr, OPEN_EXISTING, 0,
                                   nullptr));
    return other.IsValid();
}

BOOL WINAPI WriteProbingTheNewFile(HANDLE file, LPCVOID data, DWORD size, LPDWORD written,
                                   LPOVERLAPPED overlapped) {
    ++g_newFileProbe.writes;
    g_newFileProbe.readable = OpensWhileWritten(g_newFileProbe.path, GENERIC_READ);
    g_newFileProbe.deletable = OpensWhileWritten(g_newFileProbe.path, DELETE);
    return ::WriteFile(file, data, size, written, overlapped);
}

TEST_F(ManifestRepair, NewFileIsOpenToNoOtherProgramWhileItIsWritten) {
    store.InstallAll();
    store.WriteManifest(RowSp2, "old");
    g_newFileProbe = NewFileProbe();
    g_newFileProbe.path =
        store.ManifestsFolder() + SideBySideStore::NewFileName(RowSp2, ThisProcess());
    {
        const SavedSeam write(GetRepairSystemCalls().writeFile, WriteProbingTheNewFile);
        EXPECT_EQ(RepairFixed, Run());
    }
    EXPECT_EQ(1, g_newFileProbe.writes);
    EXPECT_FALSE(g_newFileProbe.readable);
    EXPECT_FALSE(g_newFileProbe.deletable);
    EXPECT_TRUE(store.ManifestCorrect(RowSp2));
}

// A replace that fails because another process has the manifest open is
// tried up to 10 times; any other failure only once.
int g_moveCalls = 0;
int g_sharedFailures = 0;
DWORD g_moveError = 0;
BOOL WINAPI MoveFailingAtFirst(LPCSTR from, LPCSTR to, DWORD flags) {
    if (++g_moveCalls <= g_sharedFailures) {
        ::SetLastError(g_moveError);
        return FALSE;
    }
    return ::MoveFileExA(from, to, flags);
}

TEST_F(ManifestRepair, ReplaceIsRetriedWhileTheManifestIsInUse) {
    struct Case {
        const char* name;
        DWORD error;
        int failures;
        RepairResult result;
        int calls;
    } cases[] = {
        {"in use 9 times", ERROR_SHARING_VIOLATION, 9, RepairFixed, 10},
        {"in use 10 times", ERROR_SHARING_VIOLATION, 10, RepairFailed, 10},
        {"access denied 9 times", ERROR_ACCESS_DENIED, 9, RepairFixed, 10},
        {"locked 9 times", ERROR_LOCK_VIOLATION, 9, RepairFixed, 10},
        {"write protected once", ERROR_WRITE_PROTECT, 1, RepairFailed, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        store.InstallAll();
        store.WriteManifest(Row40, "old");
        g_moveCalls = 0;
        g_sharedFailures = c.failures;
        g_moveError = c.error;
        {
            const SavedSeam move(GetRepairSystemCalls().moveFileEx, MoveFailingAtFirst);
            EXPECT_EQ(c.result, Run());
        }
        EXPECT_EQ(c.calls, g_moveCalls);
        EXPECT_EQ(c.result == RepairFixed, store.ManifestCorrect(Row40));
        EXPECT_EQ(std::vector<std::string>(), store.FilesBesideManifest(Row40));
    }
}

// The system's own failure while another program reads the manifest: the
// holder lets go after the first attempt and the second one succeeds.
FileHandle g_holder;
int g_heldMoveFailures = 0;
BOOL WINAPI MoveReleasingHolder(LPCSTR from, LPCSTR to, DWORD flags) {
    BOOL moved = ::MoveFileExA(from, to, flags);
    if (!moved && g_holder) {
        ++g_heldMoveFailures;
        DWORD error = ::GetLastError();
        g_holder.Reset();
        ::SetLastError(error);
    }
    return moved;
}

TEST_F(ManifestRepair, ManifestReadByAnotherProgramIsReplacedOnceItLetsGo) {
    store.InstallAll();
    store.WriteManifest(RowSp2, "old");
    g_holder.Reset(::CreateFileA(store.ManifestPath(RowSp2).c_str(), GENERIC_READ,
                                 FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(g_holder.IsValid());
    g_heldMoveFailures = 0;
    {
        const SavedSeam move(GetRepairSystemCalls().moveFileEx, MoveReleasingHolder);
        EXPECT_EQ(RepairFixed, Run());
    }
    g_holder.Reset();
    EXPECT_EQ(1, g_heldMoveFailures);
    EXPECT_TRUE(store.ManifestCorrect(RowSp2));
}

TEST_F(ManifestRepair, NewFileThatCannotBeCreatedLeavesTheManifestAsItWas) {
    store.InstallAll();
    store.WriteManifest(RowSp1, "old");
    // A folder of the new file's name makes its creation fail.
    const std::string blocker = store.ManifestsFolder() + SideBySideStore::NewFileName(RowSp1, ThisProcess());
    ASSERT_TRUE(::CreateDirectoryA(blocker.c_str(), nullptr));
    RepairResult result = Run();
    const bool blockerStayed = (::GetFileAttributesA(blocker.c_str()) &
                                FILE_ATTRIBUTE_DIRECTORY) != 0;
    RemovePath(blocker);
    EXPECT_EQ(RepairFailed, result);  // not 3: the critical manifest is still there
    EXPECT_TRUE(blockerStayed);
    EXPECT_EQ("old", store.Manifest(RowSp1));
}

// The deletion of g_refusedOnce fails once, as a write-protected medium fails
// it; every other deletion goes through.
std::string g_refusedOnce;
int g_deletionsRefused = 0;
BOOL WINAPI DeleteRefusingOnce(LPCSTR path) {
    if (g_refusedOnce != path || g_deletionsRefused > 0) return ::DeleteFileA(path);
    ++g_deletionsRefused;
    ::SetLastError(ERROR_WRITE_PROTECT);
    return FALSE;
}

// A new file of this process's own name stays where its deletion before the
// rewrite fails; the rewrite then writes its new file afresh, not over the
// longer file's bytes.
TEST_F(ManifestRepair, NewFileThatCouldNotBeDeletedIsWrittenAfreshByTheRewrite) {
    store.InstallAll();
    store.WriteManifest(Row40, "old");
    g_refusedOnce = store.ManifestsFolder() + SideBySideStore::NewFileName(Row40, ThisProcess());
    ASSERT_TRUE(WriteFileBytes(g_refusedOnce,
                               SideBySideStore::EmbeddedManifest(Row40) + std::string(100, 'x')));
    g_deletionsRefused = 0;
    RepairResult result;
    {
        const SavedSeam deletion(GetRepairSystemCalls().deleteFile, DeleteRefusingOnce);
        result = Run();
    }
    EXPECT_EQ(1, g_deletionsRefused);
    EXPECT_EQ(RepairFailed, result);  // the deletion failed; the rewrite did not
    EXPECT_TRUE(store.ManifestCorrect(Row40)) << store.Manifest(Row40).size() << " bytes";
    EXPECT_EQ(std::vector<std::string>(), store.FilesBesideManifest(Row40));
}

// A manifest of 4 GiB and 3544 bytes whose first 3544 bytes are right, made
// sparse so that it takes no room on the disk.
TEST_F(ManifestRepair, ManifestOfMoreThanFourGibibytesIsRewritten) {
    store.InstallAll();
    ULARGE_INTEGER freeBefore = {}, freeAfter = {};
    ASSERT_TRUE(::GetDiskFreeSpaceExA(store.Folder().c_str(), &freeBefore, nullptr, nullptr));
    {
        FileHandle file(::CreateFileA(store.ManifestPath(Row40).c_str(), GENERIC_WRITE, 0,
                                      nullptr, OPEN_EXISTING, 0, nullptr));
        ASSERT_TRUE(file.IsValid());
        LONG high = 1;
        ::SetFilePointer(file.Get(), static_cast<LONG>(store.EmbeddedManifest(Row40).size()),
                         &high, FILE_BEGIN);
        ASSERT_TRUE(::SetEndOfFile(file.Get()));
    }
    ASSERT_TRUE(::GetDiskFreeSpaceExA(store.Folder().c_str(), &freeAfter, nullptr, nullptr));
    DWORD high = 0;
    DWORD low = 0;
    {
        FileHandle file(::CreateFileA(store.ManifestPath(Row40).c_str(), GENERIC_READ,
                                      FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
        low = ::GetFileSize(file.Get(), &high);
    }
    ASSERT_EQ(1u, high);
    ASSERT_EQ(store.EmbeddedManifest(Row40).size(), low);
    // Sparse: far less than the 4 GiB went from the free space.
    ASSERT_LT(freeBefore.QuadPart - std::min(freeBefore.QuadPart, freeAfter.QuadPart),
              1ull << 30);
    EXPECT_EQ(RepairFixed, Run());
    EXPECT_TRUE(store.ManifestCorrect(Row40));
    EXPECT_EQ(RepairAllCorrect, Run());
}

// --- Links in place of manifests, made from the Linux side. ---

class ManifestLinks : public ManifestRepair {
protected:
    // Links that a failed test leaves, dangling ones among them, are not
    // seen from the Windows side: they go from the host's side.
    void TearDown() override {
        std::string command = "rm -f";
        for (int row = 0; row < SideBySideStore::RowCount; ++row)
            command += " '" + UnixPath(store.ManifestPath(row)) + "'";
        EXPECT_TRUE(RunOnHost(command));
    }

    ScratchFolder outside_{"outside-store"};
};

// One file of the two 4.0 SP2 components' manifests: whether it holds the
// first row's right bytes or wrong ones.
struct HardLinkCase {
    const char* name;
    bool firstRowsBytes;
};
const HardLinkCase HardLinkCases[] = {{"WrongBytes", false}, {"FirstRowsBytes", true}};

class HardLinkedManifests : public ManifestLinks,
                            public ::testing::WithParamInterface<HardLinkCase> {};

TEST_P(HardLinkedManifests, OfTwoRowsAreBothRepaired) {
    const int first = RowSp2, second = RowSp2Later;
    const std::string shared = GetParam().firstRowsBytes
                                   ? SideBySideStore::EmbeddedManifest(first)
                                   : std::string("old shared manifest");
    store.InstallAll();
    store.WriteManifest(first, shared);
    RemovePath(store.ManifestPath(second));
    ASSERT_TRUE(LinkOnHost(store.ManifestPath(first), store.ManifestPath(second), false));
    ASSERT_EQ(shared, store.Manifest(second));
    EXPECT_EQ(RepairFixed, Run());
    EXPECT_TRUE(store.ManifestCorrect(first));
    EXPECT_TRUE(store.ManifestCorrect(second));
    EXPECT_EQ(RepairAllCorrect, Run());
}

INSTANTIATE_TEST_SUITE_P(, HardLinkedManifests, ::testing::ValuesIn(HardLinkCases), CaseName());

TEST_F(ManifestLinks, SymbolicLinkIsReplacedAndItsTargetNeverWritten) {
    const std::string target = outside_ / "outside.manifest";
    const std::string outsideBytes = "a file outside the store";
    ASSERT_TRUE(WriteFileBytes(target, outsideBytes));
    store.InstallAll();
    RemovePath(store.ManifestPath(RowSp1));
    ASSERT_TRUE(LinkOnHost(target, store.ManifestPath(RowSp1), true));
    ASSERT_EQ(outsideBytes, store.Manifest(RowSp1));

    EXPECT_EQ(RepairFixed, Run());
    EXPECT_EQ(outsideBytes, ReadFileBytes(target));
    EXPECT_TRUE(store.ManifestCorrect(RowSp1));
    // The manifest is a file of its own now: changing the old target leaves it.
    ASSERT_TRUE(WriteFileBytes(target, "changed"));
    EXPECT_TRUE(store.ManifestCorrect(RowSp1));
    EXPECT_EQ(RepairAllCorrect, Run());
}

// The step that makes a read-only manifest writable before the replace never
// reaches the file a link points at. (Windows would refuse to replace the
// read-only hard link and report 2; Wine replaces it.)
struct LinkKind {
    const char* name;
    bool symbolic;
};
const LinkKind LinkKinds[] = {{"SymbolicLink", true}, {"HardLink", false}};

class LinkedReadOnlyFile : public ManifestLinks, public ::testing::WithParamInterface<LinkKind> {};

TEST_P(LinkedReadOnlyFile, KeepsItsBytesAndItsReadOnlyBit) {
    const bool symbolic = GetParam().symbolic;
    const std::string outsideBytes = "a read-only file outside the store";
    const std::string target = outside_ / (symbolic ? "symbolic.target" : "hard.target");
    ASSERT_TRUE(WriteFileBytes(target, outsideBytes));
    ASSERT_TRUE(::SetFileAttributesA(target.c_str(), FILE_ATTRIBUTE_READONLY));
    store.InstallAll();
    RemovePath(store.ManifestPath(RowSp1));
    ASSERT_TRUE(LinkOnHost(target, store.ManifestPath(RowSp1), symbolic));
    ASSERT_EQ(outsideBytes, store.Manifest(RowSp1));

    EXPECT_EQ(RepairFixed, Run());
    EXPECT_EQ(outsideBytes, ReadFileBytes(target));
    EXPECT_NE(0u, ::GetFileAttributesA(target.c_str()) & FILE_ATTRIBUTE_READONLY);
    EXPECT_TRUE(store.ManifestCorrect(RowSp1));
    ::SetFileAttributesA(target.c_str(), FILE_ATTRIBUTE_NORMAL);
    ASSERT_TRUE(WriteFileBytes(target, "changed"));
    EXPECT_TRUE(store.ManifestCorrect(RowSp1)) << "still reached through the link";
}

INSTANTIATE_TEST_SUITE_P(, LinkedReadOnlyFile, ::testing::ValuesIn(LinkKinds), CaseName());

// An orphaned manifest that is a symbolic link to a read-only file outside:
// the deletion makes no file but a file of its own writable. (Windows then
// deletes the link itself; Wine refuses to delete a link whose target is
// read-only, so the run here ends with 2.)
TEST_F(ManifestLinks, OrphanLinkNeverMakesItsTargetWritable) {
    const std::string target = outside_ / "orphan.target";
    const std::string outsideBytes = "a read-only file outside the store";
    ASSERT_TRUE(WriteFileBytes(target, outsideBytes));
    ASSERT_TRUE(::SetFileAttributesA(target.c_str(), FILE_ATTRIBUTE_READONLY));
    store.InstallAll();
    store.RemoveDll(RowSp2);
    RemovePath(store.ManifestPath(RowSp2));
    ASSERT_TRUE(LinkOnHost(target, store.ManifestPath(RowSp2), true));
    const RepairResult result = Run();
    std::printf("orphaned symbolic link to a read-only file: run result %d\n", result);
    EXPECT_EQ(outsideBytes, ReadFileBytes(target));
    EXPECT_NE(0u, ::GetFileAttributesA(target.c_str()) & FILE_ATTRIBUTE_READONLY);
}

TEST_F(ManifestLinks, DanglingLinkIsReplacedAndNothingIsCreatedAtItsTarget) {
    const std::string target = outside_ / "nothing-here.manifest";
    store.InstallAll();
    RemovePath(store.ManifestPath(Row40));
    RemovePath(store.ManifestPath(RowSp1Res));
    ASSERT_TRUE(LinkOnHost(target, store.ManifestPath(Row40), true));
    ASSERT_TRUE(LinkOnHost(target, store.ManifestPath(RowSp1Res), true));
    EXPECT_EQ(RepairFixed, Run());
    EXPECT_FALSE(PathExists(target));
    EXPECT_TRUE(store.ManifestCorrect(Row40));
    EXPECT_TRUE(store.ManifestCorrect(RowSp1Res));
    EXPECT_EQ(RepairAllCorrect, Run());
    EXPECT_FALSE(PathExists(target));
}

// --- New files left behind by earlier runs. ---

// A process that has ended, and the identity it had.
ProcessIdentity EndedProcess(const Caller& caller = Caller::current()) {
    const CallerTrace trace(caller);
    StartedProcess process("cmd.exe /c exit 0");
    EXPECT_TRUE(process);
    ProcessIdentity identity = IdentityOf(process.Handle(), process.Id());
    EXPECT_EQ(0, process.Wait(60000));
    return identity;
}

// A row's outcome, and the new files of an ended run and of this process's
// own earlier run left beside its manifest.
struct LeftoverCase {
    const char* name;
    int row;
    void (*prepare)(SideBySideStore&, int row);
    RepairResult result;
};
const LeftoverCase LeftoverCases[] = {
    {"ManifestCorrect", Row40, [](SideBySideStore&, int) {}, RepairAllCorrect},
    {"ManifestRepaired", RowSp1, [](SideBySideStore& s, int row) { s.WriteManifest(row, "old"); },
     RepairFixed},
    {"DllAbsent", RowSp2, [](SideBySideStore& s, int row) { s.RemoveDll(row); }, RepairFixed},
    {"RewriteFailed", RowSp1Res,
     [](SideBySideStore& s, int row) {
         RemovePath(s.ManifestPath(row));
         ::CreateDirectoryA(s.ManifestPath(row).c_str(), nullptr);
     },
     RepairCriticalMissing},
};

class NewFilesLeftByEndedRuns : public ManifestRepair,
                                public ::testing::WithParamInterface<LeftoverCase> {};

TEST_P(NewFilesLeftByEndedRuns, AreDeletedWhateverTheRowsOutcome) {
    const LeftoverCase& c = GetParam();
    const ProcessIdentity ended = EndedProcess();
    store.InstallAll();
    c.prepare(store, c.row);
    for (const std::string& name : {SideBySideStore::NewFileName(c.row, ended),
                                    SideBySideStore::NewFileName(c.row, ThisProcess())})
        EXPECT_TRUE(WriteFileBytes(store.ManifestsFolder() + name, "half a manif")) << name;
    EXPECT_EQ(c.result, Run());
    EXPECT_EQ(std::vector<std::string>(), store.FilesBesideManifest(c.row));
    RemovePath(store.ManifestPath(c.row));
}

INSTANTIATE_TEST_SUITE_P(, NewFilesLeftByEndedRuns, ::testing::ValuesIn(LeftoverCases), CaseName());

// DeleteFile refuses a read-only file: the leftover is made writable first.
TEST_F(ManifestRepair, ReadOnlyNewFileLeftByAnEndedRunIsDeleted) {
    const ProcessIdentity ended = EndedProcess();
    store.InstallAll();
    const std::string leftover = store.ManifestsFolder() + SideBySideStore::NewFileName(Row40, ended);
    ASSERT_TRUE(WriteFileBytes(leftover, "half a manif"));
    ASSERT_TRUE(::SetFileAttributesA(leftover.c_str(), FILE_ATTRIBUTE_READONLY));
    EXPECT_EQ(RepairAllCorrect, Run());
    EXPECT_FALSE(PathExists(leftover));
    EXPECT_EQ(RepairAllCorrect, Run());
}

TEST_F(ManifestRepair, NewFileOfARunningProcessStaysUntilThatProcessEnds) {
    StartOptions suspended;
    suspended.suspended = true;
    StartedProcess writer("cmd.exe", suspended);  // runs until it is killed
    ASSERT_TRUE(writer);
    ProcessIdentity running = IdentityOf(writer.Handle(), writer.Id());
    ProcessIdentity reused = running;  // the same id, given to a later process
    reused.created.dwLowDateTime ^= 1;
    store.InstallAll();
    const std::string live = SideBySideStore::NewFileName(Row40, running);
    ASSERT_TRUE(WriteFileBytes(store.ManifestsFolder() + live, "being written"));
    ASSERT_TRUE(WriteFileBytes(store.ManifestsFolder() + SideBySideStore::NewFileName(Row40, reused), "left"));
    EXPECT_EQ(RepairAllCorrect, Run());
    EXPECT_EQ(std::vector<std::string>{live}, store.FilesBesideManifest(Row40));
    writer.Kill(0);
    EXPECT_EQ(RepairAllCorrect, Run());
    EXPECT_EQ(std::vector<std::string>(), store.FilesBesideManifest(Row40));
}

TEST_F(ManifestRepair, FilesBesideTheManifestOfOtherNamesAreLeftAlone) {
    store.InstallAll();
    const std::string manifest = std::string(SideBySideStore::Rows[RowSp2].folder) + ".Manifest";
    std::vector<std::string> others = {
        manifest + ".bak",
        manifest + ".12345678.new",
        manifest + ".0000ABCD.0123456789ABCDEF.new.txt",
        manifest + ".0000abcd.0123456789abcdef.new",
        manifest + ".0000ABCD.0123456789ABCDEG.new",
        manifest + ".0000ABCD_0123456789ABCDEF.new",
    };
    std::sort(others.begin(), others.end());
    for (const std::string& name : others)
        EXPECT_TRUE(WriteFileBytes(store.ManifestsFolder() + name, "someone else's")) << name;
    EXPECT_EQ(RepairAllCorrect, Run());
    EXPECT_EQ(others, store.FilesBesideManifest(RowSp2));
}

TEST_F(ManifestRepair, EmbeddedManifestThatFailsToLoadGivesTwentyAndOtherRowsGoOn) {
    for (const RepairCallFailure& c : ResourceFailures) {
        SCOPED_TRACE(c.name);
        // The SP1 component fails to load while its manifest is missing, so
        // the critical test fails too; 20 outranks it.
        for (int row = 0; row < SideBySideStore::RowCount; ++row) store.InstallDll(row);
        g_failingResource = 130;
        {
            const SavedSeam calls(GetRepairSystemCalls());
            c.install(GetRepairSystemCalls());
            EXPECT_EQ(RepairUnknownError, Run());
        }
        EXPECT_FALSE(PathExists(store.ManifestPath(RowSp1)));
        for (int row : {Row40, RowSp1Res, RowSp2, RowSp2Later}) EXPECT_TRUE(store.ManifestCorrect(row));
        store.RemoveAll();
    }
}

TEST_F(ManifestRepair, KernelWithoutVersionFunctionsGivesTenAndTouchesNothing) {
    for (const char* missing : {"VerifyVersionInfoA", "VerSetConditionMask"}) {
        SCOPED_TRACE(missing);
        store.InstallAll();
        store.WriteManifest(Row40, "old");
        store.RemoveDll(RowSp2);
        g_missingFunction = missing;
        const SavedSeam lookup(GetSystemFunctionCalls().getProcAddress, GetProcAddressLacking);
        EXPECT_EQ(RepairUnsupportedWindows, Run());
        EXPECT_EQ("old", store.Manifest(Row40));
        EXPECT_TRUE(PathExists(store.ManifestPath(RowSp2)));
    }
}

}  // namespace
