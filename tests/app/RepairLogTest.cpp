// The entries the repair logs for failures of the rewrite, of an embedded
// manifest and of a deletion, for manifests that differ and for new files
// left behind, with logging switched on for this test program itself and the
// failures Windows does not produce on demand made through the seam.
#include "CallerTrace.h"
#include "ChildLogging.h"
#include "FailingRepairCalls.h"
#include "Logging.h"
#include "ManifestRepairFixture.h"
#include "StoreFiles.h"
#include "TestSupport.h"
#include "TextConversion.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

namespace {

// Fails the replace while holding the new file open, so that it cannot be
// deleted either.
FileHandle g_heldNewFile;
BOOL WINAPI FailingMoveHoldingTheNewFile(LPCSTR from, LPCSTR, DWORD) {
    g_heldNewFile.Reset(
        ::CreateFileA(from, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    ::SetLastError(ERROR_WRITE_PROTECT);
    return FALSE;
}

class RepairEntries : public ManifestRepair {
protected:
    static void SetUpTestSuite() {
        logFolder_ = new ScratchFolder("repairlog");
        logging_ = new ChildLogging("manifest_repair_log_tests.exe", *logFolder_ / "repair.log");
        logging_->SetSeverities(1, 1, 1, 0);
        InitLogging(::GetModuleHandleA(nullptr));
    }
    static void TearDownTestSuite() {
        ShutdownLogging();
        delete logging_;
        delete logFolder_;
    }
    // The rows of the repair's entries that `call` makes, but those in `left`.
    template <typename Call>
    std::vector<std::string> TakeRows(Call call, const std::set<int>& left,
                                      const Caller& caller = Caller::current()) {
        const CallerTrace trace(caller);
        const size_t before = logging_->Entries().size();
        call();
        std::vector<ChildLogEntry> entries = logging_->Entries();
        entries.erase(entries.begin(), entries.begin() + std::min(before, entries.size()));
        const std::set<std::string> repair = {"SxsMender", "ResourceManifests"};
        entries.erase(std::remove_if(entries.begin(), entries.end(),
                                     [&](const ChildLogEntry& entry) {
                                         return !repair.count(entry.category) ||
                                                left.count(entry.line);
                                     }),
                      entries.end());
        for (const ChildLogEntry& entry : entries) EXPECT_EQ(".\\SxsMender", entry.sourceFile);
        return LogRows(entries);
    }
    // The repair's entries of one run as rows, without those every row makes.
    std::vector<std::string> RunAndTakeRows(RepairResult& result,
                                            const Caller& caller = Caller::current()) {
        return TakeRows([&] { result = Run(); }, {119, 137, 157, 173, 195, 199, 230}, caller);
    }

    static ScratchFolder* logFolder_;
    static ChildLogging* logging_;
};

ScratchFolder* RepairEntries::logFolder_ = nullptr;
ChildLogging* RepairEntries::logging_ = nullptr;

TEST_F(RepairEntries, EachFailedStepOfTheRewriteIsLoggedWithWhatFailed) {
    const std::string manifest = store.ManifestPath(RowSp2);
    const std::string newFile =
        store.ManifestsFolder() + SideBySideStore::NewFileName(RowSp2, ThisProcess());
    const std::string differ = "Error 205 File size is 3 but resource size is 3478!";
    const std::string attempt = "Info 246 Attempting to repair manifest '" + manifest + "'.";
    const std::string halfWritten =
        "Error 257 Attempted to write 3478 bytes, but only 1739 were written!";
    const std::string replaceFailed = "Error 268 Couldn't replace '" + manifest + "' with '" +
                                      newFile + "'. " + LoggedError(ERROR_WRITE_PROTECT);
    struct Case {
        RepairCallFailure failure;
        std::vector<std::string> rows;
    } cases[] = {
        {ShortWrite, {differ, attempt, halfWritten}},
        {FailedWrite, {differ, attempt, halfWritten, "Error 258 " + LoggedError(ERROR_DISK_FULL)}},
        {FailedFlush,
         {differ, attempt,
          "Error 260 Couldn't flush '" + newFile + "'. " + LoggedError(ERROR_WRITE_FAULT)}},
        {FailedReplace, {differ, attempt, replaceFailed}},
        {{"new file not deleted",
          [](RepairSystemCalls& c) { c.moveFileEx = FailingMoveHoldingTheNewFile; }},
         {differ, attempt, replaceFailed,
          "Error 270 Couldn't delete '" + newFile + "'. " + LoggedError(ERROR_SHARING_VIOLATION)}},
        // Another process deletes the new file while the run tries to: it
        // is gone, and no entry says it stays.
        {{"new file deleted by another process",
          [](RepairSystemCalls& c) {
              c.moveFileEx = FailingMove;
              c.deleteFile = DeletedElsewhereAtTheTenthAttempt;
          }},
         {differ, attempt, replaceFailed}},
    };
    g_deletedElsewhere = newFile;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.failure.name);
        store.InstallAll();
        store.WriteManifest(RowSp2, "old");
        RepairResult result;
        {
            const SavedSeam calls(GetRepairSystemCalls());
            c.failure.install(GetRepairSystemCalls());
            EXPECT_EQ(c.rows, RunAndTakeRows(result));
        }
        g_heldNewFile.Reset();
        RemovePath(newFile);
        EXPECT_EQ(RepairFailed, result);
    }
}

TEST_F(RepairEntries, NewFileThatCannotBeCreatedIsLoggedWithTheSystemsReason) {
    store.InstallAll();
    store.WriteManifest(RowSp2, "old");
    const std::string newFile =
        store.ManifestsFolder() + SideBySideStore::NewFileName(RowSp2, ThisProcess());
    ASSERT_TRUE(::CreateDirectoryA(newFile.c_str(), nullptr));
    RepairResult result;
    std::vector<std::string> rows = RunAndTakeRows(result);
    RemovePath(newFile);
    EXPECT_EQ(RepairFailed, result);
    EXPECT_EQ((std::vector<std::string>{
                  "Error 205 File size is 3 but resource size is 3478!",
                  "Info 246 Attempting to repair manifest '" + store.ManifestPath(RowSp2) + "'.",
                  "Error 272 Couldn't open '" + newFile + "' for writing!",
                  "Error 273 " + LoggedError(ERROR_ACCESS_DENIED),
              }),
              rows);
}

TEST_F(RepairEntries, ManifestOfMoreThanFourGibibytesShowsTheAllOnesSize) {
    store.InstallAll();
    {
        FileHandle file(::CreateFileA(store.ManifestPath(Row40).c_str(), GENERIC_WRITE, 0,
                                      nullptr, OPEN_EXISTING, 0, nullptr));
        ASSERT_TRUE(file.IsValid());
        LONG high = 1;
        ::SetFilePointer(file.Get(), 3544, &high, FILE_BEGIN);
        ASSERT_TRUE(::SetEndOfFile(file.Get()));  // sparse: takes no room on the disk
    }
    RepairResult result;
    std::vector<std::string> rows = RunAndTakeRows(result);
    EXPECT_EQ(RepairFixed, result);
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ("Error 205 File size is -1 but resource size is 3544!", rows[0]);
}

TEST_F(RepairEntries, NewFilesLeftBehindAreLoggedWhenDeletedOrNot) {
    store.InstallAll();
    const std::string deletable =
        store.ManifestsFolder() + SideBySideStore::NewFileName(Row40, Gone);
    const std::string held =
        store.ManifestsFolder() + SideBySideStore::NewFileName(RowSp2, Gone);
    ASSERT_TRUE(WriteFileBytes(deletable, "left"));
    ASSERT_TRUE(WriteFileBytes(held, "left"));
    FileHandle holder(
        ::CreateFileA(held.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(holder.IsValid());
    RepairResult result;
    std::vector<std::string> rows = RunAndTakeRows(result);
    holder.Reset();
    EXPECT_EQ(RepairFailed, result);
    EXPECT_EQ((std::vector<std::string>{
                  "Warning 161 Deleting '" + deletable + "', left behind by an earlier run.",
                  "Warning 161 Deleting '" + held + "', left behind by an earlier run.",
                  "Error 163 Couldn't delete '" + held + "'. " +
                      LoggedError(ERROR_SHARING_VIOLATION),
              }),
              rows);
    EXPECT_FALSE(PathExists(deletable));
}

// Another process deletes the file while the run tries to (through the
// seam, as Windows answers): an orphan is logged as deleted by another
// process, a leftover only as found.
TEST_F(RepairEntries, FilesThatAnotherProcessDeletesAreLoggedAsDeletedElsewhere) {
    const std::string dll = store.DllPath(RowSp2);
    const std::string notInstalled =
        "DLL '" + dll + "' not installed; checking for extraneous manifest.";
    const std::string leftover =
        store.ManifestsFolder() + SideBySideStore::NewFileName(Row40, Gone);
    const std::string manifest = store.ManifestPath(RowSp2);
    const std::string catalog = store.CatalogPath(RowSp2);
    struct Case {
        const char* name;
        std::string path;
        bool orphan;
        std::vector<std::string> rows;
    } cases[] = {
        {"orphaned manifest", manifest, true,
         {"Info 283 " + notInstalled,
          "Error 287 Manifest file '" + manifest + "' exists, but no DLL is present!",
          "Info 295 '" + manifest + "' was deleted by another process."}},
        {"orphaned catalog", catalog, true,
         {"Info 283 " + notInstalled,
          "Error 311 Security catalog file '" + catalog + "' exists, but no DLL is present!",
          "Info 319 '" + catalog + "' was deleted by another process."}},
        {"new file left behind", leftover, false,
         {"Warning 161 Deleting '" + leftover + "', left behind by an earlier run."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        store.InstallAll();
        if (c.orphan) {
            store.RemoveDll(RowSp2);
            RemovePath(store.ManifestPath(RowSp2));
        }
        EXPECT_TRUE(WriteFileBytes(c.path, "left"));
        g_deletedElsewhere = c.path;
        g_deleteAttempts = 0;
        RepairResult result;
        {
            const SavedSeam deletion(GetRepairSystemCalls().deleteFile,
                                     DeletedElsewhereAtTheTenthAttempt);
            EXPECT_EQ(c.rows, RunAndTakeRows(result));
        }
        EXPECT_EQ(c.orphan ? RepairFixed : RepairAllCorrect, result);
    }
}

// A kernel without one of the version functions ends the run at its first
// step, with both failures logged as errors and no version test logged.
TEST_F(RepairEntries, KernelWithoutVersionFunctionsIsLoggedAsUnsupported) {
    store.InstallAll();
    for (const char* missing : {"VerSetConditionMask", "VerifyVersionInfoA"}) {
        SCOPED_TRACE(missing);
        g_missingFunction = missing;
        RepairResult result;
        {
            const SavedSeam lookup(GetSystemFunctionCalls().getProcAddress,
                                   GetProcAddressLacking);
            EXPECT_EQ((std::vector<std::string>{
                          "Error 123 Couldn't get address of VerifyVersionInfo function.",
                          "Error 128 SxsMender was launched on unsupported version of Windows.",
                      }),
                      TakeRows([&] { result = Run(); }, {}));
        }
        EXPECT_EQ(RepairUnsupportedWindows, result);
    }
}

// A reader of the right manifest (a virus scanner, an overlapping run) that
// shares reading, as the run does, neither keeps the run from reading it nor
// makes it a rewrite.
TEST_F(RepairEntries, CorrectManifestThatAnotherProgramReadsIsFoundCorrect) {
    store.InstallAll();
    const std::string manifest = store.ManifestPath(RowSp1);
    FileHandle reader(::CreateFileA(manifest.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                    OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(reader.IsValid());
    RepairResult result;
    const std::vector<std::string> rows = TakeRows([&] { result = Run(); }, {});
    reader.Reset();
    EXPECT_EQ(RepairAllCorrect, result);
    const auto checking =
        std::find(rows.begin(), rows.end(), "Info 195 Checking for manifest at '" + manifest + "'.");
    ASSERT_LE(3, rows.end() - checking) << "no check of " << manifest;
    EXPECT_EQ((std::vector<std::string>{
                  "Info 199 Manifest exists; checking contents.",
                  "Info 230 Resource and file are identical.",
              }),
              std::vector<std::string>(checking + 1, checking + 3));
    for (const std::string& row : rows) EXPECT_EQ(0u, row.find("Info ")) << row;
}

// A folder that takes the manifest's place after the run found a file there
// is not opened as the manifest; the entry gives the system's reason.
TEST_F(RepairEntries, FolderInTheManifestsPlaceIsNotOpenedForReading) {
    const std::string manifest = store.ManifestPath(Row40);
    ASSERT_TRUE(::CreateDirectoryA(manifest.c_str(), nullptr));
    bool opened = true;
    const std::vector<std::string> rows =
        TakeRows([&] { opened = OpenInstalledManifest(AnsiToWide(manifest)).IsValid(); }, {});
    EXPECT_FALSE(opened);
    EXPECT_EQ((std::vector<std::string>{"Error 201 Couldn't open '" + manifest + "' for reading. " +
                                        LoggedError(ERROR_ACCESS_DENIED)}),
              rows);
}

// The first read of the run (that of the first row's manifest) as
// g_firstRead makes it; later ones as usual.
using ReadFunction = BOOL(WINAPI*)(HANDLE, LPVOID, DWORD, LPDWORD, LPOVERLAPPED);
ReadFunction g_firstRead = nullptr;
int g_reads = 0;
BOOL WINAPI FirstReadFailing(HANDLE file, LPVOID data, DWORD size, LPDWORD read,
                             LPOVERLAPPED overlapped) {
    return (++g_reads == 1 ? g_firstRead : ::ReadFile)(file, data, size, read, overlapped);
}

// A read that brings less than the whole manifest counts as a difference,
// whatever the part it brought holds: here the first half of the right bytes
// of a manifest whose last byte is wrong.
TEST_F(RepairEntries, ManifestThatIsNotReadWholeIsRewritten) {
    std::string wrong = SideBySideStore::EmbeddedManifest(Row40);
    wrong.back() ^= 0x01;
    const std::string manifest = store.ManifestPath(Row40);
    struct Case {
        const char* name;
        ReadFunction read;
        const char* bytesRead;
    } cases[] = {{"short read", ShortReadFile, "1772"}, {"failed read", FailingReadFile, "0"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        store.InstallAll();
        store.WriteManifest(Row40, wrong);
        g_firstRead = c.read;
        g_reads = 0;
        RepairResult result;
        {
            const SavedSeam read(GetRepairSystemCalls().readFile, FirstReadFailing);
            EXPECT_EQ((std::vector<std::string>{
                          std::string("Error 217 Only read ") + c.bytesRead +
                              " bytes from file (file size: 3544)!",
                          "Info 246 Attempting to repair manifest '" + manifest + "'.",
                          "Info 265 Successfully wrote '" + manifest + "'.",
                      }),
                      RunAndTakeRows(result));
        }
        EXPECT_EQ(RepairFixed, result);
        EXPECT_TRUE(store.ManifestCorrect(Row40));
    }
}

// The handle a resource entry shows: eight upper-case hexadecimal digits.
std::string HandleText(const void* handle) {
    char text[16];
    std::snprintf(text, sizeof(text), "0x%08X",
                  static_cast<unsigned>(reinterpret_cast<uintptr_t>(handle)));
    return text;
}

// An embedded manifest that cannot be found, loaded or locked is logged with
// the step that failed and what it was given; the run goes on and ends with
// the unknown error.
TEST_F(RepairEntries, EmbeddedManifestThatFailsIsLoggedWithTheStepThatFailed) {
    g_failingResource = 130;
    HMODULE module = ::GetModuleHandleA(nullptr);
    const HRSRC found = FailingResource(module);
    ASSERT_NE(nullptr, found);
    const HGLOBAL loaded = ::LoadResource(module, found);
    struct Case {
        RepairCallFailure failure;
        std::string row;
    } cases[] = {
        {ResourceNotFound, "Error 166 Couldn't find manifest (resource 130)!"},
        {ResourceNotLoaded, "Error 178 Couldn't load manifest (HRSRC " + HandleText(found) + ")!"},
        {ResourceNotLocked,
         "Error 187 Couldn't lock manifest (HGLOBAL " + HandleText(loaded) + ")!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.failure.name);
        store.InstallAll();
        RepairResult result;
        {
            const SavedSeam calls(GetRepairSystemCalls());
            c.failure.install(GetRepairSystemCalls());
            EXPECT_EQ(std::vector<std::string>{c.row}, RunAndTakeRows(result));
        }
        EXPECT_EQ(RepairUnknownError, result);
    }
}

// A manifest of the embedded one's size whose bytes differ is logged as
// differing, then rewritten.
TEST_F(RepairEntries, ManifestOfTheRightSizeWithOtherBytesIsLoggedAsDiffering) {
    std::string wrong = SideBySideStore::EmbeddedManifest(Row40);
    wrong[wrong.size() / 2] ^= 0x20;
    store.InstallAll();
    store.WriteManifest(Row40, wrong);
    const std::string manifest = store.ManifestPath(Row40);
    RepairResult result;
    EXPECT_EQ((std::vector<std::string>{
                  "Error 225 File and resource manifests differ!",
                  "Info 246 Attempting to repair manifest '" + manifest + "'.",
                  "Info 265 Successfully wrote '" + manifest + "'.",
              }),
              RunAndTakeRows(result));
    EXPECT_EQ(RepairFixed, result);
}

// A manifest or catalog left without its DLL that another program holds
// open, sharing no deletion, is logged as found and as not deleted.
TEST_F(RepairEntries, OrphanThatCannotBeDeletedIsLoggedAsNotDeleted) {
    const std::string notInstalled = "Info 283 DLL '" + store.DllPath(RowSp2) +
                                     "' not installed; checking for extraneous manifest.";
    const std::string manifest = store.ManifestPath(RowSp2);
    const std::string catalog = store.CatalogPath(RowSp2);
    struct Case {
        const char* name;
        std::string path;
        std::vector<std::string> rows;
    } cases[] = {
        {"orphaned manifest", manifest,
         {notInstalled, "Error 287 Manifest file '" + manifest + "' exists, but no DLL is present!",
          "Error 298 Could not delete '" + manifest + "'."}},
        {"orphaned catalog", catalog,
         {notInstalled,
          "Error 311 Security catalog file '" + catalog + "' exists, but no DLL is present!",
          "Error 322 Could not delete '" + catalog + "'."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        store.InstallAll();
        store.RemoveDll(RowSp2);
        RemovePath(manifest);
        ASSERT_TRUE(WriteFileBytes(c.path, "left"));
        FileHandle held(::CreateFileA(c.path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                      OPEN_EXISTING, 0, nullptr));
        ASSERT_TRUE(held.IsValid());
        RepairResult result;
        EXPECT_EQ(c.rows, RunAndTakeRows(result));
        held.Reset();
        EXPECT_EQ(RepairFailed, result);
    }
}

}  // namespace
