/*
 * Runs the from-scratch window as a user would: input workbooks are browsed, the extent step
 * computes the bounds, a compute step per input adds its columns, and Open Summary File puts the
 * result at the output name. The helpers answer dialogs and message boxes, and the tests read the
 * boxes, the controls and the files on disk to see what happened. The steps depend on each other's
 * order, so several tests click too early, break an input between two steps or name an impossible
 * output, and check that nothing was written or lost.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QUrl>
#include <deque>

#include "GridTestSupport.h"
#include "TestSupport.h"
#include "corvanel/common/modExcel.h"
#include "corvanel/gridfile/frmMakeSummaryFileNo.h"

namespace {

// Answers every message box (recording it) and every file dialog from a queue of paths; export
// replacement questions get the answer given.
class Person {
public:
    // The handlers capture this, so the object has to stay in place while they are installed.
    // Paths are handed out in the order they were queued, and an empty queue acts as a cancelled
    // dialog.
    explicit Person(forms::Answer replace = forms::Answer::Yes) : replace_(replace) {
        AnswerBoxes();
        forms::SetFileDialogHandler([this](const forms::FileDialogCall&) -> std::optional<std::string> {
            if (paths.empty()) return std::nullopt;
            std::string next = paths.front();
            paths.pop_front();
            return next;
        });
        // Takes the place of the desktop's own program: the path is noted in shown and success is
        // reported, so a test can tell what would have been opened.
        sheet::SetDesktopHandler([this](const std::filesystem::path& path) {
            shown = path;
            return true;
        });
    }
    // The handlers go first because they point into this object; the windows and the spreadsheet
    // are closed afterwards without calling back into it.
    ~Person() {
        forms::SetDefaultTestHandlers();
        sheet::SetDesktopHandler(nullptr);
        forms::UnloadAll();
        modExcel::QuitExcel();
    }
    std::string last() const { return calls.empty() ? std::string() : calls.back().text; }
    void AnswerReplace(forms::Answer replace) { replace_ = replace; }
    // Answers the boxes again after the real ones were shown for a while.
    void AnswerBoxes() {
        forms::SetMessageHandler([this](const forms::MessageBoxCall& call) {
            calls.push_back(call);
            // replace_ is read when the box appears, so AnswerReplace takes effect without
            // installing the handler again. Other boxes get the first of their buttons.
            if (call.text.find("exists already") != std::string::npos) return replace_;
            return forms::FirstAnswer(call.buttons);
        });
    }

    std::vector<forms::MessageBoxCall> calls;
    std::deque<std::string> paths;
    std::filesystem::path shown;

private:
    forms::Answer replace_;
};

// findChild matches the class as well as the object name, so anything other than a push button has
// to be asked for by its own type or a base of it. A failed search reports the name that was
// looked for.
template <class T = QPushButton>
T* Find(QWidget& window, const char* name) {
    T* control = window.findChild<T*>(name);
    EXPECT_NE(control, nullptr) << name;
    return control;
}

// QAbstractButton covers push, tool, radio and check buttons alike. click() does nothing on a
// disabled button, so a click after a lock has no effect.
void Click(QWidget& window, const char* name) { Find<QAbstractButton>(window, name)->click(); }

// setText also changes a read-only or disabled box, which lets tests put in a value that a person
// could no longer type.
void Type(QWidget& window, const char* name, const char* text) { Find<QLineEdit>(window, name)->setText(text); }

// A window with two input files browsed (1 and 2 Z columns), the output browsed and 100 ft cells.
frmMakeSummaryFileNo& FilledWindow(Person& person, const testsupport::TempDir& dir, const std::string& output) {
    // Bars separate rows and semicolons cells. The first two yields share a place, so their cell
    // holds count 2 and mean (100 + 200) / 2 = 150; the 50 falls into the opposite corner, and the
    // last row has a place but no yield.
    gridtest::WriteWorkbook(dir / "yield.xlsx",
                            "Longitude;Latitude;Yield|-96.001;40;100|-96.001;40;200|-96;40.001;50|-96.0005;40.0005;");
    // The soil file holds two gaps: an empty OM, where pH 7.5 still counts, and a latitude of n/a,
    // which makes that row malformed.
    gridtest::WriteWorkbook(dir / "soil.xlsx",
                            "Longitude;Latitude;pH;OM|-96.001;40;6.5;3|-96;40.001;7.5;|-96.0005;n/a;7;2");
    person.paths = {(dir / "yield.xlsx").string(), (dir / "soil.xlsx").string(), output};
    auto& w = forms::Form<frmMakeSummaryFileNo>();
    forms::ShowForm(w);
    Click(w, "imgBrowse01MSFN");
    Type(w, "txtZColumn01MSFN", "1");
    Click(w, "imgBrowse02MSFN");
    Type(w, "txtZColumn02MSFN", "2");
    Click(w, "imageBrowseOutputDataFileMGFN");
    // At latitude 40, 0.001 degrees is about 280 ft east to west and 364 ft north to south. Steps
    // of 100 ft from the minimum corner therefore run 0 to 300 and 0 to 400, which gives the 4 x 5
    // cells the first test expects.
    Type(w, "txtLengthOfGridEWMSFN", "100");
    Type(w, "txtLengthOfGridNSMSFN", "100");
    return w;
}

void FlushDeletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

}  // namespace

TEST(frmMakeSummaryFileNo, TwoInputWorkbooksBecomeTheSavedGridFileWithItsExports) {
    testsupport::TempDir dir;
    // Destruction runs in reverse: Person closes the windows first, then the environment setting
    // is released, and the folder object goes last, when the windows no longer use its files.
    testsupport::ScopedEnv scratch("CORVANEL_SCRATCH", (dir / "scratch").string());
    Person person;
    const std::string output = (dir / "grid.xlsx").string();
    // A file already stands at the output name, yet no replace question may follow: the name comes
    // from the save dialog, which has asked by then.
    testsupport::WriteFile(output, "an older grid file");
    frmMakeSummaryFileNo& w = FilledWindow(person, dir, output);
    Find<QCheckBox>(w, "chkDBFMSFN")->setChecked(true);
    Find<QCheckBox>(w, "chkCSVMSFN")->setChecked(true);
    EXPECT_EQ(Find<QLineEdit>(w, "txtInputFile02MSFN")->text().toStdString(), (dir / "soil.xlsx").string());
    EXPECT_EQ(Find<QLineEdit>(w, "txtOutputFileMGFN")->text().toStdString(), output);

    Click(w, "cmdCalMinMaxLatLongMSFN");
    ASSERT_EQ(person.calls.back().title, "Check field boundary") << person.last();
    EXPECT_EQ(Find<QLineEdit>(w, "txtMinLongMSFN")->text(), "-96.001");
    EXPECT_EQ(Find<QLineEdit>(w, "txtMaxLatMSFN")->text(), "40.001");
    EXPECT_EQ(Find<QLineEdit>(w, "txtSpacingEWMSFN")->text(), "100");
    // After the extent step the Z columns and the step's own button are locked, so the compute
    // steps work on what was measured; the computed bounds stay open for editing.
    EXPECT_FALSE(Find(w, "cmdCalMinMaxLatLongMSFN")->isEnabled());
    EXPECT_FALSE(Find<QLineEdit>(w, "txtZColumn01MSFN")->isEnabled());
    EXPECT_TRUE(Find<QLineEdit>(w, "txtMinLongMSFN")->isEnabled());

    Click(w, "cmdComputeGrid01MSFN");
    ASSERT_EQ(person.last(), "The first summary file is done");
    // An input is still to come, so no export exists yet; the DBF file checked further down is
    // written by the last compute step.
    EXPECT_FALSE(std::filesystem::exists(dir / "grid.dbf"));
    // One compute button shows at a time, and the next takes its place on success. isVisibleTo
    // asks about the button within w, whatever the state of w on the screen.
    EXPECT_TRUE(Find(w, "cmdComputeGrid02MSFN")->isVisibleTo(&w));
    EXPECT_FALSE(Find(w, "cmdComputeGrid01MSFN")->isVisibleTo(&w));
    Click(w, "cmdComputeGrid02MSFN");
    ASSERT_EQ(person.last(), "The second summary file is done");
    // The malformed line is the soil row with n/a as latitude; the row with an empty OM is used
    // for pH and not counted here.
    EXPECT_EQ(Find<QLabel>(w, "StatusPanel1")->text(), "Ready (0 points outside the grid, 1 malformed lines skipped)");

    Click(w, "cmdOpenSummaryFileMSFN");
    for (const forms::MessageBoxCall& call : person.calls)
        EXPECT_EQ(call.text.find("exists already"), std::string::npos) << "the save dialog asked already: " << call.text;
    ASSERT_TRUE(modExcel::ExcelApp.has_value());
    EXPECT_EQ(modExcel::ExcelApp->ActiveWorkbook().FullName(), output) << person.last();
    EXPECT_EQ(person.shown, output);
    FlushDeletes();
    EXPECT_FALSE(forms::IsLoaded<frmMakeSummaryFileNo>());

    // 100 ft cells over 0.001 degrees: 4 x 5 cells; (1,1) is row 2 and (4,5) row 21.
    const std::string checked = testsupport::RunPython(R"py(
import sys, openpyxl, dbfread
wb = openpyxl.load_workbook(sys.argv[1])
ws = wb["Summary File"]
assert [c.value for c in ws[1]][:14] == ["Row_No", "Column_No", "Longitude", "Latitude", "Long_Feet", "Lat_Feet",
    "Long_Meter", "Lat_Meter", "Counts", "Yield", "Counts", "pH", "Counts", "OM"], [c.value for c in ws[1]]
assert all(c.value is None for c in ws[1][14:])
assert ws.max_row == 21, ws.max_row
row2 = [c.value for c in ws[2]][:14]
assert row2[:2] == [1, 1] and abs(row2[2] + 96.001) < 1e-12 and abs(row2[3] - 40) < 1e-12, row2
assert row2[8:] == [2, 150, 1, 6.5, 1, 3], row2
row21 = [c.value for c in ws[21]][:14]
assert row21[:2] == [4, 5] and row21[8:12] == [1, 50, 1, 7.5] and row21[12:] == [None, None], row21
assert all(ws.cell(row=r, column=9).value is None for r in range(3, 21)), "only two cells hold yield"
assert ws["A1"].font.b and ws["A1"].alignment.horizontal == "center"
assert ws["C2"].number_format == "0.000000" and ws["E2"].number_format == "0.00", ws["C2"].number_format
assert ws["J2"].number_format == "0.00" and ws["L2"].number_format == "0.00", ws["J2"].number_format
assert ws["I2"].number_format == "General"
assert ws.freeze_panes == "A2", ws.freeze_panes
rep = wb["MinMaxLatLong"]
assert rep["C7"].value == "Feet" and rep["C11"].value == "Based on first 2 file(s)", rep["C11"].value
assert rep["C4"].value == 100 and abs(rep["C14"].value + 96.001) < 1e-12 and rep["A20"].value == "File 2"
table = dbfread.DBF(sys.argv[2])
names = [f.upper() for f in table.field_names]
assert names[:3] == ["ROW_NO", "COLUMN_NO", "LONGITUDE"], names
records = list(table)
assert len(records) == 20, len(records)
lines = open(sys.argv[3]).read().splitlines()
assert len(lines) == 21 and lines[0].startswith("Row_No,Column_No,Longitude"), lines[:2]
assert lines[1].startswith("1,1,-96.001000,40.000000,0.00,0.00,0.00,0.00,2,150.00"), lines[1]
print("ok")
)py",
                                                       {output, (dir / "grid.dbf").string(), (dir / "grid.csv").string()});
    EXPECT_EQ(checked, "ok\n");
}

TEST(frmMakeSummaryFileNo, StepsOutOfOrderAreRefusedBeforeAnythingIsWritten) {
    testsupport::TempDir dir;
    testsupport::ScopedEnv scratch("CORVANEL_SCRATCH", (dir / "scratch").string());
    Person person;
    frmMakeSummaryFileNo& w = FilledWindow(person, dir, (dir / "grid.xlsx").string());

    // With a spacing in its box, the refusal that follows must come from the skipped extent step
    // and not from an empty box.
    Type(w, "txtSpacingEWMSFN", "100");
    Click(w, "cmdComputeGrid01MSFN");
    EXPECT_EQ(person.calls.back().title, "Error Message");
    EXPECT_NE(person.last().find("Calculate Min Max Lat Long"), std::string::npos) << person.last();
    Click(w, "cmdOpenSummaryFileMSFN");
    EXPECT_EQ(person.calls.back().title, "Error Message");
    EXPECT_FALSE(std::filesystem::exists(dir / "grid.xlsx"));
    EXPECT_FALSE(std::filesystem::exists(dir / "scratch" / "SummaryFile.xlsx"));

    // 11 is one past the permitted 1 to 10. The button has to stay enabled, or the corrected value
    // below could not be run.
    Type(w, "txtZColumn02MSFN", "11");
    Click(w, "cmdCalMinMaxLatLongMSFN");
    EXPECT_NE(person.last().find("whole number from 1 to 10"), std::string::npos) << person.last();
    EXPECT_TRUE(Find(w, "cmdCalMinMaxLatLongMSFN")->isEnabled());

    Type(w, "txtZColumn02MSFN", "2");
    Click(w, "cmdCalMinMaxLatLongMSFN");
    Click(w, "cmdComputeGrid01MSFN");
    ASSERT_EQ(person.last(), "The first summary file is done");
    // The output box is locked by now, but setText still reaches it. The folder named here was not
    // created, so Open Summary File has to check the name again instead of relying on the extent
    // step.
    Type(w, "txtOutputFileMGFN", (dir / "missing" / "grid.xlsx").string().c_str());
    Click(w, "cmdOpenSummaryFileMSFN");
    EXPECT_EQ(person.calls.back().title, "Error Message");
    EXPECT_NE(person.last().find("does not exist"), std::string::npos) << person.last();
    // Pending deletes are carried out first, since a window that is about to go could otherwise
    // still count as loaded.
    FlushDeletes();
    EXPECT_TRUE(forms::IsLoaded<frmMakeSummaryFileNo>());
    EXPECT_TRUE(person.shown.empty());
}

TEST(frmMakeSummaryFileNo, ExtentStepNamesAnInputWithoutLongitudesAndLocksNothing) {
    testsupport::TempDir dir;
    testsupport::ScopedEnv scratch("CORVANEL_SCRATCH", (dir / "scratch").string());
    Person person;
    frmMakeSummaryFileNo& w = FilledWindow(person, dir, (dir / "grid.xlsx").string());
    // Rewritten after browsing, so the step must read the file now. Its longitude is a word while
    // yield.xlsx stays good, which is why the message has to name the second input and no bound
    // from the first may be shown.
    gridtest::WriteWorkbook(dir / "soil.xlsx", "Longitude;Latitude;pH;OM|east;40;6.5;3");
    Click(w, "cmdCalMinMaxLatLongMSFN");
    EXPECT_EQ(person.calls.back().title, "Error Message");
    EXPECT_NE(person.last().find("soil.xlsx"), std::string::npos) << person.last();
    EXPECT_TRUE(Find(w, "cmdCalMinMaxLatLongMSFN")->isEnabled());
    EXPECT_TRUE(Find<QLineEdit>(w, "txtMinLongMSFN")->text().isEmpty());
    EXPECT_FALSE(std::filesystem::exists(dir / "scratch" / "SummaryFile.xlsx"));
}

// Exports are written beside the grid file before Open Summary File, and the output box is locked
// after the extent step: a name that cannot become the grid file is refused there.
TEST(frmMakeSummaryFileNo, ExtentStepRefusesAnOutputNameThatCannotBeTheGridFile) {
    testsupport::TempDir dir;
    testsupport::ScopedEnv scratch("CORVANEL_SCRATCH", (dir / "scratch").string());
    Person person;
    frmMakeSummaryFileNo& w = FilledWindow(person, dir, (dir / "grid.xlsx").string());
    const std::string yield = testsupport::ReadFile(dir / "yield.xlsx");
    const std::string outputs[] = {"grid.xlsx", (dir / "yield.xlsx").string()};
    for (const std::string& output : outputs) {
        SCOPED_TRACE(output);
        Type(w, "txtOutputFileMGFN", output.c_str());
        Click(w, "cmdCalMinMaxLatLongMSFN");
        EXPECT_EQ(person.calls.back().title, "Error Message");
        EXPECT_NE(person.last().find(output), std::string::npos) << person.last();
        EXPECT_TRUE(Find(w, "cmdCalMinMaxLatLongMSFN")->isEnabled());
        EXPECT_TRUE(Find<QLineEdit>(w, "txtOutputFileMGFN")->isEnabled());
        EXPECT_FALSE(std::filesystem::exists(dir / "scratch" / "SummaryFile.xlsx"));
    }
    EXPECT_EQ(testsupport::ReadFile(dir / "yield.xlsx"), yield);
}

// An output name pasted as a file manager's address is the grid file at its path, which the box
// then shows; an address of another computer is refused with the reason before anything is read.
TEST(frmMakeSummaryFileNo, AnOutputNamePastedAsAFileAddressIsTheGridFileAtItsPath) {
    testsupport::TempDir dir;
    testsupport::ScopedEnv scratch("CORVANEL_SCRATCH", (dir / "scratch").string());
    Person person;
    // The space in the folder name matters: in the encoded address below it becomes %20, so the
    // path is right only after decoding.
    std::filesystem::create_directory(dir / "my grids");
    const std::string output = (dir / "my grids" / "grid.xlsx").string();
    frmMakeSummaryFileNo& w = FilledWindow(person, dir, output);
    Type(w, "txtOutputFileMGFN", "https://example.com/grid.xlsx");
    Click(w, "cmdCalMinMaxLatLongMSFN");
    EXPECT_EQ(person.last(), "The name https://example.com/grid.xlsx is an address on another computer, not a file "
                             "of this one; copy the file to this computer and browse it, or type its path.");
    EXPECT_TRUE(Find(w, "cmdCalMinMaxLatLongMSFN")->isEnabled());
    EXPECT_FALSE(std::filesystem::exists(dir / "scratch" / "SummaryFile.xlsx"));

    Type(w, "txtOutputFileMGFN", QUrl::fromLocalFile(QString::fromStdString(output)).toEncoded().constData());
    Click(w, "cmdCalMinMaxLatLongMSFN");
    ASSERT_EQ(person.calls.back().title, "Check field boundary") << person.last();
    EXPECT_EQ(Find<QLineEdit>(w, "txtOutputFileMGFN")->text().toStdString(), output);
    Click(w, "cmdComputeGrid01MSFN");
    Click(w, "cmdComputeGrid02MSFN");
    ASSERT_EQ(person.last(), "The second summary file is done");
    Click(w, "cmdOpenSummaryFileMSFN");
    EXPECT_EQ(person.shown, output);
    EXPECT_TRUE(std::filesystem::is_regular_file(output));
}

TEST(frmMakeSummaryFileNo, AnExistingExportIsKeptWhenTheQuestionIsAnsweredNo) {
    testsupport::TempDir dir;
    testsupport::ScopedEnv scratch("CORVANEL_SCRATCH", (dir / "scratch").string());
    Person person(forms::Answer::No);
    testsupport::WriteFile(dir / "grid.csv", "older export");
    // Blanks surround the name both from the dialog and as typed, so the exports land beside the
    // grid file only if the name is trimmed.
    frmMakeSummaryFileNo& w = FilledWindow(person, dir, "  " + (dir / "grid.xlsx").string() + " ");
    Type(w, "txtOutputFileMGFN", ("  " + (dir / "grid.xlsx").string() + " ").c_str());
    Find<QCheckBox>(w, "chkCSVMSFN")->setChecked(true);
    Find<QCheckBox>(w, "chkDBFMSFN")->setChecked(true);
    Click(w, "cmdCalMinMaxLatLongMSFN");
    Click(w, "cmdComputeGrid01MSFN");
    Click(w, "cmdComputeGrid02MSFN");
    ASSERT_EQ(person.last(), "The second summary file is done");
    // No keeps the old CSV file but does not fail the step: the DBF file, which had no
    // predecessor, is written and the step is still reported as done.
    EXPECT_EQ(testsupport::ReadFile(dir / "grid.csv"), "older export");
    EXPECT_TRUE(std::filesystem::exists(dir / "grid.dbf"));
    const std::string question = "The file " + (dir / "grid.csv").string() + " exists already. Do you want to replace it?";
    const auto asked = std::find_if(person.calls.begin(), person.calls.end(),
                                    [&](const forms::MessageBoxCall& call) { return call.text == question; });
    ASSERT_NE(asked, person.calls.end());
    EXPECT_EQ(asked->defaultAnswer, forms::Answer::No);
}

// Last year's multi-year grid file typed as the output is replaced only after the question, No the
// default: No, Enter and Escape on the real box keep it and the window open; replaced, a read-only
// file stays read-only.
TEST(frmMakeSummaryFileNo, AGridFileTypedOverAnExistingOneIsReplacedOnlyAfterTheQuestion) {
    testsupport::TempDir dir;
    testsupport::ScopedEnv scratch("CORVANEL_SCRATCH", (dir / "scratch").string());
    Person person(forms::Answer::No);
    const std::string output = (dir / "grids.xlsx").string();
    // The dialog gives new.xlsx, then another name is typed over it. That name went through no
    // save dialog, so the question is left to Open Summary File.
    frmMakeSummaryFileNo& w = FilledWindow(person, dir, (dir / "new.xlsx").string());
    Type(w, "txtOutputFileMGFN", output.c_str());
    testsupport::WriteFile(output, "last year's multi-year grid file");
    std::filesystem::permissions(output, std::filesystem::perms::owner_read | std::filesystem::perms::group_read |
                                             std::filesystem::perms::others_read);
    Click(w, "cmdCalMinMaxLatLongMSFN");
    Click(w, "cmdComputeGrid01MSFN");
    Click(w, "cmdComputeGrid02MSFN");
    ASSERT_EQ(person.last(), "The second summary file is done");
    person.calls.clear();
    Click(w, "cmdOpenSummaryFileMSFN");
    ASSERT_EQ(person.calls.size(), 1u);
    EXPECT_EQ(person.last(), "The file " + output + " exists already. Do you want to replace it?");
    EXPECT_EQ(person.calls[0].defaultAnswer, forms::Answer::No);
    EXPECT_EQ(testsupport::ReadFile(output), "last year's multi-year grid file");
    FlushDeletes();
    EXPECT_TRUE(forms::IsLoaded<frmMakeSummaryFileNo>());
    EXPECT_TRUE(person.shown.empty());
    for (const testsupport::NamedPress& c : testsupport::NoEnterEscape()) {
        SCOPED_TRACE(c.name);
        // Real boxes take over from Person here, so its handler has to be installed again after
        // the loop.
        testsupport::PressedMessageBoxes boxes({c.press});
        Click(w, "cmdOpenSummaryFileMSFN");
        EXPECT_EQ(boxes.Texts(), std::vector<std::string>{"The file " + output + " exists already. Do you want to replace it?"});
        EXPECT_EQ(boxes.answers, std::vector<forms::Answer>{forms::Answer::No});
        EXPECT_EQ(testsupport::ReadFile(output), "last year's multi-year grid file");
        FlushDeletes();
        EXPECT_TRUE(forms::IsLoaded<frmMakeSummaryFileNo>());
        EXPECT_TRUE(person.shown.empty());
    }

    person.AnswerBoxes();
    person.AnswerReplace(forms::Answer::Yes);
    Click(w, "cmdOpenSummaryFileMSFN");
    EXPECT_EQ(person.shown, output);
    // An .xlsx workbook is a zip archive and starts with PK; rfind from position 0 returns 0 just
    // when the text begins with it. The old sentence would fail this.
    EXPECT_EQ(testsupport::ReadFile(output).rfind("PK", 0), 0u);
    EXPECT_EQ(std::filesystem::status(output).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::group_read | std::filesystem::perms::others_read);
}

TEST(frmMakeSummaryFileNo, AFailingComputeStepIsReportedAndItsButtonStays) {
    testsupport::TempDir dir;
    testsupport::ScopedEnv scratch("CORVANEL_SCRATCH", (dir / "scratch").string());
    Person person;
    frmMakeSummaryFileNo& w = FilledWindow(person, dir, (dir / "grid.xlsx").string());
    EXPECT_TRUE(Find<QLineEdit>(w, "txtInputFile01MSFN")->isReadOnly());
    Click(w, "cmdCalMinMaxLatLongMSFN");
    // The input vanishes between the two steps. The extent step has succeeded, so the compute step
    // has to notice by itself and must not move on to the second button.
    std::filesystem::remove(dir / "yield.xlsx");
    Click(w, "cmdComputeGrid01MSFN");
    EXPECT_EQ(person.calls.back().title, "Error Message");
    EXPECT_NE(person.last().find("yield.xlsx"), std::string::npos) << person.last();
    EXPECT_TRUE(Find(w, "cmdComputeGrid01MSFN")->isVisibleTo(&w));
    EXPECT_FALSE(Find(w, "cmdComputeGrid02MSFN")->isVisibleTo(&w));
    for (const auto& call : person.calls) EXPECT_EQ(call.text.find("is done"), std::string::npos);
}

TEST(frmMakeSummaryFileNo, RefreshFormBringsBackTheLoadState) {
    testsupport::TempDir dir;
    testsupport::ScopedEnv scratch("CORVANEL_SCRATCH", (dir / "scratch").string());
    Person person;
    frmMakeSummaryFileNo& w = FilledWindow(person, dir, (dir / "grid.xlsx").string());
    Click(w, "optMeterMSFN");
    EXPECT_EQ(Find<QLabel>(w, "lblMeterFeet02MSFN")->text(), "meter");
    Click(w, "cmdCalMinMaxLatLongMSFN");
    Click(w, "cmdComputeGrid01MSFN");
    ASSERT_EQ(person.last(), "The first summary file is done");
    Click(w, "cmdRefreshFormMSFN");
    FlushDeletes();
    auto& fresh = forms::Form<frmMakeSummaryFileNo>();
    // After the flush w refers to a closed window, so just its address is compared and the checks
    // below go to fresh.
    ASSERT_NE(&fresh, &w);
    EXPECT_TRUE(fresh.isVisible());
    EXPECT_TRUE(Find<QLineEdit>(fresh, "txtInputFile01MSFN")->text().isEmpty());
    EXPECT_TRUE(Find<QLineEdit>(fresh, "txtMinLongMSFN")->text().isEmpty());
    EXPECT_TRUE(Find(fresh, "cmdCalMinMaxLatLongMSFN")->isEnabled());
    EXPECT_EQ(Find<QLabel>(fresh, "lblMeterFeet01MSFN")->text(), "feet");
    EXPECT_TRUE(Find(fresh, "cmdComputeGrid01MSFN")->isVisibleTo(&fresh));
    EXPECT_FALSE(Find(fresh, "cmdComputeGrid02MSFN")->isVisibleTo(&fresh));
    Click(fresh, "cmdOpenSummaryFileMSFN");  // the new window has computed nothing yet
    EXPECT_EQ(person.calls.back().title, "Error Message");
}

// The workbook writer once wrote "-96,001" under such a locale, losing the decimals on reading back.
TEST(frmMakeSummaryFileNo, NumbersKeepTheDecimalPointUnderADecimalCommaLocale) {
    testsupport::ScopedDecimalCommaLocale comma;
    if (!comma.ok()) GTEST_SKIP() << "no decimal-comma locale on this system";
    testsupport::TempDir dir;
    testsupport::ScopedEnv scratch("CORVANEL_SCRATCH", (dir / "scratch").string());
    Person person;
    frmMakeSummaryFileNo& w = FilledWindow(person, dir, (dir / "grid.xlsx").string());
    // Text with a decimal point must still read as 100; under the comma locale a parser that
    // follows the locale would stop at the point.
    Type(w, "txtLengthOfGridEWMSFN", "100.0");
    Find<QCheckBox>(w, "chkCSVMSFN")->setChecked(true);
    Click(w, "cmdCalMinMaxLatLongMSFN");
    EXPECT_EQ(Find<QLineEdit>(w, "txtMinLongMSFN")->text(), "-96.001");
    Click(w, "cmdComputeGrid01MSFN");
    Click(w, "cmdComputeGrid02MSFN");
    ASSERT_EQ(person.last(), "The second summary file is done");
    const std::string csv = testsupport::ReadFile(dir / "grid.csv");
    // Skips the header line. With no line break find gives npos, and adding 1 wraps to 0, so the
    // comparison then starts at the header and fails.
    const size_t second = csv.find('\n') + 1;
    // Longitude and latitude have six decimals, the feet and meters two, then come count 2 and
    // mean 150.00. A decimal comma would also split a number into two fields.
    const std::string expected = "1,1,-96.001000,40.000000,0.00,0.00,0.00,0.00,2,150.00,";
    EXPECT_EQ(csv.substr(second, expected.size()), expected) << csv.substr(0, 200);
}
