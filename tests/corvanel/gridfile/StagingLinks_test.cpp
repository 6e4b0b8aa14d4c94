// A link or a hard link left at a name Corvanel stages a file under: the step writes nothing
// through it, and its output is whole and in place.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tests/corvanel/cleaning/CleaningEngineTest.h"
#include "OldGridFixture.h"
#include "FaultInjection.h"
#include "StagingLinks.h"
#include "TestSupport.h"
#include "corvanel/gridfile/modGridWorkbook.h"
#include "corvanel/gridfile/modMakeSummaryFileYes.h"
#include "corvanel/maps/imageReader.h"

namespace {

namespace fs = std::filesystem;
using files::Staging;
using files::StagingName;

// A thousandth of a degree each way. The two points of year1.xlsx, (-96.001, 40) and (-96,
// 40.001), lie on opposite corners, so the bounds hold them exactly.
const gridtest::GridBounds SmallBounds{"-96.001", "-96", "40", "40.001"};

// The scratch folder lies under dir, so something planted at a name in dir/scratch is in the way
// of this step too.
void MakeSmallGrid(const fs::path& dir, const fs::path& grid) {
    gridtest::MakeOldGridFile(dir / "year1.xlsx", 1, SmallBounds, "100", false, dir / "scratch", grid);
}

// Adds the columns of year2.xlsx to the grid file; the step's message when it fails.
std::string Append(const fs::path& dir, const fs::path& grid) {
    modMakeSummaryFileYes::AppendRequest request;
    request.gridName = grid.string();
    request.inputs = {{dir / "year2.xlsx", 1}};
    request.extents.resize(1);
    request.zHeaders = {"Yield 2"};
    request.fileIndex = 1;
    sheet::Application app;
    const modMakeSummaryFileYes::AppendOutcome out =
        modMakeSummaryFileYes::AppendGridFileForInput(app, dir / "scratch", request, {}, {});
    return out.ok ? std::string() : out.message;
}

// The grid file is a file of its own holding the header row the grid road writes, with the
// appended input's two columns when asked.
std::string GridHeaders(const fs::path& grid) {
    // is_regular_file follows a link to its target, so a link to a workbook would pass it;
    // is_symlink looks at the name itself and has to be asked as well. A hard link passes both
    // tests.
    if (fs::is_symlink(grid) || !fs::is_regular_file(grid)) return "not a file of its own";
    sheet::Application app;
    const sheet::Workbook book = app.Workbooks().Open(grid);
    if (!book) return book.Error();
    std::string headers;
    const sheet::Worksheet sheet = book.Sheets(modGridWorkbook::SummarySheet);
    // Columns 9 to 12 hold a count and a value column for each input. With both years they read
    // "Counts;Yield;Counts;Yield 2;". With one year they read "Counts;Yield;;;", because an empty
    // cell still adds its separator.
    for (int column = 9; column <= 12; ++column) headers += sheet.Cells(1, column).ValueAsText().value_or("?") + ";";
    book.Close(false);
    return headers;
}

// The place is a function and not a path because each run has a new temporary folder. The staging
// kind is kept for the tally at the end of the test.
struct Case {
    const char* name;
    Staging staging;
    bool appends;  // the step adds a year to a grid made before; otherwise it makes the grid
    std::function<fs::path(const fs::path& dir)> at;
};

// Three tables of staging names go through the same round: a new folder, each kind of planting at
// the name under test, then the step that stages a file there. Afterwards the planted target must
// be unchanged and the output must be complete under its own name.
TEST(StagingLinks, CorvanelWritesNothingThroughALinkAtAStagingNameAndPutsItsOutputInPlace) {
    const std::vector<Case> cases = {
        {"the grid file's copy while a year is added", Staging::GridAppending, true,
         [](const fs::path& dir) { return StagingName(Staging::GridAppending, dir / "grid.xlsx"); }},
        {"the grid file saved from scratch", Staging::Output, false,
         [](const fs::path& dir) { return StagingName(Staging::Output, dir / "grid.xlsx"); }},
        {"the grid file's copy saved", Staging::Output, true,
         [](const fs::path& dir) {
             // Saving the copy stages it a second time, so the name is built in two stages: the
             // copy's name for grid.xlsx, then the staging name of that copy.
             return StagingName(Staging::Output, StagingName(Staging::GridAppending, dir / "grid.xlsx"));
         }},
        {"the prepared input", Staging::Output, true,
         [](const fs::path& dir) { return StagingName(Staging::Output, dir / "scratch" / modGridWorkbook::PreparedInputName); }},
    };
    const fs::path grid = "grid.xlsx";
    // The inputs and a grid made from scratch, copied for each case.
    testsupport::TempDir made;
    gridtest::WriteWorkbook(made / "year1.xlsx", "Longitude;Latitude;Yield|-96.001;40;100|-96;40.001;50");
    gridtest::WriteWorkbook(made / "year2.xlsx", "Longitude;Latitude;Yield|-96.001;40;80");
    MakeSmallGrid(made.path(), made / "made.xlsx");
    for (const Case& c : cases)
        for (const stagingtest::Planted planted : stagingtest::kPlantings) {
            SCOPED_TRACE(std::string(c.name) + ", " + stagingtest::Describe(planted));
            testsupport::TempDir dir;
            stagingtest::Outside outside;
            for (const char* input : {"year1.xlsx", "year2.xlsx"}) fs::copy_file(made / input, dir / input);
            // Has to exist before the planting, since one case plants inside it.
            fs::create_directories(dir / "scratch");
            if (c.appends) fs::copy_file(made / "made.xlsx", dir / grid);
            // Comes after the inputs and the grid are copied and just before the step, so that the
            // step is the first to write with the planted name in its way.
            outside.Plant(planted, c.at(dir.path()));
            if (c.appends)
                EXPECT_EQ(Append(dir.path(), dir / grid), "");
            else
                MakeSmallGrid(dir.path(), dir / grid);
            EXPECT_EQ(outside.Changed(), "");
            EXPECT_EQ(GridHeaders(dir / grid), c.appends ? "Counts;Yield;Counts;Yield 2;" : "Counts;Yield;;;");
        }

    // A phase of the cleaning: the records in the moisture range stay in the working file, the
    // others go to the record files of the phase.
    using namespace cleaningenginetest;
    const std::vector<Case> cleaningCases = {
        {"a record file of the cleaning", Staging::Output, false,
         [](const fs::path& dir) { return StagingName(Staging::Output, dir / kLowMoistureFile); }},
        {"the working file", Staging::NewWorkingFile, false,
         [](const fs::path& dir) { return StagingName(Staging::NewWorkingFile, dir / kWorkingFile); }},
    };
    // Ties the constant used by the cleaning tests to the name StagingName builds, so the two
    // cannot drift apart unnoticed.
    EXPECT_EQ(StagingName(Staging::NewWorkingFile, kWorkingFile), kNewWorkingFile);
    auto moisture = [](double value) {
        Raw r;
        r.moisture = value;
        return r;
    };
    for (const Case& c : cleaningCases)
        for (const stagingtest::Planted planted : stagingtest::kPlantings) {
            SCOPED_TRACE(std::string(c.name) + ", " + stagingtest::Describe(planted));
            TempDir dir;
            stagingtest::Outside outside;
            // Against the limits 6 and 35 passed below, the record with 5 goes to the low file,
            // the one with 36 to the high file, and 15 stays. That is why each of the three files
            // must hold one line.
            WriteFile(dir / kWorkingFile, AgFile({moisture(5), moisture(15), moisture(36)}));
            outside.Plant(planted, c.at(dir.path()));
            const MoistureOutcome out = RemoveMoistureOutliers(Phase(dir), 6, 35, 4, [] {});
            EXPECT_TRUE(out.ok) << out.message;
            EXPECT_EQ(outside.Changed(), "");
            // A planted link that was renamed into place would make the output itself a link, even
            // with the right lines behind it, so the line counts alone would not show it.
            for (const char* file : {kWorkingFile, kLowMoistureFile}) EXPECT_FALSE(fs::is_symlink(dir / file)) << file;
            EXPECT_EQ(Lines(dir / kWorkingFile).size(), 1u);
            EXPECT_EQ(Lines(dir / kLowMoistureFile).size(), 1u);
            EXPECT_EQ(Lines(dir / kHighMoistureFile).size(), 1u);
        }

    // Read Image's pair: the pixel data file and its workbook, put in place by one journal in the
    // scratch folder.
    const std::vector<Case> pairCases = {
        {"the journal of a step's outputs", Staging::Journal, false,
         [](const fs::path& dir) { return dir / "scratch" / "PixelDataFiles.placing"; }},
        {"that journal while it is written", Staging::NewSet, false,
         [](const fs::path& dir) { return dir / "scratch" / "PixelDataFiles.placing~new"; }},
        {"the pixel data file", Staging::Output, false,
         [](const fs::path& dir) { return StagingName(Staging::Output, dir / "pixels.csv"); }},
    };
    QImage picture(12, 12, QImage::Format_RGB32);
    picture.fill(qRgb(10, 20, 30));
    // Each point gives a pixel position and its longitude and latitude as text. Pixels 1 and 10
    // both lie within the 12 by 12 picture, and the nine pixels between them span 0.1 degree of
    // longitude and 0.2 of latitude.
    const imageReader::ControlPoints corners = {{{"1", "1", "-96.5", "40.25"}, {"10", "1", "-96.4", "40.25"},
                                                 {"1", "10", "-96.5", "40.45"}, {"10", "10", "-96.4", "40.45"}}};
    for (const Case& c : pairCases)
        for (const stagingtest::Planted planted : stagingtest::kPlantings) {
            SCOPED_TRACE(std::string(c.name) + ", " + stagingtest::Describe(planted));
            TempDir dir;
            stagingtest::Outside outside;
            fs::create_directories(dir / "scratch");
            outside.Plant(planted, c.at(dir.path()));
            sheet::Application excel;
            const imageReader::MakeOutcome made = imageReader::MakeDataFile(
                excel, {"4", corners, dir / "pixels.csv", dir / "pixels.bmp", picture, dir / "scratch"});
            excel.Quit();
            EXPECT_TRUE(made.ok) << made.message;
            EXPECT_EQ(outside.Changed(), "");
            // FileNames also lists files in subfolders, so this shows that no journal stays in
            // dir/scratch and no staged file beside the outputs.
            EXPECT_EQ(testsupport::FileNames(dir.path()), (std::vector<std::string>{"pixels.csv", "pixels.xlsx"}));
        }

    // Collects the staging kind of every case in the three tables for the check that none of
    // Corvanel's is left out. A new kind that Corvanel writes needs a case in one of them.
    std::vector<Staging> covered;
    for (const auto* table : {&cases, &cleaningCases, &pairCases})
        for (const Case& c : *table) covered.push_back(c.staging);
    stagingtest::ExpectEveryNameCovered(files::StagingWriter::Corvanel, covered);
}

}  // namespace
