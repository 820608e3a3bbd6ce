// The repair beside other programs: one that has a file of the store open
// (file_holder.exe) for a while, one that is deleting a file the repair
// wants to delete, and the run that wrote a new file, which may still run
// and not let this process ask about it.
#include "CallerTrace.h"
#include "FailingRepairCalls.h"
#include "FileHolderProcess.h"
#include "ManifestRepairFixture.h"
#include "NamedCases.h"
#include "RegistrySnapshot.h"
#include "SavedSeam.h"
#include "StartedProcess.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

namespace {

int g_sharedMoveFailures = 0;
// The holder of the manifest, told to let go at the first replace it
// refuses; the replace returns once the holder has ended.
const FileHolderProcess* g_holderToRelease = nullptr;
BOOL WINAPI CountingMove(LPCSTR from, LPCSTR to, DWORD flags) {
    const BOOL moved = ::MoveFileExA(from, to, flags);
    if (!moved) {
        const DWORD error = ::GetLastError();
        if (error == ERROR_SHARING_VIOLATION || error == ERROR_ACCESS_DENIED) {
            ++g_sharedMoveFailures;
            if (g_holderToRelease) {
                g_holderToRelease->Release();
                g_holderToRelease->Exit();
                g_holderToRelease = nullptr;
            }
        }
        ::SetLastError(error);
    }
    return moved;
}

class OtherProcesses : public ManifestRepair {};

// The holder has the manifest open when the replace first tries, and lets go
// then: a later attempt of the same replace puts the manifest in place.
TEST_F(OtherProcesses, ManifestHeldThroughTheFirstReplaceIsWaitedOut) {
    store.InstallAll();
    store.WriteManifest(RowSp2, "old");
    FileHolderProcess holder("until", store.ManifestPath(RowSp2), "");
    ASSERT_TRUE(holder.Ready());
    g_sharedMoveFailures = 0;
    g_holderToRelease = &holder;
    {
        const SavedSeam move(GetRepairSystemCalls().moveFileEx, CountingMove);
        EXPECT_EQ(RepairFixed, Run());
    }
    g_holderToRelease = nullptr;
    EXPECT_EQ(1, g_sharedMoveFailures) << "the replace was refused once, while the holder had it";
    EXPECT_EQ(0, holder.Exit());
    EXPECT_TRUE(store.ManifestCorrect(RowSp2));
    EXPECT_EQ(std::vector<std::string>(), store.FilesBesideManifest(RowSp2));
}

// A stray file the repair deletes: a new file left by an ended run, or the
// manifest of an assembly whose DLL is absent.
struct StrayCase {
    const char* name;
    bool orphan;
    RepairResult result;  // of a run over an otherwise correct store
};
const StrayCase StrayCases[] = {
    {"NewFileLeftBehind", false, RepairAllCorrect},
    {"OrphanedManifest", true, RepairFixed},
};

std::string PrepareStray(SideBySideStore& store, const StrayCase& stray,
                         const Caller& caller = Caller::current()) {
    const CallerTrace trace(caller);
    store.InstallAll();
    if (stray.orphan) {
        store.RemoveDll(RowSp2);
        return store.ManifestPath(RowSp2);
    }
    const std::string path = store.ManifestsFolder() + SideBySideStore::NewFileName(Row40, Gone);
    EXPECT_TRUE(WriteFileBytes(path, "left"));
    return path;
}

// The other program has the file open, sharing its deletion, and has marked
// it for deletion: the file goes when that program lets go, and the run
// reports no failure for it. (Windows refuses the run's own deletion
// meanwhile; Wine lets it through.)
class FileAnotherProgramIsDeleting : public ManifestRepair,
                                     public ::testing::WithParamInterface<StrayCase> {};

TEST_P(FileAnotherProgramIsDeleting, CountsAsDeleted) {
    const std::string path = PrepareStray(store, GetParam());
    FileHolderProcess holder("deleting", path, "");
    ASSERT_TRUE(holder.Ready());
    EXPECT_EQ(GetParam().result, Run());
    holder.Release();
    EXPECT_EQ(0, holder.Exit());
    EXPECT_FALSE(PathExists(path));
}

INSTANTIATE_TEST_SUITE_P(, FileAnotherProgramIsDeleting, ::testing::ValuesIn(StrayCases),
                         CaseName());

// Windows' answers to the run's own deletion while another process deletes
// the file, through the seam: retried as a sharing failure, and a file that
// is going or gone afterwards counts as deleted, whatever the last attempt
// said.
TEST_F(OtherProcesses, DeletionThatAnotherProcessCarriesOutIsRetriedAndCountsAsDone) {
    struct Answer {
        const char* name;
        BOOL(WINAPI* deleteFile)(LPCSTR);
    } answers[] = {
        {"pending through every attempt", DeletePendingElsewhere},
        {"gone at the tenth attempt", DeletedElsewhereAtTheTenthAttempt},
    };
    for (const Answer& answer : answers) {
        for (const StrayCase& stray : StrayCases) {
            SCOPED_TRACE(std::string(answer.name) + ", " + stray.name);
            g_deletedElsewhere = PrepareStray(store, stray);
            g_deleteAttempts = 0;
            {
                const SavedSeam deletion(GetRepairSystemCalls().deleteFile, answer.deleteFile);
                EXPECT_EQ(stray.result, Run());
            }
            EXPECT_EQ(10, g_deleteAttempts);
            RemovePath(g_deletedElsewhere);
        }
    }
}

// A deletion refused otherwise than by a deletion begun elsewhere (access
// denied from STATUS_ACCESS_DENIED at every attempt) is a failure: the file
// stays and the run reports 2.
TEST_F(OtherProcesses, DeletionDeniedWithoutADeletePendingFails) {
    for (const StrayCase& stray : StrayCases) {
        SCOPED_TRACE(stray.name);
        g_deletedElsewhere = PrepareStray(store, stray);
        g_deleteAttempts = 0;
        {
            const SavedSeam denied(GetRepairSystemCalls().deleteFile,
                                   DeleteDeniedWithoutPendingDelete);
            EXPECT_EQ(RepairFailed, Run());
        }
        EXPECT_EQ(10, g_deleteAttempts);
        EXPECT_TRUE(PathExists(g_deletedElsewhere));
        RemovePath(g_deletedElsewhere);
    }
}

// Another run's new file is left to it while OpenProcess refuses to answer
// for its writer, as Windows refuses an administrator's run the full look at
// a service's (SYSTEM) run, and at a protected process even the limited one;
// only "no such process" ends the writer.
DWORD g_refusedWriter = 0;
DWORD g_refusal = 0;
HANDLE WINAPI OpenProcessRefusing(DWORD access, BOOL inherit, DWORD id) {
    if (id != g_refusedWriter) return ::OpenProcess(access, inherit, id);
    ::SetLastError(g_refusal);
    return nullptr;
}

struct RefusalCase {
    const char* name;
    DWORD refusal;
    bool stays;
};
const RefusalCase RefusalCases[] = {
    {"NoSuchProcess", ERROR_INVALID_PARAMETER, false},
    {"AccessDenied", ERROR_ACCESS_DENIED, true},
    {"AnyOtherRefusal", ERROR_NOT_ENOUGH_MEMORY, true},
};

class WriterThatCannotBeAsked : public ManifestRepair,
                                public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(WriterThatCannotBeAsked, KeepsItsNewFile) {
    const ProcessIdentity writer = {0x00012340, {0x12345678, 0x01DC0000}};
    store.InstallAll();
    const std::string name = SideBySideStore::NewFileName(Row40, writer);
    ASSERT_TRUE(WriteFileBytes(store.ManifestsFolder() + name, "being written"));
    g_refusedWriter = writer.id;
    g_refusal = GetParam().refusal;
    {
        const SavedSeam open(GetRepairSystemCalls().openProcess, OpenProcessRefusing);
        EXPECT_EQ(RepairAllCorrect, Run());
    }
    EXPECT_EQ(GetParam().stays ? std::vector<std::string>{name} : std::vector<std::string>(),
              store.FilesBesideManifest(Row40));
}

INSTANTIATE_TEST_SUITE_P(, WriterThatCannotBeAsked, ::testing::ValuesIn(RefusalCases),
                         CaseName());

// liveness_probe.exe reports the access it asks a writer's process for,
// under each Windows version that Wine plays for it.
TEST(ProcessQueryAccess, IsTheLimitedOneFromVistaOnAndTheFullOneOnXp) {
    const std::string key = "Software\\Wine\\AppDefaults\\liveness_probe.exe";
    RegistrySnapshot appDefaults(HKEY_CURRENT_USER, key);
    const DWORD limited = 0x1000 | SYNCHRONIZE;  // PROCESS_QUERY_LIMITED_INFORMATION
    const DWORD full = PROCESS_QUERY_INFORMATION | SYNCHRONIZE;
    struct Case {
        const char* version;
        DWORD access;
    } cases[] = {{"winxp", full}, {"win2003", full}, {"vista", limited}, {"win10", limited}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        SetRegistryString(HKEY_CURRENT_USER, key, "Version", c.version);
        EXPECT_EQ(static_cast<int>(c.access),
                  RunProcess("\"" + std::string(SXS_TEST_BIN) + "\\app\\liveness_probe.exe\""));
    }
}

}  // namespace
