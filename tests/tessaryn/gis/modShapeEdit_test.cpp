/*
 * Checks the rules for changing the shapes of a field: which drawn shapes are dropped or refused,
 * and how weed patch and unit records stay in step with them. Shape k belongs to record k, and
 * record 0 has no shape, so a matching record count is one more than the shape count. The Check
 * functions return a refusal or nothing, and the Add functions then store shape and record
 * together. DeleteShape closes gaps, and FitEntriesToShapes brings counts back in line before a
 * Save. The tests share one small field and read its records directly.
 */
#include "tessaryn/gis/modShapeEdit.h"

#include <gtest/gtest.h>

#include "TestSupport.h"
#include "tessaryn/gis/HiddenMap.h"
#include "tessaryn/workspace/modWorkspace.h"

namespace {

using map::XY;

// A polygon with one part. The points are given as drawn, without a closing point unless a case
// repeats the first one on purpose.
std::shared_ptr<const map::Polygon> Ring(std::vector<XY> points) {
    return std::make_shared<map::Polygon>(std::vector<std::vector<XY>>{std::move(points)});
}

// A field of 10 ac drawn as a 4 x 2 rectangle (SizeMult 1.25) with its weed map and unit set.
class ShapeEditTest : public ::testing::Test {
protected:
    // Records are set up in this order because the weed map and the unit set are added to the
    // field just made. SizeMult is set by hand, 10 ac / 8 square units, since the Add functions
    // multiply by it.
    ShapeEditTest() {
        state = modWorkspace::WorkspaceState();
        EXPECT_TRUE(modWorkspace::AddNewField(state));
        EXPECT_TRUE(modWorkspace::AddWeedMap(state));
        EXPECT_TRUE(modWorkspace::AddManagementUnits(state));
        Field().Shapes.Add(std::make_shared<map::Rectangle>(0, 2, 4, 0));
        Field().SizeMult = 1.25;
    }

    FieldRecord& Field() { return state.Fields[0]; }
    WeedMapRecord& Weeds() { return Field().Weeds[0]; }
    UnitSetRecord& Units() { return Field().Units[0]; }

    // Drawn patches 1 to count, each a small square with species 1 at density k.
    void DrawPatches(int count) {
        // The squares lie at y 1 to 1.1 with x from 0 to 2.95, inside the field. Numbering starts
        // at 1 on each call, so a second call may draw over earlier patches, which weed patches
        // allow.
        for (int k = 1; k <= count; ++k) {
            WeedPatchRecord patch;
            // The density k is stored both as a number and as text. Later tests use the number to
            // tell which record ended up in which place.
            patch.Weed1 = {1, double(k), std::to_string(k), 0};
            const double x = 0.1 * (k % 30);
            modShapeEdit::AddPatch(Field(), Weeds(), std::make_shared<map::Rectangle>(x, 1.1, x + 0.05, 1.0), patch);
        }
    }
    modWorkspace::WorkspaceState state;
};

TEST(IsDegenerate, DropsShapesThatEncloseNothing) {
    // What counts is distinct points and enclosed area, not the number of points entered. The
    // bow-tie's two loops cancel to a signed area of 0, so a test on that sum alone would drop it
    // silently instead of letting the crossing check explain the refusal.
    const struct {
        const char* name;
        map::ShapePtr shape;
        bool degenerate;
    } cases[] = {
        {"two-point polygon", Ring({{0, 0}, {1, 1}}), true},
        {"one-point polygon", Ring({{0, 0}}), true},
        {"three points, two of them distinct", Ring({{0, 0}, {1, 1}, {0, 0}}), true},
        {"four points, two of them distinct", Ring({{0, 0}, {1, 1}, {1, 1}, {0, 0}}), true},
        {"points on one line", Ring({{0, 0}, {1, 1}, {3, 3}, {2, 2}}), true},
        {"triangle", Ring({{0, 0}, {1, 0}, {0, 1}}), false},
        {"triangle with a point repeated", Ring({{0, 0}, {0, 0}, {1, 0}, {0, 1}}), false},
        {"bow-tie, refused with a message instead", Ring({{0, 0}, {1, 1}, {1, 0}, {0, 1}}), false},
        {"circle of radius 0", std::make_shared<map::Ellipse>(1, 1, 0, 0), true},
        {"ellipse of height 0", std::make_shared<map::Ellipse>(1, 1, 2, 0), true},
        {"circle", std::make_shared<map::Ellipse>(1, 1, 2, 2), false},
        {"rectangle of width 0", std::make_shared<map::Rectangle>(1, 2, 1, 0), true},
        {"rectangle of height 0", std::make_shared<map::Rectangle>(0, 1, 2, 1), true},
        {"rectangle", std::make_shared<map::Rectangle>(0, 1, 2, 0), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(modShapeEdit::IsDegenerate(*c.shape), c.degenerate);
    }
}

TEST_F(ShapeEditTest, APatchMustLieOnTheFieldAndFitThePatchMask) {
    const char* kOutside = "Weed patches must lie in the field. Please redraw";
    // Touching the field with part of the area is enough: the rectangle from x 3.5 to 5 passes on
    // its half unit inside. The polygon around the whole field has no corner in it and still
    // passes, so testing corners would not do.
    const struct {
        const char* name;
        map::ShapePtr shape;
        const char* refusal;  // null: accepted
    } cases[] = {
        {"ellipse inside", std::make_shared<map::Ellipse>(1, 1, 0.5, 0.5), nullptr},
        {"rectangle across the boundary", std::make_shared<map::Rectangle>(3.5, 1, 5, 0.5), nullptr},
        {"polygon holding the whole field", Ring({{-1, -1}, {5, -1}, {5, 3}, {-1, 3}}), nullptr},
        {"ellipse outside", std::make_shared<map::Ellipse>(6, 1, 0.5, 0.5), kOutside},
        {"rectangle outside", std::make_shared<map::Rectangle>(5, 2, 6, 0), kOutside},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto refusal = modShapeEdit::CheckNewPatch(Field(), Weeds(), *c.shape);
        // Asserted rather than expected, since the block below reads a refusal text that has to
        // exist on both sides.
        ASSERT_EQ(refusal.has_value(), c.refusal != nullptr);
        if (refusal) {
            EXPECT_EQ(refusal->text, c.refusal);
            EXPECT_EQ(refusal->title, "Invalid Weed Patch");
        }
    }

    // With no boundary there is nothing to lie on, so the same ellipse that fits the drawn field
    // is refused.
    Field().Shapes.Clear();
    EXPECT_TRUE(modShapeEdit::CheckNewPatch(Field(), Weeds(), map::Ellipse(1, 1, 0.5, 0.5)))
        << "a field without a boundary takes no patch";
}

// Patch k is bit k of a grid cell's 31-bit mask, so drawn patch 30 (stored as 31) is the last.
TEST_F(ShapeEditTest, AThirtyFirstDrawnPatchIsRefused) {
    DrawPatches(29);
    const map::Ellipse inside(1, 1, 0.5, 0.5);
    // After 29 patches the count is 30, and one more may still be drawn.
    EXPECT_FALSE(modShapeEdit::CheckNewPatch(Field(), Weeds(), inside)) << "the 30th";
    DrawPatches(1);
    // 30 patches plus record 0 make 31. The limit in the message speaks of drawn patches, so the
    // code's count and the user's differ by one.
    ASSERT_EQ(Weeds().WeedPatchesCount, 31);
    const auto refusal = modShapeEdit::CheckNewPatch(Field(), Weeds(), inside);
    ASSERT_TRUE(refusal);
    EXPECT_EQ(refusal->text, "A weed map can hold at most 30 weed patches.");
    EXPECT_EQ(refusal->title, "Invalid Weed Patch");
}

TEST_F(ShapeEditTest, AUnitMustLieOnTheFieldAndOverlapNoOtherUnit) {
    // The unit covers x 0 to 2. Every case below is measured against it and against the field's 4
    // x 2.
    modShapeEdit::AddUnit(Field(), Units(), std::make_shared<map::Rectangle>(0, 2, 2, 0));
    // A shared edge at x = 2 is no overlap, since no area is shared. The ellipse within the unit
    // and the polygon around it cross no edge of it, so comparing outlines alone would let both
    // through.
    const struct {
        const char* name;
        map::ShapePtr shape;
        const char* text;
        const char* title;
    } cases[] = {
        {"beside the unit", std::make_shared<map::Rectangle>(2, 2, 4, 0), nullptr, nullptr},
        {"outside the field", std::make_shared<map::Ellipse>(6, 1, 1, 1),
         "Management units must lie in the field. Please redraw", "Invalid Management Units"},
        {"across the unit", std::make_shared<map::Rectangle>(1.5, 1.5, 3, 0.5),
         "Management units cannot overlap. Please redraw", "Overlapping Management Units"},
        {"inside the unit", std::make_shared<map::Ellipse>(1, 1, 0.4, 0.4),
         "Management units cannot overlap. Please redraw", "Overlapping Management Units"},
        {"holding the unit", Ring({{-0.5, -0.5}, {3, -0.5}, {3, 2.5}, {-0.5, 2.5}}),
         "Management units cannot overlap. Please redraw", "Overlapping Management Units"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto refusal = modShapeEdit::CheckNewUnit(Field(), Units(), *c.shape);
        ASSERT_EQ(refusal.has_value(), c.text != nullptr);
        if (refusal) {
            EXPECT_EQ(refusal->text, c.text);
            EXPECT_EQ(refusal->title, c.title);
        }
    }
}

// GEOS finds such a polygon invalid and gives it no area; only the polygon tool can draw one.
TEST_F(ShapeEditTest, AShapeCrossingItselfIsRefusedAsBoundaryPatchOrUnit) {
    // All shapes lie inside the field, and the weed map and unit set are empty. Crossing is
    // therefore the one reason left for a refusal, and the same flag can be expected from all
    // three checks.
    const struct {
        const char* name;
        map::ShapePtr shape;
        bool crosses;
    } cases[] = {
        {"bow-tie", Ring({{1, 0.5}, {2, 1.5}, {2, 0.5}, {1, 1.5}}), true},
        {"ring touching itself", Ring({{0.5, 0.5}, {2.5, 0.5}, {1.5, 1}, {2.5, 1.5}, {0.5, 1.5}, {1.5, 1}}), true},
        {"spike out of an edge", Ring({{1, 0.5}, {2, 0.5}, {2, 1.5}, {2, 1.9}, {2, 1.5}, {1, 1.5}}), true},
        {"L shape", Ring({{1, 0.5}, {3, 0.5}, {3, 1}, {2, 1}, {2, 1.5}, {1, 1.5}}), false},
        {"square with a point repeated", Ring({{1, 0.5}, {2, 0.5}, {2, 0.5}, {2, 1.5}, {1, 1.5}}), false},
        {"circle", std::make_shared<map::Ellipse>(1.5, 1, 0.5, 0.5), false},
        {"rectangle", std::make_shared<map::Rectangle>(1, 1.5, 2, 0.5), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(modShapeEdit::CrossesItself(*c.shape), c.crosses);
        const std::optional<modShapeEdit::Refusal> refusals[] = {
            modShapeEdit::CheckNewBoundary(*c.shape), modShapeEdit::CheckNewPatch(Field(), Weeds(), *c.shape),
            modShapeEdit::CheckNewUnit(Field(), Units(), *c.shape)};
        for (const auto& refusal : refusals) EXPECT_EQ(refusal.has_value(), c.crosses);
        // The refusals are empty for the plain shapes, so reading their texts would be undefined.
        if (!c.crosses) continue;
        EXPECT_EQ(refusals[0]->text, "Field boundaries cannot cross themselves. Please redraw");
        EXPECT_EQ(refusals[0]->title, "Invalid Field Boundary");
        EXPECT_EQ(refusals[1]->text, "Weed patches cannot cross themselves. Please redraw");
        EXPECT_EQ(refusals[1]->title, "Invalid Weed Patch");
        EXPECT_EQ(refusals[2]->text, "Management units cannot cross themselves. Please redraw");
        EXPECT_EQ(refusals[2]->title, "Invalid Management Units");
    }
}

TEST_F(ShapeEditTest, NewPatchesAndUnitsTakeTheirAcresAndTheNextNumber) {
    WeedPatchRecord species;
    species.Weed2 = {3, 12.5, "12.5", 0};
    // A wrong area on purpose: AddPatch must replace it by the area of the shape, 1 x 2 x 1.25 =
    // 2.5, and keep the species as given.
    species.Area = 99;
    modShapeEdit::AddPatch(Field(), Weeds(), std::make_shared<map::Rectangle>(0, 2, 1, 0), species);
    ASSERT_EQ(Weeds().WeedPatchesCount, 2);
    ASSERT_EQ(Weeds().Patches.size(), 2u);
    EXPECT_EQ(Weeds().Shapes.Count(), 1);
    EXPECT_EQ(Weeds().CurrentPatch, 1);
    EXPECT_DOUBLE_EQ(Weeds().Patches[1].Area, 2 * 1.25) << "map area times SizeMult";
    EXPECT_EQ(Weeds().Patches[1].Weed2.WeedIndex, 3);
    EXPECT_EQ(Weeds().Patches[1].Weed2.Density, "12.5");

    Units().Polys[0].TacticId = 2;
    // AddUnit returns the number of the new unit, which callers use to reach its record. Unit 0 is
    // there from the start, so the first drawn unit is 1.
    EXPECT_EQ(modShapeEdit::AddUnit(Field(), Units(), std::make_shared<map::Ellipse>(1, 1, 2, 2)), 1);
    EXPECT_EQ(modShapeEdit::AddUnit(Field(), Units(), std::make_shared<map::Rectangle>(3, 2, 4, 1)), 2);
    EXPECT_EQ(Units().UnitsPolysCount, 3);
    EXPECT_EQ(Units().CurrentPoly, 2);
    // The half axes are 1, so the area is pi square units. The tolerance allows for rounding in
    // the product.
    EXPECT_NEAR(Units().Polys[1].Size, 3.14159265358979 * 1.25, 1e-12);
    EXPECT_DOUBLE_EQ(Units().Polys[2].Size, 1.25);
    // A new unit starts without a tactic and does not inherit the one set on unit 0.
    EXPECT_EQ(Units().Polys[1].TacticId, 0);
    EXPECT_EQ(Units().Polys[0].TacticId, 2) << "unit 0 untouched";
}

TEST_F(ShapeEditTest, DeletingAShapeMovesTheLaterPatchesAndUnitsDown) {
    DrawPatches(3);
    // The pointers are kept so that the checks below can tell the very shapes apart, not just
    // shapes of the same size.
    const map::ShapePtr first = Weeds().Shapes.Item(1), third = Weeds().Shapes.Item(3);
    Weeds().CurrentPatch = 3;
    // Type 3 with index 2 removes the middle patch. Record and shape must go together, or each
    // later shape would carry its neighbour's species.
    ASSERT_TRUE(modShapeEdit::DeleteShape(Field(), 3, 2));
    EXPECT_EQ(Weeds().WeedPatchesCount, 3);
    ASSERT_EQ(Weeds().Patches.size(), 3u);
    EXPECT_EQ(Weeds().Patches[1].Weed1.Value, 1);
    EXPECT_EQ(Weeds().Patches[2].Weed1.Value, 3) << "patch 3 is now patch 2";
    ASSERT_EQ(Weeds().Shapes.Count(), 2);
    EXPECT_EQ(Weeds().Shapes.Item(1), first);
    EXPECT_EQ(Weeds().Shapes.Item(2), third);
    EXPECT_EQ(Weeds().CurrentPatch, 3) << "left as it was";

    for (double x : {0.0, 1.0, 2.0})
        modShapeEdit::AddUnit(Field(), Units(), std::make_shared<map::Rectangle>(x, 2, x + 1, 0));
    // A mark on the last unit. After unit 1 is deleted, the mark has to be found at place 2.
    Units().Polys[3].TacticId = 4;
    ASSERT_TRUE(modShapeEdit::DeleteShape(Field(), 5, 1));
    EXPECT_EQ(Units().UnitsPolysCount, 3);
    EXPECT_EQ(Units().Polys.size(), 3u);
    EXPECT_EQ(Units().Polys[2].TacticId, 4);
    EXPECT_EQ(Units().Shapes.Count(), 2);

    // Type 2 is the boundary, which has shapes but no records of its own.
    ASSERT_TRUE(modShapeEdit::DeleteShape(Field(), 2, 1));
    EXPECT_EQ(Field().Shapes.Count(), 0);

    // Two patches and two units are left, so 3 is one past the end, and index 0 would mean the
    // record without a shape. The boundary was just deleted, and types 4 and 99 have no shapes to
    // delete here.
    const struct {
        int16_t type;
        int index;
    } refused[] = {{2, 1}, {3, 0}, {3, 3}, {5, -1}, {5, 3}, {4, 1}, {99, 1}};
    for (const auto& c : refused) {
        SCOPED_TRACE(std::to_string(c.type) + " " + std::to_string(c.index));
        EXPECT_FALSE(modShapeEdit::DeleteShape(Field(), c.type, c.index));
    }
    // A refused deletion must not have lowered a count on its way out.
    EXPECT_EQ(Weeds().WeedPatchesCount, 3);
    EXPECT_EQ(Units().UnitsPolysCount, 3);
}

// A Save cut short leaves records of patches whose shapes never landed, or shapes without
// records; the map window's Save makes them one past the shapes again.
TEST_F(ShapeEditTest, RecordsAreFittedToTheDrawnShapes) {
    DrawPatches(2);
    // Two drawn patches need three records, counting record 0. The cases run on the same weed map,
    // each taking over what the one before left.
    const struct {
        const char* name;
        int16_t records;
        int16_t fitted;
    } cases[] = {{"one record too many", 4, 3}, {"one record short", 2, 3}, {"whole", 3, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Weeds().WeedPatchesCount = c.records;
        // The list is one longer than the count, with a spare slot at the end. Marking that slot
        // with 99 shows whether the fitting hands out stale data.
        Weeds().Patches.resize(static_cast<size_t>(c.records) + 1);
        Weeds().Patches.back().Weed1.Value = 99;
        modShapeEdit::FitEntriesToShapes(Field(), 3);
        EXPECT_EQ(Weeds().WeedPatchesCount, c.fitted);
        ASSERT_EQ(Weeds().Patches.size(), static_cast<size_t>(c.fitted) + 1);
        EXPECT_EQ(Weeds().Patches[1].Weed1.Value, 1) << "the records of the shapes there stay";
        // When the count already fits, nothing needs clearing, so the marked slot is not checked.
        if (c.records != c.fitted) {
            EXPECT_EQ(Weeds().Patches.back().Weed1.Value, 0) << "the slot past the records is blank";
        }
    }

    modShapeEdit::AddUnit(Field(), Units(), std::make_shared<map::Rectangle>(0, 2, 1, 0));
    // Five records against one shape: the fitted count is 2, unit 0 and the unit drawn.
    Units().UnitsPolysCount = 5;
    modShapeEdit::FitEntriesToShapes(Field(), 5);
    EXPECT_EQ(Units().UnitsPolysCount, 2);
    // Shapes are numbered from 1, so this takes the single unit away and leaves its record behind.
    Units().Shapes.Remove(1);
    modShapeEdit::FitEntriesToShapes(Field(), 5);
    EXPECT_EQ(Units().UnitsPolysCount, 1) << "no shapes: the part outside the units alone";
}

// A set that could not be read (its Save cut short, a staged file then removed) shows no shapes
// beside the records of its previous Save, and a workspace file may hold fewer records than
// shapes: a shape drawn then keeps the species or tactic entered for it through the Save, which
// pairs records with shapes by their place.
TEST_F(ShapeEditTest, ANewShapeKeepsItsOwnRecordThroughTheSave) {
    // The count includes record 0, so two shapes match three records. The first two cases have too
    // many records and the third has too few.
    const struct {
        const char* name;
        int shapes;
        int16_t records;
    } cases[] = {{"records of shapes that were not read", 0, 4},
                 {"a record past the shapes", 2, 4},
                 {"a shape without a record", 2, 1},
                 {"whole", 2, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Everything is emptied, record 0 included, so that a case does not see the patches of the
        // one before. AddPatch must cope with that empty list as well.
        Weeds().Shapes.Clear();
        Weeds().Patches.clear();
        Weeds().WeedPatchesCount = 0;
        DrawPatches(c.shapes);
        Weeds().WeedPatchesCount = c.records;
        Weeds().Patches.resize(static_cast<size_t>(c.records) + 1);
        // Records without a shape get marks from 91 to 94. With two shapes and four records, place
        // 3 holds 93 before the new patch is drawn and must hold the new patch's 3 afterwards.
        for (int k = c.shapes + 1; k <= c.records; ++k) Weeds().Patches[static_cast<size_t>(k)].Weed1.Value = 90 + k;
        WeedPatchRecord sedge;
        sedge.Weed1 = {4, 3, "3", 0};
        modShapeEdit::AddPatch(Field(), Weeds(), std::make_shared<map::Rectangle>(3, 1.1, 3.05, 1.0), sedge);
        // This is the step a Save takes. If AddPatch had put the new record at the end of the list
        // instead of at the shape's place, the fitting would cut it off here.
        modShapeEdit::FitEntriesToShapes(Field(), HiddenMap::EditTypeWeedMap);
        // The new shape's place follows from the shapes alone: with two drawn it is 3, whether
        // there were one, three or four records.
        const size_t drawn = static_cast<size_t>(c.shapes) + 1;
        ASSERT_EQ(Weeds().WeedPatchesCount, static_cast<int16_t>(drawn + 1));
        EXPECT_EQ(Weeds().Patches[drawn].Weed1.WeedIndex, 4) << "the species entered for the shape drawn";
        EXPECT_EQ(Weeds().Patches[drawn].Weed1.Value, 3);
        EXPECT_EQ(Weeds().CurrentPatch, static_cast<int16_t>(drawn));
        if (c.shapes > 0) {
            EXPECT_EQ(Weeds().Patches[1].Weed1.Value, 1) << "the shapes there keep their records";
        }

        Units().Shapes.Clear();
        // Shapes and records are filled separately, because AddUnit would keep them in step and
        // the mismatch could not arise.
        Units().Polys.assign(static_cast<size_t>(c.records) + 1, UnitPolyRecord());
        Units().UnitsPolysCount = c.records;
        for (int k = 0; k < c.shapes; ++k) Units().Shapes.Add(std::make_shared<map::Rectangle>(k, 2, k + 0.5, 0));
        // The marks run up to 4 at most, so the tactic 5 chosen below cannot be mistaken for a
        // stale one.
        for (int16_t k = 1; k <= c.records; ++k) Units().Polys[static_cast<size_t>(k)].TacticId = k;
        // The tactic is set after the unit is added, through the returned number. That number must
        // therefore point at the record that survives the fitting.
        const int16_t unit = modShapeEdit::AddUnit(Field(), Units(), std::make_shared<map::Rectangle>(3, 2, 4, 0));
        Units().Polys[static_cast<size_t>(unit)].TacticId = 5;
        modShapeEdit::FitEntriesToShapes(Field(), HiddenMap::EditTypeUnitSet);
        ASSERT_EQ(Units().UnitsPolysCount, static_cast<int16_t>(drawn + 1));
        EXPECT_EQ(unit, static_cast<int16_t>(drawn));
        EXPECT_EQ(Units().Polys[drawn].TacticId, 5) << "the tactic chosen for the unit drawn";
        EXPECT_EQ(Units().CurrentPoly, static_cast<int16_t>(drawn));
    }
}

TEST(SelectedIndex, MatchesTheRecordFoundByItsId) {
    auto square = [](double x) { return std::make_shared<map::Rectangle>(x, 1, x + 1, 0); };
    // Records in file order with their Id; two of them overlap at x 2.5.
    const auto layer = map::Layer::Make("Weed", {"Id", "Name"}, {square(0), square(2), square(2.2), square(5)},
                                        {{2.0, std::string("a")}, {3.0, std::string("b")}, {4.0, std::string("c")},
                                         {5.0, std::string("d")}});
    // 2.1 lies in the second square alone and 3.1 in the third alone. A point in both, 2.5, or in
    // none, 4.5, gives -1, so an ambiguous click selects nothing.
    const struct {
        double x;
        int index;
    } cases[] = {{0.5, 1}, {5.5, 4}, {2.1, 2}, {3.1, 3}, {2.5, -1}, {4.5, -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.x);
        EXPECT_EQ(modShapeEdit::SelectedIndex(*layer, layer->SearchShape(map::Point(c.x, 0.5))), c.index);
    }
}

}  // namespace
