#include "tessaryn/storage/modOptions.h"

#include <gtest/gtest.h>

#include <set>

#include "tests/tessaryn/shell/TessarynHome.h"
#include "TestSupport.h"
#include "platform/db/db.h"
#include "platform/files/FileJournal.h"
#include "tessaryn/storage/modKeptAside.h"
#include "tessaryn/storage/modScenario.h"
#include "tessaryn/workspace/modWorkspace.h"

namespace fs = std::filesystem;

namespace {

std::set<std::string> FilesIn(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
    return names;
}

const std::set<std::string> kCanvas = {"blank.cpg", "blank.dbf", "blank.shp", "blank.shx"};

TEST(modOptions, GridSettingsAreRoundedHalfToEvenAndRefusedOutsideTheirRanges) {
    modWorkspace::WorkspaceState state;
    shelltest::TessarynHome home;
    const std::string cellFault = "The cell size must be a whole number from 1 to 32767 ft.";
    const std::string maxFault = "The maximum resolution must be a whole number from 1 to 2147483647 cells.";
    struct Case { double cell; double max; int16_t gridDivide; int32_t patchGridMax; std::string fault; };
    const Case cases[] = {
        {12.5, 3000, 12, 3000, ""}, {13.5, 3000, 14, 3000, ""}, {1.5, 2.5, 2, 2, ""}, {0.6, 0.6, 1, 1, ""},
        {32767.4, 2147483647.4, 32767, 2147483647, ""},
        {0.5, 3000, 0, 0, cellFault}, {0, 3000, 0, 0, cellFault}, {-4, 3000, 0, 0, cellFault},
        {32767.5, 3000, 0, 0, cellFault}, {1e300, 3000, 0, 0, cellFault},
        {10, 0.5, 0, 0, maxFault}, {10, -1, 0, 0, maxFault}, {10, 2147483647.5, 0, 0, maxFault},
        {0, 0, 0, 0, cellFault},  // the first box is named first
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("cell size " + std::to_string(c.cell) + ", maximum " + std::to_string(c.max));
        ScenarioParams& scenario = state.CurrentScenario;
        scenario.GridDivide = 7;
        scenario.PatchGridMax = 700;
        const modOptions::GridSettingsOutcome outcome = modOptions::StoreGridSettings(state, c.cell, c.max);
        EXPECT_EQ(outcome.ok, c.fault.empty());
        EXPECT_EQ(outcome.message, c.fault);
        if (outcome.ok) {
            EXPECT_EQ(scenario.GridDivide, c.gridDivide);
            EXPECT_EQ(scenario.PatchGridMax, c.patchGridMax);
        } else {
            EXPECT_EQ(outcome.cellSizeAtFault, c.fault == cellFault);
            EXPECT_EQ(scenario.GridDivide, 7) << "nothing stored";
            EXPECT_EQ(scenario.PatchGridMax, 700) << "nothing stored";
        }
    }
}

TEST(modOptions, DeleteDataLeavesOnlyTheCanvasInShapeAndNoScenarioDatabase) {
    for (const bool withScenario : {true, false}) {
        SCOPED_TRACE(withScenario ? "with a scenario database" : "without one");
        shelltest::TessarynHome home;
        const std::set<std::string> shipped = FilesIn(home.data());
        const fs::path scenario = home.data() / "TessarynScenario.mdb";
        // With it, what a run cut short left: its database with a journal, its sets, and journals
        // of its placings kept aside as damaged.
        const fs::path run = home.data() / "TessarynScenarioRun.mdb";
        if (withScenario) {
            fs::copy_file(home.data() / "TessarynScenarioTemplate.mdb", scenario);
            testsupport::WriteFile(home.data() / "TessarynScenario.mdb-journal", "stale");
            fs::copy_file(home.data() / "TessarynScenarioTemplate.mdb", run);
            testsupport::WriteFile(home.data() / "TessarynScenarioRun.mdb-journal", "stale");
            for (int aside = 0; aside < 3; ++aside)
                testsupport::WriteFile(files::FileJournal::AsidePath(modScenario::PlacingMarkPath()), "damaged");
            ASSERT_TRUE(fs::exists(modScenario::PlacingMarkPath().string() + ".damaged-3"));
        }
        for (const char* name : {"tessaryn.ini", "Field_0.shp", "Field_0.shx", "Field_0.dbf", "Weed_0_1_Temp.dbf",
                                 "Grid.shp", "GridTmp.dbf", "RunGrid.shp", "RunField.dbf", "blanket.shp", "Blank.shp",
                                 "blank_1.shp", "Weed_0_1.placing.damaged"})
            testsupport::WriteFile(home.shape() / name, "x");
        fs::create_directories(home.shape() / "kept folder");
        testsupport::WriteFile(home.shape() / "kept folder" / "inside.txt", "x");
        // What a Save over a set it could not read, and a start on a damaged workspace file, kept.
        for (const char* kept : {"Field_0", "Workspace", "Workspace"})
            ASSERT_EQ(modKeptAside::KeepFiles(modKeptAside::NextFolder(kept), {home.shape() / "tessaryn.ini",
                                                                               home.shape() / "Field_0.shp"}),
                      "");
        const modOptions::DeleteOutcome outcome = modOptions::DeleteData();
        EXPECT_TRUE(outcome.ok) << outcome.message;
        std::set<std::string> left = kCanvas;
        left.insert("kept folder");
        EXPECT_EQ(FilesIn(home.shape()), left);
        EXPECT_TRUE(fs::exists(home.shape() / "kept folder" / "inside.txt"));
        EXPECT_FALSE(fs::exists(home.shape() / "Kept")) << "the kept folders go";
        EXPECT_FALSE(fs::exists(scenario));
        EXPECT_FALSE(fs::exists(home.data() / "TessarynScenario.mdb-journal"));
        EXPECT_FALSE(fs::exists(run));
        EXPECT_FALSE(fs::exists(home.data() / "TessarynScenarioRun.mdb-journal"));
        EXPECT_EQ(FilesIn(home.data()), shipped);
    }
}

// Of the names in data that begin with the run's journal, only those the start keeps a damaged
// journal aside under go; a user's notes or a look-alike stay.
TEST(modOptions, DeleteDataRemovesOnlyTheRunsJournalsKeptAsideFromData) {
    shelltest::TessarynHome home;
    const std::string journal = modScenario::PlacingMarkPath().filename().string();
    struct Case {
        std::string ending;
        bool removed;
    };
    const Case cases[] = {
        {".damaged", true},          {".damaged-2", true},      {".damaged-17", true},
        {".damaged-999", true},      {"NOTES.txt", false},      {".damagedX", false},
        {".damaged-", false},        {".damaged-2b", false},    {".damaged-02", false},
        {".damaged-1", false},       {".damaged-0", false},     {".damaged-1000", false},
        {".damaged.txt", false},     {".old", false},           {".damaged-2.bak", false},
    };
    for (const Case& c : cases) testsupport::WriteFile(home.data() / (journal + c.ending), "x");
    testsupport::WriteFile(home.data() / ("Other.placing.damaged"), "x");
    ASSERT_TRUE(modOptions::DeleteData().ok);
    for (const Case& c : cases) {
        SCOPED_TRACE(journal + c.ending);
        EXPECT_EQ(fs::exists(home.data() / (journal + c.ending)), !c.removed);
    }
    EXPECT_TRUE(fs::exists(home.data() / "Other.placing.damaged")) << "another journal's";
}

TEST(modOptions, DeleteDataWithoutAHookOrAShapeFolderStillSucceeds) {
    shelltest::TessarynHome home;
    fs::remove_all(home.shape());
    EXPECT_TRUE(modOptions::DeleteData().ok);
}

TEST(modOptions, DeleteDataStopsWhereAFileCannotBeDeleted) {
    shelltest::TessarynHome home;
    const fs::path scenario = home.data() / "TessarynScenario.mdb";
    fs::copy_file(home.data() / "TessarynScenarioTemplate.mdb", scenario);
    testsupport::WriteFile(home.shape() / "Field_0.shp", "x");
    {
        db::Connection held;
        held.Open(scenario);
        const modOptions::DeleteOutcome outcome = modOptions::DeleteData();
        EXPECT_FALSE(outcome.ok);
        EXPECT_EQ(outcome.message, scenario.string() + " is in use.");
        EXPECT_TRUE(fs::exists(scenario));
        EXPECT_TRUE(fs::exists(home.shape() / "Field_0.shp")) << "stopped before the layer files";
    }

    // A Shape that is not a folder cannot be read.
    fs::remove_all(home.shape());
    testsupport::WriteFile(home.shape(), "not a folder");
    const modOptions::DeleteOutcome outcome = modOptions::DeleteData();
    EXPECT_FALSE(outcome.ok);
    EXPECT_NE(outcome.message.find("Could not read " + home.shape().string()), std::string::npos) << outcome.message;
    EXPECT_FALSE(fs::exists(scenario)) << "the scenario database went first";
}

}  // namespace
