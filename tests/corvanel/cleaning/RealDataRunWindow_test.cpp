// The real exports through all nine steps of the cleaning window, the last phases, the clean
// file and the workbooks checked against an independent Python reading.
#include <gtest/gtest.h>

#include <QComboBox>
#include <sstream>

#include "CleaningWindowTest.h"
#include "TestSupport.h"
#include "corvanel/cleaning/DataAnalysisReport.h"
#include "corvanel/cleaning/frmHeaderWidth.h"

using namespace cleaningtest;
using testsupport::ReadFile;
using testsupport::RunPython;
using testsupport::WriteFile;

namespace {

// The full exports, kept apart from the shortened ones in the cleaning folder that kData points
// to.
const std::filesystem::path kYield = std::filesystem::path(TEST_DATA_DIR) / "yield";

// Phases VI and VII and the clean yield file done again from the working file phase V left,
// then compared with the clean file the program wrote. Prints the phase counts, the clean
// lines, the lines whose fields or yield differ, and the largest relative yield difference.
const char* const kIndependentEnd = R"(
import csv, math, sys
work, clean, block, width, m, w, low, high = sys.argv[1], sys.argv[2], *map(float, sys.argv[3:9])
rows = [r for r in csv.reader(open(work, encoding='utf-8', newline=''), skipinitialspace=True) if r]
lon = [float(r[0]) for r in rows]; lat = [float(r[1]) for r in rows]
mnx, mxx, mny, mxy = min(lon), max(lon), min(lat), max(lat)
mid = (mxy + mny) / 2
ew = (mxx - mnx) * (-0.004259076 * mid * mid - 0.064466533 * mid + 37.41101686) / 0.0001
ns = (0.0000197671 * mid * mid + 0.004503764 * mid + 36.21978271) / 0.0001 * (mxy - mny)
rc, rr = ew / block + 1, ns / block + 1
C, R = round(rc), round(rr)
def index(v, mn, span, real, count):
    return 1 if span == 0 else min(max(round(1 + (real - 1) * (v - mn) / span), 1), count)
key = lambda r: (index(float(r[0]), mnx, mxx - mnx, rc, C), index(float(r[1]), mny, mxy - mny, rr, R))
blocks = {}
for r in rows: blocks.setdefault(key(r), []).append(float(r[2]))
good, high6, low6 = [], 0, 0
for r in rows:
    f = blocks[key(r)]
    if len(f) < 3: continue
    mean = sum(f) / len(f)
    sd = math.sqrt(max(0.0, (sum(x * x for x in f) - sum(f) ** 2 / len(f)) / (len(f) - 1)))
    v = float(r[2])
    if sd == 0 or mean - 2 * sd <= v <= mean + 2 * sd: good.append(r)
    elif v > mean + 2 * sd: high6 += 1
    else: low6 += 1
def idx(r):
    f, c, d = float(r[2]), float(r[4]), float(r[5])
    return d / (c * f) if f and c and d else None
ix = [i for i in map(idx, good) if i is not None]
n = len(good)
mean = sum(ix) / n
lb = mean - 3 * math.sqrt(max(0.0, (n * sum(i * i for i in ix) - sum(ix) ** 2) / (n * (n - 1))))
kept, lm, hm, lf, cur = [], 0, 0, 0, 0.0
for r in good:
    i = idx(r)
    if i is not None: cur = i
    mo = float(r[7])
    if mo < low: lm += 1
    elif mo > high: hm += 1
    elif cur < lb: lf += 1
    else: kept.append(r)
lines = [l for l in csv.reader(open(clean, encoding='utf-8', newline=''), skipinitialspace=True)][1:]
bad, worst = 0, 0.0
for r, l in zip(kept, lines):
    f, mo, d, c = float(r[2]), float(r[7]), float(r[5]), float(r[4])
    dry = f - mo * 0.01 * f
    y = 1 / ((d / 12) / c) * (dry * m / (1 - m) + dry) / width * 43560 / w
    fields = [float(r[i]) for i in (0, 1, 2, 5, 6, 7)] + [r[13].strip(), float(r[len(r) - 1])]
    got = [float(x) for x in l[:6]] + [l[6], float(l[7])]
    if fields != got or len(l) != 9: bad += 1
    worst = max(worst, abs(float(l[8]) - y) / y)
print(len(good), high6, low6, len(kept), lm, hm, lf, len(lines), bad, repr(worst))
)";

// Both workbooks against the clean file: rows, headers, the largest difference of any number,
// the texts that differ, and the number formats of row 2.
const char* const kWorkbooks = R"(
import csv, sys, openpyxl
clean = list(csv.reader(open(sys.argv[1], encoding='utf-8', newline=''), skipinitialspace=True))
nine = openpyxl.load_workbook(sys.argv[2]).active
three = openpyxl.load_workbook(sys.argv[3]).active
rows9 = list(nine.iter_rows(values_only=True)); rows3 = list(three.iter_rows(values_only=True))
diff, texts = 0.0, 0
for c, a, b in zip(clean[1:], rows9[1:], rows3[1:]):
    for i, x in enumerate(c):
        if i == 6: texts += x.strip() != a[i]
        else: diff = max(diff, abs(float(x) - a[i]))
    diff = max(diff, abs(float(c[0]) - b[0]), abs(float(c[1]) - b[1]), abs(float(c[8]) - b[2]))
print(len(clean), len(rows9), len(rows3), list(rows9[0]) == clean[0], list(rows3[0]), repr(diff), texts)
print([nine.cell(2, i).number_format for i in range(1, 10)], [three.cell(2, i).number_format for i in range(1, 4)])
)";

struct Export {
    const char* name;
    std::filesystem::path raw;
    bool johnDeere;
    const char* crop;
    double width, blockSize;
    const char* yieldHeader;
    double m, pounds;
};

class RealDataRun : public CleaningWindow {
protected:
    void Run(const Export& e) {
        HookDesktop();
        frmCleanYieldData& w = Open(e.johnDeere);
        ChooseFiles(w, e.raw);
        w.cmbCropName->setEditText(e.crop);
        // A width of 20 has an entry of its own in the list, while another width goes through the
        // separate width window.
        if (e.width == 20) {
            w.cmbHeaderWidth->setEditText("20 feet head");
        } else {
            w.cmbHeaderWidth->setCurrentIndex(3);
            // Selecting an entry from code does not send Qt's activated signal, which comes from a
            // user's choice, so the test sends it to have the width window react.
            emit w.cmbHeaderWidth->activated(3);
            forms::Form<frmHeaderWidth>().txtHeaderWidth->setText(QString::number(e.width));
            forms::Form<frmHeaderWidth>().btnOK->click();
        }
        for (QPushButton* button : {w.cmdCalMinYieldPhase01, w.cmdPhase01CYD, w.cmdPhase02CYD, w.cmdPhase03CYD,
                                    w.cmdPhase04CYD})
            button->click();
        // A finished step disables its button. If phase V has not finished, the file copied next
        // would be the wrong starting point.
        ASSERT_FALSE(w.cmdPhase04CYD->isEnabled()) << messages.last();
        // Copied before phase VI runs, because the script needs the records exactly as phase V
        // left them.
        std::filesystem::copy_file(scratch / kWorkingFile, scratch / "afterPhaseV.csv");
        // Messages of the earlier phases are let go. From here on the run must be silent.
        messages.clear();
        for (QPushButton* button : {w.cmdPhase05CYD, w.cmdMinMoistureContent, w.cmdMakeHeader})
            button->click();
        ASSERT_FALSE(w.cmdMakeHeader->isEnabled()) << messages.last();
        EXPECT_EQ(Texts(), std::vector<std::string>{});

        // The script groups the records into blocks and drops those in blocks of fewer than three
        // without counting them, so the three counts of phase VI can add up to less than the
        // records read. The argument order must match the script: block, width, m, pounds, then
        // the moisture limits 6 and 35.
        std::istringstream expected(RunPython(
            kIndependentEnd, {(scratch / "afterPhaseV.csv").string(), (scratch / kCleanYieldFile).string(),
                              std::to_string(e.blockSize), std::to_string(e.width), forms::GeneralForm(e.m),
                              forms::GeneralForm(e.pounds), "6", "35"}));
        long long good = 0, high = 0, low = 0, inRange = 0, lowMC = 0, highMC = 0, lowRate = 0, lines = 0, bad = 0;
        // Starts at a failing value: if the script prints too few numbers, the reads leave 1 here
        // and the limit of 1e-13 is missed.
        double worst = 1;
        expected >> good >> high >> low >> inRange >> lowMC >> highMC >> lowRate >> lines >> bad >> worst;
        // The boxes ending in Phase5 hold the counts of phase VI, just as the button cmdPhase05CYD
        // runs it.
        EXPECT_EQ(Text(w.txtGoodDataPhase5), std::to_string(good));
        EXPECT_EQ(Text(w.txtHighFlowPhase5), std::to_string(high));
        EXPECT_EQ(Text(w.txtLowFlowPhase5), std::to_string(low));
        EXPECT_EQ(Text(w.txtGoodMC), std::to_string(inRange));
        EXPECT_EQ(Text(w.txtLowMC), std::to_string(lowMC));
        EXPECT_EQ(Text(w.txtHighMC), std::to_string(highMC));
        // The script divides distance by cycle times flow, so 60 / (1 * 10) gives 6, and counts
        // records below the mean less three standard deviations. A record with a zero in one of
        // the three is judged by the last value before it.
        EXPECT_EQ(Text(w.txtNoLowFlowRate), std::to_string(lowRate));
        // Keeps the comparison meaningful: two empty results would agree as well.
        EXPECT_GT(inRange, 1000);
        // The script pairs records and clean lines only up to the shorter list, so a missing or
        // surplus line shows in this count alone.
        EXPECT_EQ(lines, inRange);
        EXPECT_EQ(bad, 0);
        // The fields copied from the records must match exactly, but the yield is calculated, so a
        // difference in the last digits is allowed.
        EXPECT_LT(worst, 1e-13);

        const std::string report = ReadFile(scratch / kReportFile);
        // ChooseFiles puts the output in the scratch folder, so the report copy field.dat lies
        // there too.
        EXPECT_EQ(ReadFile(scratch / "field.dat"), report);
        for (const std::string& line :
             {"Crop name                  :           " + std::string(e.crop),
              "Phase VI (yield exceeds +-3 standard deviation) :  Num in range    - " + std::to_string(good),
              "                                                   Low flow rate   - " + std::to_string(lowRate),
              "Min longitude              :           " + Text(w.txtMinLongPhase05)})
            EXPECT_NE(report.find(line + "\r\n"), std::string::npos) << line;

        // The last step writes both workbooks and closes the window, which is why the texts are no
        // longer read from it below.
        w.cmdOpenCleanYieldDataFile->click();
        FlushDeletes();
        EXPECT_EQ(Texts(), std::vector<std::string>{});
        EXPECT_FALSE(forms::IsLoaded<frmCleanYieldData>());
        // Two workbooks are written, but the desktop is asked to open just the one with three
        // columns.
        EXPECT_EQ(shown, std::vector<std::filesystem::path>{scratch / "field_3col.xlsx"});
        // One row more than the records, for the header.
        const std::string n = std::to_string(inRange + 1);
        // A largest difference of 0.0 means that the numbers in both workbooks equal those in the
        // clean file exactly, not just as displayed.
        EXPECT_EQ(RunPython(kWorkbooks, {(scratch / kCleanYieldFile).string(), (scratch / "field.xlsx").string(),
                                         (scratch / "field_3col.xlsx").string()}),
                  n + " " + n + " " + n + " True ['Longitude', 'Latitude', '" + e.yieldHeader + "'] 0.0 0\n" +
                      "['0.000000', '0.000000', '0.00', 'General', 'General', 'General', 'General', '0.00', "
                      "'0.00'] ['0.000000', '0.000000', '0.00']\n");
    }
};

}  // namespace

TEST_F(RealDataRun, AgLeaderCornExport) {
    Run({"corn", kYield / "pacu_2012-basswood.txt", false, "Corn", 20, 60, "Yield_Bu/Ac15.5", 0.155, 56});
}

// The width of 24 takes the path through the width window, and the John Deere choice adds the
// conversion of the tab-separated export before phase I.
TEST_F(RealDataRun, TabSeparatedSoybeanExportThroughTheJohnDeerePath) {
    Run({"soybeans", kYield / "yieldcleanr_sample1_tab.txt", true, "Soybeans", 24, 72, "Yield_Bu/Ac13", 0.13, 60});
}

TEST_F(RealDataRun, SecondAgLeaderExportRelabelledAsCorn) {
    std::string raw = ReadFile(kYield / "yieldcleanr_advance_correct.txt");
    // The quoted crop name takes seven bytes, since the accented letter needs two in UTF-8. The
    // replacement does not contain the text searched for, so looking again from the same position
    // cannot loop forever.
    for (size_t at = 0; (at = raw.find("\"Ma\xc3\xafs\"", at)) != std::string::npos;) raw.replace(at, 7, "\"Corn\"");
    // The changed text goes to the scratch folder, which leaves the test data as it is.
    WriteFile(scratch / "advance_corn.txt", raw);
    Run({"relabelled", scratch / "advance_corn.txt", false, "Corn", 20, 60, "Yield_Bu/Ac15.5", 0.155, 56});
}
