// Clean Yield Data engine over a large Ag Leader export: the record count, phases I to VII and
// Make Header, every record file written as the window's steps write them.
//   cleaning_bench INPUT SCRATCH
// Prints each step's seconds and counts; exits 1 when a step fails.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "corvanel/cleaning/modCleanYieldData.h"
#include "platform/forms/Numbers.h"

using namespace modCleanYieldData;

namespace {

// Start of the step now being timed. main sets it before the first step and Step moves it on, so
// the steps must run one after another.
std::chrono::steady_clock::time_point start;

// The step has already run when this is called, as its outcome is an argument; the time covers
// everything since the previous call returned. A failed step prints its message in place of the
// counts, and the false result makes main stop.
bool Step(const char* name, const Outcome& outcome, const std::string& counts) {
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("%-22s %6.3f s  %s\n", name, seconds, outcome.ok ? counts.c_str() : outcome.message.c_str());
    // Taken again after the printing, so that the output is not charged to the next step.
    start = std::chrono::steady_clock::now();
    return outcome.ok;
}

std::string N(long long value) { return std::to_string(value); }

}  // namespace

int main(int argc, char** argv) {
    // Wrong usage exits with 2, which keeps it apart from the 1 of a failed step.
    if (argc != 3) {
        std::fprintf(stderr, "usage: cleaning_bench INPUT SCRATCH\n");
        return 2;
    }
    const std::filesystem::path input = argv[1], scratch = argv[2];
    std::filesystem::create_directories(scratch);
    const auto begin = std::chrono::steady_clock::now();
    start = begin;

    const CountOutcome count = CountRawDataRows(input, Layout::AgLeader);
    if (!Step("count", count, N(count.records) + " records")) return 1;
    // Built only after the count has succeeded, because it takes the record total and a value of
    // the last record from it.
    const MinimumYieldInput phaseOne{input, scratch, Layout::AgLeader, "Corn", count.lastRecord[13], 20,
                                     static_cast<double>(count.records), {}};
    const MinimumYieldOutcome one = CalculateMinimumYield(phaseOne);
    if (!Step("I minimum yield", one, N(one.kept) + " kept")) return 1;
    // Phase V gets this figure rounded to two decimals and held to at most 40: 52.3 becomes 40,
    // while 31.4 stays.
    const double minimumYield = std::min(forms::RoundHalfEven(one.minimumYield, 2), 40.0);
    // Shared by all later steps. It names the scratch folder but not the input file, so keep the
    // steps in order.
    const PhaseInput phase{scratch, Layout::AgLeader, {}};
    const HeadUpOutcome two = RemoveHeadUpRecords(phase);
    if (!Step("II head up", two, N(two.headDown) + " head down")) return 1;
    const SpeedChangeOutcome three = RemoveSpeedChangeRecords(phase, 0.15);
    if (!Step("III speed change", three, N(three.inRange) + " in range")) return 1;
    const SlowSpeedOutcome four = RemoveSlowSpeedRecords(phase);
    if (!Step("IV slow speed", four, N(four.inRange) + " in range")) return 1;
    const LowFlowOutcome five = RemoveLowFlowRecords(phase, Crop::Corn, minimumYield);
    if (!Step("V low flow", five, N(five.inRange) + " in range")) return 1;
    const YieldOutliersOutcome six = RemoveYieldOutliers(phase, BlockSize("20 feet head", 20));
    if (!Step("VI block outliers", six, N(six.good) + " good, " + N(six.high) + " high, " + N(six.low) + " low"))
        return 1;
    // Needs the good count of phase VI, so it cannot move ahead of it.
    const MoistureOutcome seven = RemoveMoistureOutliers(phase, 6, 35, static_cast<double>(six.good));
    if (!Step("VII moisture", seven, N(seven.inRange) + " in range")) return 1;
    const CleanYieldOutcome clean = MakeCleanYieldFile(phase, "Corn", 20);
    if (!Step("Make Header", clean, N(clean.records) + " clean records")) return 1;
    // Measured from begin, so it also includes the printing between steps and can slightly exceed
    // their sum.
    std::printf("%-22s %6.3f s\n", "all steps",
                std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count());
    return 0;
}
