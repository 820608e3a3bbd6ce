// The shipped sxsmender.exe over a broken store of the prefix, killed at
// random moments and run in overlapping processes: every installed manifest
// holds its old bytes or the embedded ones at every moment, the store ends
// right, nothing else is left in it, and no run reports a failure it did not
// have. Both loops are bounded in count and in time, and print their figures.
#include "SideBySideStore.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <random>

namespace {

const int OrphanRow = 5;  // DLL absent, manifest and catalog left behind

// Every row broken in its own way; the last one an orphan.
std::string OldManifest(int row) {
    return row == 1 ? std::string() : "old manifest of row " + std::to_string(row) + "\r\n";
}

class ConcurrentRuns : public ::testing::Test {
protected:
    void SetUp() override {
        exe_ = folder_ / "sxsmender.exe";
        ASSERT_TRUE(::CopyFileA(SXS_SHIPPED_EXE, exe_.c_str(), FALSE));
    }

    // `withLeftovers`: also a new file beside every manifest, left by a run
    // of a process that no longer exists.
    void BreakStore(bool withLeftovers = false) {
        store.RemoveAll();
        for (int row = 0; row < SideBySideStore::RowCount; ++row) {
            if (row != OrphanRow) store.InstallDll(row);
            if (row == 1)
                RemovePath(store.ManifestPath(row));  // missing
            else
                store.WriteManifest(row, OldManifest(row));
        }
        store.WriteCatalog(OrphanRow);
        const ProcessIdentity gone = {0xFFFFFFF0, {0x12345678, 0x01DC0000}};
        for (int row = 0; withLeftovers && row < SideBySideStore::RowCount; ++row)
            WriteFileBytes(store.ManifestsFolder() + SideBySideStore::NewFileName(row, gone),
                           "half a");
    }

    // Each manifest holds its old bytes (or is absent where it was) or the
    // embedded ones; the orphan's files are there or gone.
    void ExpectOldOrEmbedded(const char* when) {
        for (int row = 0; row < SideBySideStore::RowCount; ++row) {
            const bool present = PathExists(store.ManifestPath(row));
            const std::string bytes = store.Manifest(row);
            if (row == OrphanRow) {
                EXPECT_TRUE(!present || bytes == OldManifest(row)) << when << ", row " << row;
            } else if (row == 1) {
                EXPECT_TRUE(!present || bytes == store.EmbeddedManifest(row))
                    << when << ", row " << row << ": " << bytes.size() << " bytes";
            } else {
                EXPECT_TRUE(bytes == OldManifest(row) || bytes == store.EmbeddedManifest(row))
                    << when << ", row " << row << ": " << bytes.size() << " bytes";
            }
        }
    }

    void ExpectStoreRight(const char* when) {
        for (int row = 0; row < SideBySideStore::RowCount; ++row) {
            EXPECT_TRUE(row == OrphanRow ? !PathExists(store.ManifestPath(row))
                                         : store.ManifestCorrect(row))
                << when << ", row " << row;
            EXPECT_EQ(std::vector<std::string>(), store.FilesBesideManifest(row))
                << when << ", row " << row;
        }
        EXPECT_FALSE(PathExists(store.CatalogPath(OrphanRow))) << when;
    }

    int LeftoverCount() {
        size_t count = 0;
        for (int row = 0; row < SideBySideStore::RowCount; ++row)
            count += store.FilesBesideManifest(row).size();
        return static_cast<int>(count);
    }

    // A started, suspended copy of the shipped program; ended when it goes,
    // so that a test that stops early leaves none running.
    struct Started {
        FileHandle process, thread;
        Started() = default;
        Started(Started&&) = default;
        ~Started() {
            if (process && ::WaitForSingleObject(process.Get(), 0) != WAIT_OBJECT_0) {
                ::TerminateProcess(process.Get(), 98);
                ::WaitForSingleObject(process.Get(), 60000);
            }
        }
    };
    Started Start() {
        STARTUPINFOA startup = {};
        startup.cb = sizeof(startup);
        PROCESS_INFORMATION info = {};
        std::string line = "\"" + exe_ + "\"";
        std::vector<char> command(line.begin(), line.end());
        command.push_back('\0');
        Started started;
        if (::CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, CREATE_SUSPENDED,
                             nullptr, folder_.Path().c_str(), &startup, &info)) {
            started.process.Reset(info.hProcess);
            started.thread.Reset(info.hThread);
        }
        return started;
    }

    int Run() { return RunProcess("\"" + exe_ + "\"", 120000, folder_.Path().c_str()); }

    ScratchFolder folder_{"concurrent"};
    std::string exe_;
    SideBySideStore store;
};

TEST_F(ConcurrentRuns, RunKilledAtRandomMomentsLeavesEachManifestOldOrRight) {
    // How long one whole run takes here, to spread the kills over it.
    BreakStore();
    const DWORD startedAt = ::GetTickCount();
    ASSERT_EQ(1, Run());
    const DWORD runMs = ::GetTickCount() - startedAt;
    ExpectStoreRight("calibration run");

    // Every other kill falls anywhere in the run; the others home in on the
    // few milliseconds of the repair itself: later after a kill that came
    // before any rewrite, earlier after one that came after the last.
    std::mt19937 random(::GetTickCount());
    const int MaxKills = 100;
    const DWORD TimeLimitMs = 300000;
    int kills = 0, untouched = 0, partly = 0, whole = 0, finished = 0, leftovers = 0;
    int aim = static_cast<int>(runMs / 2), step = static_cast<int>(runMs / 4) + 1;
    int lastDirection = 0;
    const DWORD loopStart = ::GetTickCount();
    for (; kills < MaxKills && ::GetTickCount() - loopStart < TimeLimitMs; ++kills) {
        BreakStore();
        Started run = Start();
        ASSERT_TRUE(run.process.IsValid());
        const bool aimed = kills % 2 == 1;
        const int delay =
            aimed ? std::max(0, aim + std::uniform_int_distribution<int>(-2, 2)(random))
                  : std::uniform_int_distribution<int>(0, static_cast<int>(runMs))(random);
        ::ResumeThread(run.thread.Get());
        ::Sleep(static_cast<DWORD>(delay));  // the moment of the kill, not a wait for anything
        if (::WaitForSingleObject(run.process.Get(), 0) == WAIT_OBJECT_0) ++finished;
        ::TerminateProcess(run.process.Get(), 99);
        ASSERT_EQ(WAIT_OBJECT_0, ::WaitForSingleObject(run.process.Get(), 60000));

        const std::string when = "after kill " + std::to_string(kills) + " at " +
                                 std::to_string(delay) + " ms";
        ExpectOldOrEmbedded(when.c_str());
        int right = 0;
        for (int row = 0; row < SideBySideStore::RowCount; ++row)
            if (row != OrphanRow && store.ManifestCorrect(row)) ++right;
        const bool before = right == 0, after = right == SideBySideStore::RowCount - 1;
        if (before) ++untouched;
        else if (after) ++whole;
        else ++partly;
        if (aimed && (before || after)) {
            // Halve the step when the aim overshot; widen it while the
            // window lies further in the same direction.
            const int direction = before ? 1 : -1;
            step = direction == lastDirection ? step + step / 2 : std::max(1, step / 2);
            lastDirection = direction;
            aim = std::max(0, aim + direction * step);
        }
        leftovers += LeftoverCount();

        const int code = Run();
        EXPECT_TRUE(code == 0 || code == 1) << when << ": the next run exited " << code;
        ExpectStoreRight(("next run " + when).c_str());
    }
    std::printf("one run: %lu ms; %d kills: %d before any repair, %d part-way, %d after the "
                "last rewrite (%d runs had already ended); %d new files found left behind\n",
                static_cast<unsigned long>(runMs), kills, untouched, partly, whole, finished,
                leftovers);
    EXPECT_GE(kills, 20);
}

TEST_F(ConcurrentRuns, EightRunsStartedTogetherAllEndWithTheStoreRight) {
    const int Processes = 8;
    const int MaxRounds = 20;
    const DWORD TimeLimitMs = 300000;
    int rounds = 0, repaired = 0, foundCorrect = 0;
    const DWORD loopStart = ::GetTickCount();
    for (; rounds < MaxRounds && ::GetTickCount() - loopStart < TimeLimitMs; ++rounds) {
        BreakStore(true);
        std::vector<Started> runs;
        for (int i = 0; i < Processes; ++i) {
            runs.push_back(Start());
            ASSERT_TRUE(runs.back().process.IsValid());
        }
        // All are loaded and waiting; let them go at once.
        for (Started& run : runs) ::ResumeThread(run.thread.Get());
        for (Started& run : runs) {
            ASSERT_EQ(WAIT_OBJECT_0, ::WaitForSingleObject(run.process.Get(), 120000));
            DWORD code = 99;
            ::GetExitCodeProcess(run.process.Get(), &code);
            EXPECT_TRUE(code == 0 || code == 1) << "round " << rounds << ": exit code " << code;
            if (code == 1) ++repaired;
            if (code == 0) ++foundCorrect;
        }
        ExpectStoreRight(("round " + std::to_string(rounds)).c_str());
    }
    std::printf("%d rounds of %d runs: %d exited 1, %d exited 0 (found the store right)\n",
                rounds, Processes, repaired, foundCorrect);
    EXPECT_GE(rounds, 5);
}

}  // namespace
