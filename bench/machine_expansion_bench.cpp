// Cost of expanding a path with the machine's variables: a short one, and 14
// values that each name the one before twice over a first one of 500
// characters (expanded in full, 4 million characters). The expansion stops
// at the first value past MAX_PATH, so the second costs about as much as the
// first. Sets its values in the machine's Environment key and puts them back.
#include "BenchSetup.h"
#include "MachineEnvironment.h"
#include "SavedVariables.h"

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

double MicrosecondsPerExpansion(const char* text, bool& usable) {
    const int count = 200;
    double best = 1e9;
    for (int round = 0; round < 5; ++round) {
        const double start = Seconds();
        for (int i = 0; i < count; ++i) {
            std::string expanded;
            usable = ExpandMachineVariables(text, expanded);
        }
        const double elapsed = (Seconds() - start) * 1e6 / count;
        if (elapsed < best) best = elapsed;
    }
    return best;
}

}  // namespace

int main() {
    std::vector<std::unique_ptr<SavedMachineVariable>> doubling;
    for (int step = 1; step <= 14; ++step) {
        doubling.push_back(
            std::make_unique<SavedMachineVariable>("SxsBenchDouble" + std::to_string(step)));
        const std::string previous = "%SxsBenchDouble" + std::to_string(step - 1) + "%";
        if (step == 1)
            doubling.back()->Set(std::string(500, 'd'));
        else
            doubling.back()->Set(previous + previous, REG_EXPAND_SZ);
    }
    const char* const texts[] = {"%SystemRoot%\\system32\\msxml4.dll",
                                 "%SxsBenchDouble1%\\msxml4.dll",
                                 "%SxsBenchDouble14%\\msxml4.dll"};
    for (const char* text : texts) {
        bool usable = false;
        const double microseconds = MicrosecondsPerExpansion(text, usable);
        std::printf("%-36s %9.1f us per expansion (%s)\n", text, microseconds,
                    usable ? "usable" : "unusable");
    }
    return 0;
}
