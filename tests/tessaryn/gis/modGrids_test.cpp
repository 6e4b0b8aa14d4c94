#include "tessaryn/common/ShowOutcome.h"
#include "tessaryn/gis/modGrids.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <variant>
#include <vector>

#include "GisTestSupport.h"
#include "GridReadBack.h"
#include "TestSupport.h"
#include "platform/forms/EventQueue.h"
#include "platform/map/Layer.h"
#include "tessaryn/workspace/modWorkspace.h"

namespace {

namespace fs = std::filesystem;
using gridreadback::Cell;
using gridreadback::ReadGrid;
using gridreadback::Ring;
using map::XY;
using modGrids::WriteModelGrid;
using modGrids::WriteSprayerGrid;
using testsupport::ReadFile;

// One map unit is one foot.
constexpr double kFeetScale = 1.0 / 43560;

using Builder = std::function<bool(const modWorkspace::WorkspaceState&, const std::string&, double, double, int16_t,
                                   const map::Rectangle&)>;
// The builders, their boxes shown as the window shows them; the model grid is not cancelled.
const Builder kSprayer = [](const modWorkspace::WorkspaceState& state, const std::string& name, double width,
                            double length, int16_t rotation,
                            const map::Rectangle& extent) {
    return ShowOutcome(WriteSprayerGrid(state, name, width, length, rotation, extent));
};
const Builder kModel = [](const modWorkspace::WorkspaceState& state, const std::string& name, double width,
                          double length, int16_t rotation,
                          const map::Rectangle& extent) {
    return ShowOutcome(WriteModelGrid(state, name, width, length, rotation, extent, CancelToken{}));
};

// A program folder of its own, a current field measured in feet, cells of 10 ft, every box
// recorded.
class GridBuilders : public ::testing::Test {
protected:
    void SetUp() override {
        state = modWorkspace::WorkspaceState();
        ASSERT_TRUE(modWorkspace::AddNewField(state));
        state.Fields[0].SizeMult = kFeetScale;
        state.CurrentScenario.GridDivide = 10;
    }
    void TearDown() override {
        forms::SetYieldHook(nullptr);
        state = modWorkspace::WorkspaceState();
    }

    fs::path Base(const std::string& name) const { return home_.path() / "Shape" / name; }
    std::string SetBytes(const std::string& name) const {
        std::string bytes;
        for (const char* extension : {".dbf", ".shp", ".shx"}) bytes += ReadFile(Base(name).string() + extension) + "|";
        return bytes;
    }
    std::vector<std::string> FilesInShape() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(home_.path() / "Shape"))
            names.push_back(entry.path().filename());
        std::sort(names.begin(), names.end());
        return names;
    }
    std::vector<std::string> Texts() const {
        std::vector<std::string> texts;
        for (const auto& call : boxes_.calls()) texts.push_back(call.text);
        return texts;
    }

    testsupport::TempDir home_;
    testsupport::ScopedEnv env_{"TESSARYN_HOME", home_.path().string()};
    testsupport::MessageRecorder boxes_;
    CancelToken cancel;  // the run's, as the progress window's Cancel sets it
    modWorkspace::WorkspaceState state;
};

void ExpectRing(const Cell& cell, const std::vector<XY>& ring) {
    ASSERT_EQ(cell.ring.size(), ring.size());
    for (size_t k = 0; k < ring.size(); ++k) {
        EXPECT_NEAR(cell.ring[k].x, ring[k].x, 1e-9) << "point " << k;
        EXPECT_NEAR(cell.ring[k].y, ring[k].y, 1e-9) << "point " << k;
    }
}

// Extent 130 x 95 ft about (68, 54.5): the square of positions has the half side 110 ft, so
// sprayer cells of 20 x 30 ft start at x = -42 + 20i and y = 164.5 - 30j. No cell edge falls
// on the extent's edges.
const map::Rectangle kExtent(3, 102, 133, 7);

TEST_F(GridBuilders, SprayerCellsRunDownEachColumnFromTheTopAndNumberFromTwo) {
    ASSERT_TRUE(ShowOutcome(WriteSprayerGrid(state, "Sprayer_1_1", 20, 30, 0, kExtent)));
    EXPECT_TRUE(boxes_.calls().empty()) << boxes_.last();

    // Kept: the 7 columns from x = -2 and the 4 rows from y = 74.5 down to -15.5.
    const std::vector<Cell> cells = ReadGrid(Base("Sprayer_1_1"));
    ASSERT_EQ(cells.size(), 28u);
    for (size_t i = 0; i < cells.size(); ++i) {
        SCOPED_TRACE("cell " + std::to_string(i));
        ExpectRing(cells[i], Ring(-2 + 20.0 * (i / 4), 74.5 - 30.0 * (i % 4), 20, 30));
    }
    std::string records;
    for (int id = 2; id <= 29; ++id) records += std::to_string(id) + "|''|0.0138|" + std::to_string(id) + "\n";
    EXPECT_EQ(gistest::DbfRead(Base("Sprayer_1_1").string() + ".dbf"),
              "ID N 8 0\nPATCHID C 8 0\nAREA N 10 4\nMUID N 8 0\n" + records);
    EXPECT_EQ(FilesInShape(), (std::vector<std::string>{"Sprayer_1_1.cpg", "Sprayer_1_1.dbf", "Sprayer_1_1.shp", "Sprayer_1_1.shx"}));
}

TEST_F(GridBuilders, ModelCellsRunColumnByColumnFromTheBottomAndCarryTheirSprayerPosition) {
    ASSERT_TRUE(ShowOutcome(WriteModelGrid(state, "Grid", 20, 30, 0, kExtent, cancel)));
    EXPECT_TRUE(boxes_.calls().empty()) << boxes_.last();

    // Kept: 14 columns from x = -2 and 10 rows from y = 4.5. The first sprayer column with
    // kept cells is the third (positions 17 to 24); its fourth position, at y = 74.5, is the
    // first with kept cells. The bottom position (y = -15.5) keeps only its top row.
    const std::vector<Cell> cells = ReadGrid(Base("Grid"));
    ASSERT_EQ(cells.size(), 140u);
    struct Expected {
        double x, y;
        int cellId;
    };
    std::vector<Expected> first;
    for (int position = 0; position < 3; ++position)
        for (double x : {-2.0, 8.0})
            for (int row = 0; row < 3; ++row) first.push_back({x, 74.5 - 30 * position + 10 * row, 21 + position});
    first.push_back({-2, 4.5, 24});
    first.push_back({8, 4.5, 24});
    first.push_back({18, 74.5, 29});
    for (size_t i = 0; i < first.size(); ++i) {
        SCOPED_TRACE("cell " + std::to_string(i));
        ExpectRing(cells[i], Ring(first[i].x, first[i].y, 10, 10));
        EXPECT_EQ(cells[i].values.at("ID"), std::to_string(i + 1));
        EXPECT_EQ(cells[i].values.at("CELLID"), std::to_string(first[i].cellId));
    }
    const std::string table = gistest::DbfRead(Base("Grid").string() + ".dbf");
    EXPECT_EQ(table.substr(0, table.find("\n", table.find("\n1|") + 1) + 1),
              "ID N 8 0\nCELLID N 5 0\nMUID N 3 0\nPATCHID C 10 0\n1|21|1|'1'\n");
    EXPECT_NE(table.find("\n140|"), std::string::npos);
}

TEST_F(GridBuilders, RowDirectionNinetyTurnsTheGridAQuarterTurnClockwise) {
    // About the centre of this square extent a quarter turn keeps the extent, so every cell
    // of the turned grid is the upright grid's cell taken from (x, y) to (y, -x).
    const map::Rectangle square(-55, 55, 55, -55);
    for (const auto& [name, build] : {std::pair{"sprayer", kSprayer}, std::pair{"model", kModel}}) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(build(state, "Upright", 20, 30, 0, square));
        ASSERT_TRUE(build(state, "Turned", 20, 30, 90, square));
        const std::vector<Cell> upright = ReadGrid(Base("Upright")), turned = ReadGrid(Base("Turned"));
        ASSERT_FALSE(upright.empty());
        ASSERT_EQ(turned.size(), upright.size());
        for (size_t i = 0; i < upright.size(); ++i) {
            std::vector<XY> expected;
            for (const XY& p : upright[i].ring) expected.push_back({p.y, -p.x});
            ExpectRing(turned[i], expected);
            EXPECT_EQ(turned[i].values, upright[i].values);
        }
        // Upright sprayer cells are as wide as the boom along x and as long as the row along y.
        if (std::string(name) == "sprayer") {
            EXPECT_NEAR(upright[0].ring[1].x - upright[0].ring[0].x, 20, 1e-9);
            EXPECT_NEAR(upright[0].ring[0].y - upright[0].ring[3].y, 30, 1e-9);
        }
    }
    EXPECT_TRUE(boxes_.calls().empty()) << boxes_.last();
}

TEST_F(GridBuilders, EverySprayerPositionOf60By300FeetHoldsSixByThirtyModelCells) {
    // A scale that is no whole number of feet per map unit, and a turned grid: the half-cell
    // margin must still give exactly 6 x 30 cells wherever a position lies inside the extent.
    state.Fields[0].SizeMult = 0.37;
    const double side = 10 / (std::sqrt(0.37) * 208.710325571113);
    ASSERT_TRUE(ShowOutcome(WriteModelGrid(state, "Grid", 60, 300, 30, map::Rectangle(0, 6, 9, 0), cancel)));
    EXPECT_TRUE(boxes_.calls().empty()) << boxes_.last();

    const std::vector<Cell> cells = ReadGrid(Base("Grid"));
    ASSERT_FALSE(cells.empty());
    std::vector<std::pair<int, int>> runs;  // CellId and the number of its cells, in order
    for (const Cell& cell : cells) {
        const int cellId = std::stoi(cell.values.at("CELLID"));
        if (runs.empty() || runs.back().first != cellId) runs.push_back({cellId, 0});
        ++runs.back().second;
        EXPECT_NEAR(std::hypot(cell.ring[1].x - cell.ring[0].x, cell.ring[1].y - cell.ring[0].y), side, 1e-9);
    }
    int whole = 0;
    for (size_t r = 0; r < runs.size(); ++r) {
        EXPECT_LE(runs[r].second, 180) << "CellId " << runs[r].first;
        if (r > 0) {
            EXPECT_GT(runs[r].first, runs[r - 1].first) << "the cells of one position lie together";
        }
        whole += runs[r].second == 180;
    }
    EXPECT_GT(whole, 10);
}

TEST_F(GridBuilders, ACellIsKeptWholeByOneCornerInTheExtentAndDroppedWithoutOne) {
    struct Case {
        const char* name;
        double length;
        std::vector<double> rows;  // the bottoms of the kept rows, in the order written
    };
    // Rows of 150 ft start at y = 164.5 and 14.5, the row below them at -135.5: the one at
    // 14.5 reaches past the extent's top and the one below reaches its bottom, each kept whole
    // by its corners inside. Rows of 170 ft start at 164.5 and -5.5, the row below at -175.5:
    // the one at -5.5 spans the extent with no corner inside it, so nothing is kept.
    const Case cases[] = {{"one corner inside", 150, {14.5, -135.5}}, {"spanning without a corner", 170, {}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(ShowOutcome(WriteSprayerGrid(state, "Sprayer_1_1", 20, c.length, 0, kExtent)));
        const std::vector<Cell> cells = ReadGrid(Base("Sprayer_1_1"));
        ASSERT_EQ(cells.size(), 7 * c.rows.size());
        for (size_t i = 0; i < cells.size(); ++i)
            ExpectRing(cells[i], Ring(-2 + 20.0 * (i % 7), c.rows[i / 7], 20, c.length));
        const std::string table = gistest::DbfRead(Base("Sprayer_1_1").string() + ".dbf");
        EXPECT_EQ(std::count(table.begin(), table.end(), '\n'), static_cast<long>(4 + cells.size())) << table;
    }
    EXPECT_EQ(ReadFile(Base("Sprayer_1_1").string() + ".shp").size(), 100u);
    EXPECT_TRUE(boxes_.calls().empty()) << boxes_.last();
}

// Whether a point lies under a cell; the ring runs clockwise, so a point inside lies right of,
// or on, every edge.
bool Inside(const Cell& cell, double x, double y) {
    for (size_t k = 0; k + 1 < cell.ring.size(); ++k) {
        const XY a = cell.ring[k], b = cell.ring[k + 1];
        if ((b.x - a.x) * (y - a.y) - (b.y - a.y) * (x - a.x) > 1e-9) return false;
    }
    return true;
}

// Whatever the row length, the positions' cells cover the extent: a row that ends short of the
// square's bottom is followed by the row below it. Over this extent the cells the keep test
// keeps cover it too, upright and turned a quarter, and the small model cells turned by 15
// degrees; over other extents it leaves parts without a cell (the next test).
TEST_F(GridBuilders, TheCellsCoverTheWholeExtent) {
    for (const auto& [name, build, rotations] :
         {std::tuple{"sprayer", kSprayer, std::vector<int16_t>{0, 90}}, std::tuple{"model", kModel, std::vector<int16_t>{0, 15, 90}}})
        for (double length : {30.0, 70.0, 90.0, 150.0})
            for (int16_t rotation : rotations) {
                SCOPED_TRACE(std::string(name) + ", rows of " + std::to_string(length) + " ft turned by " +
                             std::to_string(rotation));
                ASSERT_TRUE(build(state, "Grid", 20, length, rotation, kExtent));
                const std::vector<Cell> cells = ReadGrid(Base("Grid"));
                int uncovered = 0;
                for (double x = kExtent.Left(); x <= kExtent.Right(); x += 2.5)
                    for (double y = kExtent.Bottom(); y <= kExtent.Top(); y += 2.5)
                        uncovered += std::none_of(cells.begin(), cells.end(),
                                                  [&](const Cell& cell) { return Inside(cell, x, y); });
                EXPECT_EQ(uncovered, 0);
            }
    EXPECT_TRUE(boxes_.calls().empty()) << boxes_.last();
}

// A cell is kept by one of its corners in the extent, so a cell that crosses the extent with no
// corner inside is dropped and the part of the extent it held has no cell: the whole of an
// extent lower than the rows are long, a sprayer grid's corner when it is turned, and, smaller,
// a turned model grid's corner.
TEST_F(GridBuilders, TheKeepTestLeavesWithoutACellWhatACellCrossesWithNoCornerInside) {
    const map::Rectangle low(0, 30, 200, 0);  // 200 x 30 ft
    const struct {
        const char* name;
        Builder build;
        double length;
        int16_t rotation;
        map::Rectangle extent;
        bool noCell;                     // no cell kept at all, the whole extent without one
        std::set<std::string> corners;   // the extent's corners near which points lack a cell
        double reach;                    // how far from those corners such points lie at most
    } cases[] = {
        {"rows of 70 ft over a field 30 ft high", kSprayer, 70, 0, low, true, {}, 0},
        {"the model cells of those rows", kModel, 70, 0, low, false, {}, 0},
        {"sprayer cells of 20 x 30 ft turned by 15 degrees", kSprayer, 30, 15, kExtent, false, {"bottom right"}, 20},
        {"model cells of 10 ft turned by 10 degrees", kModel, 70, 10, low, false, {"top left", "bottom right"}, 10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(c.build(state, "Grid", 20, c.length, c.rotation, c.extent));
        const std::vector<Cell> cells = ReadGrid(Base("Grid"));
        EXPECT_EQ(cells.empty(), c.noCell);
        if (c.noCell) continue;
        const std::pair<const char*, XY> extentCorners[] = {
            {"top left", {c.extent.Left(), c.extent.Top()}}, {"top right", {c.extent.Right(), c.extent.Top()}},
            {"bottom left", {c.extent.Left(), c.extent.Bottom()}},
            {"bottom right", {c.extent.Right(), c.extent.Bottom()}}};
        std::set<std::string> corners;
        for (double x = c.extent.Left(); x <= c.extent.Right(); x += 1)
            for (double y = c.extent.Bottom(); y <= c.extent.Top(); y += 1) {
                if (std::any_of(cells.begin(), cells.end(), [&](const Cell& cell) { return Inside(cell, x, y); }))
                    continue;
                const auto& [name, corner] = *std::min_element(
                    std::begin(extentCorners), std::end(extentCorners), [&](const auto& a, const auto& b) {
                        return std::hypot(x - a.second.x, y - a.second.y) < std::hypot(x - b.second.x, y - b.second.y);
                    });
                corners.insert(name);
                EXPECT_LE(std::hypot(x - corner.x, y - corner.y), c.reach) << "(" << x << ", " << y << ")";
            }
        EXPECT_EQ(corners, c.corners);
    }
    EXPECT_TRUE(boxes_.calls().empty()) << boxes_.last();
}

// A field smaller than a cell lies under the four model cells that meet at its centre, though
// the rows of the square end above it.
TEST_F(GridBuilders, AFieldSmallerThanACellLiesUnderTheCellsAtItsCentre) {
    // A 1 ft extent about (0.5, 0.5): the rows of 30 ft start at y = 10.5, above it; the row
    // below them, at y = -19.5 and numbered after them, holds it.
    ASSERT_TRUE(ShowOutcome(WriteModelGrid(state, "Grid", 20, 30, 0, map::Rectangle(0, 1, 1, 0), cancel)));
    EXPECT_TRUE(boxes_.calls().empty()) << boxes_.last();
    const std::vector<Cell> cells = ReadGrid(Base("Grid"));
    const XY corners[] = {{-9.5, -9.5}, {-9.5, 0.5}, {0.5, -9.5}, {0.5, 0.5}};
    ASSERT_EQ(cells.size(), std::size(corners));
    for (size_t i = 0; i < cells.size(); ++i) {
        SCOPED_TRACE("cell " + std::to_string(i));
        ExpectRing(cells[i], Ring(corners[i].x, corners[i].y, 10, 10));
        EXPECT_EQ(cells[i].values.at("CELLID"), "4");
    }
}

// HighestCellId numbers as the model grid does, without writing it: the largest CellId of the
// cells the grid keeps, and with a boundary, of those that share area with it, as the grid
// intersection's search finds them on the written grid. Grids turned and not, rows long enough
// for the row below the square to hold the last cells, a boundary on the cells' lines (the cells
// beyond only touch it) and an L-shaped one (kept cells in its notch).
TEST_F(GridBuilders, HighestCellIdIsTheLastCellIdOfTheGridItWouldWrite) {
    const std::vector<XY> whole = {{3, 7}, {3, 102}, {133, 102}, {133, 7}};
    // Without the bottom right, where the last positions lie.
    const std::vector<XY> ell = {{3, 7}, {3, 102}, {133, 102}, {133, 60}, {60, 60}, {60, 7}};
    struct Case {
        const char* name;
        double width, length;
        int16_t rotation;
        map::Rectangle extent;
        std::vector<XY> boundary;
        bool boundaryLeavesTheLast;  // the last kept cell lies under no boundary
    };
    const Case cases[] = {
        {"20 x 30 ft", 20, 30, 0, kExtent, whole, false},
        {"turned 30 degrees", 20, 30, 30, kExtent, whole, false},
        {"turned 135 degrees", 20, 40, 135, kExtent, whole, false},
        {"rows of 150 ft, the row below holding the last cells", 20, 150, 0, kExtent, whole, false},
        {"a field smaller than a cell, under the row below", 20, 30, 0, map::Rectangle(0, 1, 1, 0),
         {{0, 0}, {0, 1}, {1, 1}, {1, 0}}, false},
        {"a boundary on the cells' lines", 20, 20, 0, map::Rectangle(0, 100, 100, 0),
         {{0, 0}, {0, 100}, {100, 100}, {100, 0}}, true},
        {"an L-shaped boundary", 20, 30, 0, kExtent, ell, true},
        {"an L-shaped boundary turned 60 degrees", 20, 30, 60, kExtent, ell, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(ShowOutcome(WriteModelGrid(state, "Grid", c.width, c.length, c.rotation, c.extent, cancel)));
        const map::LayerOutcome grid = map::Layer::Load(Base("Grid"));
        ASSERT_TRUE(grid.layer) << grid.message;
        auto highest = [](map::RecordSet cells) {
            int64_t last = 0;
            for (cells.MoveFirst(); !cells.AtEnd(); cells.MoveNext())
                last = std::max(last, static_cast<int64_t>(std::get<double>(cells.FieldValue("CellId"))));
            return last;
        };
        const map::Polygon boundary({c.boundary});
        const int64_t kept = highest(grid.layer->Records()), under = highest(grid.layer->SearchShape(boundary));
        EXPECT_EQ(under < kept, c.boundaryLeavesTheLast) << under << " of " << kept;
        EXPECT_EQ(modGrids::HighestCellId(state.Fields[0], 10, c.width, c.length, c.rotation, c.extent, nullptr), kept);
        EXPECT_EQ(modGrids::HighestCellId(state.Fields[0], 10, c.width, c.length, c.rotation, c.extent, &boundary), under);
    }
    EXPECT_TRUE(boxes_.calls().empty()) << boxes_.last();
}

// Nothing where the grid would be refused before its loops, as WriteModelGrid refuses it.
TEST_F(GridBuilders, HighestCellIdGivesNothingForAGridThatWouldBeRefused) {
    EXPECT_EQ(modGrids::HighestCellId(state.Fields[0], 10, 1e-12, 30, 0, kExtent, nullptr), std::nullopt);
    EXPECT_EQ(modGrids::HighestCellId(state.Fields[0], 0, 20, 30, 0, kExtent, nullptr), std::nullopt);
    EXPECT_EQ(modGrids::HighestCellId(state.Fields[0], 1, 20, 30, 0, map::Rectangle(0, 40000, 40000, 0), nullptr),
              std::nullopt)
        << "more than 10,000,000 cells";
}

TEST_F(GridBuilders, FailuresAreShownAndKeepTheOldSet) {
    struct Case {
        const char* name;
        std::function<void()> arrange;
        double width, length;
        map::Rectangle extent;
        std::string description;
    };
    const std::vector<Case> cases = {
        {"no current field", [&] { state.CurrentField = -1; }, 20, 30, kExtent,
         "no field is current, so the grid has no scale."},
        {"SizeMult 0", [&] { state.Fields[0].SizeMult = 0; }, 20, 30, kExtent,
         "the current field's SizeMult is 0, not above 0, so the grid has no scale."},
        {"SizeMult below 0", [&] { state.Fields[0].SizeMult = -1; }, 20, 30, kExtent,
         "the current field's SizeMult is -1, not above 0, so the grid has no scale."},
        {"width 0", [] {}, 0, 30, kExtent, "the sprayer width 0 ft is not above 0."},
        {"length below 0", [] {}, 20, -30, kExtent, "the row length -30 ft is not above 0."},
        {"GridDivide 0", [&] { state.CurrentScenario.GridDivide = 0; }, 20, 30, kExtent,
         "the grid cell size GridDivide 0 ft is not above 0."},
        {"an extent of one point", [] {}, 20, 30, map::Rectangle(5, 5, 5, 5), "the field's extent has no area."},
        {"an extent without height", [] {}, 20, 30, map::Rectangle(0, 5, 10, 5), "the field's extent has no area."},
        {"a table that cannot be made",
         [&] { fs::create_directories(Base("Grid~new.dbf") / "blocked"); }, 20, 30, kExtent,
         "Could not delete " + Base("Grid~new.dbf").string() + ": " + testsupport::SystemErrorText(ENOTEMPTY) + "."},
    };
    for (const auto& [builderName, build] : {std::pair{"sprayer", kSprayer}, std::pair{"model", kModel}}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(builderName) + ": " + c.name);
            SetUp();
            ASSERT_TRUE(build(state, "Grid", 20, 30, 0, kExtent));
            const std::string before = SetBytes("Grid");
            boxes_.clear();
            c.arrange();

            EXPECT_FALSE(build(state, "Grid", c.width, c.length, 0, c.extent));
            ASSERT_EQ(boxes_.calls().size(), 1u);
            EXPECT_EQ(boxes_.calls()[0].text, "Could not write Sprayer Shape File \r\nError = " + c.description);
            EXPECT_EQ(boxes_.calls()[0].title, "GIS Error");
            EXPECT_EQ(boxes_.calls()[0].icon, forms::Icon::Exclamation);
            EXPECT_EQ(SetBytes("Grid"), before);
            fs::remove_all(Base("Grid~new.dbf"));
            EXPECT_EQ(FilesInShape(), (std::vector<std::string>{"Grid.cpg", "Grid.dbf", "Grid.shp", "Grid.shx"}));
        }
    }
}

// A 640-acre square field (5,280 ft a side) and absurd measures: the count of what the loops
// would visit is refused before any of them runs (no yield), the old set kept.
TEST_F(GridBuilders, AGridOfTooManyPositionsOrCellsIsRefusedBeforeAnyLoop) {
    const map::Rectangle section(0, 5280, 5280, 0);
    const map::Rectangle farAway(5e6, 5e6 + 5280, 5e6 + 5280, 5e6);
    struct Case {
        const char* name;
        Builder build;
        double width, length;
        int16_t gridDivide;
        map::Rectangle extent;
        std::string description;
    };
    // The square of positions is 8,140 ft a side (cells of 10 ft) or 8,126 ft (cells of 1 ft).
    const Case cases[] = {
        {"a 1 x 1 ft sprayer", kSprayer, 1, 1, 10, section,
         "the sprayer grid would have 66284022 positions over the field's extent; at most 1000000 are allowed."},
        {"a sprayer 1E-300 ft wide", kSprayer, 1e-300, 30, 10, section,
         "the sprayer width 1E-300 ft is too small to move a coordinate of the sprayer grid, which would then have "
         "more than the 1000000 positions allowed."},
        {"rows of 1E-10 ft far from the origin", kSprayer, 20, 1e-10, 10, farAway,
         "the row length 1E-10 ft is too small to move a coordinate of the sprayer grid, which would then have "
         "more than the 1000000 positions allowed."},
        {"cells of 1 ft in 60 x 300 ft positions", kModel, 60, 300, 1, section,
         "the model grid would have 70992000 cells over the field's extent; at most 10000000 are allowed."},
        {"a model grid 1E-300 ft wide", kModel, 1e-300, 30, 10, section,
         "the sprayer width 1E-300 ft is too small to move a coordinate of the model grid, which would then have "
         "more than the 10000000 cells allowed."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        ASSERT_TRUE(c.build(state, "Grid", 20, 30, 0, kExtent));
        const std::string before = SetBytes("Grid");
        boxes_.clear();
        state.CurrentScenario.GridDivide = c.gridDivide;
        int yields = 0;
        forms::SetYieldHook([&] { ++yields; });

        EXPECT_FALSE(c.build(state, "Grid", c.width, c.length, 0, c.extent));
        EXPECT_EQ(yields, 0) << "refused before any loop";
        forms::SetYieldHook(nullptr);
        ASSERT_EQ(boxes_.calls().size(), 1u);
        EXPECT_EQ(boxes_.calls()[0].text, "Could not write Sprayer Shape File \r\nError = " + c.description);
        EXPECT_EQ(boxes_.calls()[0].title, "GIS Error");
        EXPECT_EQ(SetBytes("Grid"), before);
        EXPECT_EQ(FilesInShape(), (std::vector<std::string>{"Grid.cpg", "Grid.dbf", "Grid.shp", "Grid.shx"}));
    }
}

TEST_F(GridBuilders, CancelStopsTheModelGridAtAnyCellAndKeepsTheOldSet) {
    ASSERT_TRUE(ShowOutcome(WriteModelGrid(state, "Grid", 20, 30, 0, kExtent, cancel)));
    int yields = 0;
    forms::SetYieldHook([&] { ++yields; });
    ASSERT_TRUE(ShowOutcome(WriteModelGrid(state, "Grid", 20, 30, 0, kExtent, cancel)));
    const int total = yields;
    ASSERT_GT(total, 140);
    const std::string before = SetBytes("Grid");

    for (int at : {1, 2, total / 2, total - 1, total}) {
        SCOPED_TRACE("cancelled at yield " + std::to_string(at));
        cancel.AbortRun = false;
        yields = 0;
        forms::SetYieldHook([&] {
            if (++yields == at) cancel.AbortRun = true;
        });
        EXPECT_FALSE(ShowOutcome(WriteModelGrid(state, "Grid", 20, 30, 0, kExtent, cancel)));
        EXPECT_EQ(yields, at) << "no yield after the cancel";
        EXPECT_TRUE(boxes_.calls().empty()) << boxes_.last();
        EXPECT_EQ(SetBytes("Grid"), before);
        EXPECT_EQ(FilesInShape(), (std::vector<std::string>{"Grid.cpg", "Grid.dbf", "Grid.shp", "Grid.shx"}));
    }
}

TEST_F(GridBuilders, TheSprayerGridIsNotCancelled) {
    forms::SetYieldHook([this] { cancel.AbortRun = true; });
    ASSERT_TRUE(ShowOutcome(WriteSprayerGrid(state, "Sprayer_1_1", 20, 30, 0, kExtent)));
    EXPECT_EQ(ReadGrid(Base("Sprayer_1_1")).size(), 28u);
}

TEST_F(GridBuilders, AddCellRecordAppendsTheFirstPartClosedOrNothing) {
    const fs::path base = home_.path() / "cells";
    CDBaseRecordSet table;
    ASSERT_TRUE(table.AddField("Id", 'N', 8, 0) && table.AddField("CellId", 'N', 5, 0) &&
                table.AddField("MUid", 'N', 3, 0) && table.AddField("PatchId", 'N', 10, 0));
    ASSERT_TRUE(table.MakeNew(base.string()));
    std::vector<ShapeFileTools::PolygonRecord> polygons;
    int32_t count = 0;
    std::string fault;

    const map::Polygon cell({{{0, 10}, {10, 10}, {10, 0}, {0, 0}}, {{2, 2}, {3, 2}, {3, 3}}});
    ASSERT_TRUE(modGrids::AddCellRecord(polygons, count, table, cell, 7, 11, 3, 21, fault));
    EXPECT_EQ(fault, "");
    ASSERT_EQ(count, 1);
    ASSERT_EQ(polygons.size(), 1u);
    EXPECT_EQ(polygons[0].NumParts, 1);
    EXPECT_EQ(polygons[0].Parts, std::vector<int32_t>{0});
    ASSERT_EQ(polygons[0].NumPoints, 5);
    const double expected[] = {0, 10, 10, 10, 10, 0, 0, 0, 0, 10};
    for (int k = 0; k < 5; ++k) {
        EXPECT_EQ(polygons[0].Points[k].X, expected[2 * k]);
        EXPECT_EQ(polygons[0].Points[k].Y, expected[2 * k + 1]);
    }

    const map::Polygon empty(std::vector<std::vector<XY>>{});
    EXPECT_FALSE(modGrids::AddCellRecord(polygons, count, table, empty, 8, 1, 1, 21, fault));
    EXPECT_EQ(fault, "");
    // A unit number of four digits does not fit MUid (3 characters).
    EXPECT_FALSE(modGrids::AddCellRecord(polygons, count, table, cell, 9, 1, 1000, 21, fault));
    EXPECT_NE(fault.find("MUID"), std::string::npos) << fault;
    EXPECT_EQ(count, 1);
    EXPECT_EQ(polygons.size(), 1u);
    table.CloseFile();
    EXPECT_EQ(gistest::DbfRead(base.string() + ".dbf"),
              "ID N 8 0\nCELLID N 5 0\nMUID N 3 0\nPATCHID N 10 0\n7|21|3|11\n");
}

}  // namespace
