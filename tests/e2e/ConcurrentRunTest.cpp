// The shipped sxsmender.exe over a broken store of the prefix, killed at
// random moments and run in overlapping processes: every installed manifest
// holds its old bytes or the embedded ones at every moment, the store ends
// right, nothing else is left in it, and no run reports a failure it did not
// have. Both loops are bounded in count and in time, and print their figures.
#include "CallerTrace.h"
#include "ShippedRun.h"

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

// Where a kill left the store: no run had changed it yet, the run had
// done all of it, or it was stopped part-way through the repair.
enum class KillFound { Untouched, PartWay, Done };

class ConcurrentRuns : public ShippedRun {
protected:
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
        for (int row = 0; withLeftovers && row < SideBySideStore::RowCount; ++row)
            WriteFileBytes(store.ManifestsFolder() + SideBySideStore::NewFileName(row, Gone),
                           "half a");
    }

    // Each manifest holds its old bytes (or is absent where it was) or the
    // embedded ones; the orphan's files are there or gone.
    void ExpectOldOrEmbedded(const char* when, const Caller& caller = Caller::current()) {
        const CallerTrace trace(caller);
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

    void ExpectStoreRight(const char* when, const Caller& caller = Caller::current()) {
        const CallerTrace trace(caller);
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

    KillFound Found() {
        int right = 0;
        for (int row = 0; row < SideBySideStore::RowCount; ++row)
            if (row != OrphanRow && store.ManifestCorrect(row)) ++right;
        const bool orphanThere =
            PathExists(store.ManifestPath(OrphanRow)) && PathExists(store.CatalogPath(OrphanRow));
        const bool orphanGone =
            !PathExists(store.ManifestPath(OrphanRow)) && !PathExists(store.CatalogPath(OrphanRow));
        if (right == 0 && orphanThere && LeftoverCount() == 0) return KillFound::Untouched;
        if (right == SideBySideStore::RowCount - 1 && orphanGone) return KillFound::Done;
        return KillFound::PartWay;
    }

    // How long one whole run over the broken store takes here: the middle
    // one of three, so that one stalled run does not spread the kills far
    // past the end of the others.
    DWORD MeasureRun() {
        DWORD times[3];
        for (DWORD& time : times) {
            BreakStore();
            const DWORD startedAt = ::GetTickCount();
            EXPECT_EQ(1, Run());
            time = ::GetTickCount() - startedAt;
            ExpectStoreRight("calibration run");
        }
        std::sort(std::begin(times), std::end(times));
        return times[1];
    }

    StartedProcess StartSuspended() {
        StartOptions options;
        options.suspended = true;
        return Start(options);
    }
};

TEST_F(ConcurrentRuns, RunKilledAtRandomMomentsLeavesEachManifestOldOrRight) {
    // Every other kill falls anywhere in a run; the others home in on the
    // few milliseconds of the repair itself: later after a kill that came
    // before any change, earlier after one that came after the last. The
    // test needs kills inside the repair: when twenty in a row found none,
    // the run is measured again and the aim starts afresh.
    std::mt19937 random(::GetTickCount());
    const int MaxKills = 100;
    const int MinPartWay = 10;
    const int MissesBeforeMeasuringAgain = 20;
    const int MaxMeasurements = 4;
    const DWORD TimeLimitMs = 300000;
    DWORD runMs = 0;
    int aim = 0, step = 0, lastDirection = 0;
    int measurements = 0, misses = 0;
    auto measure = [&] {
        runMs = MeasureRun();
        ++measurements;
        aim = static_cast<int>(runMs / 2);
        step = static_cast<int>(runMs / 4) + 1;
        lastDirection = 0;
        misses = 0;
        std::printf("one run: %lu ms\n", static_cast<unsigned long>(runMs));
    };
    measure();
    if (HasFailure()) return;

    int kills = 0, untouched = 0, partWay = 0, done = 0, finished = 0, leftovers = 0;
    const DWORD loopStart = ::GetTickCount();
    // A loaded machine stretches runs unevenly, so that fewer kills land
    // inside the repair: past MaxKills the kills go on until enough did, or
    // the time is up.
    auto goOn = [&] {
        return (kills < MaxKills || partWay < MinPartWay) &&
               ::GetTickCount() - loopStart < TimeLimitMs;
    };
    for (; goOn(); ++kills) {
        BreakStore();
        StartedProcess run = StartSuspended();
        ASSERT_TRUE(run);
        const bool aimed = kills % 2 == 1;
        const int delay =
            aimed ? std::max(0, aim + std::uniform_int_distribution<int>(-2, 2)(random))
                  : std::uniform_int_distribution<int>(0, static_cast<int>(runMs))(random);
        run.Resume();
        ::Sleep(static_cast<DWORD>(delay));  // the moment of the kill, not a wait for anything
        if (run.HasExited()) ++finished;
        run.Kill(99);
        ASSERT_TRUE(run.HasExited());

        const std::string when = "after kill " + std::to_string(kills) + " at " +
                                 std::to_string(delay) + " ms";
        ExpectOldOrEmbedded(when.c_str());
        const KillFound found = Found();
        if (found == KillFound::Untouched) ++untouched;
        if (found == KillFound::PartWay) ++partWay;
        if (found == KillFound::Done) ++done;
        misses = found == KillFound::PartWay ? 0 : misses + 1;
        if (aimed && found != KillFound::PartWay) {
            // Halve the step when the aim overshot; widen it while the
            // repair lies further in the same direction.
            const int direction = found == KillFound::Untouched ? 1 : -1;
            step = direction == lastDirection ? step + step / 2 : std::max(1, step / 2);
            lastDirection = direction;
            aim = std::max(0, aim + direction * step);
        }
        leftovers += LeftoverCount();

        const int code = Run();
        EXPECT_TRUE(code == 0 || code == 1) << when << ": the next run exited " << code;
        ExpectStoreRight(("next run " + when).c_str());
        if (misses >= MissesBeforeMeasuringAgain && measurements < MaxMeasurements) measure();
    }
    std::printf("%d kills after %d measurements: %d before any change, %d part-way through the "
                "repair, %d after its end (%d runs had already ended); %d new files found left "
                "behind\n",
                kills, measurements, untouched, partWay, done, finished, leftovers);
    EXPECT_GE(kills, 20);
    EXPECT_GE(partWay, MinPartWay) << "too few kills landed inside the repair";
}

TEST_F(ConcurrentRuns, EightRunsStartedTogetherAllEndWithTheStoreRight) {
    const int Processes = 8;
    const int MaxRounds = 20;
    const DWORD TimeLimitMs = 300000;
    int rounds = 0, repaired = 0, foundCorrect = 0;
    const DWORD loopStart = ::GetTickCount();
    for (; rounds < MaxRounds && ::GetTickCount() - loopStart < TimeLimitMs; ++rounds) {
        BreakStore(true);
        std::vector<StartedProcess> runs;
        for (int i = 0; i < Processes; ++i) {
            runs.push_back(StartSuspended());
            ASSERT_TRUE(runs.back());
        }
        // All are loaded and waiting; let them go at once.
        for (const StartedProcess& run : runs) run.Resume();
        for (const StartedProcess& run : runs) {
            const int code = run.Wait();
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
