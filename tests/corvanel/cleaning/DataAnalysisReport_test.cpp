/*
 * Builds the data analysis report from fixed figures and compares it with a text written out by
 * hand, then checks how the report reaches the disk. The layout tests call DataAnalysisReportText
 * directly and need no files. The writing tests go through WriteDataAnalysisReport with fresh
 * temporary folders and compare the bytes of the scratch copy and of the copy beside the output.
 * Input and kRun feed both groups, so a change of label, column or line end shows up in both.
 */
#include "corvanel/cleaning/DataAnalysisReport.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "TestSupport.h"

using namespace modCleanYieldData;
using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;

namespace {

// The two make flags are passed separately because the report also has to cope with both or
// neither being set. The date is fixed, so the title line of the report can be compared as
// constant text.
ReportInput Input(const ReportFigures& figures, bool johnDeere, bool agLeader) {
    ReportInput in;
    in.dateTime = "12/12/2026 09:24";
    in.johnDeere = johnDeere;
    in.agLeader = agLeader;
    in.figures = figures;
    return in;
}

// The figures are already text and must appear in the report exactly as given here: 41.535 stays
// 41.535 beside 41.541223, with no padding or rounding to a common number of decimals.
const ReportFigures kRun{.inputFile = "/data/field.txt",
                         .outputFile = "/data/field.csv",
                         .headerWidth = "20 feet head",
                         .cropName = "Corn",
                         .moistureLow = "6",
                         .moistureHigh = "35",
                         .average = "151.23",
                         .stdDev = "40.5",
                         .minYield = "29.73",
                         .minLatitude = "41.535",
                         .maxLatitude = "41.541223",
                         .minLongitude = "-93.281",
                         .maxLongitude = "-93.27",
                         .headUp = "0",
                         .headDown = "300",
                         .speedInRange = "250",
                         .speedHigh = "30",
                         .speedLow = "19",
                         .slowInRange = "249",
                         .slow = "1",
                         .flowInRange = "240",
                         .lowYield = "9",
                         .blockInRange = "230",
                         .blockLowFlow = "2",
                         .blockHighFlow = "5",
                         .moistureInRange = "229",
                         .lowMoisture = "0",
                         .highMoisture = "0",
                         .lowFlowRate = "1"};

// The report of kRun as the user reads it, line for line.
const char* const kExpected =
    "DATA ANALYSIS REPORT (12/12/2026 09:24)\r\n"
    "=============================================\r\n"
    "\r\n"
    "Input data file            :           /data/field.txt\r\n"
    "Output data file           :           /data/field.csv\r\n"
    "\r\n"
    "Combine type               :           Ag Leader\r\n"
    "Header Width               :           20 feet head\r\n"
    "Crop name                  :           Corn\r\n"
    "Moisture content           :           Low         - 6\r\n"
    "                                       High        - 35\r\n"
    "Min. Yield (raw data file) :           Average     - 151.23\r\n"
    "                                       Std. Dev.   - 40.5\r\n"
    "                                       Min. Yield  - 29.73\r\n"
    "\r\n"
    "MIN-MAX LAT-LONG\r\n"
    "================\r\n"
    "Min latitude               :           41.535\r\n"
    "Max latitude               :           41.541223\r\n"
    "Min longitude              :           -93.281\r\n"
    "Max longitude              :           -93.27\r\n"
    "\r\n"
    "CLEAN YIELD DATA\r\n"
    "================\r\n"
    "Phase II (combine head up)                      :  Head up data    - 0\r\n"
    "                                                   Head down data  - 300\r\n"
    "Phase III (speed is rapidly changing)           :  Num in range    - 250\r\n"
    "                                                   Number High     - 30\r\n"
    "                                                   Number Low      - 19\r\n"
    "Phase IV (speed is slow)                        :  Num in range    - 249\r\n"
    "                                                   Num slow yield  - 1\r\n"
    "Phase V (flow grain past yield monitor low)     :  Num in range    - 240\r\n"
    "                                                   Num low yield   - 9\r\n"
    "Phase VI (yield exceeds +-3 standard deviation) :  Num in range    - 230\r\n"
    "                                                   Num low flow    - 2\r\n"
    "                                                   Num high yield  - 5\r\n"
    "Phase VII (min-max moisture content)            :  Num in range    - 229\r\n"
    "                                                   Low MC          - 0\r\n"
    "                                                   High MC         - 0\r\n"
    "                                                   Low flow rate   - 1\r\n";

// Text after the last CR LF is dropped, so a report that ends in CR LF yields no empty line at the
// end, while an empty line in the middle is kept: "a\r\n\r\nb\r\n" gives "a", "" and "b".
std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    // The condition sets end before the body uses it, and start then skips the two characters of
    // the CR LF.
    for (size_t start = 0, end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
        lines.push_back(text.substr(start, end - start));
    return lines;
}

}  // namespace

// The whole text is compared first. The second part uses empty figures, so a line stops where its
// value would begin and its length is the value column.
TEST(DataAnalysisReport, LaysOutEveryFigureInItsColumn) {
    EXPECT_EQ(DataAnalysisReportText(Input(kRun, false, true)), kExpected);
    // Labels end where the values start: column 39, 53 or 69.
    const std::vector<std::string> lines = SplitLines(DataAnalysisReportText(Input(ReportFigures{}, false, true)));
    ASSERT_EQ(lines.size(), 40u);
    for (int i : {3, 4, 7, 8, 17, 18, 19, 20}) EXPECT_EQ(lines[i].size(), 39u) << lines[i];
    for (int i = 9; i <= 13; ++i) EXPECT_EQ(lines[i].size(), 53u) << lines[i];
    // The sixteen lines of phases II to VII: 2 + 3 + 2 + 2 + 3 + 4.
    for (int i = 24; i <= 39; ++i) EXPECT_EQ(lines[i].size(), 69u) << lines[i];
}

// The make is decided by two flags, and John Deere wins when both are set. With neither, the
// combine line is omitted and not left blank, so the lines below it move up by one.
TEST(DataAnalysisReport, CombineLineFollowsTheMake) {
    struct Case {
        bool johnDeere, agLeader;
        std::string line;  // line 7, or the header-width line when there is no combine line
    };
    for (const Case& c : std::vector<Case>{{true, false, "Combine type               :           John Deere"},
                                           {true, true, "Combine type               :           John Deere"},
                                           {false, true, "Combine type               :           Ag Leader"},
                                           {false, false, "Header Width               :           20 feet head"}}) {
        SCOPED_TRACE(c.line);
        const std::vector<std::string> lines = SplitLines(DataAnalysisReportText(Input(kRun, c.johnDeere, c.agLeader)));
        // Index 6 holds the combine line, or the header width once the combine line is gone.
        EXPECT_EQ(lines[6], c.line);
        // 40 lines with a combine line, 39 without.
        EXPECT_EQ(lines.size(), c.johnDeere || c.agLeader ? 40u : 39u);
    }
}

TEST(DataAnalysisReport, WritesTheScratchCopyAndTheCopyBesideTheOutputWhenAsked) {
    for (bool copy : {true, false}) {
        SCOPED_TRACE(copy);
        // New folders for each pass: a field.dat left by the pass that asks for a copy would make
        // the pass without one fail.
        TempDir scratch, out;
        // The trailing space belongs to the test: the copy must still be named field.dat, with the
        // space dropped and the extension replaced.
        const std::string output = (out / "field.csv").string() + " ";
        const Outcome written = WriteDataAnalysisReport(Input(kRun, false, true), scratch.path(), output, copy);
        ASSERT_TRUE(written.ok) << written.message;
        // The text ends with its own CR LF and one more.
        EXPECT_EQ(ReadFile(scratch / kReportFile), std::string(kExpected) + "\r\n");
        // Checks both directions, that the copy appears when asked for and that it is absent
        // otherwise.
        EXPECT_EQ(std::filesystem::exists(out / "field.dat"), copy);
        if (copy) {
            EXPECT_EQ(ReadFile(out / "field.dat"), std::string(kExpected) + "\r\n");
        }
    }
}

// The order of the two writes matters to the user: when the copy beside the output fails, the
// scratch copy is already complete.
TEST(DataAnalysisReport, AFailureNamesTheFileAfterTheScratchCopyIsWritten) {
    TempDir scratch, out;
    // A plain file stands where the output path needs a folder. Opening anything below it fails
    // with ENOTDIR whatever rights the user running the tests has.
    WriteFile(out / "file", "");
    const std::string output = (out / "file" / "field.csv").string();
    const Outcome written = WriteDataAnalysisReport(Input(kRun, false, true), scratch.path(), output, true);
    EXPECT_FALSE(written.ok);
    // The message names the .dat copy that failed, not the .csv output the caller passed in, and
    // ends with the system's reason.
    EXPECT_EQ(written.message, "The data analysis report was not written in full. The file " +
                                   (out / "file" / "field.dat").string() + " cannot be written: " +
                                   testsupport::SystemErrorText(ENOTDIR) + ".");
    EXPECT_EQ(ReadFile(scratch / kReportFile), std::string(kExpected) + "\r\n");
}
