/*
 * Puts workspaces through the checks of modEvaluate and compares the ok flag, box title and box
 * text that each check returns. The checks range from plain arithmetic on the grid settings,
 * through the sprayer cell numbers and the species of the chosen weed map, to the entered values
 * and the sets on disk. Where the cases of a table share a fixture, each one alters a good start
 * state, calls the check, and has the state put back or built again before the next. CellNumbers
 * also builds the real grid, so that the check's forecast is held against what the build does.
 */
#include "tessaryn/common/ShowOutcome.h"
#include "tessaryn/storage/modEvaluate.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>

#include "tests/tessaryn/shell/DamagedFiles.h"
#include "tests/tessaryn/shell/ScenarioWorkspace.h"
#include "tests/tessaryn/shell/TessarynHome.h"
#include "TestSupport.h"
#include "platform/map/Layer.h"
#include "platform/map/Map.h"
#include "tessaryn/gis/modGridIntersect.h"
#include "tessaryn/gis/modGrids.h"
#include "tessaryn/gis/modMapEdit.h"
#include "tessaryn/gis/modModel.h"
#include "tessaryn/gis/PolygonSetWriter.h"
#include "tessaryn/storage/modDatabase.h"
#include "tessaryn/workspace/modWorkspace.h"

namespace {

using modEvaluate::CheckGridSettings;

// Lengths are in feet: the sprayer grid's width and row length, then g, the side of a square grid
// cell. The maximum is a count of grid cells, compared with the field's acres times 43,560 divided
// by g squared.
struct Settings {
    double width, length;
    int16_t g;
    double acres;
    int32_t maximum;
};

// Fills in just the values a case varies and leaves the rest of the three records at their
// defaults, so a refusal can be traced to the numbers in the case.
modEvaluate::CheckOutcome Check(const Settings& settings) {
    FieldRecord field;
    field.Size = settings.acres;
    SprayerGridRecord sprayer;
    sprayer.CellWidth = settings.width;
    sprayer.CellLength = settings.length;
    ScenarioParams scenario;
    scenario.GridDivide = settings.g;
    scenario.PatchGridMax = settings.maximum;
    return CheckGridSettings(field, sprayer, scenario);
}

TEST(CheckGridSettings, MessagesGiveTheSettingsInTheirForms) {
    struct Case {
        const char* name;
        Settings settings;
        const char* title;
        const char* text;
    };
    // The two cases with a cell size below 1 need their refusal ahead of the other tests, because
    // the test of multiples and the count of cells both divide by it. The case of a million acres
    // gives 43,560,000,000 cells, which a 32-bit number cannot hold, so the count has to be
    // compared and written in a wider type.
    const Case cases[] = {
        {"narrower than the cell", {34.5, 76, 40, 1, 100}, "Sprayer Cell Size Error",
         "Sprayer grid width and length must be larger than grid cell size. Change grid cell size or sprayer grid width "
         "or length.\n\nGrid cell size = 40 ft\n\nSprayer grid width  = 34.5 ft\n\nSprayer grid length = 76 ft\n\n"},
        {"no multiple", {35, 75, 10, 1, 4356}, "Sprayer Cell Size Error",
         "Sprayer grid width and length must be a multiple of grid cell size. Change grid cell size or sprayer grid "
         "width or length.\n\nGrid cell size = 10 ft\n\nSprayer grid width  = 35 ft\n\nSprayer grid length = 75 ft\n\n"},
        {"too many cells, the field's size as its dialog shows it", {20, 30, 10, 38.7970615243343, 3000},
         "Grid Cell Size Error",
         "More grid cells than maximum value.  Change maximum number of grid cells or increase grid cell size.\n\n"
         "Number of grid cells = 16900\n\nMaximum number of cells = 3000\n\nGrid cell size = 10 ft\n\n"
         "Field size = 39 ac\n\n"},
        {"a count beyond 32 bits is written in full", {1, 1, 1, 1e6, 2147483647}, "Grid Cell Size Error",
         "More grid cells than maximum value.  Change maximum number of grid cells or increase grid cell size.\n\n"
         "Number of grid cells = 43560000000\n\nMaximum number of cells = 2147483647\n\nGrid cell size = 1 ft\n\n"
         "Field size = 1000000 ac\n\n"},
        {"cell size 0", {20, 30, 0, 1, 4356}, "Grid Cell Size Error", "Grid cell size must be at least 1 ft"},
        {"negative cell size", {20, 30, -10, 1, 4356}, "Grid Cell Size Error", "Grid cell size must be at least 1 ft"},
    };
    // The same texts are expected under both locales, so a number formatted through the C
    // library's locale would show up here as 34,5 in place of 34.5.
    for (bool comma : {false, true}) {
        SCOPED_TRACE(comma ? "decimal-comma locale" : "C locale");
        // Lives for one pass of the loop and is filled in the second pass only, so the first runs
        // under the locale the program started with.
        std::optional<testsupport::ScopedDecimalCommaLocale> locale;
        // The skip leaves the whole test, but by then the pass under the C locale has already run
        // its cases.
        if (comma && !locale.emplace().ok()) GTEST_SKIP() << "no decimal-comma locale on this system";
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            const modEvaluate::CheckOutcome check = Check(c.settings);
            EXPECT_FALSE(check.ok);
            EXPECT_EQ(check.title, c.title);
            EXPECT_EQ(check.text, c.text);
        }
    }
}

// Halves go to the even neighbour, and the rounded measure must then divide by the cell size. With
// 2 ft cells, 34.5 becomes 34 and 36.5 becomes 36, where rounding halves up would give the odd 35
// and 37 and refuse both. 33.5 and 35.5 become 34 and 36, which cutting off the fraction would
// make odd. The count of cells is rounded in the same way.
TEST(CheckGridSettings, RoundsHalfToEvenAndCountsCellsUpToTheMaximum) {
    struct Case {
        const char* name;
        Settings settings;
        bool ok;
    };
    // The width of 9.999 ft would round to 10 and pass as a multiple, so the comparison with the
    // cell size has to use the width before rounding. 10 acres are 435,600 square feet, or 4,356
    // cells of 100 square feet: a maximum equal to the count is allowed and one less is refused.
    // The fields of 0.1 acre have 1,089 cells of 2 ft, which keeps the maximum out of the rounding
    // cases.
    const Case cases[] = {
        {"10 ft cells of 10 ft", {10, 10, 10, 1, 4356}, true},
        {"5 ft cells", {35, 75, 5, 1, 4356}, true},
        {"34.5 to 34", {34.5, 76, 2, 0.1, 4356}, true},
        {"35.5 to 36", {35.5, 76, 2, 0.1, 4356}, true},
        {"33.5 to 34", {33.5, 76, 2, 0.1, 4356}, true},
        {"36.5 to 36", {36.5, 76, 2, 0.1, 4356}, true},
        {"length 75.5 to 76", {34, 75.5, 2, 0.1, 4356}, true},
        {"length 76.5 to 76", {34, 76.5, 2, 0.1, 4356}, true},
        {"length 77 is odd", {34, 77, 2, 0.1, 4356}, false},
        {"width just under the cell", {9.999, 10, 10, 1, 4356}, false},
        {"4356 cells of 4356", {20, 30, 10, 10, 4356}, true},
        {"4356 cells of 4355", {20, 30, 10, 10, 4355}, false},
        // With 66 ft cells an acre holds 10 cells.
        {"2.5 cells round to 2", {66, 66, 66, 0.25, 2}, true},
        {"7.5 cells round to 8", {66, 66, 66, 0.75, 7}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Check(c.settings).ok, c.ok) << Check(c.settings).text;
    }
}

// A new field (the New Field dialog's 10 acres) with a new sprayer grid as the map window
// corrects it for the grid (35 by 75 ft cut to multiples of the cell), under the grid settings
// of the shipped general database: a first field must pass.
TEST(CheckGridSettings, TheShippedSettingsPassANewFieldWithANewSprayerGrid) {
    modWorkspace::WorkspaceState state;
    shelltest::TessarynHome home;
    ASSERT_TRUE(ShowOutcome(modDatabase::OpenGeneralDatabase(state)));
    modWorkspace::WorkspaceState& s = state;
    // The first setup row is read below, so a database without one has to stop the test here.
    ASSERT_GE(s.SetupCount, 1);
    ScenarioParams scenario;
    scenario.GridDivide = s.SetupRows[0].GridDivide;
    scenario.PatchGridMax = s.SetupRows[0].PatchGridMax;

    ASSERT_TRUE(modWorkspace::AddNewField(state));
    ASSERT_TRUE(modWorkspace::AddSprayerGrid(state));
    // Both references are taken after the two adds, since an add can move the elements of the list
    // it grows and leave an earlier reference dangling.
    FieldRecord& field = s.Fields[0];
    SprayerGridRecord& sprayer = field.Sprayers[0];
    const modMapEdit::SprayerInputs corrected = modMapEdit::CheckSprayerInputs(
        sprayer.CellWidth, sprayer.CellLength, scenario.GridDivide, scenario.PatchGridMax, field.Size, 0);
    sprayer.CellWidth = corrected.width;
    sprayer.CellLength = corrected.length;

    // Guards the premise of the test: with another starting size, a pass would say nothing about
    // the field described above.
    EXPECT_EQ(field.Size, 10);
    const modEvaluate::CheckOutcome check = CheckGridSettings(field, sprayer, scenario);
    EXPECT_TRUE(check.ok) << check.text;
}

// The small workspace of the scenario tests with its field laid out again in map units of one
// foot: a square of the side from (0, 0), its set written, and its chosen sprayer grid of the
// width, row length and rotation. Cells of 10 ft, under a maximum that lets every field here pass
// the count of grid cells.
class CellNumbers : public ::testing::Test {
protected:
    CellNumbers() {
        scenariotest::BuildWorkspace(s);
        // The largest field laid out below, 2,400 ft square, has 57,600 grid cells of 10 ft, so
        // this maximum is far from being reached and the cell numbers alone decide.
        s.CurrentScenario.PatchGridMax = 100'000'000;
    }
    // Changes the record and the set on disk together, because the grid takes its extent from the
    // set and the boundary from the record; with one of them left behind, the numbers would belong
    // to no real field. The size follows from the side: 1,300 ft gives 1,690,000 / 43,560, about
    // 38.797 acres.
    void Lay(double side, double width, double length, int16_t rotation) {
        FieldRecord& field = s.Fields[0];
        field.Shapes.Clear();
        field.Shapes.Add(scenariotest::Box(0, 0, side, side));
        field.Size = side * side / 43560;
        ASSERT_TRUE(ShowOutcome(modModel::WritePolygonShapes(s, "Field_0", field.Shapes, modModel::EditTypeField)));
        // The whole record is replaced, so nothing of the sprayer grid that the workspace was
        // built with carries over into the case.
        field.Sprayers[0] = SprayerGridRecord{"Boom", width, length, rotation};
    }
    // The CellId of the last cell the grid keeps under the boundary, the field set's first shape.
    int64_t HighestUnderBoundary() {
        // An unreadable set, or a grid with no cell under the boundary, gives -1, which equals
        // none of the numbers the table below expects.
        const map::LayerOutcome set = map::Layer::Load(home.shape() / "Field_0");
        if (!set.layer) return -1;
        const SprayerGridRecord& sprayer = s.Fields[0].Sprayers[0];
        // The last argument limits the search to cells under that shape. Shapes are counted from
        // 1, so Item(1) is the boundary; a null pointer in its place asks for the highest number
        // among all the cells the grid keeps.
        return modGrids::HighestCellId(s.Fields[0], s.CurrentScenario.GridDivide, sprayer.CellWidth, sprayer.CellLength,
                                       sprayer.RowDir, set.layer->Extent(), s.Fields[0].Shapes.Item(1).get())
            .value_or(-1);
    }
    // The largest CellId of the grid's set.
    int64_t HighestInGrid() {
        // Reads the set that BuildGrid has written, so it has a meaning only after that call. The
        // intersection changes this set, and what is found here is the grid as it stands after
        // both steps.
        const map::LayerOutcome grid = map::Layer::Load(home.shape() / "Grid");
        if (!grid.layer) return -1;
        int64_t highest = 0;
        map::RecordSet cells = grid.layer->Records();
        for (cells.MoveFirst(); !cells.AtEnd(); cells.MoveNext()) {
            const map::Value id = cells.FieldValue("CellId");
            // A field value can be of several types and CellId arrives as a double; a record
            // holding another type is passed over. A grid without records gives 0.
            if (const double* number = std::get_if<double>(&id)) highest = std::max(highest, static_cast<int64_t>(*number));
        }
        return highest;
    }
    // What Evaluate's grid step meets over the field: the model grid and its intersection with the
    // field, as the scenario writer runs them; "" when both pass, else the failure's text.
    std::string BuildGrid() {
        // The intersection gets its input as layers of a map, so the chosen weed map and the field
        // are loaded from their sets on disk and not taken from the workspace's records.
        map::Map layers;
        for (const char* set : {"Weed_0_1", "Field_0"}) {
            map::LayerOutcome loaded = map::Layer::Load(home.shape() / set);
            if (!loaded.layer) return loaded.message;
            // Cuts the set's name at the first underscore: "Weed_0_1" becomes "Weed" and "Field_0"
            // becomes "Field". FindLayer below looks for the shortened name.
            loaded.layer->name = std::string(set).substr(0, std::string(set).find('_'));
            layers.AddLayer(loaded.layer);
        }
        const SprayerGridRecord& sprayer = s.Fields[0].Sprayers[0];
        const CancelToken cancel;
        // Has to exist before the two ShowOutcome calls, as it records the boxes they show and
        // supplies the text to return.
        testsupport::MessageRecorder boxes;
        // The intersection works on the set that WriteModelGrid leaves, so the || skips it when
        // writing has failed. A failure that showed no box still returns a text, since an empty
        // one would count as success.
        if (!ShowOutcome(modGrids::WriteModelGrid(s, "Grid", sprayer.CellWidth, sprayer.CellLength, sprayer.RowDir,
                                                  layers.LayerAt(layers.FindLayer("Field")).Extent(), cancel)) ||
            !ShowOutcome(modGridIntersect::CalculateGridIntersect(s, "Grid", layers, cancel)))
            return boxes.calls().empty() ? "failed without a box" : boxes.last();
        return {};
    }

    // Members are built in the order they are declared and before the constructor's body runs, so
    // the home is there when BuildWorkspace writes the sets into it.
    shelltest::TessarynHome home;
    modWorkspace::WorkspaceState s;
};

// The model grid numbers every sprayer position of a square about 1.5 times the field's longer
// side (and a row below it), and the run holds the CellIds of the cells under the field's
// boundary as 16-bit whole numbers: a grid of 10 x 10 ft sprayer cells overflows them on a field
// of 38.8 acres, well within the 32,767 grid cells allowed. Evaluate's check refuses exactly the
// grids whose building would fail on a CellId, each case here built as the scenario writer builds
// it: fields just under and just over the limit, square and turned, the two fields, and a
// field set of two shapes whose second takes kept cells beyond the limit that lie under no
// boundary, so the grid is built.
TEST_F(CellNumbers, TheCheckRefusesExactlyTheGridsWhoseCellIdsOverflow) {
    // The number in each case was settled beforehand, so the check, the search under the boundary
    // and the finished grid are all compared with one fixed value and not merely with each other.
    struct Case {
        const char* name;
        double side, width, length;
        int16_t rotation;
        int64_t highest;  // the CellId the check names, or where it passes, the last under the boundary
    };
    // The pairs stand close around 32,767, the largest 16-bit number. Square to the axes, one more
    // foot of side takes the highest number from 32,404 to 33,131; turned by 30 degrees, it goes
    // from 32,656 to 32,843. Doubling either the width or the row length on the 1,300 ft field
    // about halves 33,664, so either measure is a way out of the refusal. The last case needs six
    // digits.
    const Case cases[] = {
        {"1,280 ft square, the largest under the limit", 1280, 10, 10, 0, 32404},
        {"1,281 ft square, a column more", 1281, 10, 10, 0, 33131},
        {"the issue's 1,300 ft square (38.8 acres)", 1300, 10, 10, 0, 33664},
        {"the 1,300 ft square with a 20 ft sprayer", 1300, 20, 10, 0, 16815},
        {"the 1,300 ft square with rows of 20 ft", 1300, 10, 20, 0, 16916},
        {"1,201 ft square turned 30 degrees", 1201, 10, 10, 30, 32656},
        {"1,202 ft square turned 30 degrees", 1202, 10, 10, 30, 32843},
        {"the issue's 2,400 ft square, beyond the table's five digits", 2400, 10, 10, 0, 114447},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Lay(c.side, c.width, c.length, c.rotation);
        // The check comes first and has to reach its answer from the field and the settings alone,
        // before BuildGrid writes the grid.
        const modEvaluate::CheckOutcome check = modEvaluate::CheckCellIds(s);
        const std::string built = BuildGrid();
        // Two separate comparisons: the first ties the answer to the expected number, the second
        // to whether the build really succeeds. A check that was too strict or too lax would fail
        // the second even if the table's number were wrong.
        EXPECT_EQ(check.ok, c.highest <= 32767) << check.text;
        EXPECT_EQ(check.ok, built.empty()) << check.text << "\n" << built;
        if (check.ok) {
            // A grid that was built can be read back, so its highest number is compared as well.
            // For a refused one the number is looked up in the box's text instead.
            EXPECT_EQ(HighestUnderBoundary(), c.highest);
            EXPECT_EQ(HighestInGrid(), c.highest) << "the grid as the intersection left it";
            continue;
        }
        EXPECT_EQ(check.title, "Sprayer Cell Size Error");
        // The line break at the end of the searched text keeps a longer number that merely begins
        // with the same digits from matching.
        EXPECT_NE(check.text.find("Highest sprayer cell number = " + std::to_string(c.highest) + "\n"), std::string::npos)
            << check.text;
    }
}

// A field set of two shapes: the grid keeps cells up to the second, beyond the limit, but the
// intersection takes only those under the first (the boundary), whose CellIds fit.
TEST_F(CellNumbers, KeptCellsBeyondTheBoundaryNeedNoNumberThatFits) {
    // The boundary is 800 ft square, and the second shape lies 600 ft to the right of it. The
    // extent of the set therefore reaches to 1,410 ft, and the grid laid over that extent numbers
    // far more positions than the boundary alone would need.
    Lay(800, 10, 10, 0);
    FieldRecord& field = s.Fields[0];
    field.Shapes.Add(scenariotest::Box(1400, 0, 1410, 10));
    // Lay wrote the set with the boundary alone, so it is written again now that the record has
    // two shapes.
    ASSERT_TRUE(ShowOutcome(modModel::WritePolygonShapes(s, "Field_0", field.Shapes, modModel::EditTypeField)));
    const map::LayerOutcome set = map::Layer::Load(home.shape() / "Field_0");
    ASSERT_TRUE(set.layer) << set.message;
    // The null boundary asks about all the kept cells, those under the second shape included. This
    // is the number a check that forgot the boundary would judge by.
    const std::optional<int64_t> kept =
        modGrids::HighestCellId(field, 10, 10, 10, 0, set.layer->Extent(), nullptr);
    ASSERT_TRUE(kept);
    // Together with the next two lines this proves that the case is the intended one: the kept
    // cells go beyond 16 bits but still fit the five digits of the table, while those under the
    // boundary fit both.
    EXPECT_GT(*kept, 32767) << "the case must keep cells beyond the limit";
    EXPECT_LE(*kept, 99999);
    EXPECT_LE(HighestUnderBoundary(), 32767);

    const modEvaluate::CheckOutcome check = modEvaluate::CheckCellIds(s);
    EXPECT_TRUE(check.ok) << check.text;
    EXPECT_EQ(BuildGrid(), "");
    // The highest number left after the intersection belongs to the boundary, so the cells under
    // the second shape are no longer in the grid.
    EXPECT_EQ(HighestInGrid(), HighestUnderBoundary());
}

// The refusal says which settings to change, with the sprayer grid's and the field's measures:
// the size of 38.797 acres the boundary gives as the field dialog shows it.
TEST_F(CellNumbers, TheRefusalNamesTheSprayerGridToWidenOrLengthen) {
    Lay(1300, 10, 10, 0);
    const modEvaluate::CheckOutcome check = modEvaluate::CheckCellIds(s);
    // The whole text is compared here, where the table above looks for the line with the number
    // only. 33,664 is the number that the table gives for the same field.
    EXPECT_EQ(check.text,
              "More sprayer grid cells over the field than can be numbered.  Increase sprayer grid width or length.\n\n"
              "Grid cell size = 10 ft\n\nSprayer grid width  = 10 ft\n\nSprayer grid length = 10 ft\n\n"
              "Highest sprayer cell number = 33664\n\nMaximum sprayer cell number = 32767\n\nField size = 39 ac\n\n");
    EXPECT_EQ(check.title, "Sprayer Cell Size Error");
}

// A weed map "Pigweed" of the whole field and three drawn patches, none with a species; the
// model's list: the first entry for none, then two species.
class CheckWeedMap : public ::testing::Test {
protected:
    CheckWeedMap() {
        // The weed map at index 0 stays as created, so that a check which read the wrong map would
        // meet one without any species.
        field.Weeds.resize(2);
        field.Weeds_Count = 2;
        field.Weeds_Selected = 1;
        Weeds().Name = "Pigweed";
        // The patch at index 0 holds the uniform distributions of the whole field and is counted
        // along with the drawn ones: a count of 4 means three drawn patches, at indexes 1 to 3.
        Weeds().Patches.resize(4);
        Weeds().WeedPatchesCount = 4;
    }
    // Bound to index 1 and not to the chosen index, so it still reaches the same map when a test
    // changes the choice.
    WeedMapRecord& Weeds() { return field.Weeds[1]; }
    modEvaluate::CheckOutcome Check() const { return modEvaluate::CheckWeedMap(field, species, 3); }

    FieldRecord field;
    // A weed row names its species by index into this list, and index 0 means that no species was
    // entered. The check is given the length, 3, as a separate argument.
    std::vector<WeedSpeciesRecord> species = {{"", "", ""}, {"Giant foxtail", "SETFA", "GF"}, {"Velvetleaf", "ABUTH", "VL"}};
    modWorkspace::WorkspaceState state;
};

TEST_F(CheckWeedMap, RefusesAMapWithoutSpeciesOrWithASpeciesTwiceInAPatch) {
    const std::string noSpecies =
        "No weed species in the weed map.  Enter weed species in a weed patch or in the uniform weed distributions."
        "\n\nWeed map = Pigweed\n\n";
    const std::string twice =
        "A weed species is entered twice in one weed patch.  Enter each weed species once in a patch.\n\n"
        "Weed map = Pigweed\n\n";
    struct Case {
        const char* name;
        // The function gets the weed map with its patches still blank and enters what the case
        // needs. A weed row starts with the species index, the density as a number and the density
        // as text.
        std::function<void(WeedMapRecord&)> enter;
        std::string text;  // empty: the map passes
    };
    // A patch is searched through all six of its rows, and the species index decides, not the
    // density: the case with a value of 0 still counts as a species entered.
    const Case cases[] = {
        {"no species anywhere", [](WeedMapRecord&) {}, noSpecies},
        {"a species only for the whole field", [](WeedMapRecord& w) { w.Patches[0].Weed3 = {2, 4, "4", 0}; }, ""},
        {"a species only in the last drawn patch", [](WeedMapRecord& w) { w.Patches[3].Weed6 = {1, 0, "0.0", 0}; }, ""},
        {"a species only in a patch past the count",
         [](WeedMapRecord& w) {
             // Leaves the patch at index 3 in the list but outside the count. The species in it
             // must not rescue the map.
             w.WeedPatchesCount = 3;
             w.Patches[3].Weed1 = {1, 12, "12", 0};
         },
         noSpecies},
        {"a map whose patch count is 0", [](WeedMapRecord& w) {
             // A count of 0 shuts out the whole-field patch at index 0 too.
             w.WeedPatchesCount = 0;
             w.Patches[0].Weed1 = {1, 12, "12", 0};
         },
         noSpecies},
        {"one species in two patches, another beside it",
         [](WeedMapRecord& w) {
             // Species 1 stands in two different patches, which is allowed: repeats are looked for
             // within one patch at a time.
             w.Patches[1].Weed1 = {1, 12, "12", 0};
             w.Patches[1].Weed2 = {2, 3, "3", 0};
             w.Patches[2].Weed1 = {1, 5, "5", 0};
         },
         ""},
        // The second row, its density "abc" read as 0, would replace the first row's 12.
        {"a species in rows 1 and 2 of a drawn patch",
         [](WeedMapRecord& w) {
             // The species of the whole field keeps the refusal for a map without species out of
             // the way. The repeat is in the patch at index 2, which the box calls 2 of 3, because
             // index 0 is not a drawn patch and the count of 4 includes it.
             w.Patches[0].Weed1 = {2, 4, "4", 0};
             w.Patches[2].Weed1 = {1, 12, "12", 0};
             w.Patches[2].Weed2 = {1, 0, "abc", 0};
         },
         twice + "Weed patch = 2 of 3 drawn\n\nWeed species = Giant foxtail\n\n"},
        {"a species in rows 1 and 6 for the whole field",
         [](WeedMapRecord& w) {
             // The repeated species 2 is in the first and the last row with another species
             // between them, so comparing neighbouring rows would not find it.
             w.Patches[0].Weed1 = {2, 4, "4", 0};
             w.Patches[0].Weed3 = {1, 4, "4", 0};
             w.Patches[0].Weed6 = {2, 1, "1", 0};
         },
         twice + "Weed patch = uniform weed distributions\n\nWeed species = Velvetleaf\n\n"},
        {"a species twice in a patch past the count",
         [](WeedMapRecord& w) {
             // The repeat lies at index 3, past the count of 3, and is ignored, while the single
             // species at index 1 lets the map pass.
             w.Patches[1].Weed1 = {1, 12, "12", 0};
             w.WeedPatchesCount = 3;
             w.Patches[3].Weed1 = {2, 12, "12", 0};
             w.Patches[3].Weed4 = {2, 2, "2", 0};
         },
         ""},
        {"a species the model's list lacks, twice",
         [](WeedMapRecord& w) {
             // Index 7 lies outside the list of three, so there is no name to read. The box shows
             // the index itself, and the repeat is still recognised because the indexes are
             // compared.
             w.Patches[1].Weed4 = {7, 3, "3", 0};
             w.Patches[1].Weed5 = {7, 3, "3", 0};
         },
         twice + "Weed patch = 1 of 3 drawn\n\nWeed species = 7\n\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Kept to undo the case at the end of the loop. Without it the entries of one case would
        // still be there in the next and could turn a refusal into a pass.
        const WeedMapRecord blank = Weeds();
        c.enter(Weeds());
        const modEvaluate::CheckOutcome check = Check();
        EXPECT_EQ(check.ok, c.text.empty());
        EXPECT_EQ(check.text, c.text);
        EXPECT_EQ(check.title, c.text.empty() ? "" : "Weed Map Error");
        Weeds() = blank;
    }
}

// Only the chosen weed map counts; without one the scenario writer reports the field.
TEST_F(CheckWeedMap, LooksOnlyAtTheChosenWeedMap) {
    field.Weeds[0].Patches[0].Weed1 = {1, 12, "12", 0};
    EXPECT_FALSE(Check().ok) << "the species of the other weed map do not count";
    // -1 means none is chosen, and 2 is the first index past the two maps. Neither may be used to
    // reach into the list, and for both the check passes without a refusal of its own.
    for (int16_t selected : {int16_t(-1), int16_t(2)}) {
        field.Weeds_Selected = selected;
        EXPECT_TRUE(Check().ok) << selected;
    }
}

// The small workspace of the scenario tests with its sets as the map window saves them: the
// field, the chosen weed map (index 1) of three drawn patches, a 20 by 30 ft sprayer grid and a
// unit set of two units with grower tactics; the model's four pressure classes.
class EnteredAndStored : public ::testing::Test {
public:
    // The members are public because the lambdas in the tables below reach them through a
    // reference to this class from inside a derived test class, which protected access does not
    // allow.
    EnteredAndStored() {
        scenariotest::BuildWorkspace(s);
        // The classes are numbered from 0 for none up to 3, so a pressure value is acceptable when
        // it is a whole number from 0 to 3.
        s.PressureClassList = {{"None", "0", "", 0, 0}, {"Low", "1", "", 1, 1}, {"Medium", "2", "", 2, 2},
                               {"High", "3", "", 3, 3}};
        s.PressureClassCount = 4;
    }
    FieldRecord& Field() { return s.Fields[0]; }
    WeedMapRecord& Weeds() { return Field().Weeds[1]; }
    UnitSetRecord& Units() { return Field().Units[0]; }
    // The path of a set carries no extension, as one set consists of several files that differ
    // only in theirs. This is how the boxes name it.
    std::string SetPath(const char* set) const { return (home.shape() / set).string(); }
    // The shapes written as the set, the workspace's records left as they are.
    void WriteSet(const char* set, std::vector<map::ShapePtr> shapes, int16_t type) {
        // The new collection keeps the workspace's own out of it, so the set on disk can differ
        // from the records, which is what the tests need. The type goes with the entity: the calls
        // below pass 2 for the field, 3 for a weed map and 5 for a unit set.
        ShapeCollection collection;
        for (map::ShapePtr& shape : shapes) collection.Add(std::move(shape));
        ASSERT_TRUE(ShowOutcome(modModel::WritePolygonShapes(s, set, collection, type)));
    }
    // Each entity's stamp that of its set as it stands, as the map window's Save records it.
    void StampEverySet() {
        // Has to run after the sets are written and before a case changes one, since a stamp taken
        // later would match the change. The numbers in a set's name are the index of the field and
        // the index of the entity within it.
        for (size_t j = 0; j < Field().Weeds.size(); ++j)
            Field().Weeds[j].SetStamp = SetStamp(home.shape() / ("Weed_0_" + std::to_string(j)));
        Field().SetStamp = SetStamp(home.shape() / "Field_0");
        Field().Sprayers[0].SetStamp = SetStamp(home.shape() / "Sprayer_0_0");
        Units().SetStamp = SetStamp(home.shape() / "Unit_0_0");
    }
    // The corners are listed so that both diagonals become edges: lower left, upper right, lower
    // right, upper left. With 0.5, 0.5 and a side of 39 the diagonals run between 0.5 and 39.5 and
    // cross at (20, 20).
    static map::ShapePtr BowTie(double left, double bottom, double side) {
        return std::make_shared<map::Polygon>(std::vector<std::vector<map::XY>>{
            {{left, bottom}, {left + side, bottom + side}, {left + side, bottom}, {left, bottom + side}}});
    }

    shelltest::TessarynHome home;
    modWorkspace::WorkspaceState s;
};

// A workspace file edited by hand reaches Evaluate without the dialogs' limits; each value they
// would refuse is named with its item, all of them in one box. A field size of 0 reached the
// scenario writer, whose three polygon writers then showed one box each.
TEST_F(EnteredAndStored, ValuesTheDialogsWouldRefuseAreNamedInOneBox) {
    // Stands once at the head of the box, however many values are named after it, so the cases
    // list the lines below it only.
    const std::string opening =
        "The workspace file holds values that their dialogs do not accept.  Enter them again in their dialogs.\n\n";
    struct Case {
        const char* name;
        std::function<void(EnteredAndStored&)> enter;
        std::string title;  // empty: accepted
        std::string lines;
    };
    // The limits themselves are accepted and the first value outside is refused: a density of 500
    // passes, a width of 100,000 ft fails where 99,999 is the most, and TacticId 3 fails with
    // three tactics because they are numbered from 0. Large numbers are expected in plain digits,
    // so 1e9 reads 1000000000.
    const Case cases[] = {
        {"the workspace as the dialogs left it", [](EnteredAndStored&) {}, "", ""},
        {"a field size of 0", [](EnteredAndStored& t) { t.Field().Size = 0; }, "Field Error",
         "Field = Field\nSize = 0 ac, not above 0 ac\n\n"},
        {"a field size of -1", [](EnteredAndStored& t) { t.Field().Size = -1; }, "Field Error",
         "Field = Field\nSize = -1 ac, not above 0 ac\n\n"},
        {"a density of -25", [](EnteredAndStored& t) { t.Weeds().Patches[2].Weed3.Value = -25; }, "Weed Map Error",
         "Weed map = Weed 1\nWeed patch = 2 of 3 drawn\nWeed species = Giant foxtail\nDensity = -25, not from 0 to 500\n\n"},
        {"a density of 1e9 for the whole field", [](EnteredAndStored& t) { t.Weeds().Patches[0].Weed6.Value = 1e9; },
         "Weed Map Error",
         "Weed map = Weed 1\nWeed patch = uniform weed distributions\nWeed species = Common lambsquarters\n"
         "Density = 1000000000, not from 0 to 500\n\n"},
        {"a density shown otherwise than evaluated",
         [](EnteredAndStored& t) {
             // 10 is within the limits, so the refusal comes from the text alone: the dialog would
             // show 3 while the evaluation uses 10.
             t.Weeds().Patches[2].Weed3.Value = 10;
             t.Weeds().Patches[2].Weed3.Density = "3";
         },
         "Weed Map Error",
         "Weed map = Weed 1\nWeed patch = 2 of 3 drawn\nWeed species = Giant foxtail\n"
         "Density = 10, shown as 3 in the species dialog\n\n"},
        {"a density shown as typed", [](EnteredAndStored& t) {
             // The text is compared by the number at its start, so words typed after it do no harm
             // as long as that number is the stored value.
             t.Weeds().Patches[2].Weed3.Value = 12.5;
             t.Weeds().Patches[2].Weed3.Density = "12.5 plants";
         }, "", ""},
        {"densities of 0 and 500", [](EnteredAndStored& t) {
             t.Weeds().Patches[0].Weed1.Value = 0;
             t.Weeds().Patches[2].Weed1.Value = 500;
         }, "", ""},
        {"a density past the counted patches", [](EnteredAndStored& t) {
             // The list grows to five patches while the count stays at 4, so the density of -25 at
             // index 4 lies outside what is checked.
             t.Weeds().Patches.push_back({});
             t.Weeds().Patches[4].Weed1 = scenariotest::Species(1, -25);
         }, "", ""},
        {"pressure classes 0 to 3", [](EnteredAndStored& t) {
             // With Density false the same Value fields are read as pressure classes. They are all
             // given a class here, because a density left over in one of them would be judged as a
             // class too.
             t.Weeds().Density = false;
             t.Weeds().Patches[0].Weed1.Value = 3;
             t.Weeds().Patches[0].Weed6.Value = 0;
             t.Weeds().Patches[2].Weed1.Value = 1;
             t.Weeds().Patches[2].Weed3.Value = 2;
         }, "", ""},
        {"a pressure class beyond the model's list", [](EnteredAndStored& t) {
             // 4 is as large as the number of classes and so one past the last. 1.5 lies within
             // the range but is no whole number. Each gets an entry of its own with the map and
             // patch repeated, in the order of the rows.
             t.Weeds().Density = false;
             t.Weeds().Patches[0].Weed1.Value = 3;
             t.Weeds().Patches[0].Weed6.Value = 0;
             t.Weeds().Patches[2].Weed1.Value = 4;
             t.Weeds().Patches[2].Weed3.Value = 1.5;
         }, "Weed Map Error",
         "Weed map = Weed 1\nWeed patch = 2 of 3 drawn\nWeed species = Common lambsquarters\n"
         "Pressure = 4, not one of the model's 4 pressure classes\n\n"
         "Weed map = Weed 1\nWeed patch = 2 of 3 drawn\nWeed species = Giant foxtail\n"
         "Pressure = 1.5, not one of the model's 4 pressure classes\n\n"},
        {"a sprayer grid wider than its box takes", [](EnteredAndStored& t) { t.Field().Sprayers[0].CellWidth = 100000; },
         "Sprayer Grid Error", "Sprayer grid = Sprayer Grid\nSprayer grid width = 100000 ft, more than 99999 ft\n\n"},
        {"rotations of 0 and 999", [](EnteredAndStored& t) {
             // Both values are accepted; the row length is the largest that its limit of 99,999 ft
             // allows.
             t.Field().Sprayers[0].RowDir = 999;
             t.Field().Sprayers[0].CellLength = 99999;
         }, "", ""},
        {"a rotation below 0", [](EnteredAndStored& t) { t.Field().Sprayers[0].RowDir = -5; }, "Sprayer Grid Error",
         "Sprayer grid = Sprayer Grid\nRotation for row direction = -5, below 0\n\n"},
        {"a unit's tactic beyond the tactic table", [](EnteredAndStored& t) { t.Units().Polys[2].TacticId = 3; },
         "Management Units Error",
         "Management units = Management Units\nManagement unit = 2 of 2 drawn\nTactic = 3, not one of the model's 3 tactics\n\n"},
        {"a tactic beyond the table in a set without tactics", [](EnteredAndStored& t) {
             // Without tactics in use the TacticId is not looked at, so even -1, which is no index
             // at all, passes.
             t.Units().Polys[0].TacticId = -1;
             t.Units().UseTactics = false;
         }, "", ""},
        {"a size and a density at once, titled after the first", [](EnteredAndStored& t) {
             // The density is entered before the size, yet the box names the field first: the
             // order and the title come from the check's own sequence and not from the order of
             // the changes.
             t.Weeds().Patches[2].Weed3.Value = 600;
             t.Field().Size = 0;
         }, "Field Error",
         "Field = Field\nSize = 0 ac, not above 0 ac\n\n"
         "Weed map = Weed 1\nWeed patch = 2 of 3 drawn\nWeed species = Giant foxtail\nDensity = 600, not from 0 to 500\n\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A copy is enough to undo these cases because they change plain values only. Copies of a
        // record share its shape collections, and the sets on disk are not part of the copy, so a
        // case that touched shapes or files could not be undone in this way.
        modWorkspace::WorkspaceState built = s;
        c.enter(*this);
        const modEvaluate::CheckOutcome check = modEvaluate::CheckEnteredValues(s);
        EXPECT_EQ(check.ok, c.title.empty());
        EXPECT_EQ(check.title, c.title);
        // The opening is expected only with a refusal; an accepted workspace must return an empty
        // text.
        EXPECT_EQ(check.text, c.lines.empty() ? "" : opening + c.lines);
        s = built;
    }
}

// A set changed without the workspace file (the map window saved, then the program was killed;
// a set written by another program) is refused with the set and its shape named. Each case
// starts from the sets as saved.
TEST_F(EnteredAndStored, SetsThatDoNotHoldWhatTheWorkspaceCountsAreRefused) {
    struct Case {
        const char* name;
        // Works on either side of the comparison: some cases rewrite or damage a set and leave the
        // records alone, others mark the records and leave the set alone.
        std::function<void(EnteredAndStored&)> change;
        std::string title;  // empty: accepted
        std::vector<std::string> lines;
    };
    // Only chosen entities are looked at, so the same damage that refuses a chosen map passes on
    // one that is not. SavePending has three states: no mark passes, SavePendingMark is told as a
    // Save cut short, and any other text is told with its value. An empty text belongs to the last
    // kind and is not the same as no mark.
    const Case cases[] = {
        {"the sets as saved", [](EnteredAndStored&) {}, "", {}},
        {"a drawn patch gone from the set",
         [](EnteredAndStored& t) { t.WriteSet("Weed_0_1", {t.Weeds().Shapes.Item(1), t.Weeds().Shapes.Item(3)}, 3); },
         "Weed Map Error",
         {"does not hold the weed patches", "Weed map = Weed 1", "/Shape/Weed_0_1",
          "Shapes in the shape file = 2", "Drawn weed patches counted = 3"}},
        {"a patch added to the set only",
         [](EnteredAndStored& t) {
             // The three counted patches are all still there and in their order, so the fourth
             // shape is told by the number of shapes alone.
             t.WriteSet("Weed_0_1", {t.Weeds().Shapes.Item(1), t.Weeds().Shapes.Item(2), t.Weeds().Shapes.Item(3),
                                     scenariotest::Box(40, 30, 45, 35)}, 3);
         },
         "Weed Map Error", {"Shapes in the shape file = 4", "Drawn weed patches counted = 3"}},
        {"a weed map that is not chosen", [](EnteredAndStored& t) { t.WriteSet("Weed_0_0", {scenariotest::Box(1, 1, 5, 5)}, 3); },
         "", {}},
        {"a unit gone from the set", [](EnteredAndStored& t) { t.WriteSet("Unit_0_0", {t.Units().Shapes.Item(2)}, 5); },
         "Management Units Error",
         {"does not hold the management units", "Management units = Management Units", "Shapes in the shape file = 1",
          "Drawn management units counted = 2"}},
        {"a unit set that is not chosen",
         [](EnteredAndStored& t) {
             // The set is emptied while the record still counts two units, which would be refused
             // if the unit set were still chosen.
             t.WriteSet("Unit_0_0", {}, 5);
             t.Field().Units_Selected = -1;
         },
         "", {}},
        {"a field's set without its boundary", [](EnteredAndStored& t) { t.WriteSet("Field_0", {}, 2); }, "Field Error",
         {"holds no field boundary", "Field = Field", "/Shape/Field_0"}},
        {"a sprayer grid of other cells",
         [](EnteredAndStored& t) {
             // The row length of 30 ft agrees with the record and only the width differs from its
             // 20 ft, so comparing one of the two measures would not be enough.
             ASSERT_TRUE(ShowOutcome(
                 modGrids::WriteSprayerGrid(t.s, "Sprayer_0_0", 30, 30, 0, map::Rectangle(0.5, 39.5, 59.5, 0.5))));
         },
         "Sprayer Grid Error",
         {"does not hold cells of the sprayer grid's width and length", "Sprayer grid = Sprayer Grid", "/Shape/Sprayer_0_0",
          "Sprayer grid width  = 20 ft", "Sprayer grid length = 30 ft"}},
        {"a field boundary crossing itself", [](EnteredAndStored& t) { t.WriteSet("Field_0", {BowTie(0.5, 0.5, 39)}, 2); },
         "Field Error", {"A field boundary of the shape file crosses itself", "Field = Field", "Shape = 1"}},
        {"a weed patch crossing itself",
         [](EnteredAndStored& t) {
             // The crossing shape takes the place of the second patch, which keeps the number of
             // shapes at three. The count agrees, and the refusal can come from the shape itself.
             // Its diagonals cross at (35, 25).
             t.WriteSet("Weed_0_1", {t.Weeds().Shapes.Item(1), BowTie(31, 21, 8), t.Weeds().Shapes.Item(3)}, 3);
         },
         "Weed Map Error", {"A shape of the shape file crosses itself", "Weed map = Weed 1", "Weed patch = 2 of 3 drawn"}},
        {"a unit crossing itself",
         [](EnteredAndStored& t) { t.WriteSet("Unit_0_0", {BowTie(1, 1, 18), t.Units().Shapes.Item(2)}, 5); },
         "Management Units Error",
         {"A shape of the shape file crosses itself", "Management units = Management Units", "Management unit = 1 of 2 drawn"}},
        {"a field whose Save was cut short", [](EnteredAndStored& t) { t.Field().SavePending = SavePendingMark; }, "Field Error",
         {"The map window's Save of this field was cut short", "Field = Field", "/Shape/Field_0"}},
        {"a weed map whose Save was cut short, its set and counts agreeing",
         [](EnteredAndStored& t) { t.Weeds().SavePending = SavePendingMark; }, "Weed Map Error",
         {"The map window's Save of this weed map was cut short", "Weed map = Weed 1", "/Shape/Weed_0_1"}},
        {"a sprayer grid whose Save was cut short",
         [](EnteredAndStored& t) { t.Field().Sprayers[static_cast<size_t>(t.Field().Sprayers_Selected)].SavePending = SavePendingMark; },
         "Sprayer Grid Error",
         {"The map window's Save of this sprayer grid was cut short", "Sprayer grid = Sprayer Grid", "/Shape/Sprayer_0_0"}},
        {"management units whose Save was cut short", [](EnteredAndStored& t) { t.Units().SavePending = SavePendingMark; },
         "Management Units Error",
         {"The map window's Save of these management units was cut short", "Management units = Management Units",
          "/Shape/Unit_0_0"}},
        {"a field whose SavePending was typed as true", [](EnteredAndStored& t) { t.Field().SavePending = "true"; },
         "Field Error",
         {"The workspace file marks this field with a SavePending value that Tessaryn does not write", "Field = Field",
          "SavePending = true", "/Shape/Field_0"}},
        {"a weed map whose SavePending was typed as garbage", [](EnteredAndStored& t) { t.Weeds().SavePending = "garbage"; },
         "Weed Map Error",
         {"The workspace file marks this weed map with a SavePending value that Tessaryn does not write",
          "Weed map = Weed 1", "SavePending = garbage", "/Shape/Weed_0_1"}},
        {"a sprayer grid whose SavePending was typed as 0",
         [](EnteredAndStored& t) { t.Field().Sprayers[static_cast<size_t>(t.Field().Sprayers_Selected)].SavePending = "0"; },
         "Sprayer Grid Error", {"Sprayer grid = Sprayer Grid", "SavePending = 0", "/Shape/Sprayer_0_0"}},
        {"management units whose SavePending was left empty", [](EnteredAndStored& t) { t.Units().SavePending = ""; },
         "Management Units Error",
         {"The workspace file marks these management units with a SavePending value", "SavePending = \n",
          "/Shape/Unit_0_0"}},
        {"a weed map that is not chosen, its SavePending typed",
         [](EnteredAndStored& t) { t.Field().Weeds[0].SavePending = "yes"; }, "", {}},
        {"a weed map that is not chosen, its Save cut short",
         [](EnteredAndStored& t) { t.Field().Weeds[0].SavePending = SavePendingMark; }, "", {}},
        {"a weed map's set that is gone",
         [](EnteredAndStored& t) {
             // Takes away the files of the set one by one, as there is no single file that stands
             // for it. Removing a file that does not exist returns false and does not throw.
             for (const char* extension : {".shp", ".shx", ".dbf", ".cpg"})
                 std::filesystem::remove(t.home.shape() / (std::string("Weed_0_1") + extension));
         },
         "Weed Map Error",
         {"Tessaryn cannot read the set of the weed map \"Weed 1\" of the field \"Field\", so it cannot evaluate it.",
          "/Shape/Weed_0_1 was not found.", "open it with Edit"}},
        {"a weed map's set whose shapefile is gone beside its table",
         [](EnteredAndStored& t) { scenariotest::DamageSet(t.home.shape() / "Weed_0_1", scenariotest::Damage::ShapesGone); },
         "Weed Map Error",
         {"Tessaryn cannot read the set of the weed map \"Weed 1\"", "/Shape/Weed_0_1 has no shapefile "}},
        {"a field's set whose shapes are cut short",
         [](EnteredAndStored& t) { scenariotest::DamageSet(t.home.shape() / "Field_0", scenariotest::Damage::ShapesCut); },
         "Field Error", {"Tessaryn cannot read the set of the field \"Field\"", "/Shape/Field_0.shp"}},
        {"a sprayer grid's set whose index header is damaged",
         [](EnteredAndStored& t) {
             // The shapes and the table are left whole here, so the box has to name the index file
             // as the one that cannot be read.
             scenariotest::DamageSet(t.home.shape() / "Sprayer_0_0", scenariotest::Damage::IndexHeaderByte);
         },
         "Sprayer Grid Error",
         {"Tessaryn cannot read the set of the sprayer grid \"Sprayer Grid\" of the field \"Field\"",
          "/Shape/Sprayer_0_0.shx"}},
        {"a unit set whose table is cut short",
         [](EnteredAndStored& t) { scenariotest::DamageSet(t.home.shape() / "Unit_0_0", scenariotest::Damage::TableCut); },
         "Management Units Error",
         {"Tessaryn cannot read the set of the management unit set \"Management Units\" of the field \"Field\"",
          "/Shape/Unit_0_0.dbf"}},
        {"a weed map whose Save was cut short, its set unreadable",
         [](EnteredAndStored& t) {
             // Two reasons to refuse meet. The box is expected to tell of the unreadable set,
             // although the mark alone would be refused as well.
             t.Weeds().SavePending = SavePendingMark;
             scenariotest::DamageSet(t.home.shape() / "Weed_0_1", scenariotest::Damage::TableCut);
         },
         "Weed Map Error", {"Tessaryn cannot read the set of the weed map \"Weed 1\"", "/Shape/Weed_0_1.dbf"}},
        {"an unchosen unit set whose set is gone",
         [](EnteredAndStored& t) {
             // One file fewer already makes the set unreadable, which must not matter once the
             // unit set is no longer chosen.
             std::filesystem::remove(t.home.shape() / "Unit_0_0.dbf");
             t.Field().Units_Selected = -1;
         },
         "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The sets written again from new records, as saved.
        s = {};
        // Building the workspace again writes sound sets over the ones the last case changed, cut
        // or removed. Putting back the records alone, as the test of entered values does, would
        // leave the damage on disk for the next case.
        scenariotest::BuildWorkspace(s);
        c.change(*this);
        const modEvaluate::CheckOutcome check = modEvaluate::CheckSets(s);
        EXPECT_EQ(check.ok, c.title.empty()) << check.text;
        EXPECT_EQ(check.title, c.title);
        // Looks for the telling parts of the box only. The paths begin with a folder that is not
        // fixed, so the cases give just their ends; tests further down compare whole texts.
        for (const std::string& line : c.lines) EXPECT_NE(check.text.find(line), std::string::npos) << line << "\n" << check.text;
    }
}

TEST_F(EnteredAndStored, AWeedMapApartFromItsSetIsNamedWithItsFileAndCounts) {
    // Leaves out the middle patch and keeps the outer two. The records in the workspace still
    // count three, so each side of the comparison is a sound state when taken alone.
    WriteSet("Weed_0_1", {Weeds().Shapes.Item(1), Weeds().Shapes.Item(3)}, 3);
    const modEvaluate::CheckOutcome check = modEvaluate::CheckSets(s);
    // The whole text is compared, with the path put in at run time, so the order of the lines and
    // the blank lines between them are fixed here too.
    EXPECT_EQ(check.text,
              "The shape file does not hold the weed patches the workspace file counts.  Make the weed map again, or put "
              "back the shape file it was saved with.\n\nWeed map = Weed 1\n\nShape file = " + SetPath("Weed_0_1") +
                  "\n\nShapes in the shape file = 2\n\nDrawn weed patches counted = 3\n\n");
    EXPECT_EQ(check.title, "Weed Map Error");
}

// A SavePending value typed by hand says nothing of the set: the box names the weed map, the value
// and the set, and tells what ends it, as the refusal of a Save cut short does.
TEST_F(EnteredAndStored, ASavePendingValueTypedByHandIsRefusedNamingTheEntityAndTheValue) {
    // The set and its counts are left in agreement, so the value in the record is the sole reason
    // for the refusal.
    Weeds().SavePending = "garbage";
    const modEvaluate::CheckOutcome check = modEvaluate::CheckSets(s);
    EXPECT_EQ(check.text,
              "The workspace file marks this weed map with a SavePending value that Tessaryn does not write, so its "
              "shape file and the workspace file may not agree.  Open it with Edit and save it again.\n\nWeed map = "
              "Weed 1\n\nSavePending = garbage\n\nShape file = " + SetPath("Weed_0_1") + "\n\n");
    EXPECT_EQ(check.title, "Weed Map Error");
}

// Every entity saved with its set's stamp, as the map window's Save records it. The chosen entity
// whose set no longer holds its stamp, though its counts and cells agree, is refused before its
// set is read, naming it and what to check; one saved without a stamp, or not chosen, is read as
// before, and a Save cut short is told first.
TEST_F(EnteredAndStored, AChosenEntityWhoseSetNoLongerHoldsItsStampIsRefused) {
    struct Case {
        const char* name;
        std::function<void(EnteredAndStored&)> change;
        std::string title;  // empty: accepted
        std::vector<std::string> lines;
    };
    // Swaps the first two patches. The number of shapes stays at three and none of them crosses
    // itself, so the checks of counts and shapes find nothing. But records and shapes belong
    // together by position, and the species entered for patch 1 would now be used for the shape of
    // patch 2. Only the stamp shows this.
    auto reordered = [](EnteredAndStored& t) {
        t.WriteSet("Weed_0_1", {t.Weeds().Shapes.Item(2), t.Weeds().Shapes.Item(1), t.Weeds().Shapes.Item(3)}, 3);
    };
    // The stamp covers the set as files and not just its shapes: the missing code page file of the
    // unit set is noticed although the units are as they were. A boundary whose top moved from
    // 39.5 to 39.6 is noticed too, small as the change is.
    const Case cases[] = {
        {"the sets as saved", [](EnteredAndStored&) {}, "", {}},
        {"the weed map's patches written in another order", reordered, "Weed Map Error",
         {"The shape file of this weed map was changed after the Save that wrote its records, outside Tessaryn or by a "
          "Save cut short, so its records may not belong to its shapes.  Open it with Edit, check each patch's species "
          "against its shape, and save it.\n\nWeed map = Weed 1\n\nShape file = ",
          "/Shape/Weed_0_1\n\n"}},
        {"the unit set's code page file gone",
         [](EnteredAndStored& t) { std::filesystem::remove(t.home.shape() / "Unit_0_0.cpg"); }, "Management Units Error",
         {"The shape file of these management units was changed", "check each unit's tactic against its shape",
          "Management units = Management Units", "/Shape/Unit_0_0"}},
        {"the field's boundary written a little larger",
         [](EnteredAndStored& t) { t.WriteSet("Field_0", {scenariotest::Box(0.5, 0.5, 59.5, 39.6)}, 2); }, "Field Error",
         {"The shape file of this field was changed", "check the field boundary", "Field = Field", "/Shape/Field_0"}},
        {"the sprayer grid's set of other cells",
         [](EnteredAndStored& t) {
             // The same change as in the table without stamps, where the box told of cells of
             // another width. With a stamp the change is told first, so the expected text is a
             // different one.
             ASSERT_TRUE(ShowOutcome(
                 modGrids::WriteSprayerGrid(t.s, "Sprayer_0_0", 30, 30, 0, map::Rectangle(0.5, 39.5, 59.5, 0.5))));
         },
         "Sprayer Grid Error",
         {"The shape file of this sprayer grid was changed", "check the sprayer grid's width, row length and rotation",
          "Sprayer grid = Sprayer Grid", "/Shape/Sprayer_0_0"}},
        {"a weed map that is not chosen, its set changed",
         [](EnteredAndStored& t) { t.WriteSet("Weed_0_0", {scenariotest::Box(1, 1, 5, 5)}, 3); }, "", {}},
        {"the weed map saved without a stamp, its patches written in another order",
         [&](EnteredAndStored& t) {
             // An empty stamp leaves nothing to compare with, so the swapped patches pass. A
             // workspace saved without stamps must stay usable.
             t.Weeds().SetStamp.clear();
             reordered(t);
         },
         "", {}},
        {"the weed map's Save cut short, its patches written in another order",
         [&](EnteredAndStored& t) {
             // The mark and the broken stamp are both there, and the box is expected to speak of
             // the Save that was cut short.
             t.Weeds().SavePending = SavePendingMark;
             reordered(t);
         },
         "Weed Map Error", {"The map window's Save of this weed map was cut short"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears whatever the last case left in the records, stamps and marks included, before the
        // workspace and its sets are made again.
        s = {};
        scenariotest::BuildWorkspace(s);
        // The stamps describe the freshly written sets. Taken after the change they would agree
        // with it, and the refusals expected here would not come.
        StampEverySet();
        c.change(*this);
        const modEvaluate::CheckOutcome check = modEvaluate::CheckSets(s);
        EXPECT_EQ(check.ok, c.title.empty()) << check.text;
        EXPECT_EQ(check.title, c.title);
        for (const std::string& line : c.lines) EXPECT_NE(check.text.find(line), std::string::npos) << line << "\n" << check.text;
    }
}

}  // namespace
