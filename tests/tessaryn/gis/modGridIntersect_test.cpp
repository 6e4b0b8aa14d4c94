/*
 * Runs CalculateGridIntersect against real shapefile sets in a temporary home folder and checks
 * the rewritten grid set, the layers left on the map and the messages shown. The fixture writes a
 * 13-record grid to disk and puts Field, Weed and Unit layers on the map; the run itself loads the
 * grid layer. Tests with a table of cases call SetUp again for each case, since a run may rewrite
 * the grid. Failed, silently ended and cancelled runs must leave the grid's bytes as they were.
 * The yield hook serves to look at the map in mid-run and to cancel.
 */
#include "tessaryn/common/ShowOutcome.h"
#include "tessaryn/gis/modGridIntersect.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "GisTestSupport.h"
#include "TestSupport.h"
#include "platform/forms/EventQueue.h"
#include "tessaryn/workspace/modWorkspace.h"
#include "tests/platform/map/MapFixtures.h"

namespace {

namespace fs = std::filesystem;
using map::XY;
using mapfixtures::Record;
using mapfixtures::Square;
using modGridIntersect::CalculateGridIntersect;
using testsupport::ReadFile;

// The values of a record stand in this order, so a case can change the Id through values[0] and
// the CellId through values[1]. PatchId is a text field here and comes out numeric in the result.
const std::vector<mapfixtures::Field> kGridFields = {
    {"Id", FTInteger, 8, 0}, {"CellId", FTInteger, 5, 0}, {"MuId", FTInteger, 3, 0}, {"PatchId", FTString, 10, 0}};
const std::vector<mapfixtures::Field> kPatchFields = {{"Id", FTInteger, 8, 0}, {"PatchId", FTString, 100, 0}};
const std::vector<mapfixtures::Field> kUnitFields = {{"Id", FTInteger, 8, 0}, {"MUid", FTInteger, 8, 0}};

const std::string kResultFields = "ID N 8 0\nCELLID N 5 0\nMUID N 3 0\nPATCHID N 10 0\n";

std::vector<XY> Box(double left, double bottom, double right, double top) {
    return {{left, bottom}, {left, top}, {right, top}, {right, bottom}};
}

// A model grid of 4 columns of 3 cells of 10 ft from (0, 0), numbered column by column from
// the bottom, one sprayer position (CellId 2 + column) per column; a 13th record has no shape.
std::vector<Record> GridRecords() {
    // The Id is taken from the size before the push, so column c and row r get Id 3c + r + 1:
    // column 1, row 0 is cell 4, with CellId 3 and its lower left corner at (10, 0).
    std::vector<Record> cells;
    for (int column = 0; column < 4; ++column)
        for (int row = 0; row < 3; ++row)
            cells.push_back({{Square(10.0 * column, 10.0 * row, 10)},
                             {std::to_string(cells.size() + 1), std::to_string(2 + column), "1", "1"}});
    // Without a ring this record is never under the field, yet it counts towards the 13 that
    // bounds a valid Id.
    cells.push_back({{}, {"13", "9", "1", "1"}});
    return cells;
}

// The first field shape covers the first two columns and half the third; the second covers
// the fourth column, which is therefore left out.
std::vector<Record> FieldRecords() {
    return {{{Box(0, 0, 25, 30)}, {"2"}}, {{Box(30, 0, 40, 30)}, {"3"}}};
}

// Patch 2 over the two bottom cells of the first two columns, patch 4 inside the bottom cell
// of the second column, and a patch record without a shape.
std::vector<Record> PatchRecords() {
    // The result holds a mask that starts at 1 and adds 2^(p - 1) for patch p: cell 1 gets 1 + 2 =
    // 3 from patch 2, and cell 4, under both patches, 1 + 2 + 8 = 11.
    return {{{Box(1, 1, 15, 9)}, {"2", "2"}}, {{}, {"3", "3"}}, {{Box(12, 2, 18, 8)}, {"4", "4"}}};
}

// Unit 2 over the upper two rows of the first three columns; unit 3, drawn later, over the
// upper rows from x = 15; a unit record without a shape.
std::vector<Record> UnitRecords() {
    // The later unit wins: cells 5, 6, 8 and 9 lie under both and end up with 3, while cells 2 and
    // 3, left of x = 10, get 2. The bottom row merely touches unit 2 at y = 10, so cells 1, 4 and
    // 7 keep 1.
    return {{{Box(0, 10, 30, 30)}, {"2", "2"}}, {{Box(15, 15, 40, 30)}, {"3", "3"}}, {{}, {"4", "9"}}};
}

// Id, CellId, MUid and PatchId of the cells under the first field shape, in record order.
const std::string kExpectedRows =
    "1|2|1|3\n2|2|2|1\n3|2|2|1\n4|3|1|11\n5|3|3|1\n6|3|3|1\n7|4|1|1\n8|4|3|1\n9|4|3|1\n";

class GridIntersection : public ::testing::Test {
protected:
    // Also called by hand between cases, so it must restore what a run or a case changed: it
    // resets the workspace, writes the grid files again and replaces the three layers. It does not
    // take a Grid layer off the map.
    void SetUp() override {
        state = modWorkspace::WorkspaceState();
        ASSERT_TRUE(modWorkspace::AddNewField(state));
        ASSERT_TRUE(modWorkspace::AddWeedMap(state));
        ASSERT_TRUE(modWorkspace::AddManagementUnits(state));
        state.Fields[0].SizeMult = 1.0 / 43560;
        fs::create_directories(Shape());
        WriteGrid(GridRecords());
        AddLayer("Field", {{"Id", FTInteger, 8, 0}}, FieldRecords());
        AddLayer("Weed", kPatchFields, PatchRecords());
        AddLayer("Unit", kUnitFields, UnitRecords());
    }
    // Hooks set by the tests hold references to their locals, so the hook is cleared here, which
    // also covers a test that stopped at an ASSERT.
    void TearDown() override {
        forms::SetYieldHook(nullptr);
        state = modWorkspace::WorkspaceState();
    }

    fs::path Shape() const { return home_.path() / "Shape"; }
    std::string File(const std::string& name) const { return (Shape() / name).string(); }
    void WriteGrid(const std::vector<Record>& cells) { mapfixtures::WriteSet(Shape() / "Grid", kGridFields, cells); }
    std::string GridBytes() const {
        return ReadFile(File("Grid.dbf")) + ReadFile(File("Grid.shp")) + ReadFile(File("Grid.shx"));
    }

    // Writes the set and puts it on the map under the name, replacing a layer of that name.
    void AddLayer(const std::string& name, const std::vector<mapfixtures::Field>& fields,
                  const std::vector<Record>& records) {
        // The old layer leaves the map before its files are overwritten.
        if (const int old = mapMain_.FindLayer(name); old >= 0) mapMain_.RemoveLayer(old);
        mapfixtures::WriteSet(Shape() / name, fields, records);
        map::LayerOutcome loaded = map::Layer::Load(Shape() / name);
        ASSERT_TRUE(loaded.layer) << loaded.message;
        loaded.layer->name = name;
        mapMain_.AddLayer(loaded.layer);
    }
    void RemoveLayer(const std::string& name) { mapMain_.RemoveLayer(mapMain_.FindLayer(name)); }

    std::vector<std::string> FilesInShape() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(Shape())) names.push_back(entry.path().filename());
        // Directory order is unspecified, so the names are sorted before a test compares them.
        std::sort(names.begin(), names.end());
        return names;
    }

    // home_ comes before env_, because members are built in declaration order and env_ takes its
    // path.
    testsupport::TempDir home_;
    testsupport::ScopedEnv env_{"TESSARYN_HOME", home_.path().string()};
    testsupport::MessageRecorder boxes_;
    CancelToken cancel;  // the run's, as the progress window's Cancel sets it
    map::Map mapMain_;
    modWorkspace::WorkspaceState state;
};

TEST_F(GridIntersection, KeepsTheCellsUnderTheFirstFieldShapeMarkedWithPatchesAndUnits) {
    ASSERT_TRUE(ShowOutcome(CalculateGridIntersect(state, "Grid", mapMain_, cancel)));
    EXPECT_TRUE(boxes_.calls().empty()) << boxes_.last();

    const auto tables = gistest::DbfRead({File("Grid.dbf"), File("GridTmp.dbf")});
    EXPECT_EQ(tables[0], kResultFields + kExpectedRows);
    // The cells keep the rings of the model grid, partly covered ones whole.
    const gistest::OgrLayer ogr = gistest::OgrInfo(File("Grid.shp"));
    ASSERT_EQ(ogr.featureCount, 9) << ogr.text;
    // Cells are numbered up each column, so i / 3 is the column and i % 3 the row: i = 7 is the
    // square at (20, 10). Square gives an open ring while the file stores it closed, so the first
    // pair is appended.
    for (size_t i = 0; i < 9; ++i) {
        std::vector<double> ring;
        for (const XY& p : Square(10.0 * (i / 3), 10.0 * (i % 3), 10)) ring.insert(ring.end(), {p.x, p.y});
        ring.insert(ring.end(), {ring[0], ring[1]});
        EXPECT_EQ(ogr.featureCoordinates.at(i), ring) << "cell " << i + 1;
    }
    // The "Tmp" set stays beside the grid's, which is its copy; the grid layer has left the map.
    for (const char* extension : {".dbf", ".shp", ".shx"})
        EXPECT_EQ(ReadFile(File(std::string("GridTmp") + extension)), ReadFile(File(std::string("Grid") + extension)))
            << extension;
    EXPECT_EQ(FilesInShape(), (std::vector<std::string>{"Field.dbf", "Field.shp", "Field.shx", "Grid.cpg", "Grid.dbf",
                                                        "Grid.shp", "Grid.shx", "GridTmp.cpg", "GridTmp.dbf",
                                                        "GridTmp.shp", "GridTmp.shx",
                                                        "Unit.dbf", "Unit.shp", "Unit.shx", "Weed.dbf", "Weed.shp",
                                                        "Weed.shx"}));
    EXPECT_EQ(mapMain_.LayerNames(), (std::vector<std::string>{"Unit", "Weed", "Field"}));
}

TEST_F(GridIntersection, TheGridLayerIsLoadedGreenUnderTag10InPlaceOfAnOldOne) {
    // Seen during the run: a yield after the load finds the grid layer on top of the map.
    AddLayer("Grid", kGridFields, {});
    // Keeps the layer from the first yield that finds one named Grid. The old layer was written
    // without records, so a count of 13 shows that the new one has taken its place.
    std::optional<map::Layer> seen;
    forms::SetYieldHook([&] {
        if (!seen && mapMain_.FindLayer("Grid") >= 0) seen = mapMain_.LayerAt(mapMain_.FindLayer("Grid"));
        const std::vector<std::string> names = mapMain_.LayerNames();
        EXPECT_LE(std::count(names.begin(), names.end(), "Grid"), 1);
    });
    // AddLayer above wrote an empty set under the grid's name, so the full one is written again
    // before the run.
    WriteGrid(GridRecords());
    ASSERT_TRUE(ShowOutcome(CalculateGridIntersect(state, "Grid", mapMain_, cancel)));
    ASSERT_TRUE(seen);
    EXPECT_EQ(seen->RecordCount(), 13);
    EXPECT_EQ(seen->tag, 10);
    EXPECT_EQ(seen->symbol.SymbolType, 2);
    EXPECT_EQ(seen->symbol.Style, 8);
    EXPECT_EQ(seen->symbol.Size, 2);
    EXPECT_EQ(seen->symbol.Color, 0xFF00u);
    EXPECT_TRUE(seen->visible);
    EXPECT_EQ(mapMain_.FindLayer("Grid"), -1);
}

TEST_F(GridIntersection, UnitsAndPatchesThatMarkNothing) {
    struct Case {
        const char* name;
        std::function<void()> arrange;
        std::string rows;
    };
    // The rows of kExpectedRows with the unit number at 1 throughout; the patch masks 3 and 11
    // stay.
    const std::string noUnits = "1|2|1|3\n2|2|1|1\n3|2|1|1\n4|3|1|11\n5|3|1|1\n6|3|1|1\n7|4|1|1\n8|4|1|1\n9|4|1|1\n";
    // Patch 31 sets the highest usable bit: 1 + 2^30 = 1073741825. Numbers 0 and -3 add nothing
    // and raise no error, so cell 1 keeps 1. Without patches or units the cells under the field
    // are kept all the same.
    const std::vector<Case> cases = {
        {"no unit layer", [&] { RemoveLayer("Unit"); }, noUnits},
        {"no unit set chosen", [&] { state.Fields[0].Units_Selected = -1; }, noUnits},
        {"no unit set", [&] { state.Fields[0].Units_Selected = -2; }, noUnits},
        {"a weed map without patch shapes",
         [&] { AddLayer("Weed", kPatchFields, {{{}, {"2", "2"}}, {{}, {"3", "3"}}}); },
         "1|2|1|1\n2|2|2|1\n3|2|2|1\n4|3|1|1\n5|3|3|1\n6|3|3|1\n7|4|1|1\n8|4|3|1\n9|4|3|1\n"},
        {"patch 31, the last bit of the mask",
         [&] { AddLayer("Weed", kPatchFields, {{{Box(2, 2, 8, 8)}, {"31", "31"}}}); },
         "1|2|1|1073741825\n2|2|2|1\n3|2|2|1\n4|3|1|1\n5|3|3|1\n6|3|3|1\n7|4|1|1\n8|4|3|1\n9|4|3|1\n"},
        {"numbers below 1 set no patch bit",
         [&] { AddLayer("Weed", kPatchFields, {{{Box(2, 2, 8, 8)}, {"0", "0"}}, {{Box(2, 2, 8, 8)}, {"-3", "-3"}}}); },
         "1|2|1|1\n2|2|2|1\n3|2|2|1\n4|3|1|1\n5|3|3|1\n6|3|3|1\n7|4|1|1\n8|4|3|1\n9|4|3|1\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        c.arrange();
        ASSERT_TRUE(ShowOutcome(CalculateGridIntersect(state, "Grid", mapMain_, cancel)));
        EXPECT_TRUE(boxes_.calls().empty()) << boxes_.last();
        EXPECT_EQ(gistest::DbfRead(File("Grid.dbf")), kResultFields + c.rows);
    }
}

TEST_F(GridIntersection, FailuresAreShownAndKeepTheGridsSet) {
    struct Case {
        const char* name;
        std::function<void()> arrange;
        std::string description;
    };
    // record counts from 0, so gridWith(3, "4", "32768") changes the cell with Id 4, and just its
    // CellId.
    auto gridWith = [&](int record, const char* id, const char* cellId) {
        std::vector<Record> cells = GridRecords();
        cells[record].values[0] = id;
        cells[record].values[1] = cellId;
        WriteGrid(cells);
    };
    // Several limits are tested one step beyond: patch 32, CellId 32768 and Id 14 of 13 records.
    // In the last case the index Grid.shx stays behind alone, and the message names both absent
    // files.
    const std::vector<Case> cases = {
        {"patch 32", [&] { AddLayer("Weed", kPatchFields, {{{Box(2, 2, 8, 8)}, {"32", "32"}}}); },
         "the weed patch number 32 is above 31, the last that the 32-bit patch mask holds."},
        {"a patch number that is no number",
         [&] { AddLayer("Weed", kPatchFields, {{{Box(2, 2, 8, 8)}, {"7", "2a"}}}); },
         "the weed patch PatchId \"2a\" is not a 32-bit whole number."},
        {"a unit number beyond 16 bits",
         [&] { AddLayer("Unit", kUnitFields, {{{Box(2, 2, 8, 8)}, {"2", "40000"}}}); },
         "the management unit MUid 40000 is not a 16-bit whole number."},
        {"a CellId above 32767", [&] { gridWith(3, "4", "32768"); },
         "the CellId 32768 of grid cell 4 is not a whole number up to 32767."},
        {"a grid Id of 0", [&] { gridWith(0, "0", "2"); }, "the grid cell Id 0 lies outside 1 to 13."},
        {"a grid Id above the record count", [&] { gridWith(4, "14", "3"); },
         "the grid cell Id 14 lies outside 1 to 13."},
        {"no grid cell under the field",
         [&] { AddLayer("Field", {{"Id", FTInteger, 8, 0}}, {{{Box(100, 100, 120, 120)}, {"2"}}}); },
         "no grid cell lies under the field"},
        {"a first field record without a shape",
         [&] { AddLayer("Field", {{"Id", FTInteger, 8, 0}}, {{{}, {"2"}}, {{Box(0, 0, 25, 30)}, {"3"}}}); },
         "the first record of the layer Field has no shape."},
        {"the grid's shapes and table gone beside its index", [&] { fs::remove(File("Grid.shp")), fs::remove(File("Grid.dbf")); },
         "The shapefile set " + File("Grid") + " has no shapefile " + File("Grid.shp") + " and no attribute table " +
             File("Grid.dbf") + "."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        c.arrange();
        // Taken after arrange, so that a grid the case has altered is itself the state to be kept.
        const std::string before = GridBytes();

        EXPECT_FALSE(ShowOutcome(CalculateGridIntersect(state, "Grid", mapMain_, cancel)));
        ASSERT_EQ(boxes_.calls().size(), 1u);
        EXPECT_EQ(boxes_.calls()[0].text, "Could not Calculate Grid Intersect \r\nError = " + c.description);
        EXPECT_EQ(boxes_.calls()[0].title, "GIS Error");
        EXPECT_EQ(boxes_.calls()[0].icon, forms::Icon::Exclamation);
        EXPECT_EQ(GridBytes(), before);
        for (const std::string& file : FilesInShape())
            EXPECT_TRUE(file.find("Tmp") == file.npos && file.find('~') == file.npos) << file;
        // The recorder gathers boxes over the whole test; once cleared, the next case again finds
        // exactly one.
        boxes_.clear();
    }
}

TEST_F(GridIntersection, EndsWithoutAWordWithoutAFieldOrAWeedLayer) {
    struct Case {
        const char* name;
        std::function<void()> arrange;
        bool gridLoaded;
    };
    // Without a field the run ends before the grid is loaded; a missing Field or Weed layer ends
    // it after the load, so the Grid layer is still on the map then.
    const std::vector<Case> cases = {
        {"no field in the workspace", [&] { state.Fields_Count = 0; }, false},
        {"no Field layer", [&] { RemoveLayer("Field"); }, true},
        {"no Weed layer", [&] { RemoveLayer("Weed"); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        c.arrange();
        const std::string before = GridBytes();
        EXPECT_FALSE(ShowOutcome(CalculateGridIntersect(state, "Grid", mapMain_, cancel)));
        EXPECT_TRUE(boxes_.calls().empty()) << boxes_.last();
        EXPECT_EQ(GridBytes(), before);
        EXPECT_EQ(mapMain_.FindLayer("Grid") >= 0, c.gridLoaded);
        // SetUp would leave this layer on the map, where the next case's check for Grid would find
        // it.
        RemoveLayer("Grid");
    }
}

TEST_F(GridIntersection, CancelAtAnyYieldKeepsTheGridsSet) {
    int yields = 0;
    forms::SetYieldHook([&] { ++yields; });
    ASSERT_TRUE(ShowOutcome(CalculateGridIntersect(state, "Grid", mapMain_, cancel)));
    const int total = yields;
    ASSERT_GT(total, 9 * 6);

    for (int at = 1; at <= total; ++at) {
        SCOPED_TRACE("cancelled at yield " + std::to_string(at));
        // A finished run has replaced the grid with its 9 cells, as the counting run above did, so
        // the 13 records are written again for each round.
        WriteGrid(GridRecords());
        const std::string before = GridBytes();
        // From the second round on the flag is still set from the cancel before, and would end
        // this run too early.
        cancel.AbortRun = false;
        yields = 0;
        forms::SetYieldHook([&] {
            if (++yields == at) cancel.AbortRun = true;
        });
        // Nothing is tested after the last yield, which follows the copy.
        const bool done = ShowOutcome(CalculateGridIntersect(state, "Grid", mapMain_, cancel));
        // A cancel before the last yield makes the run fail without a message and leaves the
        // grid's bytes as they were; one at the last yield comes too late to matter, and the
        // result is complete.
        EXPECT_EQ(done, at == total);
        EXPECT_TRUE(boxes_.calls().empty()) << boxes_.last();
        if (!done) {
            EXPECT_EQ(GridBytes(), before);
        } else {
            EXPECT_EQ(gistest::DbfRead(File("Grid.dbf")), kResultFields + kExpectedRows);
        }
        RemoveLayer("Grid");
    }
}

}  // namespace
