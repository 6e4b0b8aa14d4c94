/*
 * Drives the real SD map window by filling its boxes and clicking its buttons, then judges it by
 * its messages, its state and the files left on disk. File dialogs and the desktop hand-over go to
 * handlers that record each call and return an answer set by the test. Input grids are written
 * directly from a table or binned from generated point workbooks. A finished map is recomputed by
 * a Python script that prints differences, so empty output is a pass. Opening a map unloads the
 * window, so it has to come after every use of the window pointer.
 */
#include "corvanel/maps/frmMakeSDMap.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QUrl>
#include <deque>

#include "TestSupport.h"
#include "corvanel/common/modCommon.h"
#include "corvanel/common/modExcel.h"
#include "corvanel/gridfile/modMakeSummaryFileNo.h"
#include "modSDMap_fixture.h"
#include "platform/forms/forms.h"

namespace {

namespace fs = std::filesystem;

// Compares a saved map with a computation of its own from the input grid: per year the sample
// mean and SD of the numbers, each number's place on the band of k SDs (blank below it, blank
// for an empty cell), and per row the average and SD of the transformed values. Prints one line
// per difference.
const char* const kCheckMap = R"(
import sys, statistics, openpyxl
inp, out, n, k = sys.argv[1], sys.argv[2], int(sys.argv[3]), float(sys.argv[4])
src = openpyxl.load_workbook(inp, data_only=True).active
got = openpyxl.load_workbook(out, data_only=True).active
formulas = openpyxl.load_workbook(out).active
rows = src.max_row
def near(a, b):
    return isinstance(a, (int, float)) and abs(a - b) <= 1e-9 * max(1.0, abs(b))
def check(where, value, expected):
    ok = value is None if expected is None else value == expected if isinstance(expected, str) else near(value, expected)
    if not ok:
        print(f'{where}: {value!r}, expected {expected!r}')
for r in range(1, rows + 1):
    for c in range(1, 9 + n):
        if got.cell(r, c).value != src.cell(r, c).value:
            check(f'input cell {r},{c}', got.cell(r, c).value, src.cell(r, c).value)
trans = {r: [] for r in range(2, rows + 1)}
for y in range(n):
    col, tcol = 9 + y, 9 + n + y
    check(f'header {tcol}', got.cell(1, tcol).value, 'Trans_' + str(src.cell(1, col).value))
    nums = [src.cell(r, col).value for r in range(2, rows + 1) if src.cell(r, col).value is not None]
    m, s = statistics.mean(nums), statistics.stdev(nums)
    for r in range(2, rows + 1):
        x = src.cell(r, col).value
        e = None if x is None else (x - (m - k * s)) / (2 * k * s)
        if e is not None and e < 0:
            e = None
        check(f'trans {r},{tcol}', got.cell(r, tcol).value, e)
        if e is not None:
            trans[r].append(e)
a, s = 2 * n + 9, 2 * n + 10
check('average header', got.cell(1, a).value, 'Average_TransData')
check('SD header', got.cell(1, s).value, 'SD_TransData')
for r in range(2, rows + 1):
    t = trans[r]
    check(f'average {r}', got.cell(r, a).value, statistics.mean(t) if t else '#DIV/0!')
    check(f'SD {r}', got.cell(r, s).value, statistics.stdev(t) if len(t) > 1 else '#DIV/0!')
    if not str(formulas.cell(r, a).value).startswith('=AVERAGE(') or not str(formulas.cell(r, s).value).startswith('=STDEV('):
        print(f'row {r} lacks its formulas')
)";

// The formats Open SD Mapping leaves in the file: bold header, "0.00" over the transformed block.
const char* const kCheckFormats = R"(
import sys, openpyxl
ws = openpyxl.load_workbook(sys.argv[1]).active
first, last = int(sys.argv[2]), int(sys.argv[3])
print(ws.cell(1, 1).font.b, ws.cell(1, 1).alignment.horizontal,
      sorted({ws.cell(r, c).number_format for r in range(2, ws.max_row + 1) for c in range(first, last + 1)}))
)";

// Three point workbooks (longitude, latitude, yield of one year) binned by the from-scratch grid
// road into 100 ft cells; the grid file with its count columns removed, as the user leaves it.
// The 2020 harvest missed the field's north-east corner, so a cell there has no mean that year.
fs::path GridFromThreePointWorkbooks(const fs::path& dir) {
    // The fixed seed gives the same points on each run, which the cell count expected by the
    // callers depends on. Each year draws 90 points. The 2020 gap covers the last 0.0003 of 0.0011
    // degrees eastward and the last 0.0003 of 0.0008 northward, about a tenth of the area, so
    // roughly nine of that year's points are dropped.
    testsupport::RunPython(R"(
import sys, random, openpyxl
random.seed(7)
for year, base in (('2019', 180.0), ('2020', 55.0), ('2021', 160.0)):
    wb = openpyxl.Workbook()
    ws = wb.active
    ws.append(['Longitude', 'Latitude', 'Yld' + year])
    for i in range(90):
        lon = -93.2800 + 0.0011 * random.random()
        lat = 41.5350 + 0.0008 * random.random()
        if year == '2020' and lon > -93.2792 and lat > 41.5355:
            continue
        ws.append([lon, lat, round(base * (0.8 + 0.4 * random.random()), 2)])
    wb.save(sys.argv[1] + '/points' + year + '.xlsx')
)",
                           {dir.string()});
    using namespace modMakeSummaryFileNo;
    // With the fixture's folder passed as dir, this is the same folder that CORVANEL_SCRATCH names
    // for the window.
    const fs::path scratch = dir / "scratch";
    fs::create_directories(scratch);
    sheet::Application app;
    ExtentRequest request;
    for (const std::string year : {"2019", "2020", "2021"}) request.inputs.push_back({dir / ("points" + year + ".xlsx"), 1});
    request.lengthEW = request.lengthNS = 100;
    // The extent is taken over the three inputs together, not per year. The years then share one
    // set of cells, and a row of the grid means the same place in each Z column. The headers found
    // here are passed on to the grid request below.
    const ExtentOutcome extent = CalculateMinMaxLatLong(app, scratch, request);
    EXPECT_TRUE(extent.ok) << extent.message;
    // ReadGridBoxes takes text, so the extents are rounded to 8 decimals and printed first. The
    // two "100" texts repeat the cell lengths of the extent request and must be changed together
    // with them.
    auto text = [](double v) { return forms::GeneralForm(forms::RoundHalfEven(v, 8)); };
    GridRequest grid;
    grid.inputs = request.inputs;
    grid.zHeaders = extent.zHeaders;
    grid.boxes = ReadGridBoxes(text(extent.extent.minLong), text(extent.extent.maxLong), text(extent.extent.minLat),
                               text(extent.extent.maxLat), "100", "100", false);
    EXPECT_TRUE(grid.boxes.ok) << grid.boxes.message;
    // fileIndex counts from 1, unlike the inputs vector. The same scratch folder and application
    // serve the three passes, each adding its year to the grid that the summary file is then saved
    // from.
    for (int file = 1; file <= 3; ++file) {
        grid.fileIndex = file;
        const GridOutcome out = MakeGridFileForInput(app, scratch, grid, {}, {});
        EXPECT_TRUE(out.ok) << out.message;
    }
    const fs::path path = dir / "grid.xlsx";
    // This call has to leave the saved grid as the application's active workbook, because the next
    // lines take it from there instead of opening the path.
    const auto saved = OpenSummaryFile(app, scratch, path.string());
    EXPECT_TRUE(saved.ok) << saved.message;
    const sheet::Workbook book = app.ActiveWorkbook();
    const sheet::Worksheet ws = book.Sheets("Summary File");
    // The columns are deleted from right to left so that the numbers still to come stay valid;
    // deleting 9 first would move the count in 11 to 10. The means start in columns 10, 12 and 14
    // and end in 9, 10 and 11, the unbroken block of Z columns from column 9 that the map expects.
    for (int counts : {13, 11, 9}) {
        EXPECT_EQ(ws.Cells(1, counts).Value().value_or({}), sheet::Variant("Counts"));
        ws.Columns(counts).Delete();
    }
    // Column 10 is the 2020 mean after the deletions, and rows 2 to 17 are the 16 cells. At least
    // one has to be empty, or the map tests built on this grid would no longer cover a year
    // without a value.
    int empty2020 = 0;
    for (int r = 2; r <= 17; ++r) empty2020 += ws.Cells(r, 10).Value().value_or({}).IsEmpty();
    EXPECT_GT(empty2020, 0);
    EXPECT_TRUE(book.Save());
    book.Close(false);
    return path;
}

// Three years over twelve cells, with cells that had no points in a year and a low outlier.
const sdmaptest::Grid kThreeYears{
    {"Yld2019", "Yld2020", "Yld2021"},
    {{181.2, 55.0, 160.4}, {175.9, 49.5, 152.2}, {std::nullopt, 47.1, 171.8}, {190.4, 61.3, std::nullopt},
     {102.7, 52.2, 149.0}, {169.3, std::nullopt, 158.6}, {183.0, 58.8, 166.1}, {178.4, 12.4, 163.9},
     {171.1, 50.6, 155.5}, {186.8, 57.7, 168.7}, {std::nullopt, std::nullopt, 150.3}, {174.5, 53.9, 161.2}}};

// Gives each test a freshly loaded window, an empty scratch folder and recorders for what the
// window asks and shows. The handlers capture this, so TearDown has to take them out before the
// fixture is destroyed.
class SDMapWindow : public ::testing::Test {
protected:
    void SetUp() override {
        // An empty queue answers like a dismissed dialog, so a test that queues nothing tests
        // Cancel. A queued nullopt does the same in the middle of a sequence. The call is recorded
        // before the answer is chosen, so dismissed dialogs count too.
        forms::SetFileDialogHandler([this](const forms::FileDialogCall& call) -> std::optional<std::string> {
            dialogs.push_back(call);
            if (answers.empty()) return std::nullopt;
            auto answer = answers.front();
            answers.pop_front();
            return answer;
        });
        // desktopOpens is read at the time of the call, so a test can change it after the window
        // is loaded. The path is recorded even when the answer is false.
        sheet::SetDesktopHandler([this](const fs::path& path) {
            shown.push_back(path);
            return desktopOpens;
        });
        window = &forms::Form<frmMakeSDMap>();
        forms::ShowForm(*window);
    }
    // The handlers go first, so nothing done while unloading can reach this fixture's members.
    // Unloaded windows are deleted through posted events, and no event loop runs here, so these
    // are delivered by hand before the spreadsheet application is quit.
    void TearDown() override {
        sheet::SetDesktopHandler(nullptr);
        forms::SetDefaultTestHandlers();
        forms::UnloadAll();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        modExcel::QuitExcel();
    }

    // Sets the texts directly, as typing would, without a save dialog. That matters for an
    // existing output file: a typed name is asked about, a name chosen in the dialog is not asked
    // about again.
    void Fill(const fs::path& input, const fs::path& output, const QString& zColumns) {
        window->txtInputFileMSDM->setText(QString::fromStdString(input.string()));
        window->txtOutputFileMSDM->setText(QString::fromStdString(output.string()));
        window->txtNoOfZColumnsMSDM->setText(zColumns);
    }
    // Delivers pending deferred deletes. A check that a window is gone, or still there, means
    // something only after this call, since a closed window lives on until its delete event
    // arrives.
    static void DeliverDeletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    // Has to stay declared before scratch, whose initial value is built from it. Members are
    // destroyed in reverse order, so the folder also outlives the environment setting that names
    // it.
    testsupport::TempDir dir;
    testsupport::ScopedEnv scratch{"CORVANEL_SCRATCH", (dir / "scratch").string()};
    testsupport::MessageRecorder messages;
    std::vector<forms::FileDialogCall> dialogs;
    std::deque<std::optional<std::string>> answers;
    std::vector<fs::path> shown;
    bool desktopOpens = true;
    // Not owned, and dangling once the form is unloaded. After a close or refresh, ask
    // forms::IsLoaded instead of using this pointer.
    frmMakeSDMap* window = nullptr;
};

TEST_F(SDMapWindow, LoadsWithThreeDeviationsChosenAndNoProgress) {
    EXPECT_EQ(window->windowTitle(), "Calculate Standard Deviation");
    EXPECT_TRUE(window->optSD3_0MSDM->isChecked());
    EXPECT_TRUE(window->ProgressBarMSDM->isHidden());
    EXPECT_TRUE(window->cmdMakeStdDevMapMSDM->isEnabled());
    EXPECT_EQ(window->StatusPanel1->text(), "Ready");
    EXPECT_EQ(window->imageBrowseRawDataFileMSDM->toolTip(), "Browse input file");
    // The figures belong to the normal distribution: 0.3085 of it lies beyond 0.5 SD on each side,
    // which leaves 1 - 2 * 0.3085 = 0.383 within the band.
    EXPECT_EQ(window->optSD0_5MSDM->text(), "0.5 (z = 0.3085, P = 38.3%)");
}

TEST_F(SDMapWindow, InputBrowseFillsTheBoxOnlyWhenAFileIsChosen) {
    window->imageBrowseRawDataFileMSDM->click();
    EXPECT_TRUE(window->txtInputFileMSDM->text().isEmpty());
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0].title, "Browse file");
    EXPECT_NE(dialogs[0].filter.find("*.csv"), std::string::npos);

    // The path does not exist, so this also shows that browsing puts the name in the box without
    // opening the file.
    answers.push_back("/fields/north grid.xlsx");
    window->imageBrowseRawDataFileMSDM->click();
    EXPECT_EQ(window->txtInputFileMSDM->text(), "/fields/north grid.xlsx");
    EXPECT_EQ(window->StatusPanel1->text(), "Ready");
}

TEST_F(SDMapWindow, OutputBrowseProposesAWorkbookNamedAfterTheInput) {
    window->imageBrowseOutputDataFileMSDM->click();
    EXPECT_EQ(messages.last(), "Please browse raw data file.");
    EXPECT_TRUE(dialogs.empty());

    window->txtInputFileMSDM->setText("/maps/plot7 2004.csv");
    // One answer for each of the three clicks below. A full path fills the box, a dismissed dialog
    // keeps the earlier name, and a relative name empties the box.
    answers = {std::string("/maps/out.xlsx"), std::nullopt, std::string("relative.xlsx")};
    window->imageBrowseOutputDataFileMSDM->click();
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0].proposedName, "plot7 2004_SDMap.xlsx");
    EXPECT_EQ(dialogs[0].defaultExtension, "xlsx");
    EXPECT_EQ(dialogs[0].title, "Select destination file ");
    EXPECT_EQ(window->txtOutputFileMSDM->text(), "/maps/out.xlsx");
    window->imageBrowseOutputDataFileMSDM->click();
    EXPECT_EQ(window->txtOutputFileMSDM->text(), "/maps/out.xlsx");
    window->imageBrowseOutputDataFileMSDM->click();
    EXPECT_TRUE(window->txtOutputFileMSDM->text().isEmpty());
}

TEST_F(SDMapWindow, MakeWithAnEmptyBoxAsksForItAfterMakingTheScratchWorkbook) {
    window->cmdMakeStdDevMapMSDM->click();
    ASSERT_EQ(messages.calls().size(), 1u);
    EXPECT_EQ(messages.calls()[0].text, "Please browse input and output data file and enter number of Z columns");
    EXPECT_EQ(messages.calls()[0].title, "Error Message");
    // The scratch workbook is made before the boxes are checked, so it exists even though the run
    // was refused. The application must be released again on this early way out.
    EXPECT_TRUE(fs::is_regular_file(dir / "scratch" / "SDMapFile.xlsx"));
    EXPECT_FALSE(modExcel::ExcelApp.has_value());
    EXPECT_TRUE(window->cmdMakeStdDevMapMSDM->isEnabled());
}

// An existing map is replaced only after the question: No, Enter and Escape on the real box keep
// it; typed with ".csv" the map is the workbook beside it, and that is the file asked about. A
// name chosen in the save dialog, which asked already, is not asked again while the file is the
// one it asked about.
TEST_F(SDMapWindow, AnExistingMapIsReplacedOnlyAfterTheQuestion) {
    sdmaptest::WriteGrid(dir / "grid.xlsx", kThreeYears);
    const fs::path map = dir / "grid_SDMap.xlsx";
    testsupport::WriteFile(map, "last year's map");
    Fill(dir / "grid.xlsx", dir / "grid_SDMap.csv", "3");
    // Each press is made on a real message box, and all three must come back as No. The old map is
    // plain text, so comparing its content shows at once whether anything was written over it.
    for (const testsupport::NamedPress& c : testsupport::NoEnterEscape()) {
        SCOPED_TRACE(c.name);
        testsupport::PressedMessageBoxes boxes({c.press});
        window->cmdMakeStdDevMapMSDM->click();
        EXPECT_EQ(boxes.Texts(),
                  std::vector<std::string>{"The file " + map.string() + " exists already. Do you want to replace it?"});
        EXPECT_EQ(boxes.answers, std::vector<forms::Answer>{forms::Answer::No});
        EXPECT_EQ(testsupport::ReadFile(map), "last year's map");
        EXPECT_TRUE(window->cmdMakeStdDevMapMSDM->isEnabled());
    }

    // From here messages are recorded instead of being shown as real boxes. The same existing file
    // is now chosen through the save dialog, and an empty record proves that the question was not
    // repeated.
    testsupport::MessageRecorder chosen;
    answers.push_back(map.string());
    window->imageBrowseOutputDataFileMSDM->click();
    window->cmdMakeStdDevMapMSDM->click();
    EXPECT_TRUE(chosen.calls().empty()) << chosen.last();
    // A workbook is a zip archive, which begins with "PK". Searching backwards from position 0 can
    // match only at the start, so this is a prefix test and shows that the old text was replaced.
    EXPECT_EQ(testsupport::ReadFile(map).rfind("PK", 0), 0u);
    EXPECT_FALSE(window->cmdMakeStdDevMapMSDM->isEnabled());
}

TEST_F(SDMapWindow, RefusesAZCountThatIsNotAWholeNumberItCanUse) {
    sdmaptest::WriteGrid(dir / "grid.xlsx", kThreeYears);
    struct Case {
        const char* zColumns;
        const char* message;
    };
    // The first four are refused by the count's own rule. The last is within 1 to 96 and fails
    // only against the grid, whose three Z columns are 9 to 11.
    const Case cases[] = {
        {"0", "The number of Z columns must be a whole number from 1 to 96."},
        {"97", "The number of Z columns must be a whole number from 1 to 96."},
        {"2.5", "The number of Z columns must be a whole number from 1 to 96."},
        {"three", "The number of Z columns must be a whole number from 1 to 96."},
        {"4", "Reading the number of Z columns failed: grid.xlsx has 3 columns right of column 8, fewer than the 4 Z "
              "columns asked for."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.zColumns);
        messages.clear();
        Fill(dir / "grid.xlsx", dir / "map.xlsx", c.zColumns);
        window->cmdMakeStdDevMapMSDM->click();
        EXPECT_EQ(messages.last(), c.message);
        EXPECT_FALSE(fs::exists(dir / "map.xlsx"));
        EXPECT_TRUE(window->cmdMakeStdDevMapMSDM->isEnabled());
    }
}

TEST_F(SDMapWindow, FailedBuildNamesItsStepAndKeepsMakeEnabled) {
    // Column A passes with mean 2 and SD 1. Column B is constant, so its SD is 0 and its band has
    // no width to divide by. Z columns start at column 9, which makes B the sheet's column J, the
    // one the message names.
    sdmaptest::WriteGrid(dir / "grid.xlsx", {{"A", "B"}, {{1, 5}, {2, 5}, {3, 5}}});
    Fill(dir / "grid.xlsx", dir / "map.xlsx", "2");
    window->cmdMakeStdDevMapMSDM->click();
    ASSERT_EQ(messages.calls().size(), 1u);
    EXPECT_EQ(messages.calls()[0].text.rfind("Calculating average and SD for each year failed: the values of column J",
                                             0),
              0u)
        << messages.last();
    EXPECT_EQ(messages.calls()[0].title, "Error Message");
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(window->cmdMakeStdDevMapMSDM->isEnabled());
    // The three rows were counted before the failing step, and the count stays on show.
    EXPECT_EQ(window->lblNoDataPointsMSDM->text(), "3");
    EXPECT_TRUE(window->ProgressBarMSDM->isHidden());
    EXPECT_FALSE(fs::exists(dir / "map.xlsx"));
    EXPECT_FALSE(modExcel::ExcelApp.has_value());
}

// A folder named as the input grid, browsed or typed, is told as a folder, and nothing is written.
TEST_F(SDMapWindow, AFolderAsTheInputIsToldAsAFolder) {
    fs::create_directory(dir / "grid.xlsx");
    Fill(dir / "grid.xlsx", dir / "map.xlsx", "3");
    window->cmdMakeStdDevMapMSDM->click();
    EXPECT_EQ(messages.last(),
              "Opening the input workbook failed: " + (dir / "grid.xlsx").string() + " is a folder, not a file.");
    EXPECT_FALSE(fs::exists(dir / "map.xlsx"));
    EXPECT_TRUE(window->cmdMakeStdDevMapMSDM->isEnabled());
}

TEST_F(SDMapWindow, OpenSDMappingNeedsAllBoxesAndAnExistingMap) {
    window->txtOutputFileMSDM->setText(QString::fromStdString((dir / "map.xlsx").string()));
    window->txtNoOfZColumnsMSDM->setText("3");
    window->cmdOpenSDDataFile->click();
    EXPECT_EQ(messages.last(), "Please browse source or destination file and enter no of yield cloumns");

    // With the boxes filled, neither file exists, yet the message names the map: opening depends
    // on the output file, not on the input.
    window->txtInputFileMSDM->setText(QString::fromStdString((dir / "grid.xlsx").string()));
    window->cmdOpenSDDataFile->click();
    EXPECT_EQ(messages.last(), "Opening the map workbook failed: the map workbook " + (dir / "map.xlsx").string() +
                                   " does not exist; make the map first.");
    // Any delete queued by the failed click would arrive here, so the window being loaded
    // afterwards proves that it was not closed.
    DeliverDeletes();
    ASSERT_TRUE(forms::IsLoaded<frmMakeSDMap>());
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(shown.empty());
}

// Builds the map of the three-year grid through the window and checks it against the test's own
// computation.
void MakeMap(frmMakeSDMap* window, const fs::path& input, const fs::path& output, const fs::path& written,
             QRadioButton* choice, double k, const QString& cells, const testsupport::MessageRecorder& messages) {
    // output is the name typed and written the file expected, which differ when a ".csv" name is
    // given. A failed ASSERT leaves only this helper, and the calling test goes on with its next
    // step.
    choice->click();
    window->txtInputFileMSDM->setText(QString::fromStdString(input.string()));
    window->txtOutputFileMSDM->setText(QString::fromStdString(output.string()));
    window->txtNoOfZColumnsMSDM->setText("3");
    window->cmdMakeStdDevMapMSDM->click();
    ASSERT_TRUE(messages.calls().empty()) << messages.last();
    EXPECT_FALSE(window->cmdMakeStdDevMapMSDM->isEnabled());
    EXPECT_EQ(window->lblNoDataPointsMSDM->text(), cells);
    EXPECT_EQ(window->StatusPanel1->text(), "Ready");
    EXPECT_TRUE(window->ProgressBarMSDM->isHidden());
    ASSERT_TRUE(fs::is_regular_file(written));
    // The script repeats the transformation (x - (m - k * s)) / (2 * k * s). With mean 100, SD 10
    // and k 1, 105 gives 15 / 20 = 0.75, 85 gives -0.25 and must be blank, and 115 gives 1.25 and
    // is kept, as there is no upper cut.
    EXPECT_EQ(testsupport::RunPython(kCheckMap, {input.string(), written.string(), "3", forms::GeneralForm(k)}), "");
}

// Open SD Mapping: the formatted map handed to the desktop, the window gone.
void OpenMap(frmMakeSDMap* window, const fs::path& written, const std::vector<fs::path>& shown,
             const testsupport::MessageRecorder& messages) {
    window->cmdOpenSDDataFile->click();
    EXPECT_TRUE(messages.calls().empty()) << messages.last();
    EXPECT_EQ(shown, std::vector<fs::path>{written});
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(forms::IsLoaded<frmMakeSDMap>());
    // With three years the transformed values are in columns 12 to 14, the average in 15 and the
    // SD in 16. A single entry in the printed list means that no cell of the block has another
    // format.
    EXPECT_EQ(testsupport::RunPython(kCheckFormats, {written.string(), "12", "16"}), "True center ['0.00']\n");
}

TEST_F(SDMapWindow, MakesAndOpensTheMapOfAThreeYearGrid) {
    const fs::path input = GridFromThreePointWorkbooks(dir.path());
    // Held as bytes and compared after both making and opening the map, so even a re-save of the
    // input with equal values would be noticed.
    const std::string before = testsupport::ReadFile(input);
    MakeMap(window, input, dir / "grid_SDMap.xlsx", dir / "grid_SDMap.xlsx", window->optSD1_0MSDM, 1.0, "16", messages);
    OpenMap(window, dir / "grid_SDMap.xlsx", shown, messages);
    EXPECT_EQ(testsupport::ReadFile(input), before);
}

// A desktop without a spreadsheet program: the window says where the map was saved.
TEST_F(SDMapWindow, OpenSDMappingNamesTheSavedMapWhenTheDesktopCannotOpenIt) {
    const fs::path input = GridFromThreePointWorkbooks(dir.path());
    MakeMap(window, input, dir / "grid_SDMap.xlsx", dir / "grid_SDMap.xlsx", window->optSD1_0MSDM, 1.0, "16", messages);
    // Set only after the map is made, so just the hand-over fails. The message is information, not
    // an error, because the map itself is complete.
    desktopOpens = false;
    window->cmdOpenSDDataFile->click();
    ASSERT_EQ(messages.calls().size(), 1u);
    EXPECT_EQ(messages.calls()[0].icon, forms::Icon::Information);
    EXPECT_NE(messages.last().find((dir / "grid_SDMap.xlsx").string()), std::string::npos) << messages.last();
    EXPECT_EQ(shown, std::vector<fs::path>{dir / "grid_SDMap.xlsx"});
}

// File names pasted as a file manager's addresses or with blanks around them are the files they
// name, which the boxes then show; an address of another computer is refused with the reason.
TEST_F(SDMapWindow, FileNamesPastedAsFileAddressesOrWithBlanksAreTheFilesTheyName) {
    fs::create_directory(dir / "my grids");
    const fs::path input = dir / "my grids" / "grid.xlsx", output = dir / "my grids" / "grid_SDMap.xlsx";
    sdmaptest::WriteGrid(input, kThreeYears);
    Fill("https://example.com/grid.xlsx", output, "3");
    window->cmdMakeStdDevMapMSDM->click();
    EXPECT_EQ(messages.last(), "The name https://example.com/grid.xlsx is an address on another computer, not a file "
                               "of this one; copy the file to this computer and browse it, or type its path.");
    EXPECT_TRUE(window->cmdMakeStdDevMapMSDM->isEnabled());
    EXPECT_FALSE(fs::exists(output));
    messages.clear();

    // The folder name contains a blank, which the encoded address carries as %20. The file is
    // found only if the window decodes the address as well as dropping its scheme.
    const QUrl address = QUrl::fromLocalFile(QString::fromStdString(input.string()));
    window->txtInputFileMSDM->setText(QString::fromUtf8(address.toEncoded()));
    window->txtOutputFileMSDM->setText(QString::fromStdString(" " + output.string() + "  "));
    window->cmdMakeStdDevMapMSDM->click();
    EXPECT_TRUE(messages.calls().empty()) << messages.last();
    EXPECT_EQ(window->lblNoDataPointsMSDM->text(), "12");
    EXPECT_TRUE(fs::is_regular_file(output));
    EXPECT_EQ(window->txtInputFileMSDM->text().toStdString(), input.string());
    EXPECT_EQ(window->txtOutputFileMSDM->text().toStdString(), output.string());
}

TEST_F(SDMapWindow, MakesTheMapUnderADecimalCommaLocaleAndACommaDelimitedName) {
    const fs::path input = dir / "grid.xlsx";
    sdmaptest::WriteGrid(input, kThreeYears);
    {
        // The inner block ends the locale before the map is opened, so only the making and its
        // check run with decimal commas.
        testsupport::ScopedDecimalCommaLocale locale;
        if (!locale.ok()) GTEST_SKIP() << "no decimal-comma locale";
        // At 3 SDs the low 12.4 of Yld2020 stays on the band: mean 49.85 and SD about 13.87 put
        // the lower edge near 8.23, so it becomes about 0.05, not blank. The row holding only
        // 150.3 has an average, but its SD is #DIV/0!.
        MakeMap(window, input, dir / "map.csv", dir / "map.xlsx", window->optSD3_0MSDM, 3.0, "12", messages);
    }
    OpenMap(window, dir / "map.xlsx", shown, messages);
    EXPECT_FALSE(fs::exists(dir / "map.csv"));
}

TEST_F(SDMapWindow, RefreshReloadsAnEmptyWindow) {
    sdmaptest::WriteGrid(dir / "grid.xlsx", kThreeYears);
    Fill(dir / "grid.xlsx", dir / "map.xlsx", "3");
    // An option other than the default is chosen and a map is made, so that the option, the count
    // label and the disabled button all have something to be reset from.
    window->optSD1_5MSDM->click();
    window->cmdMakeStdDevMapMSDM->click();
    ASSERT_FALSE(window->cmdMakeStdDevMapMSDM->isEnabled());
    window->cmdRefreshMSDM->click();
    DeliverDeletes();
    // Has to come before the Form call, which creates a window when none is loaded and would hide
    // a refresh that only closed the old one. The old pointer is afterwards compared, not
    // followed.
    ASSERT_TRUE(forms::IsLoaded<frmMakeSDMap>());
    frmMakeSDMap& fresh = forms::Form<frmMakeSDMap>();
    EXPECT_NE(&fresh, window);
    EXPECT_TRUE(fresh.isVisible());
    EXPECT_TRUE(fresh.txtInputFileMSDM->text().isEmpty());
    EXPECT_TRUE(fresh.txtOutputFileMSDM->text().isEmpty());
    EXPECT_TRUE(fresh.txtNoOfZColumnsMSDM->text().isEmpty());
    EXPECT_TRUE(fresh.lblNoDataPointsMSDM->text().isEmpty());
    EXPECT_TRUE(fresh.optSD3_0MSDM->isChecked());
    EXPECT_TRUE(fresh.cmdMakeStdDevMapMSDM->isEnabled());
}

TEST_F(SDMapWindow, CancelClosesOnlyOnYes) {
    // The answer is queued before the click, because the question is asked and answered within it.
    messages.Queue(forms::Answer::No);
    window->cmdCancelMSDM->click();
    ASSERT_EQ(messages.calls().size(), 1u);
    EXPECT_EQ(messages.calls()[0].text, "Do you want to close the window?");
    EXPECT_EQ(messages.calls()[0].title, "Exit Form");
    EXPECT_EQ(messages.calls()[0].buttons, forms::Buttons::YesNo);
    DeliverDeletes();
    EXPECT_TRUE(forms::IsLoaded<frmMakeSDMap>());
    messages.Queue(forms::Answer::Yes);
    window->cmdCancelMSDM->click();
    DeliverDeletes();
    EXPECT_FALSE(forms::IsLoaded<frmMakeSDMap>());
}

}  // namespace
