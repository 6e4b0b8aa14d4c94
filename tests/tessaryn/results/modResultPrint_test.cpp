/*
 * Tests how the result tables and the map are printed: parting cell texts into lines, the printed
 * date, the temporary file's name, and whole print jobs written to PDF. The text tests measure
 * with Width, ten units a character, so each expected break can be counted by hand. The job tests
 * run Begin, the pages and End on a QPdfWriter in a temporary directory, then let job and writer
 * go out of scope before the pdftest helpers read the file back. The job's lengths are twips,
 * which the tests turn into device pixels (by the resolution) or points (by 20).
 */
#include "tessaryn/results/modResultPrint.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QImage>
#include <QLocale>
#include <QMarginsF>
#include <QPdfWriter>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "PdfPages.h"
#include "TestSupport.h"

namespace {

using modResultPrint::CellLines;
using modResultPrint::SplitCellText;

// Ten units a character.
double Width(const QString& text) { return 10.0 * text.size(); }

// The width is inclusive: nine characters measure 90 and stay on one line in 90, and the sixteen
// characters of the Net Gain label fit 160 but not 150. A blank at position 1 is no place to
// split, so " ABCDEF" parts after its fourth character.
TEST(PrintCellTextSplit, TooWideTextsSplitAtABlankAtOrBeforeTheMiddle) {
    struct Case {
        const char* text;
        double width;
        const char* first;
        const char* second;  // nullptr: one line
    } cases[] = {
        {"Post only", 90, "Post only", nullptr},
        {"Net Gain\r\n($/ac)", 160, "Net Gain  ($/ac)", nullptr},
        // Line breaks become blanks; the middle is 8, the first blank from there down is 4.
        {"Net Gain\r\n($/ac)", 150, "Net", "Gain  ($/ac)"},
        {"Area not Treated", 100, "Area", "not Treated"},
        // Without a blank from position 2 to the middle, the text splits after the middle: 5, 3.5
        // rounded to 4 (even), 2.5 rounded to 2.
        {"ABCDEFGHIJ", 50, "ABCDE", "FGHIJ"},
        {"ABCDEFG", 50, "ABCD", "EFG"},
        {"ABCDE", 40, "AB", "CDE"},
        {" ABCDEF", 40, " ABC", "DEF"},
        {"AB CDEFGHIJKL", 50, "AB", "CDEFGHIJKL"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Only one split is made, whether or not the rest fits: "AB CDEFGHIJKL" leaves ten
        // characters, 100 units, on the second line of a cell 50 wide.
        const CellLines lines = SplitCellText(QString::fromUtf8(c.text), c.width, Width);
        EXPECT_EQ(lines.TwoLines, c.second != nullptr);
        EXPECT_EQ(lines.First.toStdString(), c.first);
        EXPECT_EQ(lines.Second.toStdString(), c.second ? c.second : "");
    }
    // The middle of these 402 characters is 201, and the search down from there finds its blank
    // only at position 2, the last place it may look. That leaves 400 characters for the second
    // line, which is cut.
    const CellLines longText = SplitCellText("A " + QString(400, QChar('x')), 10, Width);
    EXPECT_EQ(longText.First, "A");
    EXPECT_EQ(longText.Second.size(), 255) << "the second line holds at most 255 characters";
}

// The split around the middle is kept while both halves fit; otherwise words are gathered line by
// line. "Patch Spraying One Tactic" would leave 190 units on its second line, so it is filled
// anew: "Spraying One" needs 120 of the 100 units, while "One Tactic" takes exactly 100. An empty
// text still gives one empty line, not none.
TEST(PrintCellTextLines, TextsThatTwoLinesCannotHoldBreakAtBlanksIntoMoreLines) {
    struct Case {
        const char* text;
        double width;
        std::vector<std::string> lines;
    } cases[] = {
        {"Post only", 90, {"Post only"}},
        // Two lines around the middle where both fit, as before.
        {"Net Gain\r\n($/ac)", 150, {"Net", "Gain  ($/ac)"}},
        {"Area not Treated", 110, {"Area", "not Treated"}},
        // The second line would run past the cell: as many lines as the words need.
        {"Patch Spraying One Tactic", 100, {"Patch", "Spraying", "One Tactic"}},
        {"Pre then broadleaf post", 100, {"Pre then", "broadleaf", "post"}},
        // Without a blank before the middle the two lines would part a word.
        {"Management Units", 100, {"Management", "Units"}},
        // A single word wider than the cell is parted only where it has to be.
        {"Redstembroadleaf", 50, {"Redst", "embro", "adlea", "f"}},
        {"", 10, {""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::vector<std::string> lines;
        for (const QString& line : modResultPrint::CellTextLines(QString::fromUtf8(c.text), c.width, Width)) {
            EXPECT_LE(Width(line), c.width) << line.toStdString();
            lines.push_back(line.toStdString());
        }
        EXPECT_EQ(lines, c.lines);
    }
}

TEST(PrintedDate, TheLocalesLongDateAndTimeWithTheWholeYearAndTheSeconds) {
    const QDateTime when(QDate(2026, 12, 12), QTime(19, 54, 7));
    const std::string date = modResultPrint::GeneralDate(when);
    // Compared with the system locale's own long format, so the test holds whatever locale the
    // machine uses.
    EXPECT_EQ(date, QLocale::system().toString(when, QLocale::LongFormat).toStdString());
    EXPECT_NE(date.find("2026"), std::string::npos) << date;
    // Minutes and seconds are looked for with one non-digit between them; the hour is left out
    // because a locale may write 19 or 7.
    EXPECT_TRUE(std::regex_search(date, std::regex("54\\D07"))) << date;
}

// The "~new" goes between stem and extension, and the directory is kept. A target without an
// extension still gets .pdf.
TEST(PrintFileName, TheTemporaryFileSitsBesideTheTargetAndIsAPdf) {
    EXPECT_EQ(modResultPrint::TemporaryPdfName("/tmp/out/North field.pdf"),
              std::filesystem::path("/tmp/out/North field~new.pdf"));
    EXPECT_EQ(modResultPrint::TemporaryPdfName("/tmp/results"), std::filesystem::path("/tmp/results~new.pdf"));
}

// Some cells are left unset, and the labels hold line breaks, so printing this table also covers
// empty and wrapped cells.
modResultTables::ResultTable SmallTable() {
    modResultTables::ResultTable table;
    table.SetSize(3, 3);
    table.ColumnWidths = {1800, 998, 998};
    table.SetText(0, 1, "Uniform");
    table.SetText(0, 2, "Ultimate");
    table.SetText(1, 0, "Net Gain\r\n($/ac)");
    table.SetText(1, 1, "12.50    ");
    table.SetText(2, 0, "Yield Loss\r\n(%)");
    return table;
}

TEST(PrintJobTest, PagesInLandscapeWithFrameTablesAndMap) {
    testsupport::TempDir dir;
    const std::filesystem::path pdf = dir / "results.pdf";
    {
        QPdfWriter writer(QString::fromStdString(pdf.string()));
        // The pixel checks below use the same 600 dots to 1440 twips, so the two must change
        // together.
        writer.setResolution(600);
        // These three texts are looked for in the finished PDF: the first after "Tessaryn : ", the
        // second after "Scenario : ", the third as it stands.
        modResultPrint::PrintJob job(writer, {"Demo corn", "North field", "5/1/2024 10:00:00 AM"});
        ASSERT_TRUE(job.Begin());
        EXPECT_GT(job.W(), job.H()) << "landscape";
        EXPECT_NEAR(job.M(), 3 * job.LineHeight(), 1e-9);
        // The page font is 8.28 points: a line is about 8.28 x 20 x 1.2 twips.
        EXPECT_GT(job.LineHeight(), 8.28 * 20);
        // The bounds are 165.6 and 248.4 twips, around the estimate of 198.72, so the exact font
        // metrics do not matter.
        EXPECT_LT(job.LineHeight(), 8.28 * 20 * 1.5);
        EXPECT_GT(job.CellUnit(), job.LineHeight() * 4);
        EXPECT_TRUE(job.PrintGrid(SmallTable(), "Results : Summary"));
        EXPECT_TRUE(job.PrintGrid(SmallTable(), "Results : Management"));
        QRect mapPixels;
        EXPECT_TRUE(job.PrintMapPage([&](QPainter& painter, const QRect& pixels) {
            // Kept for the inset checks after the job; the red fill is looked for in the rendered
            // page.
            mapPixels = pixels;
            painter.fillRect(pixels, Qt::red);
        }));
        // Two tables and one map: each takes a page of its own.
        EXPECT_EQ(job.Pages(), 3);
        EXPECT_TRUE(job.End());
        // The map is inset 2M from every side of the page, in device pixels.
        const double toPixels = 600.0 / 1440;
        EXPECT_EQ(mapPixels.left(), static_cast<int>(std::lround(2 * job.M() * toPixels)));
        // The inset of 2M counts on both sides, hence 4M off the width.
        EXPECT_EQ(mapPixels.width(), static_cast<int>(std::lround((job.W() - 4 * job.M()) * toPixels)));
    }
    EXPECT_EQ(pdftest::PageCount(pdf), 3);
    // pdftotext gives "fi" as its ligature, so the scenario's name is looked for in part.
    const std::string text = pdftest::Text(pdf);
    for (const char* expected : {"Tessaryn : Demo corn", "Scenario : North", "5/1/2024 10:00:00 AM", "Page 1",
                                 "Page 3", "Results : Summary", "Results : Management", "Uniform", "12.50"})
        EXPECT_NE(text.find(expected), std::string::npos) << expected;
    const QImage map = pdftest::Page(pdf, 3);
    ASSERT_FALSE(map.isNull());
    EXPECT_GT(map.width(), map.height());
    EXPECT_EQ(map.pixelColor(map.width() / 2, map.height() / 2), QColor(Qt::red));
    // The inset is six line heights wide, so a point a fortieth of the way across should still be
    // outside the fill.
    EXPECT_EQ(map.pixelColor(map.width() / 40, map.height() / 2), QColor(Qt::white)) << "the margin";
}

// Every word of a printed table lies inside one column: headings and row labels wrap inside
// their cells instead of running into the next.
TEST(PrintJobTest, TableTextsStayInsideTheirColumns) {
    const std::vector<std::string> strategies = {"Uniform", "Ultimate", "Management Units", "Grower",
                                                 "Patch Spraying One Tactic", "Patch Spraying Two Tactics",
                                                 "Uniform Patch Tactic"};
    modResultTables::ResultTable table;
    table.SetSize(4, static_cast<int>(strategies.size()) + 1);
    // Column 0 belongs to the row labels, so the strategies start at column 1.
    for (size_t k = 0; k < strategies.size(); ++k) table.SetText(0, static_cast<int>(k) + 1, strategies[k]);
    table.SetText(0, 0, "% of Field");
    table.SetText(1, 0, "Pre then broadleaf post");
    table.SetText(2, 0, "Redstem broadleaf and a long name");
    table.SetText(3, 0, "Herbicide Use\r\n(lb ai/ac)");
    table.SetText(1, 5, "100.00    ");

    testsupport::TempDir dir;
    const std::filesystem::path pdf = dir / "table.pdf";
    std::vector<double> edges;  // points from the page's left edge
    double tableTop = 0, frameBottom = 0;
    {
        QPdfWriter writer(QString::fromStdString(pdf.string()));
        writer.setResolution(600);
        // Without margins the job's coordinates start at the page's edge, as the word positions
        // read from the PDF do.
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        modResultPrint::PrintJob job(writer, {"Demo corn", "North field", "today"});
        ASSERT_TRUE(job.Begin());
        ASSERT_TRUE(job.PrintGrid(table, "Results : Management"));
        ASSERT_TRUE(job.End());
        double x = 3 * job.M();
        edges.push_back(x / 20);
        for (int c = 0; c < table.Cols(); ++c) {
            // The label column is one and a half cell units wide, the others one. Eight columns
            // give nine edges.
            x += c == 0 ? 1.5 * job.CellUnit() : job.CellUnit();
            edges.push_back(x / 20);
        }
        tableTop = 6 * job.M() / 20;
        frameBottom = (job.H() - job.M()) / 20;
    }
    std::set<std::string> printed;
    for (const pdftest::Word& word : pdftest::Words(pdf, 1)) {
        // Headings above the table and texts below the frame are not bound to columns.
        if (word.top < tableTop || word.bottom > frameBottom) continue;
        SCOPED_TRACE(word.text);
        printed.insert(word.text);
        EXPECT_GT(word.left, edges.front());
        EXPECT_LT(word.right, edges.back());
        for (const double edge : edges) EXPECT_FALSE(word.left < edge && word.right > edge) << "crosses " << edge;
    }
    // Finding these words whole shows that wrapping did not part them, and also that the loop
    // above did not simply skip everything.
    for (const char* whole : {"Management", "Units", "Spraying", "Tactics", "broadleaf", "(lb", "100.00"})
        EXPECT_TRUE(printed.count(whole)) << whole;
}

TEST(PrintJobTest, AFileThatCannotBeWrittenFailsTheBeginning) {
    testsupport::TempDir dir;
    // The directory "missing" is never made, so the file cannot be opened.
    QPdfWriter writer(QString::fromStdString((dir / "missing" / "results.pdf").string()));
    modResultPrint::PrintJob job(writer, {"Demo corn", "North field", "today"});
    EXPECT_FALSE(job.Begin());
    // After a failed Begin the later calls must report failure too, not print.
    EXPECT_FALSE(job.PrintGrid(SmallTable(), "Results : Summary"));
    EXPECT_FALSE(job.End());
}

}  // namespace
