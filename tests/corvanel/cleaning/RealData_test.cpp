// Real yield-monitor exports through the engine, checked against independent readers.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "TestSupport.h"
#include "corvanel/cleaning/modCleanYieldData.h"
#include "platform/forms/Numbers.h"

using namespace modCleanYieldData;
using ScratchRecordFile::Layout;
using testsupport::RunPython;
using testsupport::TempDir;

namespace {

const std::filesystem::path kYield = std::filesystem::path(TEST_DATA_DIR) / "yield";

// Phases I to V done again in Python from the raw export, with the formulas in the same order:
// prints the counts each phase should show.
const char* kIndependentCounts = R"(
import csv, math, sys
path, delimiter, m, one_minus_m, w, t, width, cap = sys.argv[1], sys.argv[2], *map(float, sys.argv[3:9])
rows = [r for r in csv.reader(open(path, encoding='utf-8', newline=''), delimiter='\t' if delimiter == 'tab' else ',') if r]
n = len(rows)
kept, s, sq = [], 0.0, 0.0
for r in rows:
    flow, cycle, dist, moist = float(r[2]), float(r[4]), float(r[5]), float(r[7])
    if cycle == 0 or dist == 0: continue
    d = flow - moist * 0.01 * flow
    f = d * m / one_minus_m + d
    y = (1 / ((dist / 12) / cycle)) * f * (1 / width) * 43560 * (1 / w)
    s += y; sq += y * y; kept.append(r)
avg = s / n
sd = math.sqrt(max(0.0, (sq * n - s * s) / ((n - 1) * n)))
mn = max(0.0, avg - 3 * sd)
mn = min(round(mn, 2), cap)
down = [r for r in kept if float(r[8]) != 0]
speed = lambda r: float(r[5]) / float(r[4])
ok3, slow3, fast3 = [], 0, 0
for prev, r in zip(down, down[1:]):
    a, b = speed(prev), speed(r)
    up, lo = a + a * 0.15, a - a * 0.15
    if lo <= b <= up: ok3.append(r)
    elif b < lo: slow3 += 1
    else: fast3 += 1
ok4 = [r for r in ok3 if speed(r) >= 17.6]
ok5, low5 = 0, 0
for r in ok4:
    moist = float(r[7])
    tw = moist * t / 100 / (1 - moist / 100) + t
    dist, swath = float(r[5]), float(r[6])
    if tw == 0 or dist == 0 or swath == 0: continue
    y = float(r[2]) / tw * (1 / dist) * (1 / swath) * 144 * 43560
    if mn > y: low5 += 1
    else: ok5 += 1
print(n, len(kept), len(down), len(ok3), slow3, fast3, len(ok4), len(ok3) - len(ok4), ok5, low5, repr(mn))
)";

// The fields stand in the order the script prints them, since they are filled one after another
// from its single output line. The script prints the minimum yield with repr, so the double read
// back is exactly the one Python held.
struct Expected {
    long long records, kept, headDown, inRange3, slow3, fast3, inRange4, slow4, inRange5, low5;
    double minimumYield;
};

// The crop constants come from the engine's own table and go to the script as arguments, so what
// is checked independently is the formulas and the counting, not the constants. The width is the
// header width the yield is divided by, and must be the one the engine run is given.
Expected IndependentCounts(const std::filesystem::path& raw, const char* delimiter, Crop crop, double width) {
    const CropConstants& c = ConstantsOf(crop);
    // The script unpacks its arguments by position: path, delimiter, then six numbers read as m,
    // one_minus_m, w, t, width and cap. A changed order here would still run and give wrong
    // figures.
    std::istringstream out(RunPython(kIndependentCounts,
                                     {raw.string(), delimiter, forms::GeneralForm(c.baseMoisture),
                                      forms::GeneralForm(c.oneMinusBase), forms::GeneralForm(c.poundsPerBushel),
                                      forms::GeneralForm(c.testWeight), forms::GeneralForm(width),
                                      forms::GeneralForm(c.minimumYieldCap)}));
    Expected e{};
    // If the script printed nothing, the fields keep their zeros from the initialisation above,
    // and the callers' check on the record count stops the test.
    out >> e.records >> e.kept >> e.headDown >> e.inRange3 >> e.slow3 >> e.fast3 >> e.inRange4 >> e.slow4 >>
        e.inRange5 >> e.low5 >> e.minimumYield;
    return e;
}

// Runs phases I to V as the window would and checks every count against the Python figures.
void RunPhasesOneToFive(const TempDir& dir, const std::filesystem::path& phaseOneInput, Layout layout,
                        const std::string& cropText, const std::string& fileCrop, double width,
                        const Expected& e) {
    // The count handed in is that of the whole export, not of the records kept: the script too
    // divides by the full count, 21917 for the soybeans although 21915 are kept.
    MinimumYieldInput in{phaseOneInput, dir.path(), layout, cropText, fileCrop, width,
                         static_cast<double>(e.records), {}};
    const MinimumYieldOutcome one = CalculateMinimumYield(in);
    // An ASSERT leaves just this helper, not the test that called it, so the helper is the last
    // call in both of its tests.
    ASSERT_TRUE(one.ok) << one.message;
    EXPECT_EQ(one.kept, e.kept);
    const Crop crop = *CropFromText(cropText);
    // Rounding to two places comes before the cap, as in the script's min(round(mn, 2), cap). The
    // result is also the limit phase V is given below.
    const double minimumYield =
        std::min(forms::RoundHalfEven(one.minimumYield, 2), ConstantsOf(crop).minimumYieldCap);
    EXPECT_DOUBLE_EQ(minimumYield, e.minimumYield);

    // Phases II to V are given the folder and the layout but not one another's results, so they
    // must run in this order on the same folder.
    const PhaseInput phase{dir.path(), layout, {}};
    const HeadUpOutcome two = RemoveHeadUpRecords(phase);
    ASSERT_TRUE(two.ok) << two.message;
    EXPECT_EQ(two.headDown, e.headDown);
    // The same 15 % is written into the script. After a speed of 20 a record passes from 17 to 23,
    // ends included. Each head-down record is compared with the one before it, even a rejected
    // one, and the first is counted nowhere, so the three counts add up to headDown less one.
    const SpeedChangeOutcome three = RemoveSpeedChangeRecords(phase, 0.15);
    ASSERT_TRUE(three.ok) << three.message;
    EXPECT_EQ(three.inRange, e.inRange3);
    EXPECT_EQ(three.slower, e.slow3);
    EXPECT_EQ(three.faster, e.fast3);
    // The script's limit is 17.6, distance over cycle time: 74 in 3 gives 24.7 and stays, 50 in 3
    // gives 16.7 and is slow.
    const SlowSpeedOutcome four = RemoveSlowSpeedRecords(phase);
    ASSERT_TRUE(four.ok) << four.message;
    EXPECT_EQ(four.inRange, e.inRange4);
    EXPECT_EQ(four.slow, e.slow4);
    // A record whose yield equals the minimum is in range, since the script counts it low only
    // when the minimum is greater.
    const LowFlowOutcome five = RemoveLowFlowRecords(phase, crop, minimumYield);
    ASSERT_TRUE(five.ok) << five.message;
    EXPECT_EQ(five.inRange, e.inRange5);
    EXPECT_EQ(five.low, e.low5);
}

}  // namespace

TEST(RealData, CornExportAgreesWithTheMonitorsDryYield) {
    TempDir dir;
    const std::filesystem::path raw = kYield / "pacu_2012-basswood.txt";
    const CountOutcome count = CountRawDataRows(raw, Layout::AgLeader);
    ASSERT_TRUE(count.ok) << count.message;
    ASSERT_EQ(count.records, 4240);
    // Index 13 is the fourteenth item of the record, the crop name as the export spells it.
    MinimumYieldInput in{raw, dir.path(), Layout::AgLeader, "Corn", count.lastRecord[13], 20,
                         static_cast<double>(count.records), {}};
    const MinimumYieldOutcome one = CalculateMinimumYield(in);
    ASSERT_TRUE(one.ok) << one.message;
    // The script pairs table rows and lines by position, so one dropped record would shift the
    // pairs after it.
    ASSERT_EQ(one.kept, 4240);

    // Each yield-extended record against DRY_BU_AC of the shapefile beside the export, where the
    // moisture is at or above the 15.5 % both correct to.
    const std::string report = RunPython(R"(
import sys, csv
from dbfread import DBF
dbf = list(DBF(sys.argv[1]))
lines = open(sys.argv[2], newline='').read().split('\r\n')[:-1]
worst, compared = 0.0, 0
for rec, line in zip(dbf, lines):
    items = [x.strip() for x in line.split(',')]
    if float(items[7]) < 15.5: continue
    worst = max(worst, abs(float(items[17]) - rec['DRY_BU_AC']))
    compared += 1
print(len(dbf), len(lines), compared, repr(worst))
)",
                                         {(kYield / "pacu_2012-basswood.dbf").string(),
                                          (dir / kYieldRawFile).string()});
    std::istringstream out(report);
    long long dbfRecords = 0, lines = 0, compared = 0;
    // Starts above the bound, so a script that printed nothing fails the last check.
    double worst = 1;
    out >> dbfRecords >> lines >> compared >> worst;
    EXPECT_EQ(dbfRecords, 4240);
    EXPECT_EQ(lines, 4240);
    // Guards against a bound that holds because the moisture test skipped nearly everything.
    EXPECT_GT(compared, 1000);
    // Rounding to four decimals moves a value by at most 0.00005; the rest allows for
    // floating-point error.
    EXPECT_LE(worst, 0.00005 + 1e-9);
}

TEST(RealData, CornExportThroughPhasesOneToFive) {
    TempDir dir;
    const std::filesystem::path raw = kYield / "pacu_2012-basswood.txt";
    const Expected e = IndependentCounts(raw, "comma", Crop::Corn, 20);
    ASSERT_EQ(e.records, 4240);
    RunPhasesOneToFive(dir, raw, Layout::AgLeader, "Corn", "CORN", 20, e);
}

TEST(RealData, TabSeparatedSoybeanExportThroughTheJohnDeerePath) {
    TempDir dir;
    const ConversionOutcome converted = ConvertJohnDeereFile(kYield / "yieldcleanr_sample1_tab.txt", dir.path());
    ASSERT_TRUE(converted.ok) << converted.message;
    EXPECT_EQ(converted.records, 21917);
    EXPECT_EQ(converted.cropName, "Soybeans");

    // The converted file reads back item for item as the comma-separated export it came from.
    ScratchRecordFile::RecordReader original(kYield / "yieldcleanr_sample1.txt", Layout::JohnDeere);
    ScratchRecordFile::RecordReader convertedReader(dir / kJohnDeereRawFile, Layout::JohnDeere);
    ScratchRecordFile::Record a, b;
    long long same = 0;
    // The original drives the loop, so a missing converted record fails inside it and a surplus
    // one fails at the check after it.
    while (original.Next(a)) {
        ASSERT_TRUE(convertedReader.Next(b));
        ASSERT_EQ(a.Copy(), b.Copy()) << "record " << a.number();
        ++same;
    }
    EXPECT_FALSE(convertedReader.Next(b));
    EXPECT_EQ(same, 21917);

    // The script reads the tab-delimited original while the phases below read the converted file,
    // so a fault in the conversion would show in the counts as well.
    const Expected e = IndependentCounts(kYield / "yieldcleanr_sample1_tab.txt", "tab", Crop::Soybeans, 24);
    ASSERT_EQ(e.records, 21917);
    // Two records have a zero cycle time or distance and drop out in phase I.
    EXPECT_EQ(e.kept, 21915);
    RunPhasesOneToFive(dir, dir / kJohnDeereRawFile, Layout::JohnDeere, "Soybeans", converted.cropName, 24, e);
}
