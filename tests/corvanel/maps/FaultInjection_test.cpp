/*
 * Makes the saves of the pixel data file, its workbook and the standard-deviation map fail in
 * different ways, and checks what is left on disk. The steps run under write limits, on a small
 * full disk, or in a child process that is killed midway. After a failure the user's earlier files
 * must still be there unchanged. After a kill the leftovers must be completed by modPlacing or
 * cleared away by the next save. Output, input and scratch folders are kept apart where a test has
 * to tell their files from one another.
 */
#include <gtest/gtest.h>

#include "FaultInjection.h"
#include "TestSupport.h"
#include "corvanel/common/modPlacing.h"
#include "corvanel/maps/imageReader.h"
#include "corvanel/maps/modSDMap.h"
#include "platform/files/StagingNames.h"
#include "modSDMap_fixture.h"

using testsupport::ReadFile;
using testsupport::Snapshot;
using testsupport::StepOutcome;
using testsupport::TempDir;
using testsupport::WriteFile;
namespace fs = std::filesystem;

namespace {


const modSDMap::StepFeedback kQuiet = [](const std::string&, long, long) {};


// Each entry pairs a pixel's column and row, counted from 1, with its longitude and latitude. The
// corners 1 to 60 and 1 to 50 match the 60 x 50 picture that Gradient makes for these tests.
const imageReader::ControlPoints kCorners = {{{"1", "1", "-96.5", "40.25"},
                                              {"60", "1", "-96.4", "40.25"},
                                              {"1", "50", "-96.5", "40.45"},
                                              {"60", "50", "-96.4", "40.45"}}};

// At 60 x 50 no colour channel wraps round, so the pixels all differ: the last one, at (59,49),
// gets red 236, green 245 and blue 108.
QImage Gradient(int width, int height) {
    QImage picture(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) picture.setPixel(x, y, qRgb(x * 4 % 256, y * 5 % 256, (x + y) % 256));
    return picture;
}

// Twelve cells over three years, in the grid file's layout.
sdmaptest::Grid ThreeYears() {
    // The remainders by 17, 13 and 11 give the years different rhythms, so the values vary within
    // a row and no two of the 400 rows are alike. Row 0 holds 100, 90, 110 and row 17 holds 100,
    // 94, 116.
    sdmaptest::Grid grid{{"Yld2019", "Yld2020", "Yld2021"}, {}};
    for (int i = 0; i < 400; ++i) grid.rows.push_back({100.0 + i % 17, 90.0 + i % 13, 110.0 + i % 11});
    return grid;
}

}  // namespace

// The data file, its workbook or the journal that puts them in place together fails: the earlier
// pair stays as it was, with no file of the new one beside it.
TEST(MapWriterFaults, PixelDataFilesFailureKeepsTheEarlierPair) {
    // The third fault lets the data file be written in full and stops only the workbook, which
    // grows past 400 KiB. It checks that the two are replaced together or not at all: a finished
    // data file must not take its place when its workbook has failed.
    const testsupport::WriteFault faults[] = {
        testsupport::kWriteFaults[0],
        testsupport::kWriteFaults[1],
        {"the workbook larger than a file may grow, the data file not", {400 * 1024, false}},
    };
    for (const testsupport::WriteFault& fault : faults) {
        SCOPED_TRACE(fault.name);
        TempDir dir;
        fs::create_directories(dir / "scratch");
        WriteFile(dir / "field.csv", "the user's earlier pixel file\r\n");
        WriteFile(dir / "field.xlsx", "the user's earlier workbook");
        testsupport::OpenToOthers(dir.path(), {dir / "scratch"});
        testsupport::ExpectFailureLeavesFiles(dir.path(), fault.limits, "field.", [&] {
            const imageReader::MakeRequest request{"4", kCorners, dir / "field.csv", dir / "field.bmp",
                                                   Gradient(60, 50), dir / "scratch"};
            sheet::Application excel;
            const imageReader::MakeOutcome made = imageReader::MakeDataFile(excel, request);
            return StepOutcome{made.ok, made.message + testsupport::HeldRemovedFiles()};
        });
    }
}

// Killed between the renames of the data file and its workbook, the pair is put in place together
// by the next start.
TEST(MapWriterFaults, PixelDataFilesKilledBetweenTheirRenamesArePutInPlaceByTheNextStart) {
    TempDir dir;
    fs::create_directories(dir / "scratch");
    WriteFile(dir / "field.csv", "the user's earlier pixel file\r\n");
    WriteFile(dir / "field.xlsx", "the user's earlier workbook");
    // The kill has to happen in a child process so that the test survives it. It comes before the
    // second change, so the first rename is done and the second is not. The checks after it prove
    // this state: the data file already starts with the new header, while the workbook is still
    // the earlier one.
    const testsupport::ChildOutcome killed = testsupport::RunInChild({}, [&] {
        sheet::Application excel;
        imageReader::MakeDataFile(excel, {"4", kCorners, dir / "field.csv", dir / "field.bmp", Gradient(60, 50), dir / "scratch"},
                                  testsupport::KillBeforeChange(2, ".corvanel-"));
        return StepOutcome{true, "not killed"};
    });
    ASSERT_FALSE(killed.finished) << killed.step.message;
    EXPECT_EQ(ReadFile(dir / "field.csv").rfind(imageReader::kPixelDataHeader, 0), 0u);
    EXPECT_EQ(ReadFile(dir / "field.xlsx"), "the user's earlier workbook");

    // The scratch folder must be the one MakeDataFile was given, since the unfinished placing is
    // found from there. The user gets a single message for the pair, and the workbook then starts
    // with PK, as a zip-based xlsx file does.
    const std::vector<forms::MessageBoxCall> told = modPlacing::CompleteCutShortPlacings(dir / "scratch");
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].text, "Corvanel ended before it had put the outputs of one step in place together; they are in "
                            "place now: " + (dir / "field.csv").string() + " and " + (dir / "field.xlsx").string() + ".");
    EXPECT_EQ(ReadFile(dir / "field.xlsx").rfind("PK", 0), 0u);
    EXPECT_EQ(testsupport::FileNames(dir.path()), (std::vector<std::string>{"field.csv", "field.xlsx"}));
}

// A box small enough that the whole file stays in the writer's buffer until it is put in place:
// the full disk shows only when that buffer is flushed, and the cut file must not replace the old.
TEST(MapWriterFaults, APixelDataFileCutAtItsLastFlushKeepsTheEarlierFile) {
    // The corners span 10 x 10 = 100 pixels of the 60 x 50 picture, which keeps the text short
    // enough for the buffer.
    const imageReader::ControlPoints tenByTen = {{{"1", "1", "-96.5", "40.25"},
                                                  {"10", "1", "-96.4", "40.25"},
                                                  {"1", "10", "-96.5", "40.45"},
                                                  {"10", "10", "-96.4", "40.45"}}};
    TempDir dir;
    WriteFile(dir / "field.csv", "the user's earlier pixel file\r\n");
    testsupport::ExpectFailureLeavesFiles(dir.path(), testsupport::kWriteFaults[1].limits, "field.csv", [&] {
        const imageReader::MakeRequest request{"4", tenByTen, dir / "field.csv", dir / "field.bmp", Gradient(60, 50),
                                               dir.path()};
        sheet::Application excel;
        const imageReader::MakeOutcome made = imageReader::MakeDataFile(excel, request);
        return StepOutcome{made.ok, made.message};
    });
}

TEST(MapWriterFaults, PixelWorkbookOfARemovedTextFileIsReported) {
    TempDir dir;
    WriteFile(dir / "field.xlsx", "the user's earlier workbook");
    sheet::Application excel;
    // The text is read from gone.csv, but the message must name field.csv, the file the user
    // knows. The earlier workbook beside that name has to survive.
    const imageReader::FormatOutcome formatted =
        imageReader::FormatPixelDataInExcel(excel, dir / "gone.csv", dir / "field.csv");
    excel.Quit();
    EXPECT_FALSE(formatted.ok);
    EXPECT_NE(formatted.message.find("field.csv"), std::string::npos) << formatted.message;
    EXPECT_EQ(ReadFile(dir / "field.xlsx"), "the user's earlier workbook");
}

TEST(MapWriterFaults, StandardDeviationMapFailureKeepsTheInputAndTheEarlierMap) {
    for (const testsupport::WriteFault& fault : testsupport::kWriteFaults) {
        SCOPED_TRACE(fault.name);
        TempDir dir;
        fs::create_directories(dir / "in");
        fs::create_directories(dir / "out");
        sdmaptest::WriteGrid(dir / "in" / "grid.xlsx", ThreeYears());
        WriteFile(dir / "out" / "grid_SDMap.xlsx", "the user's earlier map");
        testsupport::OpenToOthers(dir.path());
        testsupport::ExpectFailureLeavesFiles(dir.path(), fault.limits, "grid_SDMap.xlsx", [&] {
            sheet::Application app;
            const modSDMap::BuildOutcome built =
                modSDMap::BuildSDMap(app, {dir / "in" / "grid.xlsx", dir / "out" / "grid_SDMap.xlsx", 3, 2.0}, kQuiet);
            return StepOutcome{built.ok, built.message};
        });
    }
}

TEST(MapWriterFaults, StandardDeviationMapRefusesARemovedInputAndAnOutputNamingTheInput) {
    TempDir dir;
    sdmaptest::WriteGrid(dir / "grid.xlsx", ThreeYears());
    const std::string grid = ReadFile(dir / "grid.xlsx");
    struct Case {
        const char* name;
        fs::path input, output;
        const char* names;
    };
    // The last case does not name the input outright: the output is given as grid.csv, yet it is
    // refused with a message about grid.xlsx, because the map's workbook would land on the input.
    // Comparing the two paths as given would not catch it.
    const Case cases[] = {
        {"input removed", dir / "gone.xlsx", dir / "gone_SDMap.xlsx", "gone.xlsx"},
        {"output is the input", dir / "grid.xlsx", dir / "grid.xlsx", "grid.xlsx"},
        {"output becomes the input", dir / "grid.xlsx", dir / "grid.csv", "grid.xlsx"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sheet::Application app;
        const modSDMap::BuildOutcome built = modSDMap::BuildSDMap(app, {c.input, c.output, 3, 2.0}, kQuiet);
        app.Quit();
        EXPECT_FALSE(built.ok);
        EXPECT_NE(built.message.find(c.names), std::string::npos) << built.message;
        EXPECT_EQ(ReadFile(dir / "grid.xlsx"), grid);
        // The folder holds just grid.xlsx, so a count of 1 shows that no map and no partial file
        // was left.
        EXPECT_EQ(Snapshot(dir.path()).size(), 1u);
    }
}

// The map's and Read Image's saves on a full disk say the disk is full, hold no removed file open,
// and succeed once room is made.
TEST(MapWriterFaults, AFullDiskIsToldAtEachSaveAndTheRetrySucceedsOnceRoomIsMade) {
    TempDir dir;
    fs::create_directories(dir / "in");
    fs::create_directories(dir / "out");
    fs::create_directories(dir / "scratch");
    sdmaptest::WriteGrid(dir / "in" / "grid.xlsx", ThreeYears());
    // The disk of each case holds the step's files once the filler goes.
    const struct {
        const char* name;
        std::function<StepOutcome()> step;
        const char* file;
        size_t disk;
    } cases[] = {
        {"the standard-deviation map",
         [&] {
             sheet::Application app;
             const modSDMap::BuildOutcome built =
                 modSDMap::BuildSDMap(app, {dir / "in" / "grid.xlsx", dir / "out" / "grid_SDMap.xlsx", 3, 2.0}, kQuiet);
             return StepOutcome{built.ok, built.message};
         },
         "grid_SDMap.xlsx", 1 << 20},
        {"the pixel data file and its workbook",
         [&] {
             sheet::Application excel;
             const imageReader::MakeOutcome made = imageReader::MakeDataFile(
                 excel, {"4", kCorners, dir / "out" / "field.csv", dir / "field.bmp", Gradient(60, 50), dir / "scratch"});
             return StepOutcome{made.ok, made.message};
         },
         "field.csv", 4 << 20},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const testsupport::FullDiskRun run = testsupport::RunOnFullDisk(dir / "out", c.disk, [] {}, c.step);
        // Where no small disk can be mounted the whole test is skipped, not just this case.
        if (run.unavailable) GTEST_SKIP() << "no small disk can be mounted here";
        testsupport::ExpectFullDiskToldThenRetried(run, c.file);
    }
}

// A save killed midway leaves its file under a staging name that is Corvanel's; the next save of
// that output removes it, and the folder holds the outputs alone.
TEST(MapWriterFaults, WhatAKilledSaveLeftGoesAtTheNextSaveOfThatOutput) {
    // The step takes the folder as a parameter because each case gets its own TempDir inside the
    // loop. The outputs are the complete list of files expected in the out folder at the end.
    const struct {
        const char* name;
        std::function<StepOutcome(const fs::path& dir)> step;
        std::vector<std::string> outputs;
    } cases[] = {
        {"the standard-deviation map",
         [](const fs::path& dir) {
             sheet::Application app;
             const modSDMap::BuildOutcome built =
                 modSDMap::BuildSDMap(app, {dir / "in" / "grid.xlsx", dir / "out" / "grid_SDMap.xlsx", 3, 2.0}, kQuiet);
             return StepOutcome{built.ok, built.message};
         },
         {"grid_SDMap.xlsx"}},
        {"the pixel data file and its workbook",
         [](const fs::path& dir) {
             sheet::Application excel;
             const imageReader::MakeOutcome made = imageReader::MakeDataFile(
                 excel, {"4", kCorners, dir / "out" / "field.csv", dir / "field.bmp", Gradient(60, 50), dir / "scratch"});
             return StepOutcome{made.ok, made.message};
         },
         {"field.csv", "field.xlsx"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        for (const char* folder : {"in", "out", "scratch"}) fs::create_directories(dir / folder);
        sdmaptest::WriteGrid(dir / "in" / "grid.xlsx", ThreeYears());
        // A killed process cannot clean up after itself, so something must be left in the out
        // folder; an empty folder would mean that the kill came too early to test anything. Each
        // leftover name must be one that OutputStagingOf recognises, as the names are how such
        // files are told from the user's own.
        const testsupport::ChildOutcome killed = testsupport::RunKilledAtWrite(2048, [&] { return c.step(dir.path()); });
        ASSERT_FALSE(killed.finished) << killed.step.message;
        const std::vector<std::string> left = testsupport::FileNames(dir / "out");
        ASSERT_FALSE(left.empty());
        for (const std::string& name : left) EXPECT_TRUE(files::OutputStagingOf(name).has_value()) << name;

        // The same step runs again in this process, without a limit. Its list of files must equal
        // the outputs exactly, so a leftover that stayed would fail the test even though the save
        // itself succeeded.
        const StepOutcome again = c.step(dir.path());
        ASSERT_TRUE(again.ok) << again.message;
        EXPECT_EQ(testsupport::FileNames(dir / "out"), c.outputs);
    }
}
