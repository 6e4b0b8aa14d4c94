/*
 * Runs the steps that make, save, export and extend a grid file under failing writes, a missing
 * input, an export name that is already an input, and a full disk. It checks that the files
 * already there are unchanged and that the message tells what went wrong. The steps depend on
 * their order: Prepare runs the extent step, MakeGridFileForInput leaves its workbook in the
 * scratch folder, and the save and the export start from that folder. They can therefore run in a
 * new Application.
 */
#include <gtest/gtest.h>

#include "FaultInjection.h"
#include "GridTestSupport.h"
#include "OldGridFixture.h"
#include "TestSupport.h"
#include "corvanel/gridfile/modMakeSummaryFileNo.h"
#include "corvanel/gridfile/modMakeSummaryFileYes.h"

using testsupport::ReadFile;
using testsupport::Snapshot;
using testsupport::StepOutcome;
using testsupport::TempDir;
using testsupport::WriteFile;
namespace fs = std::filesystem;

namespace {



const gridtest::GridBounds kBounds{"-96.01", "-96", "40", "40.01"};
// Agrees whenever a step asks about a path, so a step that fails here was not stopped by a
// refusal.
const auto kYes = [](const fs::path&) { return true; };

// An input workbook of many points over kBounds, so every file written passes a few kilobytes.
std::string Points() {
    // Each later row brings its own "|" in front, so the text does not end in a separator that
    // would add an empty row.
    std::string rows = "Longitude;Latitude;Yield";
    // Twenty points to a row and fifteen rows, all inside kBounds: the last, i = 299, has column
    // 19 and row 14, so it lies at -96.0005 and 40.0084 with a yield of 100 + 299 % 37 = 103.
    for (int i = 0; i < 300; ++i)
        rows += "|" + std::to_string(-96.01 + (i % 20) * 0.0005) + ";" + std::to_string(40 + (i / 20) * 0.0006) +
                ";" + std::to_string(100 + i % 37);
    return rows;
}

// The from-scratch road up to its grid step, in the scratch folder.
modMakeSummaryFileNo::GridRequest Prepare(sheet::Application& app, const fs::path& scratch,
                                          const std::vector<modGridFile::InputFile>& inputs) {
    using namespace modMakeSummaryFileNo;
    // The extent step has to run first, because the request takes its zHeaders from the outcome.
    const ExtentOutcome extent = CalculateMinMaxLatLong(app, scratch, {inputs, 100, 100, false});
    // EXPECT and not ASSERT: a fatal assertion needs a function that returns void, and this one
    // returns the request.
    EXPECT_TRUE(extent.ok) << extent.message;
    GridRequest request;
    request.inputs = inputs;
    request.zHeaders = extent.zHeaders;
    // The two lengths repeat, as text, the 100 by 100 given to the extent step above.
    request.boxes = ReadGridBoxes(kBounds.minLong, kBounds.maxLong, kBounds.minLat, kBounds.maxLat, "100", "100", false);
    return request;
}

class GridFaults : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(in);
        fs::create_directories(out);
        fs::create_directories(scratch);
        gridtest::WriteWorkbook(in / "year1.xlsx", Points());
    }
    // Declared before the paths, which are built from it when the members are initialised.
    TempDir root;
    fs::path in = root / "in", out = root / "out", scratch = root / "scratch";
};

}  // namespace

TEST_F(GridFaults, GridFileSaveFailureKeepsTheEarlierGridFile) {
    {
        // The grid is made once, without a fault. Its workbook stays in the scratch folder after
        // this Application is gone, so the faults below strike only the save.
        sheet::Application app;
        auto request = Prepare(app, scratch, {{in / "year1.xlsx", 1}});
        const auto grid = modMakeSummaryFileNo::MakeGridFileForInput(app, scratch, request, {}, kYes);
        ASSERT_TRUE(grid.ok) << grid.message;
    }
    // Plain text that no save of a workbook would produce, so a replaced or half-written file
    // cannot be taken for the earlier one.
    WriteFile(out / "grid.xlsx", "the user's earlier grid file");
    for (const testsupport::WriteFault& fault : testsupport::kWriteFaults) {
        SCOPED_TRACE(fault.name);
        testsupport::OpenToOthers(root.path());
        testsupport::ExpectFailureLeavesFiles(root.path(), fault.limits, "grid.xlsx", [&] {
            sheet::Application app;
            const auto saved = modMakeSummaryFileNo::OpenSummaryFile(app, scratch, (out / "grid.xlsx").string());
            return StepOutcome{saved.ok, saved.message};
        });
    }
}

TEST_F(GridFaults, ExportFailureIsReportedAndKeepsTheEarlierExports) {
    WriteFile(out / "grid.dbf", "earlier dBASE export");
    WriteFile(out / "grid.csv", "earlier comma-delimited export");
    // The scratch folder stays writable: only the exports' folder refuses the user.
    testsupport::OpenToOthers(root.path(), {scratch});
    const std::string refused = "The export grid.dbf could not be written: ";
    // Only the output folder is compared, because the grid step writes its own files to the
    // scratch folder before it comes to the exports.
    testsupport::ExpectFailureLeavesFiles(out, {std::nullopt, true}, refused, [&] {
        sheet::Application app;
        auto request = Prepare(app, scratch, {{in / "year1.xlsx", 1}});
        request.dbf = request.csv = true;
        // The exports take their names from this one: grid.xlsx gives grid.dbf and grid.csv, the
        // two files written at the start of the test.
        request.outputName = (out / "grid.xlsx").string();
        const auto grid = modMakeSummaryFileNo::MakeGridFileForInput(app, scratch, request, {}, kYes);
        return StepOutcome{grid.ok, grid.message};
    });
}

TEST_F(GridFaults, AppendFailureLeavesTheGridFileAsItWas) {
    // The step reads the grid file it extends, so this has to be a real one, made without a fault,
    // and not a placeholder text.
    gridtest::MakeOldGridFile(in / "year1.xlsx", 1, kBounds, "100", false, scratch, out / "grid.xlsx");
    gridtest::WriteWorkbook(in / "year2.xlsx", Points());
    for (const testsupport::WriteFault& fault : testsupport::kWriteFaults) {
        SCOPED_TRACE(fault.name);
        testsupport::OpenToOthers(root.path());
        // The text to look for is left empty: the test asks for a failure and unchanged files,
        // without tying the message to one file name.
        testsupport::ExpectFailureLeavesFiles(root.path(), fault.limits, "", [&] {
            sheet::Application app;
            modMakeSummaryFileYes::AppendRequest request;
            request.gridName = (out / "grid.xlsx").string();
            request.inputs = {{in / "year2.xlsx", 1}};
            // One extent for the one input, left at its default values.
            request.extents.resize(1);
            request.zHeaders = {"Yield"};
            const auto appended = modMakeSummaryFileYes::AppendGridFileForInput(app, scratch, request, {}, kYes);
            return StepOutcome{appended.ok, appended.message};
        });
    }
}

TEST_F(GridFaults, InputRemovedAfterTheExtentStepIsReported) {
    sheet::Application app;
    auto request = Prepare(app, scratch, {{in / "year1.xlsx", 1}});
    fs::remove(in / "year1.xlsx");
    // Taken after the removal, so the comparison shows only what the grid step itself does; the
    // request still names the file that is gone.
    const auto files = Snapshot(root.path());
    const auto grid = modMakeSummaryFileNo::MakeGridFileForInput(app, scratch, request, {}, kYes);
    EXPECT_FALSE(grid.ok);
    EXPECT_NE(grid.message.find("year1.xlsx"), std::string::npos) << grid.message;
    EXPECT_EQ(Snapshot(root.path()), files);
}

TEST_F(GridFaults, ExportNamingAnInputIsRefusedBeforeAnythingIsWritten) {
    // A comma-delimited input beside a grid file of the same name: the .csv export would be it.
    WriteFile(in / "field.csv", "Longitude,Latitude,Yield\r\n-96.005,40.005,120\r\n-96.002,40.002,80\r\n");
    const std::string input = ReadFile(in / "field.csv");
    const std::string refusal =
        "The export field.csv would overwrite the input file field.csv; choose another name for the grid file.";
    {
        SCOPED_TRACE("from scratch");
        sheet::Application app;
        auto request = Prepare(app, scratch, {{in / "field.csv", 1}});
        request.csv = true;
        request.outputName = (in / "field.xlsx").string();
        // Taken after Prepare, so whatever the extent step wrote to the scratch folder counts as
        // already there.
        const auto files = Snapshot(root.path());
        const auto grid = modMakeSummaryFileNo::MakeGridFileForInput(app, scratch, request, {}, kYes);
        EXPECT_EQ(grid.message, refusal);
        EXPECT_EQ(Snapshot(root.path()), files);
    }
    {
        SCOPED_TRACE("appending");
        // The existing grid file is field.xlsx beside field.csv, so asking for its .csv export
        // names the input again.
        gridtest::MakeOldGridFile(in / "year1.xlsx", 1, kBounds, "100", false, scratch, in / "field.xlsx");
        const auto files = Snapshot(root.path());
        sheet::Application app;
        modMakeSummaryFileYes::AppendRequest request;
        request.gridName = (in / "field.xlsx").string();
        request.inputs = {{in / "field.csv", 1}};
        request.extents.resize(1);
        request.zHeaders = {"Yield"};
        request.csv = true;
        const auto appended = modMakeSummaryFileYes::AppendGridFileForInput(app, scratch, request, {}, kYes);
        EXPECT_EQ(appended.message, refusal);
        EXPECT_EQ(Snapshot(root.path()), files);
    }
    // Compares the bytes once more after both roads, apart from the snapshots, each of which
    // covers a single step.
    EXPECT_EQ(ReadFile(in / "field.csv"), input);
}

// Each save of the grid road on a full disk says the disk is full, holds no removed file open, and
// succeeds once room is made.
TEST_F(GridFaults, AFullDiskIsToldAtEachSaveAndTheRetrySucceedsOnceRoomIsMade) {
    {
        // Both cases below start from the workbook this run leaves in the scratch folder, so it
        // has to succeed first.
        sheet::Application app;
        auto request = Prepare(app, scratch, {{in / "year1.xlsx", 1}});
        ASSERT_TRUE(modMakeSummaryFileNo::MakeGridFileForInput(app, scratch, request, {}, kYes).ok);
    }
    const struct {
        const char* name;
        std::function<StepOutcome()> step;
        const char* file;
    } cases[] = {
        {"the grid file",
         [&] {
             sheet::Application app;
             const auto saved = modMakeSummaryFileNo::OpenSummaryFile(app, scratch, (out / "grid.xlsx").string());
             return StepOutcome{saved.ok, saved.message};
         },
         "grid.xlsx"},
        {"the dBASE and comma-delimited exports",
         [&] {
             sheet::Application app;
             const auto exported = modGridWorkbook::ExportGridFile(app, scratch / modGridWorkbook::SummaryWorkbookName,
                                                                   (out / "grid.xlsx").string(), true, true, kYes);
             return StepOutcome{exported.ok, exported.message};
         },
         "grid.dbf"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const testsupport::FullDiskRun run = testsupport::RunOnFullDisk(out, 1 << 20, [] {}, c.step);
        // The skip returns from the whole test, so the remaining case is not tried either; without
        // a small disk neither could run.
        if (run.unavailable) GTEST_SKIP() << "no small disk can be mounted here";
        testsupport::ExpectFullDiskToldThenRetried(run, c.file);
    }
}
