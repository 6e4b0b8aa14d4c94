/*
 * Exercises the window that appends further years to an existing grid file. Picking the grid file
 * fills in its bounds, Retrieve locks the choices, Compute adds a count and a mean column for an
 * input and renews the ticked exports, and Open Summary File shows the result. The fixture builds
 * a small grid file and answers the dialogs. Much of the work goes into runs that stop halfway, by
 * a failed step, Cancel or a killed process: the grid file's bytes are compared before and after
 * to show that it stays as it was until a year is completely added.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <deque>

#include "FaultInjection.h"
#include "OldGridFixture.h"
#include "StagingLinks.h"
#include "TestSupport.h"
#include "corvanel/common/modExcel.h"
#include "corvanel/gridfile/frmMakeSummaryFileYes.h"

namespace {

// The append window with a grid file of 4 x 5 cells of 100 ft made from scratch from a first
// year's yields; file dialogs answer from the queue `chosen` (empty: cancelled).
class AppendWindow : public ::testing::Test {
protected:
    void SetUp() override {
        // Titles are kept so a test can tell which dialog was asked for; paths leave the queue in
        // the order of the clicks.
        forms::SetFileDialogHandler([this](const forms::FileDialogCall& call) -> std::optional<std::string> {
            titles.push_back(call.title);
            if (chosen.empty()) return std::nullopt;
            std::string next = chosen.front();
            chosen.pop_front();
            return next;
        });
        // The two points lie in opposite corners, so year 1 fills cells (1,1) with 100 and (4,5)
        // with 50 and leaves the 18 others empty.
        gridtest::WriteWorkbook(dir / "year1.xlsx", "Longitude;Latitude;Yield|-96.001;40;100|-96;40.001;50");
        gridtest::MakeOldGridFile(dir / "year1.xlsx", 1, {"-96.001", "-96", "40", "40.001"}, "100", false,
                                  dir / "scratch", grid);
        // For cell (1,1) 80 and 90 give count 2 and mean 85; 70 goes to (4,5). The longitude -95.9
        // lies east of the grid's edge at -96, so of four points one is out of bounds.
        gridtest::WriteWorkbook(dir / "year2.xlsx",
                                "Longitude;Latitude;Yield 2|-96.001;40;80|-96.001;40;90|-96;40.001;70|-95.9;40;1");
    }
    void TearDown() override {
        // The handlers point into the fixture, so they are withdrawn before the windows close and
        // before its members are destroyed.
        forms::SetDefaultTestHandlers();
        forms::UnloadAll();
        modExcel::QuitExcel();
    }

    frmMakeSummaryFileYes& Window() {
        auto& w = forms::Form<frmMakeSummaryFileYes>();
        forms::ShowForm(w);
        return w;
    }
    template <class T = QPushButton>
    T* Find(const char* name) {
        // The window is asked for anew at each call, so the lookup also works after Refresh or a
        // new session has replaced it.
        T* control = forms::Form<frmMakeSummaryFileYes>().findChild<T*>(name);
        EXPECT_NE(control, nullptr) << name;
        return control;
    }
    void Click(const char* name) { Find<QAbstractButton>(name)->click(); }
    // Closes the window and quits the spreadsheet, as the end of a session does.
    void EndSession() {
        forms::UnloadAll();
        // Without the flush the old window could still be there when the next session asks for
        // one.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        modExcel::QuitExcel();
        boxes.clear();
    }
    bool ToldDone() const {
        for (const auto& call : boxes.calls())
            if (call.text.find("is done") != std::string::npos) return true;
        return false;
    }
    void Type(const char* name, const char* text) { Find<QLineEdit>(name)->setText(text); }
    QString TextOf(const char* name) { return Find<QLineEdit>(name)->text(); }
    bool Shown(const char* name) { return Find(name)->isVisibleTo(&forms::Form<frmMakeSummaryFileYes>()); }
    // Picks the grid file, browses the second year as input 01 and runs Retrieve.
    void Retrieved() {
        // The grid file comes first because its browse button is clicked first. Retrieved checks
        // nothing about the outcome: a caller reads the boxes or buttons to learn whether Retrieve
        // worked.
        chosen = {grid.string(), (dir / "year2.xlsx").string()};
        Window();
        Click("imgInputSummaryFileMGFY");
        Click("imgBrowse01MGFY");
        Type("txtZColumn01MGFY", "1");
        Click("cmdRetMinMaxLatLongMGFY");
    }

    // Members are built in the order of declaration, and scratch and grid both take their paths
    // from dir, so dir has to stay ahead of them.
    testsupport::TempDir dir;
    testsupport::ScopedEnv scratch{"CORVANEL_SCRATCH", (dir / "scratch").string()};
    testsupport::MessageRecorder boxes;
    std::deque<std::string> chosen;
    std::vector<std::string> titles;
    const std::filesystem::path grid = dir / "grid.xlsx";
};

}  // namespace

TEST_F(AppendWindow, ASecondYearIsAddedToTheGridFileAndItsExportsAreRenewed) {
    // Compute replaces the grid file, so the script needs a copy of the old one to compare cell by
    // cell.
    std::filesystem::copy_file(grid, dir / "before.xlsx");
    chosen = {grid.string(), (dir / "year2.xlsx").string()};
    Window();
    Click("imgInputSummaryFileMGFY");
    ASSERT_TRUE(boxes.calls().empty()) << boxes.last();
    EXPECT_EQ(titles.front(), "Browse grid file");
    EXPECT_EQ(TextOf("txtSummaryFileMGFY").toStdString(), grid.string());
    // Spacing, bounds and unit come from the picked grid file; nothing was typed, and the new year
    // has to fit that grid.
    EXPECT_EQ(TextOf("txtSpacingEWMGFY"), "100");
    EXPECT_EQ(TextOf("txtMinLongMGFY"), "-96.001");
    EXPECT_EQ(TextOf("txtMaxLatMGFY"), "40.001");
    EXPECT_EQ(Find<QLabel>("lblUnitOutputMGFY")->text(), "Feet");
    Click("imgBrowse01MGFY");
    EXPECT_TRUE(Find<QLineEdit>("txtInputFile01MGFY")->isReadOnly());
    Type("txtZColumn01MGFY", "1");
    Find<QCheckBox>("chkDBFMGFY")->setChecked(true);
    Find<QCheckBox>("chkCSVMGFY")->setChecked(true);

    Click("cmdRetMinMaxLatLongMGFY");
    ASSERT_TRUE(boxes.calls().empty()) << boxes.last();
    EXPECT_FALSE(Find("cmdRetMinMaxLatLongMGFY")->isEnabled());
    EXPECT_FALSE(Find<QLineEdit>("txtZColumn01MGFY")->isEnabled());
    EXPECT_FALSE(Find<QToolButton>("imgBrowse01MGFY")->isEnabled());

    Click("cmdComputeGrid01MGFY");
    ASSERT_EQ(boxes.last(), "The first summary file is done");
    EXPECT_EQ(boxes.calls().back().title, "Making Summary File");
    // The total includes the point outside: 4 read, 1 of them at -95.9, 3 used.
    EXPECT_EQ(Find<QLabel>("lblOutOfBound01MGFY")->text(), "1");
    EXPECT_EQ(Find<QLabel>("lblTotalPoint01MGFY")->text(), "4");
    EXPECT_FALSE(Shown("cmdComputeGrid01MGFY"));
    EXPECT_TRUE(Shown("cmdComputeGrid02MGFY"));

    // The script compares the first ten columns of rows 1 to 21 with the copy, then expects
    // columns 11 and 12 to hold the new year: 1, 100, 2, 85 in row 2. Row 20 of the report has a
    // fill and row 19 none, and the exports must carry both years.
    const std::string checked = testsupport::RunPython(R"py(
import sys, openpyxl, dbfread
old = openpyxl.load_workbook(sys.argv[2])["Summary File"]
wb = openpyxl.load_workbook(sys.argv[1])
ws = wb["Summary File"]
for r in range(1, 22):
    for c in range(1, 11):
        a, b = old.cell(row=r, column=c), ws.cell(row=r, column=c)
        assert a.value == b.value, (r, c, a.value, b.value)
        if r > 1 and c < 10:
            assert a.number_format == b.number_format, (r, c, a.number_format, b.number_format)
assert ws.freeze_panes == "A2", ws.freeze_panes
assert [c.value for c in ws[1]][8:12] == ["Counts", "Yield", "Counts", "Yield 2"], [c.value for c in ws[1]][8:12]
assert [c.value for c in ws[2]][8:12] == [1, 100, 2, 85] and [c.value for c in ws[21]][8:12] == [1, 50, 1, 70]
assert all(ws.cell(row=r, column=11).value is None for r in range(3, 21))
assert all(ws.cell(row=1, column=c).font.b and ws.cell(row=1, column=c).alignment.horizontal == "center" for c in range(1, 13))
assert ws["J2"].number_format == "0.00" and ws["L2"].number_format == "0.00" and ws["K2"].number_format == "General"
assert all(ws.column_dimensions[c].width for c in "ABCDEFGHIJKL"), "columns fitted"
assert ws.max_row == 21
rep = wb["MinMaxLatLong"]
assert rep["A19"].value == "File 1" and rep["A20"].value == "File 2" and rep["B20"].value == sys.argv[3]
assert rep.row_dimensions[19].fill.fill_type is None and rep.row_dimensions[20].fill.fill_type == "solid"
records = list(dbfread.DBF(sys.argv[4]))
assert len(records) == 20 and list(records[0].values())[8:12] == [1, 100, 2, 85], list(records[0].values())
lines = open(sys.argv[5]).read().splitlines()
assert len(lines) == 21 and lines[0].endswith("Counts,Yield,Counts,Yield 2"), lines[0]
assert lines[1].endswith(",1,100.00,2,85.00"), lines[1]
print("ok")
)py",
                                                       {grid.string(), (dir / "before.xlsx").string(),
                                                        (dir / "year2.xlsx").string(), (dir / "grid.dbf").string(),
                                                        (dir / "grid.csv").string()});
    EXPECT_EQ(checked, "ok\n");

    Click("cmdOpenSummaryFileMGFY");
    ASSERT_TRUE(modExcel::ExcelApp.has_value());
    EXPECT_EQ(modExcel::ExcelApp->ActiveWorkbook().FullName(), grid);
    EXPECT_EQ(modExcel::ExcelApp->ActiveSheet().Name(), "Summary File");
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(forms::IsLoaded<frmMakeSummaryFileYes>());
}

TEST_F(AppendWindow, StepsOutOfOrderOrIncompleteAreRefused) {
    Window();
    // Nothing is filled in yet, so the refusals name what is lacking: files for Retrieve, the grid
    // file for Open Summary File and, once a column is typed, the source for Compute.
    Click("cmdRetMinMaxLatLongMGFY");
    EXPECT_EQ(boxes.last(), "Please browse input and output data file(s)");
    EXPECT_EQ(boxes.calls().back().title, QCoreApplication::applicationName().toStdString());
    Click("cmdOpenSummaryFileMGFY");
    EXPECT_EQ(boxes.last(), "Please browse input grid file and the other files");
    Type("txtZColumn01MGFY", "1");
    Click("cmdComputeGrid01MGFY");
    EXPECT_EQ(boxes.last(), "Please browse source file.");

    chosen = {grid.string(), (dir / "year2.xlsx").string()};
    Click("imgInputSummaryFileMGFY");
    Type("txtZColumn01MGFY", "");
    Click("cmdRetMinMaxLatLongMGFY");
    EXPECT_EQ(boxes.last(), "Please browse the file(s). Or Enter the columns .Or Make sure to browse the files in order.");
    Click("imgBrowse01MGFY");
    Type("txtZColumn01MGFY", "11");
    Click("cmdRetMinMaxLatLongMGFY");
    EXPECT_NE(boxes.last().find("whole number from 1 to 10"), std::string::npos) << boxes.last();
    EXPECT_TRUE(Find("cmdRetMinMaxLatLongMGFY")->isEnabled());
    Type("txtZColumn01MGFY", "1");
    // The entries are complete now, so what remains to be refused is the order: Retrieve has not
    // run with them.
    Click("cmdComputeGrid01MGFY");
    EXPECT_NE(boxes.last().find("Retrieve Min Max Lat Long"), std::string::npos) << boxes.last();
    EXPECT_EQ(boxes.calls().back().title, "Error Message");

    Click("cmdRetMinMaxLatLongMGFY");
    Click("cmdComputeGrid01MGFY");
    ASSERT_EQ(boxes.last(), "The first summary file is done");
    Click("cmdComputeGrid02MGFY");
    EXPECT_EQ(boxes.last(), "Please browse source file.");
    EXPECT_FALSE(std::filesystem::exists(dir / "grid.dbf"));
}

TEST_F(AppendWindow, AGridFileThatCannotBeExtendedIsRefusedAtPick) {
    // A readable workbook, but a list of points and not a grid file, so it gets a different
    // message from the old format below.
    gridtest::WriteWorkbook(dir / "points.xlsx", "Longitude;Latitude;Yield|-96;40;1");
    testsupport::WriteFile(dir / "old.xls", std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + std::string(504, '\0'));
    chosen = {grid.string(), (dir / "points.xlsx").string(), (dir / "old.xls").string()};
    Window();
    Click("imgInputSummaryFileMGFY");
    ASSERT_TRUE(boxes.calls().empty()) << boxes.last();

    Click("imgInputSummaryFileMGFY");
    EXPECT_EQ(boxes.last(), "Please check your input grid file");
    EXPECT_EQ(boxes.calls().back().title, "Error Message");
    // A refused pick clears the name, so a later step cannot use the previous grid file by
    // mistake; the spacing shown from the earlier pick stays.
    EXPECT_TRUE(TextOf("txtSummaryFileMGFY").isEmpty());
    EXPECT_EQ(TextOf("txtSpacingNSMGFY"), "100");

    Click("imgInputSummaryFileMGFY");
    EXPECT_NE(boxes.last().find("save it as an .xlsx workbook"), std::string::npos) << boxes.last();
    EXPECT_TRUE(TextOf("txtSummaryFileMGFY").isEmpty());

    // One path for two clicks: the second dialog finds the queue empty and counts as cancelled,
    // which clears the name just as a refusal does.
    chosen = {grid.string()};
    Click("imgInputSummaryFileMGFY");
    Click("imgInputSummaryFileMGFY");  // cancelled
    EXPECT_TRUE(TextOf("txtSummaryFileMGFY").isEmpty());
    EXPECT_EQ(TextOf("txtMinLatMGFY"), "40");
    EXPECT_FALSE(modExcel::ExcelApp.has_value());
}

TEST_F(AppendWindow, FailingStepsAreReportedAndLeaveTheGridFileAndTheButtonsAsTheyWere) {
    const std::string before = testsupport::ReadFile(grid);
    // Moved away before it is browsed: the dialog hands over the name regardless, so it is up to
    // Retrieve to report the gap.
    std::filesystem::rename(dir / "year2.xlsx", dir / "away.xlsx");
    Retrieved();
    EXPECT_EQ(boxes.calls().back().title, "Error Message");
    EXPECT_NE(boxes.last().find("year2.xlsx"), std::string::npos) << boxes.last();
    EXPECT_TRUE(Find("cmdRetMinMaxLatLongMGFY")->isEnabled());
    EXPECT_TRUE(Find<QLineEdit>("txtZColumn01MGFY")->isEnabled());
    EXPECT_EQ(testsupport::ReadFile(grid), before);

    std::filesystem::rename(dir / "away.xlsx", dir / "year2.xlsx");
    Click("cmdRetMinMaxLatLongMGFY");
    ASSERT_FALSE(Find("cmdRetMinMaxLatLongMGFY")->isEnabled()) << boxes.last();
    EXPECT_EQ(testsupport::ReadFile(grid), before) << "Retrieve writes nothing";
    // Compute reads the input again, so its loss after a good Retrieve must be reported and the
    // first button must stay.
    std::filesystem::remove(dir / "year2.xlsx");
    Click("cmdComputeGrid01MGFY");
    EXPECT_EQ(boxes.calls().back().title, "Error Message");
    EXPECT_NE(boxes.last().find("year2.xlsx"), std::string::npos) << boxes.last();
    EXPECT_TRUE(Shown("cmdComputeGrid01MGFY"));
    EXPECT_FALSE(Shown("cmdComputeGrid02MGFY"));
    EXPECT_EQ(testsupport::ReadFile(grid), before);
    for (const auto& call : boxes.calls()) EXPECT_EQ(call.text.find("is done"), std::string::npos);

    Click("cmdRefreshFormMGFY");
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(TextOf("txtSummaryFileMGFY").isEmpty());
    EXPECT_TRUE(Find("cmdRetMinMaxLatLongMGFY")->isEnabled());
    EXPECT_TRUE(Shown("cmdComputeGrid01MGFY"));
}

TEST_F(AppendWindow, NumbersKeepTheDecimalPointUnderADecimalCommaLocale) {
    testsupport::ScopedDecimalCommaLocale comma;
    if (!comma.ok()) GTEST_SKIP() << "no decimal-comma locale on this system";
    Retrieved();
    EXPECT_EQ(TextOf("txtMinLongMGFY"), "-96.001");
    Find<QCheckBox>("chkCSVMGFY")->setChecked(true);
    Click("cmdComputeGrid01MGFY");
    ASSERT_EQ(boxes.last(), "The first summary file is done");
    const std::string csv = testsupport::ReadFile(dir / "grid.csv");
    const std::string second = csv.substr(csv.find('\n') + 1);
    // The row is cut at its line end, so the comparison covers it whole: year 1 gives 1,100.00 and
    // year 2 gives 2,85.00 with decimal points.
    EXPECT_EQ(second.substr(0, second.find_first_of("\r\n")), "1,1,-96.001000,40.000000,0.00,0.00,0.00,0.00,1,100.00,2,85.00")
        << csv.substr(0, 200);
}

// A link someone left at the name the grid file's copy is written under: Compute replaces it,
// the file it named stays as it was, and the grid file itself is opened as the summary file.
TEST_F(AppendWindow, ALinkAtTheGridFilesCopyIsNeitherWrittenThroughNorMadeTheGridFile) {
    stagingtest::Outside outside;
    // The link must be in place before Compute starts, at the very name StagingName gives for this
    // grid file; otherwise the test would meet no link.
    outside.Plant(stagingtest::Planted::LinkToFile, files::StagingName(files::Staging::GridAppending, grid));
    Retrieved();
    ASSERT_TRUE(boxes.calls().empty()) << boxes.last();
    Click("cmdComputeGrid01MGFY");
    ASSERT_EQ(boxes.last(), "The first summary file is done");
    EXPECT_EQ(outside.Changed(), "");
    // Moving the copy over the grid file would turn it into a link if the planted one had been
    // kept.
    EXPECT_FALSE(std::filesystem::is_symlink(grid));
    Click("cmdOpenSummaryFileMGFY");
    ASSERT_TRUE(modExcel::ExcelApp.has_value());
    EXPECT_EQ(modExcel::ExcelApp->ActiveWorkbook().FullName(), grid);
    // Column 12 holds the new mean: eight position columns, then count and mean for each of two
    // years.
    EXPECT_EQ(modExcel::ExcelApp->ActiveSheet().Cells(1, 12).ValueAsText().value_or(""), "Yield 2");
}

// However a run ends before a year's columns are written (Retrieve failed, the window closed, a
// Compute failed or refused), the grid file is byte for byte as it was, nothing is told done, and
// Open Summary File shows it without calling it saved.
TEST_F(AppendWindow, ARunEndedBeforeAYearIsAddedLeavesTheGridFileAsItWas) {
    const std::string before = testsupport::ReadFile(grid);
    // This file is both an input and the name of the CSV export of grid.xlsx, which is the clash
    // the fourth case needs.
    testsupport::WriteFile(dir / "grid.csv", "Longitude,Latitude,Yield\r\n-96.001,40,80\r\n");
    const std::string unchanged = "The workbook " + grid.string() + " is unchanged. Open it with your spreadsheet program.";
    const struct {
        const char* name;
        const char* input;                 // input 01, a copy of year2.xlsx but for grid.csv
        std::function<void()> afterRetrieve;  // then Compute, unless it closed the window
    } cases[] = {
        {"Retrieve failed: its input gone", "gone.xlsx", [] {}},
        {"Retrieve, then Cancel", "year.xlsx",
         [this] {
             // Cancel asks before closing, so the Yes has to be queued ahead of the click.
             boxes.Queue(forms::Answer::Yes);
             Click("cmdCancelMGFY");
         }},
        {"Compute failed: its input gone", "year.xlsx", [this] { std::filesystem::remove(dir / "year.xlsx"); }},
        {"Compute refused: its export would be its input", "grid.csv",
         [this] { Find<QCheckBox>("chkCSVMGFY")->setChecked(true); }},
        {"Compute failed: its export cannot be written", "year.xlsx",
         [this] {
             // A folder at the export's name means no file can be written there.
             std::filesystem::create_directory(dir / "grid.dbf");
             Find<QCheckBox>("chkDBFMGFY")->setChecked(true);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::copy_file(dir / "year2.xlsx", dir / "year.xlsx", std::filesystem::copy_options::overwrite_existing);
        if (std::string(c.input) == "gone.xlsx") std::filesystem::remove(dir / "year.xlsx");
        chosen = {grid.string(), (dir / (std::string(c.input) == "gone.xlsx" ? "year.xlsx" : c.input)).string()};
        Window();
        Click("imgInputSummaryFileMGFY");
        Click("imgBrowse01MGFY");
        Type("txtZColumn01MGFY", "1");
        Click("cmdRetMinMaxLatLongMGFY");
        c.afterRetrieve();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (forms::IsLoaded<frmMakeSummaryFileYes>()) {
            // An enabled Retrieve button means Retrieve failed, and Compute is then skipped. After
            // Cancel the window is gone and this block does not run.
            if (!Find("cmdRetMinMaxLatLongMGFY")->isEnabled()) Click("cmdComputeGrid01MGFY");
            EXPECT_EQ(boxes.calls().back().title, "Error Message");
            Click("cmdOpenSummaryFileMGFY");
            EXPECT_EQ(boxes.last(), unchanged);
        }
        EXPECT_FALSE(ToldDone());
        EXPECT_EQ(testsupport::ReadFile(grid), before);
        EXPECT_FALSE(std::filesystem::exists(files::StagingName(files::Staging::GridAppending, grid)));
        EndSession();
        // remove also deletes an empty folder and accepts a name that does not exist, so it suits
        // the other cases too.
        std::filesystem::remove(dir / "grid.dbf");
    }
}

// A Compute killed before its copy replaces the grid file leaves the grid file byte for byte as
// it was, and the next session adds the year.
TEST_F(AppendWindow, AComputeKilledLeavesTheGridFileAsItWas) {
    const std::string before = testsupport::ReadFile(grid);
    testsupport::WriteFile(dir / "grid.csv", "an earlier export");
    const std::filesystem::path prepared = dir / "scratch" / modGridWorkbook::PreparedInputName;
    // With a limit of 1 byte the process dies while writing its first file, before the prepared
    // input exists; 4096 bytes let the small input pass but not the copy. In the third case no
    // limit applies and the kill comes from the message handler.
    const struct {
        const char* name;
        rlim_t fileSize;  // a write past it kills the child; 0: no limit
        bool prepared;    // the input was prepared before the kill
    } cases[] = {
        {"while the input is prepared", 1, false},
        {"while the grid file's copy is written", 4096, true},
        {"with the copy whole, at the question on the earlier export", 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A prepared input left from the case before would make the check further down pass or
        // fail for the wrong reason.
        std::filesystem::remove(prepared);
        Retrieved();
        ASSERT_TRUE(boxes.calls().empty()) << boxes.last();
        Find<QCheckBox>("chkCSVMGFY")->setChecked(true);
        // The kill happens in a child process, which has its own memory but shares the files on
        // disk, so the test can look at what a killed run leaves.
        const testsupport::ChildOutcome outcome = testsupport::RunInPreparedChild(
            {},
            [&] {
                const rlimit noCore{0, 0}, limit{c.fileSize, c.fileSize};
                // The default action of SIGXFSZ ends the process; if the signal were ignored, the
                // write would return an error and Compute could report it and tidy up.
                std::signal(SIGXFSZ, SIG_DFL);
                return ::setrlimit(RLIMIT_CORE, &noCore) == 0 &&
                       (c.fileSize == 0 || ::setrlimit(RLIMIT_FSIZE, &limit) == 0);
            },
            [&] {
                forms::SetMessageHandler([](const forms::MessageBoxCall& call) {
                    // SIGKILL cannot be caught, so no destructor or handler gets to clean up.
                    if (call.text.find("exists already") != std::string::npos) ::raise(SIGKILL);
                    return forms::FirstAnswer(call.buttons);
                });
                Click("cmdComputeGrid01MGFY");
                return testsupport::StepOutcome{true, "not killed"};
            });
        EXPECT_FALSE(outcome.finished) << outcome.step.message;
        EXPECT_EQ(testsupport::ReadFile(grid), before);
        EXPECT_EQ(std::filesystem::exists(prepared), c.prepared);
        EndSession();
    }
    Retrieved();
    Click("cmdComputeGrid01MGFY");
    EXPECT_EQ(boxes.last(), "The first summary file is done");
    EXPECT_NE(testsupport::ReadFile(grid), before);
}

// A year whose first session was closed after Retrieve is added in a second session with another
// one: each added file has one report row, numbered by its place in the run, over its columns.
TEST_F(AppendWindow, AYearAddedInASecondSessionHasOneReportRowOverItsColumns) {
    gridtest::WriteWorkbook(dir / "year3.xlsx", "Longitude;Latitude;Yield 3|-96;40.001;60");
    Retrieved();
    // The first session ends after Retrieve, so year 2 must leave no trace: a report row written
    // that early would appear twice after the second session.
    boxes.Queue(forms::Answer::Yes);
    Click("cmdCancelMGFY");
    EndSession();

    chosen = {grid.string(), (dir / "year2.xlsx").string(), (dir / "year3.xlsx").string()};
    Window();
    Click("imgInputSummaryFileMGFY");
    Click("imgBrowse01MGFY");
    Type("txtZColumn01MGFY", "1");
    Click("imgBrowse02MGFY");
    Type("txtZColumn02MGFY", "1");
    Click("cmdRetMinMaxLatLongMGFY");
    Click("cmdComputeGrid01MGFY");
    ASSERT_EQ(boxes.last(), "The first summary file is done");
    Click("cmdComputeGrid02MGFY");
    ASSERT_EQ(boxes.last(), "The second summary file is done");
    Click("cmdOpenSummaryFileMGFY");
    EXPECT_EQ(boxes.last(), "The workbook is saved as " + grid.string() + ". Open it with your spreadsheet program.");

    // Row 22 must be empty, so there are three report rows for three files, with a solid fill on
    // row 20 alone. The seventh heading, in column 15, must be empty too, since two columns per
    // file end at 14.
    const std::string checked = testsupport::RunPython(R"py(
import sys, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
rep, ws = wb["MinMaxLatLong"], wb["Summary File"]
rows = [[c.value for c in rep[r]][:2] for r in range(19, 23)]
assert rows == [["File 1", sys.argv[2]], ["File 2", sys.argv[3]], ["File 3", sys.argv[4]], [None, None]], rows
grey = [r for r in range(19, 23) if rep.cell(row=r, column=1).fill.fill_type == "solid"]
assert grey == [20], grey
heads = [c.value for c in ws[1]][8:15]
assert heads == ["Counts", "Yield", "Counts", "Yield 2", "Counts", "Yield 3", None], heads
print("ok")
)py",
                                                       {grid.string(), (dir / "year1.xlsx").string(),
                                                        (dir / "year2.xlsx").string(), (dir / "year3.xlsx").string()});
    EXPECT_EQ(checked, "ok\n");
}
