/*
 * Drives the map drawing window with synthetic mouse and key events and checks what reaches the
 * workspace records, the shape files and the message boxes. One fixture builds a workspace in a
 * temporary home, installs a handler that answers modal dialogs, and converts map coordinates to
 * pixels for the clicks. Tests either call Open, which shows the window directly, or go through
 * ShowEditor, which runs the handler and returns whether the entity was saved. Drawn shapes go
 * first to a working set ending in _Temp, and Save then writes the set proper, so many tests look
 * at both. Shapes count from 1 and share their numbers with the records, where record 0 stands for
 * the whole field.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <cstdlib>
#include <functional>
#include <map>
#include <set>

#include "../gis/GisTestSupport.h"
#include "../shell/TessarynHome.h"
#include "FaultInjection.h"
#include "TestSupport.h"
#include "platform/forms/forms.h"
#include "tessaryn/common/ShowOutcome.h"
#include "tessaryn/gis/PolygonSetWriter.h"
#include "tessaryn/gis/modMapLayers.h"
#include "tessaryn/gis/modModel.h"
#include "tessaryn/mapedit/frmMap.h"
#include "tessaryn/mapedit/frmSelectUnit.h"
#include "tessaryn/mapedit/frmSelectWeed.h"
#include "tessaryn/gis/modMapEdit.h"
#include "tessaryn/gis/modShapeEdit.h"
#include "tessaryn/gis/HiddenMap.h"
#include "tessaryn/storage/modEvaluate.h"
#include "tessaryn/storage/modINI.h"
#include "tessaryn/workspace/modWorkspace.h"

// Pixels shown as (x, y) in failure messages.
static void PrintTo(const QPointF& p, std::ostream* os) { *os << "(" << p.x() << ", " << p.y() << ")"; }

namespace {

using map::XY;

// One field of 48 ac whose boundary is the rectangle 100..900 by 200..800 (SizeMult 1e-4),
// saved as Field_0, with a weed map measured in densities (saved without patches) and a unit
// set with grower tactics, neither drawn yet. Dialogs are answered by the script below; every box is recorded.
class DrawingTest : public ::testing::Test {
protected:
    // The lookup tables come first, then the entities from the field inwards: Field(), Weeds() and
    // Units() index element 0 and are valid only after the matching Add call. The count members
    // are set by hand beside their lists and must agree with them. Row 0 of the species list is
    // "(none)", so index 1 is the first real species.
    DrawingTest() {
        auto& s = state;
        s.WeedSpeciesList = {{"(none)", "NOWD", ""}, {"Giant foxtail", "SETFA", ""}, {"Velvetleaf", "ABUTH", ""}};
        s.WeedSpeciesCount = 3;
        s.PressureClassList = {{"None", "0", "", 0, 0}, {"Low", "1", "", 1, 1}};
        s.PressureClassCount = 2;
        // The id is worked out before the row is added, so the ids run 1, 2, 3. The tactic 2 that
        // the tests pick is therefore "Broadleaf post".
        for (const char* name : {"No Control", "Broadleaf post", "Grass post"})
            s.TacticTable.push_back({int16_t(s.TacticTable.size() + 1), "T", name, false});
        s.TacticTableCount = 3;
        s.CurrentScenario.ScenarioTactics = s.TacticTable;
        s.CurrentScenario.TacticCount = 3;
        s.CurrentScenario.Tactics = true;
        ModelRecord model;
        model.WdUserUnit = "plants/sq yd";
        s.ModelRows = {model};
        s.ModelCount = 1;

        EXPECT_TRUE(modWorkspace::AddNewField(state));
        // The boundary below is 800 by 600 map units, or 480000 square units, and 480000 times
        // 1e-4 gives the 48 set here. Size, SizeMult and the rectangle must be changed together,
        // or the areas expected in the tests no longer hold.
        Field().Size = 48;
        Field().SizeMult = 1e-4;
        Field().Shapes.Add(std::make_shared<map::Rectangle>(100, 800, 900, 200));
        // The last argument uses the same numbers as the edit types: 2 for the field, 3 for weed
        // patches and 5 for management units.
        EXPECT_TRUE(ShowOutcome(modModel::WritePolygonShapes(state, "Field_0", Field().Shapes, 2)));
        EXPECT_TRUE(modWorkspace::AddWeedMap(state));
        Weeds().Density = true;
        EXPECT_TRUE(ShowOutcome(modModel::WritePolygonShapes(state, "Weed_0_0", Weeds().Shapes, 3)));
        EXPECT_TRUE(modWorkspace::AddManagementUnits(state));
        Units().UseTactics = true;

        // The handler holds a pointer to this fixture, so it must not outlive it; the destructor
        // takes it out again.
        forms::SetModalHandler([this](QWidget& window) { return Answer(window); });
    }
    // The handler goes first, since it calls into this object. The windows are unloaded here, in
    // the body, while state, which setEditType was given, still exists: members are destroyed only
    // after the body has run.
    ~DrawingTest() override {
        forms::SetModalHandler(nullptr);
        forms::UnloadAll();
    }

    FieldRecord& Field() { return state.Fields[0]; }
    WeedMapRecord& Weeds() { return Field().Weeds[0]; }
    UnitSetRecord& Units() { return Field().Units[0]; }
    // Calling this when no map window is loaded makes one. The loops below rely on that to start a
    // new opening, and a test that wants to know whether the window is gone must ask
    // forms::IsLoaded first.
    static frmMap& Window() { return forms::Form<frmMap>(); }
    std::filesystem::path Shape(const std::string& name) const { return home_.shape() / name; }

    // The set of the chosen entity of the edit type.
    std::string ChosenSet(int16_t type) {
        // The name follows the current selection in the records, so the answer changes when
        // another weed map, grid or unit set is chosen. Types other than 2, 3 and 4 are taken as
        // unit sets.
        const int f = state.CurrentField;
        switch (type) {
            case 2: return modMapLayers::FieldFileName(f);
            case 3: return modMapLayers::WeedFileName(f, Field().Weeds_Selected);
            case 4: return modMapLayers::SprayerFileName(f, Field().Sprayers_Selected);
            default: return modMapLayers::UnitFileName(f, Field().Units_Selected);
        }
    }

    // The window opened in the edit type as the Edit commands open it, shown at a fixed size. An
    // entity being created has no set of its own yet.
    frmMap& Open(int16_t type, bool notCreated) {
        // Despite its name, a true notCreated means the entity is still being created. The
        // constructor has already written sets for the field and the weed map, so their files are
        // removed here; otherwise Save would find them as strays and show a box about them.
        if (notCreated)
            for (const std::filesystem::path& file : SetFiles(home_.shape(), ChosenSet(type))) std::filesystem::remove(file);
        frmMap& window = Window();
        window.setEditType(state, type, notCreated, lists_);
        // The size decides the scale between map units and pixels, so a fixed one keeps rounding
        // the same from run to run. The events are processed before returning so that the layout
        // is settled when At() first converts a point.
        window.resize(900, 640);
        window.show();
        QApplication::processEvents();
        return window;
    }

    // The dialogs as a person answers them: the weed species dialog gets species 1 at `density_`
    // in row 1, the tactic dialog picks tactic `tactic_`; either is cancelled when asked.
    int Answer(QWidget& window) {
        // The count goes up before the dialog is answered, so cancelled dialogs are counted too.
        // Tests read it by window name, as in shown_["frmSelectWeed"], to learn how often they
        // were asked.
        ++shown_[window.objectName().toStdString()];
        if (auto* weed = dynamic_cast<frmSelectWeed*>(&window)) {
            // Read before a button is clicked, while the dialog is still as it was opened.
            uniformAsked_ = weed->UniformPatchFlag;
            if (cancel_) {
                weed->CancelButton->click();
                return 0;
            }
            weed->WeedCombo[0]->setCurrentIndex(1);
            weed->DensityText[0]->setText(QString::fromStdString(density_));
            weed->OKButton->click();
        } else if (auto* unit = dynamic_cast<frmSelectUnit*>(&window)) {
            if (cancel_) {
                unit->CommandCancel->click();
                return 0;
            }
            // The row is looked up by tactic id and not by position, so the choice holds whatever
            // order or extra rows the combo has.
            unit->TacticCombo->setCurrentIndex(unit->TacticCombo->findData(tactic_));
            unit->CommandOK->click();
        }
        return 0;
    }

    // The map window opened by ShowEditor is shown at a fixed size and active while `inMap` plays
    // the person's part; the dialogs over it are answered as above.
    void WhileShown(const std::function<void()>& inMap) {
        // The callback is captured by value because the handler stays installed after this
        // function returns and runs later, inside ShowEditor. It replaces the constructor's
        // handler, so dialogs must be passed on to Answer or they would go unanswered.
        forms::SetModalHandler([this, inMap](QWidget& shown) {
            if (&shown != &Window()) return Answer(shown);
            shown.resize(900, 640);
            shown.show();
            // Keyboard focus belongs to the active window; without this
            // QApplication::focusWidget() could be null and the key tests would have nowhere to
            // send their keys.
            QApplication::setActiveWindow(&shown);
            QApplication::processEvents();
            inMap();
            return 0;
        });
    }

    static map::MapWidget& Map() { return *Window().mapMain; }
    // Rounds to a whole pixel, so a point that goes to the screen and back can move by a fraction
    // of a pixel. That is why drawn coordinates are compared with a tolerance of one pixel in map
    // units.
    static QPoint At(XY point) { return Map().ToPixel(point).toPoint(); }
    static XY MapPoint(QPoint pixel) { return Map().ToMap(pixel); }
    static void Tool(const char* key) { Window().Button(key)->trigger(); }
    static void Click(XY point) { QTest::mouseClick(&Map(), Qt::LeftButton, {}, At(point)); }
    // Press, move and release are sent one by one, as the rectangle and circle tools track the
    // drag. For a rectangle the two points are opposite corners, for a circle the centre and a
    // point on the rim.
    static void Drag(XY from, XY to) {
        QTest::mousePress(&Map(), Qt::LeftButton, {}, At(from));
        QTest::mouseMove(&Map(), At(to));
        QTest::mouseRelease(&Map(), Qt::LeftButton, {}, At(to));
    }
    // The last corner is clicked and then double-clicked, which ends the shape. The list must not
    // be empty, since back() is read without a check.
    static void DrawPolygon(const std::vector<XY>& corners) {
        for (const XY& corner : corners) Click(corner);
        QTest::mouseDClick(&Map(), Qt::LeftButton, {}, At(corners.back()));
    }

    // The values of an attribute in record order, as ogrinfo reports them.
    std::vector<std::string> Attribute(const std::string& set, const std::string& name) const {
        // Runs over the text of the report and not the table itself. A line such as "  PatchId
        // (Integer) = 2" yields "2". The name must follow the leading blanks directly, so asking
        // for Id does not also match PatchId. The name goes into the pattern unescaped and must be
        // a plain word.
        const gistest::OgrLayer layer = gistest::OgrInfo(Shape(set + ".shp"));
        std::vector<std::string> values;
        const QRegularExpression line(QString("^\\s+%1 \\(\\w+\\) = (.*)$").arg(QString::fromStdString(name)),
                                      QRegularExpression::MultilineOption | QRegularExpression::CaseInsensitiveOption);
        // One match per record, so the length of the result is also the number of records; an
        // empty set gives an empty list.
        for (auto match = line.globalMatch(QString::fromStdString(layer.text)); match.hasNext();)
            values.push_back(match.next().captured(1).trimmed().toStdString());
        return values;
    }

    // Drawn patches 1 to n, saved as the weed map's set, each a square of side 100 at x, y.
    void SavedPatches(const std::vector<XY>& corners) {
        // The count includes record 0, so it stands at 1 before the first patch and the patches
        // get the values 1, 2, 3 in turn. The value serves as a label: after a deletion it tells
        // which original patch a record came from.
        for (const XY& c : corners) {
            WeedPatchRecord patch;
            patch.Weed1 = {1, double(Weeds().WeedPatchesCount), "", 0};
            const auto square = std::make_shared<map::Rectangle>(c.x, c.y + 100, c.x + 100, c.y);
            modShapeEdit::AddPatch(Field(), Weeds(), square, patch);
        }
        // Written straight to the set proper, without the window, so a test can open it as an
        // entity that was saved earlier.
        EXPECT_TRUE(ShowOutcome(modModel::WritePolygonShapes(state, "Weed_0_0", Weeds().Shapes, 3)));
    }

    // Members are made in this order and destroyed in reverse, so the home folder is there before
    // the constructor's body writes files and outlives the members below it.
    shelltest::TessarynHome home_;
    testsupport::MessageRecorder messages_;
    // The scenario lists' positions as handed to setEditType. Tests set an entry to 0 for the
    // entity being created, such as WeedCombo for a new weed map, and set them all to 0 for a new
    // field.
    ScenarioListPositions lists_{1, 1, 0, 2};
    std::map<std::string, int> shown_;
    // Text, as it is typed into the dialog; "40" ends up as the number 40 in the patch record.
    std::string density_ = "40";
    int tactic_ = 2;
    bool cancel_ = false;
    bool uniformAsked_ = false;  // the last weed species dialog was for the whole field
    modWorkspace::WorkspaceState state;
};

// Follows a new boundary from refused shapes to the saved set. The constructor's boundary is
// cleared first, because a field takes one boundary and the drawing tools are off while it has
// one.
TEST_F(DrawingTest, ANewFieldsBoundaryIsDrawnOnTheCanvasAndSaved) {
    Field().Shapes.Clear();
    lists_ = {0, 0, 0, 0};
    frmMap& window = Open(2, true);
    EXPECT_EQ(window.ToolState(), 5) << "a new field starts with the polygon tool";

    // Degenerate shapes go without a word.
    Tool("Rectangle");
    // A vertical drag gives a rectangle of width 0, the next a circle of radius 0, and the last a
    // polygon of two corners. None encloses an area, so none may reach the records or start a
    // working set.
    Drag({200, 300}, {200, 700});
    Tool("Circle");
    Drag({400, 400}, {400, 400});
    Tool("Polygon");
    DrawPolygon({{100, 100}, {600, 600}});
    EXPECT_EQ(Field().Shapes.Count(), 0);
    EXPECT_FALSE(std::filesystem::exists(Shape("Field_0_Temp.shp")));

    Tool("Rectangle");
    Drag({100, 800}, {900, 200});
    ASSERT_EQ(Field().Shapes.Count(), 1);
    // Item counts from 1. The shape must keep its kind: a rectangle drawn is stored as a
    // Rectangle, not as a general polygon.
    const auto* drawn = dynamic_cast<const map::Rectangle*>(Field().Shapes.Item(1).get());
    ASSERT_TRUE(drawn);
    // The width of one pixel in map units, used as the tolerance. Width gets twice that, as both
    // of its edges were rounded.
    const double pixel = MapPoint({1, 0}).x - MapPoint({0, 0}).x;
    EXPECT_NEAR(drawn->Left(), 100, pixel);
    EXPECT_NEAR(drawn->Top(), 800, pixel);
    EXPECT_NEAR(drawn->Width(), 800, 2 * pixel);
    // The multiplier comes from the shape as drawn, not from the ideal 800 by 600, so the expected
    // value is worked out from the drawn width and height and may be compared closely. It lands
    // near 48 / 480000 = 1e-4.
    EXPECT_NEAR(Field().SizeMult, 48 / (drawn->Width() * drawn->Height()), 1e-12);
    EXPECT_EQ(gistest::OgrInfo(Shape("Field_0_Temp.shp")).featureCount, 1);
    EXPECT_EQ(window.FindLayer("Field"), 0) << "shown from its working set";
    EXPECT_EQ(window.ToolState(), 4) << "one boundary: back to Select";
    for (const char* key : {"Polygon", "Circle", "Rectangle"}) EXPECT_FALSE(window.Button(key)->isEnabled()) << key;

    Tool("Save");
    EXPECT_TRUE(window.frmResultOk);
    QApplication::processEvents();
    // Ids in the files are the shape's number plus one, so the only boundary gets 2. The area is
    // the field's size of 48, since the multiplier was derived to give just that.
    EXPECT_EQ(Attribute("Field_0", "Id"), std::vector<std::string>{"2"});
    EXPECT_EQ(Attribute("Field_0", "Area"), std::vector<std::string>{"48.0000"});
    EXPECT_TRUE(messages_.calls().empty());
}

// Files at the set name of an entity being created belong to nothing in the workspace (its
// workspace file gone, files copied there by hand). The Save wrote the new set over them without
// a word; it now keeps them aside first and says where, and where they cannot be kept it saves
// nothing.
TEST_F(DrawingTest, FilesAtANewEntitysSetNameAreKeptAsideBeforeItsSave) {
    namespace fs = std::filesystem;
    lists_.WeedCombo = 0;  // the weed map being created
    frmMap& window = Open(3, true);
    const std::map<std::string, std::string> stray = {
        {"Weed_0_0.dbf", "a table"}, {"Weed_0_0.shp", "shapes"}, {"Weed_0_0.shx", "an index"}};
    // Written after Open, which clears the files at the set's name; the other way round the strays
    // would be gone before Save could meet them.
    for (const auto& [name, bytes] : stray) testsupport::WriteFile(Shape(name), bytes);
    Tool("Circle");
    Drag({300, 500}, {400, 500});
    ASSERT_EQ(Weeds().Shapes.Count(), 1);

    // A plain file where the Kept folder should go makes keeping the strays aside impossible,
    // which leads to the refusal checked first.
    testsupport::WriteFile(Shape("Kept"), "not a folder");
    messages_.clear();
    Tool("Save");
    EXPECT_FALSE(window.frmResultOk);
    ASSERT_EQ(messages_.calls().size(), 1u);
    EXPECT_EQ(messages_.last(), "Tessaryn could not keep aside the files of the set Weed_0_0 that lie in Shape, so "
                                "nothing was saved.\n\nCould not keep files in " + Shape("Kept").string() +
                                    ": it is not a folder.");
    // The refusal must come before anything is written, so the strays still hold their exact
    // bytes.
    for (const auto& [name, bytes] : stray) EXPECT_EQ(testsupport::ReadFile(Shape(name)), bytes) << name;

    // With the obstacle gone the same window saves on the second try, which shows that the failed
    // Save left the drawn patch in place.
    fs::remove(Shape("Kept"));
    messages_.clear();
    Tool("Save");
    EXPECT_TRUE(window.frmResultOk);
    ASSERT_EQ(messages_.calls().size(), 1u);
    EXPECT_EQ(messages_.last(), "Shape holds files of the set Weed_0_0, which belong to nothing in the workspace (a "
                                "workspace file gone, or files copied there). Saving the weed map \"" + Weeds().Name +
                                    "\" of the field \"" + Field().Name +
                                    "\" writes its set over them, so Tessaryn kept them as they are in\n" +
                                    Shape("Kept/Weed_0_0").string());
    EXPECT_EQ(messages_.calls()[0].title, "Save");
    // Both sides map file names to contents, so this compares the whole folder: the three strays
    // byte for byte and no other file.
    EXPECT_EQ(testsupport::Snapshot(Shape("Kept/Weed_0_0")), stray);
    EXPECT_EQ(gistest::OgrInfo(Shape("Weed_0_0.shp")).featureCount, 1);
}

// Takes one new weed map through accepted, refused and cancelled shapes. The running totals of
// dialogs, shapes and records are checked together, as a refused or cancelled patch must leave
// shapes and records in step.
TEST_F(DrawingTest, PatchesInTheFieldTakeTheirSpeciesAndOthersAreRefused) {
    lists_.WeedCombo = 0;  // the weed map being created
    frmMap& window = Open(3, true);
    Tool("Circle");
    Drag({300, 500}, {400, 500});
    ASSERT_EQ(Weeds().Shapes.Count(), 1);
    EXPECT_EQ(shown_["frmSelectWeed"], 1);
    // Record 0 for the whole field and record 1 for the circle.
    EXPECT_EQ(Weeds().WeedPatchesCount, 2);
    EXPECT_EQ(Weeds().CurrentPatch, 1);
    EXPECT_EQ(Weeds().Patches[1].Weed1.WeedIndex, 1);
    EXPECT_EQ(Weeds().Patches[1].Weed1.Value, 40);
    const auto* circle = dynamic_cast<const map::Ellipse*>(Weeds().Shapes.Item(1).get());
    ASSERT_TRUE(circle);
    // The drag runs 100 units from the centre, so the width is twice that.
    EXPECT_NEAR(circle->Width(), 200, 2);
    EXPECT_EQ(circle->Width(), circle->Height()) << "press at the centre, release at the rim";
    // The area is in the field's unit: a radius of 100 gives about 31416 square units, and times
    // 1e-4 about 3.14.
    EXPECT_NEAR(Weeds().Patches[1].Area, modWorkspace::ShapeArea(*circle) * 1e-4, 1e-12);

    // Wholly outside the field: refused with its message, nothing asked, nothing changed.
    Drag({960, 500}, {990, 500});
    // The circle has its centre at x 960 and a radius of 30, so it begins at 930, past the
    // boundary at 900.
    ASSERT_EQ(messages_.calls().size(), 1u);
    EXPECT_EQ(messages_.last(), "Weed patches must lie in the field. Please redraw");
    EXPECT_EQ(messages_.calls()[0].title, "Invalid Weed Patch");
    EXPECT_EQ(messages_.calls()[0].buttons, forms::Buttons::OKCancel);
    EXPECT_EQ(shown_["frmSelectWeed"], 1);
    EXPECT_EQ(Weeds().Shapes.Count(), 1);

    // Across the boundary: kept. A cancelled species dialog discards the patch.
    Tool("Rectangle");
    // Runs from x 850 to 950 and so straddles the boundary at 900. Touching the field is enough
    // for a patch; lying wholly inside is not required.
    Drag({850, 300}, {950, 250});
    cancel_ = true;
    Drag({500, 700}, {600, 600});
    cancel_ = false;
    // The circle, the rectangle across the boundary and the cancelled one each asked once. The
    // cancelled patch had its record taken back as well: two shapes and three records, counting
    // record 0.
    EXPECT_EQ(shown_["frmSelectWeed"], 3);
    EXPECT_EQ(Weeds().Shapes.Count(), 2);
    EXPECT_EQ(Weeds().WeedPatchesCount, 3);
    EXPECT_EQ(Weeds().Patches.size(), 3u);

    Tool("Polygon");
    DrawPolygon({{200, 300}, {260, 300}});
    EXPECT_EQ(shown_["frmSelectWeed"], 3) << "a two-point polygon is dropped";
    DrawPolygon({{200, 300}, {260, 300}, {230, 350}});
    EXPECT_EQ(Weeds().Shapes.Count(), 3);
    EXPECT_EQ(Weeds().Shapes.Item(3)->Kind(), map::ShapeKind::Polygon);

    // The working set is rewritten as shapes are added, with ids one above the shape numbers and
    // no gap where the cancelled patch would have been.
    EXPECT_EQ(Attribute("Weed_0_0_Temp", "Id"), (std::vector<std::string>{"2", "3", "4"}));
    EXPECT_EQ(Attribute("Weed_0_0_Temp", "PatchId"), (std::vector<std::string>{"2", "3", "4"}));
    EXPECT_EQ(window.LayerMap().LayerAt(window.FindLayer("Weed")).RecordCount(), 3);
    EXPECT_EQ(messages_.calls().size(), 1u);

    Tool("Save");
    EXPECT_TRUE(window.frmResultOk);
    QApplication::processEvents();
    EXPECT_EQ(Attribute("Weed_0_0", "PatchId"), (std::vector<std::string>{"2", "3", "4"}));
    EXPECT_EQ(Attribute("Weed_0_0", "Name"), (std::vector<std::string>{"Weed_0_0", "Weed_0_0", "Weed_0_0"}));
}

// Fills a weed map to its limit and draws one more patch.
TEST_F(DrawingTest, AThirtyFirstPatchIsRefusedAndNothingChanges) {
    std::vector<XY> corners;
    // The left edges run from 110 to 864 in steps of 26, less than the side of 100, so neighbours
    // overlap. That is allowed for weed patches, unlike management units.
    for (int k = 0; k < 30; ++k) corners.push_back({110.0 + 26 * k, 210});
    SavedPatches(corners);
    Open(3, false);
    const std::string before = testsupport::ReadFile(Shape("Weed_0_0.dbf"));
    Tool("Rectangle");
    // Lies inside the field and clear of the saved row, whose top is at y 310, so the number of
    // patches is the one reason left to refuse it.
    Drag({400, 600}, {500, 500});
    ASSERT_EQ(messages_.calls().size(), 1u);
    EXPECT_EQ(messages_.last(), "A weed map can hold at most 30 weed patches.");
    EXPECT_EQ(messages_.calls()[0].title, "Invalid Weed Patch");
    // The limit is checked before the dialog, so nobody chooses a species for a patch that cannot
    // be kept.
    EXPECT_EQ(shown_["frmSelectWeed"], 0);
    EXPECT_EQ(Weeds().Shapes.Count(), 30);
    // Thirty patches and record 0.
    EXPECT_EQ(Weeds().WeedPatchesCount, 31);
    EXPECT_FALSE(std::filesystem::exists(Shape("Weed_0_0_Temp.dbf")));
    EXPECT_EQ(testsupport::ReadFile(Shape("Weed_0_0.dbf")), before);
}

// Patches 1 and 3 overlap at (225, 525).
TEST_F(DrawingTest, AClickSelectsOneShapeAndDoubleClickEditsIt) {
    SavedPatches({{150, 450}, {500, 300}, {200, 500}});
    frmMap& window = Open(3, false);
    EXPECT_EQ(window.ToolState(), 4);
    // Inside patch 2, which covers 500 to 600 by 300 to 400, and in no other.
    Click({550, 350});
    EXPECT_EQ(window.SelectedShapeIndex(), 2);
    EXPECT_TRUE(window.Button("Delete")->isEnabled());
    // Patch 1 covers 150 to 250 by 450 to 550 and patch 3 covers 200 to 300 by 500 to 600, so the
    // point lies in both. An ambiguous click clears the selection instead of picking the upper
    // shape, and Delete goes off with it.
    Click({225, 525});
    EXPECT_EQ(window.SelectedShapeIndex(), -1) << "two shapes under the point";
    EXPECT_FALSE(window.Button("Delete")->isEnabled());
    Click({160, 460});
    EXPECT_EQ(window.SelectedShapeIndex(), 1);
    Click({700, 700});
    EXPECT_EQ(window.SelectedShapeIndex(), -1) << "no shape under the point";

    // A double-click comes after the press of its first click, which selects.
    density_ = "75";
    // In the part of patch 3 that patch 1 does not cover, so that the click selects a single
    // shape.
    Click({280, 580});
    EXPECT_EQ(window.SelectedShapeIndex(), 3);
    QTest::mouseDClick(&Map(), Qt::LeftButton, {}, At({280, 580}));
    EXPECT_EQ(shown_["frmSelectWeed"], 1);
    EXPECT_EQ(Weeds().Patches[3].Weed1.Value, 75);
    EXPECT_EQ(Weeds().Patches[3].Weed1.Density, "75");
    EXPECT_EQ(Weeds().Patches[1].Weed1.Value, 1) << "only the selected patch";
    EXPECT_FALSE(std::filesystem::exists(Shape("Weed_0_0_Temp.shp"))) << "species live in the records only";

    // The whole-field population through the frame's button.
    window.UniformWeedCommand->click();
    EXPECT_EQ(shown_["frmSelectWeed"], 2);
    EXPECT_TRUE(uniformAsked_);
    // Record 0 holds the population of the whole field outside the patches' own records.
    EXPECT_EQ(Weeds().Patches[0].Weed1.Value, 75);
}

// The patch in the middle is deleted so that a later one has to move down. Shape list, records and
// file ids must all shift together, or a species would end up on another patch's outline.
TEST_F(DrawingTest, DeletingPatchTwoMovesPatchThreeDownInTheRecordsAndTheSets) {
    SavedPatches({{150, 450}, {500, 300}, {700, 600}});
    frmMap& window = Open(3, false);
    // Kept as a pointer so that the check after the deletion can tell that the same shape object
    // moved, not a copy or a neighbour.
    const map::ShapePtr third = Weeds().Shapes.Item(3);
    Click({550, 350});
    ASSERT_EQ(window.SelectedShapeIndex(), 2);
    // The answer has to be queued before the key is sent, since the box opens and closes within
    // that call.
    messages_.Queue(forms::Answer::No);
    QTest::keyClick(&window, Qt::Key_Delete);
    EXPECT_EQ(Weeds().Shapes.Count(), 3) << "No keeps the shape";
    ASSERT_EQ(messages_.calls().size(), 1u);
    EXPECT_EQ(messages_.last(), "Are you sure you want to delete this shape?");
    EXPECT_EQ(messages_.calls()[0].title, "Delete shape");
    EXPECT_EQ(messages_.calls()[0].buttons, forms::Buttons::YesNo);

    messages_.Queue(forms::Answer::Yes);
    QTest::keyClick(&window, Qt::Key_Delete);
    ASSERT_EQ(Weeds().Shapes.Count(), 2);
    EXPECT_EQ(Weeds().Shapes.Item(2), third);
    EXPECT_EQ(Weeds().WeedPatchesCount, 3);
    // SavedPatches gave the third patch the value 3, so finding it in record 2 shows that the
    // record moved and was not just cut off at the end.
    EXPECT_EQ(Weeds().Patches[2].Weed1.Value, 3) << "patch 3 is patch 2 now";
    EXPECT_EQ(window.SelectedShapeIndex(), -1);
    // Renumbered without a gap, in step with the records.
    EXPECT_EQ(Attribute("Weed_0_0_Temp", "Id"), (std::vector<std::string>{"2", "3"}));
    EXPECT_EQ(Attribute("Weed_0_0_Temp", "PatchId"), (std::vector<std::string>{"2", "3"}));
    EXPECT_EQ(Attribute("Weed_0_0", "PatchId"), (std::vector<std::string>{"2", "3", "4"})) << "until Save";

    // The toolbar's Delete button does the same; the last shape gone, the polygon tool is back.
    for (XY inside : {XY{200, 500}, XY{750, 650}}) {
        // The first point lies in patch 1, the second in the patch that started as number 3 and is
        // the only one left by then.
        Click(inside);
        messages_.Queue(forms::Answer::Yes);
        window.Button("Delete")->trigger();
    }
    EXPECT_EQ(Weeds().Shapes.Count(), 0);
    // Record 0 stays when the last patch goes, since it belongs to the field and not to a shape.
    EXPECT_EQ(Weeds().WeedPatchesCount, 1);
    EXPECT_EQ(window.ToolState(), 5);
    EXPECT_FALSE(window.Button("Select")->isEnabled());

    Tool("Save");
    EXPECT_TRUE(window.frmResultOk);
    QApplication::processEvents();
    // Looks for the set's name as a quoted field value in the table's text; each record would
    // carry it, so its absence means the saved table has no rows.
    EXPECT_EQ(gistest::DbfRead(Shape("Weed_0_0.dbf")).find("|'Weed_0_0'|"), std::string::npos) << "no record left";
}

// Save writes the workspace file with the set. The program killed after Save and started again
// without Quit read the old patch records against the new set: the species sat on the wrong
// patches, and Evaluate ran without a word.
TEST_F(DrawingTest, SaveWritesTheWorkspaceFileSoThatAStartWithoutQuitMatchesTheSet) {
    SavedPatches({{150, 450}, {500, 300}, {700, 600}});
    ASSERT_TRUE(modINI::WriteINI(state, false).ok) << "the workspace file as the last Quit left it";
    frmMap& window = Open(3, false);
    // The first patch goes, so both others change their number. Deleting the last one would leave
    // the old records matching the new set, and the test would prove nothing.
    Click({200, 500});
    ASSERT_EQ(window.SelectedShapeIndex(), 1);
    messages_.Queue(forms::Answer::Yes);
    QTest::keyClick(&window, Qt::Key_Delete);
    Tool("Save");
    ASSERT_TRUE(window.frmResultOk);
    QApplication::processEvents();
    // The one box is the question about deleting; the Save itself had nothing to report.
    EXPECT_EQ(messages_.calls().size(), 1u) << messages_.last();

    // A new start reads the workspace file and the sets as the program's start-up does.
    modWorkspace::WorkspaceState started;
    // The lookup tables are copied from the first state, so the two differ only in what is read
    // from the workspace file and the sets.
    started.ModelRows = state.ModelRows;
    started.ModelCount = state.ModelCount;
    started.TacticTable = state.TacticTable;
    started.TacticTableCount = state.TacticTableCount;
    started.SetupRows = {{3000, 10, false}};
    started.SetupCount = 1;
    modINI::ClearData(started);
    // The three callbacks do nothing here; only the records read are of interest.
    const modINI::ReadOutcome read = modINI::ReadINI(started, {[](int16_t) {}, [](int) {}, [] {}});
    ASSERT_TRUE(read.ok) << read.message;
    const WeedMapRecord& weeds = started.Fields[0].Weeds[0];
    ASSERT_EQ(weeds.Shapes.Count(), 2);
    EXPECT_EQ(weeds.WeedPatchesCount, 3) << "the whole field and the two patches left";
    // The values still carry the original patch numbers: 2 and 3 are left, now in records 1 and 2.
    // A stale workspace file would give 1 and 2 instead.
    EXPECT_EQ(weeds.Patches[1].Weed1.Value, 2) << "the second patch is the first now";
    EXPECT_EQ(weeds.Patches[2].Weed1.Value, 3);
    // The fixture's unit set was never saved: it has no set for Evaluate to read.
    started.Fields[0].Units_Selected = -1;
    const modEvaluate::CheckOutcome check = modEvaluate::CheckSets(started);
    EXPECT_TRUE(check.ok) << check.text;
}

// A workspace file that cannot be written fails the Save whole: the set and the workspace file
// land together or not at all. The box names the file; the set stays as it was, nothing is written
// in the file's place, and the window stays open with its shapes for another try or Cancel.
TEST_F(DrawingTest, AWorkspaceFileThatCannotBeWrittenAtSaveFailsTheSaveWhole) {
    SavedPatches({{150, 450}});
    const std::map<std::string, std::string> before = testsupport::Snapshot(home_.shape());
    // A folder at the file's path makes it impossible to put a file there. It is made before the
    // window opens and is still there at Save.
    std::filesystem::create_directories(modINI::WorkspaceIniFile());
    frmMap& window = Open(3, false);
    Tool("Save");
    EXPECT_FALSE(window.frmResultOk);
    QApplication::processEvents();
    ASSERT_EQ(messages_.calls().size(), 1u);
    const forms::MessageBoxCall& box = messages_.calls()[0];
    EXPECT_EQ(box.title, "GIS Error");
    EXPECT_NE(box.text.find(" in place of " + modINI::WorkspaceIniFile().string() + ": "), std::string::npos) << box.text;
    EXPECT_TRUE(std::filesystem::is_directory(modINI::WorkspaceIniFile())) << "nothing written in its place";
    // Compares the contents of the whole Shape folder, so a leftover working file would fail this
    // as surely as a changed set.
    EXPECT_EQ(testsupport::Snapshot(home_.shape()), before) << "the set as it was, nothing staged left";
    EXPECT_TRUE(window.isVisible()) << "the window stays open";
    EXPECT_GE(window.FindLayer("Weed"), 0) << "with its shapes";
    EXPECT_TRUE(window.Button("Save")->isEnabled());
}

// Management units follow stricter rules than weed patches: they may not overlap, and record 0
// holds whatever area the drawn units leave over.
TEST_F(DrawingTest, UnitsTakeTheirGrowerTacticAndMustNotOverlap) {
    lists_.UnitsCombo = 0;  // the unit set being created
    frmMap& window = Open(5, true);
    Tool("Rectangle");
    Drag({100, 800}, {400, 500});
    ASSERT_EQ(Units().Shapes.Count(), 1);
    EXPECT_EQ(shown_["frmSelectUnit"], 1);
    EXPECT_EQ(Units().Polys[1].TacticId, 2);
    EXPECT_NEAR(Units().Polys[1].Size, 9, 0.1) << "300 x 300 map units at 1e-4 ac each";

    // Inside the first unit, and across it: refused.
    Drag({200, 700}, {300, 600});
    // The rectangle before lies wholly within the first unit. This circle is centred on that
    // unit's corner at (400, 500) with a radius of 50, so just a quarter of it overlaps. Both
    // count as overlap.
    Tool("Circle");
    Drag({400, 500}, {450, 500});
    ASSERT_EQ(messages_.calls().size(), 2u);
    for (const auto& call : messages_.calls()) {
        EXPECT_EQ(call.text, "Management units cannot overlap. Please redraw");
        EXPECT_EQ(call.title, "Overlapping Management Units");
    }
    // Spans x 10 to 70, left of the boundary at 100, and overlaps no unit, so the message about
    // the field is the one expected.
    Drag({40, 500}, {70, 500});
    EXPECT_EQ(messages_.last(), "Management units must lie in the field. Please redraw");
    EXPECT_EQ(messages_.calls().back().title, "Invalid Management Units");
    EXPECT_EQ(Units().Shapes.Count(), 1);
    EXPECT_EQ(shown_["frmSelectUnit"], 1);

    // A cancelled tactic keeps the unit without one.
    cancel_ = true;
    // A radius of 80 around (700, 400) keeps it in the field and clear of the first unit. Where a
    // cancelled species dialog discards the patch, a cancelled tactic leaves the unit with tactic
    // id 0.
    Drag({700, 400}, {780, 400});
    cancel_ = false;
    ASSERT_EQ(Units().Shapes.Count(), 2);
    EXPECT_EQ(Units().Polys[2].TacticId, 0);
    EXPECT_EQ(Units().UnitsPolysCount, 3);
    // What is left of the 48: about 9 for the first unit and about 2 for the circle leave some 37.
    // It must be worked out again whenever a unit is added.
    EXPECT_NEAR(Units().Polys[0].Size, 48 - Units().Polys[1].Size - Units().Polys[2].Size, 1e-9);
    EXPECT_EQ(Attribute("Unit_0_0_Temp", "MUid"), (std::vector<std::string>{"2", "3"}));

    window.UniformUnitCommand->click();
    EXPECT_EQ(Units().Polys[0].TacticId, 2);
    Tool("Select");
    // The click selects the unit; the double-click then edits the selected one.
    Click({300, 600});
    QTest::mouseDClick(&Map(), Qt::LeftButton, {}, At({300, 600}));
    // The count of four includes the cancelled dialog: two units drawn, the button for unit 0 and
    // the double-click.
    EXPECT_EQ(shown_["frmSelectUnit"], 4) << "the new unit, unit 0 and the double-clicked unit";

    // Without grower tactics no dialog is shown.
    Units().UseTactics = false;
    Tool("Rectangle");
    Drag({500, 300}, {600, 250});
    EXPECT_EQ(Units().Shapes.Count(), 3);
    EXPECT_EQ(shown_["frmSelectUnit"], 4);

    Tool("Save");
    EXPECT_TRUE(window.frmResultOk);
    QApplication::processEvents();
    EXPECT_EQ(Attribute("Unit_0_0", "MUid"), (std::vector<std::string>{"2", "3", "4"}));
    EXPECT_EQ(Attribute("Unit_0_0", "Id"), (std::vector<std::string>{"2", "3", "4"}));
}

// A field without a boundary is a state of its own: drawing is possible again and Save is not,
// until a new boundary is drawn.
TEST_F(DrawingTest, DeletingTheFieldsBoundaryBringsTheDrawingToolsBack) {
    frmMap& window = Open(2, false);
    EXPECT_FALSE(window.Button("Rectangle")->isEnabled());
    Click({500, 500});
    ASSERT_EQ(window.SelectedShapeIndex(), 1);
    messages_.Queue(forms::Answer::Yes);
    window.Button("Delete")->trigger();
    EXPECT_EQ(Field().Shapes.Count(), 0);
    // With no area left there is nothing to derive the multiplier from, so it goes back to 1.
    EXPECT_EQ(Field().SizeMult, 1.0);
    EXPECT_EQ(window.ToolState(), 5);
    for (const char* key : {"Polygon", "Circle", "Rectangle"}) EXPECT_TRUE(window.Button(key)->isEnabled()) << key;
    EXPECT_FALSE(window.Button("Save")->isEnabled()) << "a field needs its boundary";
}

// The field's corners keep their pixels while it has no boundary, so a boundary drawn again
// lands where the old one was, under the weed maps and units drawn on it.
TEST_F(DrawingTest, DeletingTheBoundaryKeepsTheFieldWhereItWasOnTheMap) {
    frmMap& window = Open(2, false);
    const XY corners[] = {{100, 800}, {900, 200}};
    // Taken before the deletion, as the scale and position in use at that moment are what must
    // survive it.
    const QPointF pixels[] = {Map().ToPixel(corners[0]), Map().ToPixel(corners[1])};
    Click({500, 500});
    messages_.Queue(forms::Answer::Yes);
    window.Button("Delete")->trigger();
    ASSERT_EQ(Field().Shapes.Count(), 0);
    // Lets pending layout and repaint work run, so that a shift of the map would have happened by
    // the time the pixels are compared.
    QApplication::processEvents();
    // Compared without a tolerance: an unchanged scale and offset give the very same numbers.
    EXPECT_EQ(Map().ToPixel(corners[0]), pixels[0]);
    EXPECT_EQ(Map().ToPixel(corners[1]), pixels[1]);

    Tool("Rectangle");
    Drag(corners[0], corners[1]);
    ASSERT_EQ(Field().Shapes.Count(), 1);
    const map::Bounds drawn = Field().Shapes.Item(1)->Extent();
    const double pixel = MapPoint({1, 0}).x - MapPoint({0, 0}).x;
    EXPECT_NEAR(drawn.minX, 100, pixel);
    EXPECT_NEAR(drawn.maxY, 800, pixel);
    EXPECT_NEAR(drawn.maxX, 900, pixel);
    EXPECT_NEAR(drawn.minY, 200, pixel);
    EXPECT_EQ(Map().ToPixel(corners[0]), pixels[0]);
}

// The canvas stays put when the first shape reaches beyond it into the room the window has
// beside it.
TEST_F(DrawingTest, TheFirstShapeOfANewFieldStaysWhereItWasDrawn) {
    Field().Shapes.Clear();
    lists_ = {0, 0, 0, 0};
    Open(2, true);
    // Two opposite corners fix both the scale and the position of the canvas, which runs from 0 to
    // 1000 each way.
    const QPointF canvas[] = {Map().ToPixel({0, 0}), Map().ToPixel({1000, 1000})};
    const QRect area = Map().contentsRect();
    // A precondition of the test and not a result: without free room to the right, the drag could
    // not end beyond the canvas.
    ASSERT_GT(area.width(), canvas[1].x() - canvas[0].x() + 100) << "room beside the canvas";
    // The end point is chosen in pixels, ten short of the right edge of the widget, because its
    // map coordinate depends on the window's size. Drag takes map points, so the mouse events are
    // sent by hand.
    const QPoint from = At({600, 900}), to(area.right() - 10, At({0, 300}).y());
    Tool("Rectangle");
    QTest::mousePress(&Map(), Qt::LeftButton, {}, from);
    QTest::mouseMove(&Map(), to);
    QTest::mouseRelease(&Map(), Qt::LeftButton, {}, to);
    ASSERT_EQ(Field().Shapes.Count(), 1);
    ASSERT_GT(Field().Shapes.Item(1)->Extent().maxX, 1100) << "beyond the canvas and its margin";
    QApplication::processEvents();

    EXPECT_EQ(Map().ToPixel({0, 0}), canvas[0]);
    EXPECT_EQ(Map().ToPixel({1000, 1000}), canvas[1]);
    const map::Bounds drawn = Field().Shapes.Item(1)->Extent();
    // The drag began at the upper left, which is the smallest x and the largest y, as y grows
    // upwards on the map. The end is the opposite corner. One pixel is allowed for rounding.
    EXPECT_NEAR(Map().ToPixel({drawn.minX, drawn.maxY}).x(), from.x(), 1);
    EXPECT_NEAR(Map().ToPixel({drawn.minX, drawn.maxY}).y(), from.y(), 1);
    EXPECT_NEAR(Map().ToPixel({drawn.maxX, drawn.minY}).x(), to.x(), 1);
    EXPECT_NEAR(Map().ToPixel({drawn.maxX, drawn.minY}).y(), to.y(), 1);
}

// A bow-tie would be stored invalid with no area: refused with its message, nothing written,
// and the tool stays for the shape to be drawn again.
TEST_F(DrawingTest, ABoundaryPatchOrUnitCrossingItselfIsRefusedAndDrawnAgain) {
    // One row for each kind of shape. The field comes last and is the case that clears the
    // boundary, while the two before it draw inside the boundary made by the constructor.
    const struct {
        const char* name;
        int16_t type;
        ScenarioListPositions lists;
        const char* set;
        const char* text;
        const char* title;
        const char* dialog;
    } cases[] = {
        {"weed patch", 3, {1, 0, 0, 2}, "Weed_0_0", "Weed patches cannot cross themselves. Please redraw",
         "Invalid Weed Patch", "frmSelectWeed"},
        {"management unit", 5, {1, 1, 0, 0}, "Unit_0_0", "Management units cannot cross themselves. Please redraw",
         "Invalid Management Units", "frmSelectUnit"},
        {"field boundary", 2, {0, 0, 0, 0}, "Field_0", "Field boundaries cannot cross themselves. Please redraw",
         "Invalid Field Boundary", nullptr},
    };
    // The first and third edges cross at (500, 500). The two triangles are wound in opposite
    // directions, so their signed areas cancel to 0. The square uses the same four corners in
    // order, so only the order of the clicks makes one shape bad and the other good.
    const std::vector<XY> bowTie = {{300, 300}, {700, 700}, {700, 300}, {300, 700}};
    const std::vector<XY> square = {{300, 300}, {700, 300}, {700, 700}, {300, 700}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.type == 2) Field().Shapes.Clear();
        lists_ = c.lists;
        // Boxes and counts are reset for each case, since the checks below expect totals of one.
        messages_.clear();
        shown_.clear();
        frmMap& window = Open(c.type, true);
        auto count = [&] { return modMapEdit::GetShapeCount(state, c.type, "", "", ""); };

        DrawPolygon(bowTie);
        ASSERT_EQ(messages_.calls().size(), 1u);
        EXPECT_EQ(messages_.last(), c.text);
        EXPECT_EQ(messages_.calls()[0].title, c.title);
        EXPECT_EQ(messages_.calls()[0].buttons, forms::Buttons::OKCancel);
        EXPECT_EQ(count(), 0);
        EXPECT_TRUE(shown_.empty()) << "no species or tactic asked";
        EXPECT_FALSE(std::filesystem::exists(Shape(std::string(c.set) + "_Temp.shp")));
        // The polygon tool is still chosen, so the square is drawn next without picking it again.
        EXPECT_EQ(window.ToolState(), 5);

        DrawPolygon(square);
        EXPECT_EQ(count(), 1);
        EXPECT_EQ(messages_.calls().size(), 1u);
        // A boundary has no dialog and its name is null, which must not be used as a key of the
        // map.
        if (c.dialog) {
            EXPECT_EQ(shown_[c.dialog], 1);
        }
        Tool("Save");
        EXPECT_TRUE(window.frmResultOk);
        QApplication::processEvents();
        const std::vector<gistest::OgrShape> saved = gistest::OgrShapes(Shape(std::string(c.set) + ".shp"));
        ASSERT_EQ(saved.size(), 1u);
        EXPECT_TRUE(saved[0].valid);
        const double pixel = MapPoint({1, 0}).x - MapPoint({0, 0}).x;
        // The side of 400 gives 160000. Each of the four edges may be a pixel off along its 400
        // units, which makes the tolerance 4 * 400 pixels.
        EXPECT_NEAR(saved[0].area, 400 * 400, 4 * 400 * pixel);
        // Ends this opening so that the next case starts with a new window and not with one still
        // set to another edit type.
        forms::UnloadAll();
    }
}

// Shows that Split can be chosen with a shape selected, tracks a line and then returns to Select,
// with records and files as they were.
TEST_F(DrawingTest, SplitTracksOneLineAndChangesNothing) {
    Units().Shapes.Add(std::make_shared<map::Rectangle>(100, 800, 400, 500));
    // Two records for one shape: record 0 for the rest of the field and record 1 for the unit.
    Units().Polys.resize(2);
    Units().UnitsPolysCount = 2;
    EXPECT_TRUE(ShowOutcome(modModel::WritePolygonShapes(state, "Unit_0_0", Units().Shapes, 5)));
    frmMap& window = Open(5, false);
    EXPECT_FALSE(window.Button("Split")->isEnabled()) << "nothing selected";
    Click({200, 600});
    ASSERT_TRUE(window.Button("Split")->isEnabled());
    Tool("Split");
    EXPECT_EQ(messages_.last(), "Draw a line through the selected shape");
    EXPECT_EQ(messages_.calls().back().title, "Split");
    EXPECT_EQ(messages_.calls().back().buttons, forms::Buttons::OKCancel);
    EXPECT_EQ(window.ToolState(), 10);
    EXPECT_TRUE(window.Button("Split")->isChecked());
    // The line runs from x 50 to 450 and so crosses the whole unit, which spans 100 to 400, at a
    // height inside it.
    DrawPolygon({{50, 650}, {450, 650}});
    EXPECT_EQ(window.ToolState(), 4);
    EXPECT_EQ(Units().Shapes.Count(), 1);
    EXPECT_EQ(Units().UnitsPolysCount, 2);
    // No working set means that the line did not count as a change to the units.
    EXPECT_FALSE(std::filesystem::exists(Shape("Unit_0_0_Temp.shp")));
}

// The sprayer grid is made from the boxes of the window and not drawn, so mouse clicks on its map
// must select nothing, track nothing and ask nothing.
TEST_F(DrawingTest, InTheSprayerGridAClickChangesNothing) {
    EXPECT_TRUE(modWorkspace::AddSprayerGrid(state));
    frmMap& window = Open(4, false);
    // The timer makes the grid anew from its boxes; stopped, it cannot fire between the clicks and
    // the checks.
    window.UpdateTimer->stop();
    Click({500, 500});
    QTest::mouseDClick(&Map(), Qt::LeftButton, {}, At({500, 500}));
    EXPECT_EQ(window.SelectedShapeIndex(), -1);
    EXPECT_FALSE(Map().IsTracking());
    EXPECT_TRUE(shown_.empty());
    EXPECT_TRUE(messages_.calls().empty()) << messages_.last();
}

// Runs the same opening four times, each with a new patch drawn, and ends it with a different key.
// The return value of ShowEditor, the bytes of the set and the number of boxes must tell the same
// story.
TEST_F(DrawingTest, TheKeysEndTheOpeningEscapeAsCancelAndCtrlSAsSave) {
    // Enter on a toolbar button in the Tab chain.
    auto enterOn = [](const char* key) {
        return [key](frmMap& window) {
            window.tbrMain->widgetForAction(window.Button(key))->setFocus(Qt::TabFocusReason);
            // Makes sure that the focus did land on the intended button; otherwise Enter would go
            // to some other widget and the case would test nothing.
            ASSERT_EQ(qobject_cast<QToolButton*>(QApplication::focusWidget())->defaultAction(), window.Button(key));
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        };
    };
    struct Case {
        const char* name;
        std::function<void(frmMap&)> keys;
        bool saved;
        bool asked;  // whether to drop the patch drawn (answered Yes)
    };
    // All four cases draw a patch first. Escape asks before dropping it, while Enter on the Cancel
    // button ends the opening without a question.
    const Case cases[] = {
        {"Escape on the map", [](frmMap&) { QTest::keyClick(&Map(), Qt::Key_Escape); }, false, true},
        {"Enter on Cancel", enterOn("Cancel"), false, false},
        {"Ctrl+S", [](frmMap& window) { QTest::keyClick(&window, Qt::Key_S, Qt::ControlModifier); }, true, false},
        {"Enter on Save", enterOn("Save"), true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        messages_.clear();
        const std::string before = testsupport::ReadFile(Shape("Weed_0_0.shp"));
        Window().setEditType(state, 3, false, lists_);
        bool drawn = false;
        WhileShown([&] {
            // Counted anew in each case, because a patch saved by an earlier case is still there.
            const int patches = Weeds().Shapes.Count();
            Tool("Rectangle");
            Drag({300, 300}, {400, 400});
            drawn = Weeds().Shapes.Count() == patches + 1;
            c.keys(Window());
        });
        // The handler set by WhileShown runs inside this call, so the drawing and the key have
        // happened by the time it returns.
        EXPECT_EQ(frmMap::ShowEditor(nullptr), c.saved);
        QApplication::processEvents();
        EXPECT_TRUE(drawn);
        EXPECT_FALSE(forms::IsLoaded<frmMap>()) << "the opening ended";
        // The file changes exactly when the case says it is saved, in both directions.
        EXPECT_EQ(testsupport::ReadFile(Shape("Weed_0_0.shp")) != before, c.saved);
        EXPECT_EQ(messages_.calls().size(), c.asked ? 1u : 0u) << messages_.last();
    }
}

// Escape works in two stages: the first press gives up the shape in progress and leaves the window
// open, the second cancels the opening.
TEST_F(DrawingTest, EscapeDropsAShapeHalfDrawnBeforeItCancels) {
    Window().setEditType(state, 3, false, lists_);
    // Started with the opposite of what is expected, so that a handler that never ran would fail
    // the checks.
    bool openAfterFirst = false, trackingAfterFirst = true;
    forms::SetModalHandler([&](QWidget& shown) {
        if (&shown != &Window()) return Answer(shown);
        shown.resize(900, 640);
        shown.show();
        QApplication::processEvents();
        Tool("Polygon");
        // Two corners and no double-click leave the polygon unfinished, with the map still
        // tracking.
        for (XY corner : {XY{300, 300}, XY{600, 300}}) Click(corner);
        EXPECT_TRUE(Map().IsTracking());
        QTest::keyClick(&Map(), Qt::Key_Escape);
        openAfterFirst = shown.isVisible();
        trackingAfterFirst = Map().IsTracking();
        QTest::keyClick(&Map(), Qt::Key_Escape);
        return 0;
    });
    // A shape dropped half way never reached the records, so the second Escape finds nothing
    // changed and closes without asking.
    EXPECT_FALSE(frmMap::ShowEditor(nullptr));
    QApplication::processEvents();
    EXPECT_TRUE(openAfterFirst);
    EXPECT_FALSE(trackingAfterFirst);
    EXPECT_FALSE(forms::IsLoaded<frmMap>()) << "the second Escape cancelled";
    EXPECT_EQ(Weeds().Shapes.Count(), 0);
    EXPECT_TRUE(shown_.empty()) << "no species were asked for";
    EXPECT_TRUE(messages_.calls().empty()) << messages_.last();
}

// Runs each kind of entity through changes and non-changes. Escape is first answered No, which
// must keep the window open, and then Yes, which must close it without saving.
TEST_F(DrawingTest, EscapeAsksBeforeItDropsWhatTheOpeningChanged) {
    using modEntityEdit::EntityKind;
    EXPECT_TRUE(modWorkspace::AddSprayerGrid(state));
    SavedPatches({{200, 300}});
    // The tactic dialog picks tactic 2; starting from 1 makes that choice a real change.
    Units().Polys[0].TacticId = 1;
    auto drawSquare = [](frmMap&) {
        Tool("Rectangle");
        Drag({500, 500}, {600, 600});
    };
    auto deleteAt = [](XY point) {
        // The point is captured by value, since the returned function runs long after deleteAt has
        // ended.
        return [point](frmMap&) {
            Tool("Select");
            Click(point);
            QTest::keyClick(&Map(), Qt::Key_Delete);
        };
    };
    auto typeIn = [](const char* box, const char* text) {
        return [box, text](frmMap& window) { window.findChild<QLineEdit*>(box)->setText(text); };
    };
    struct Case {
        const char* name;
        EntityKind kind;
        std::function<void(frmMap&)> change;
        bool asks;
    };
    // What counts is whether the entity differs from what was opened, not whether anything was
    // done: a patch drawn and then deleted leaves it as it was and asks nothing, and so does a
    // grid made anew from the same boxes.
    const Case cases[] = {
        {"weed map unchanged", EntityKind::WeedMap, [](frmMap&) {}, false},
        {"a patch drawn", EntityKind::WeedMap, drawSquare, true},
        {"a patch drawn and deleted", EntityKind::WeedMap,
         [&](frmMap& window) {
             drawSquare(window);
             deleteAt({550, 550})(window);
         },
         false},
        {"a patch deleted", EntityKind::WeedMap, deleteAt({250, 350}), true},
        {"a patch's species changed", EntityKind::WeedMap,
         [](frmMap&) {
             Tool("Select");
             Click({250, 350});
             QTest::mouseDClick(&Map(), Qt::LeftButton, {}, At({250, 350}));
         },
         true},
        {"a unit drawn", EntityKind::UnitSet, drawSquare, true},
        {"the tactic outside the units changed", EntityKind::UnitSet,
         [](frmMap& window) { window.UniformUnitCommand->click(); }, true},
        {"sprayer grid unchanged, made anew from its boxes", EntityKind::SprayerGrid,
         [](frmMap& window) { QMetaObject::invokeMethod(window.UpdateTimer, "timeout"); }, false},
        {"sprayer grid renamed", EntityKind::SprayerGrid, typeIn("SprayerText", "Wide boom"), true},
        {"sprayer width typed", EntityKind::SprayerGrid, typeIn("WidthMask", "60"), true},
        {"field unchanged", EntityKind::Field, [](frmMap&) {}, false},
        {"field boundary deleted", EntityKind::Field, deleteAt({150, 250}), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string before = testsupport::ReadFile(Shape("Weed_0_0.shp"));
        // A copy of the records to go back to, so that each case starts from the same entity
        // whatever the one before changed.
        const std::optional<modEntityEdit::SavedEntity> opened = modEntityEdit::SaveEntity(state, c.kind);
        ASSERT_TRUE(opened);
        // A recorder for this case alone, so its queue and its list of boxes start empty.
        testsupport::MessageRecorder boxes;
        Window().setEditType(state, modEntityEdit::EditType(c.kind), false, lists_);
        bool openAfterNo = false;
        WhileShown([&] {
            c.change(Window());
            // Drops the boxes the change itself brought up, such as the question about deleting a
            // shape, so that those counted below come from Escape.
            boxes.clear();
            boxes.Queue(forms::Answer::No);
            QTest::keyClick(&Map(), Qt::Key_Escape);
            // IsLoaded has to be asked first: Window() would otherwise load a new window in place
            // of the one that closed.
            openAfterNo = forms::IsLoaded<frmMap>() && Window().isVisible();
            boxes.Queue(forms::Answer::Yes);
            // Sent only if the window is still there; a case that asks nothing has already ended
            // with the first Escape.
            if (openAfterNo) QTest::keyClick(&Map(), Qt::Key_Escape);
        });
        EXPECT_FALSE(frmMap::ShowEditor(nullptr));
        QApplication::processEvents();
        EXPECT_FALSE(forms::IsLoaded<frmMap>()) << "Yes, or nothing to ask, ends the opening";
        EXPECT_EQ(openAfterNo, c.asks);
        // Two questions, one for each Escape, or none at all.
        ASSERT_EQ(boxes.calls().size(), c.asks ? 2u : 0u) << boxes.last();
        for (const forms::MessageBoxCall& asked : boxes.calls()) {
            EXPECT_EQ(asked.text, "Are you sure you want to close the map without saving your changes?");
            EXPECT_EQ(asked.title, "Discard changes");
            EXPECT_EQ(asked.buttons, forms::Buttons::YesNo);
            EXPECT_EQ(asked.defaultAnswer, forms::Answer::No);
        }
        EXPECT_EQ(testsupport::ReadFile(Shape("Weed_0_0.shp")), before) << "nothing saved";
        // As the scenario window does after a Cancel.
        modEntityEdit::RestoreEntity(state, *opened);
    }
}

// What the window system shows on top: the message box's text, the modal window's name (the map's
// with " drawing" while a shape is half drawn), or nothing.
std::string OnTop() {
    // A box over a dialog over the map is itself the active modal widget, so the topmost of the
    // three is the one named.
    QWidget* top = QApplication::activeModalWidget();
    if (!top) return {};
    if (auto* box = qobject_cast<QMessageBox*>(top)) return box->text().toStdString();
    if (auto* map = dynamic_cast<frmMap*>(top); map && map->mapMain->IsTracking()) return "frmMap drawing";
    return top->objectName().toStdString();
}

// Keys held as a person holds them, each event coming to the window on top as the window system
// sends it, in the map window shown modal and in the dialogs and boxes over it: a press acts once,
// and its repeats reach neither the question it asked nor the window under the one it closed.
TEST_F(DrawingTest, AHeldEscapeOrEnterActsOnceInTheMapAndTheWindowsOverIt) {
    using testsupport::HeldKeySteps;
    using testsupport::KeySteps;
    using Step = testsupport::QueuedSteps::Step;
    // Saves the still empty unit set, so that its walks open an entity that exists.
    EXPECT_TRUE(ShowOutcome(modModel::WritePolygonShapes(state, "Unit_0_0", Units().Shapes, 5)));
    // The boxes are real windows here, and with no modal handler the dialogs are too. The keys
    // must travel through actual nested modal windows, or the repeats would have nothing to leak
    // into.
    testsupport::RealMessageBoxes real;
    forms::SetModalHandler(nullptr);
    const std::string discard = "Are you sure you want to close the map without saving your changes?";
    const std::string twoRows = "Giant foxtail is chosen in two rows.  Choose each weed species in one row only.";
    std::vector<std::string> seen;
    // Records what is on top at this point of the walk; the list is compared as a whole at the
    // end.
    const Step look = [&] { seen.push_back(OnTop()); };
    const Step drawSquare = [] {
        Tool("Rectangle");
        Drag({500, 500}, {600, 600});
    };
    const Step halfDrawn = [] {
        Tool("Polygon");
        for (XY corner : {XY{300, 300}, XY{600, 300}}) Click(corner);
    };
    // The species dialog on top gets species 1 in each row given.
    auto species = [](std::vector<int> rows) -> Step {
        return [rows] {
            auto* dialog = dynamic_cast<frmSelectWeed*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            for (int row : rows) {
                // The same species goes into each row, so rows 0 and 1 together bring up the
                // message about a species chosen twice.
                dialog->WeedCombo[row]->setCurrentIndex(1);
                dialog->DensityText[row]->setText("40");
            }
        };
    };
    auto click = [](const QString& caption) -> Step {
        return [caption] {
            QWidget* top = QApplication::activeModalWidget();
            ASSERT_NE(top, nullptr);
            // The ampersand that marks a shortcut letter is taken out before comparing. The
            // function returns right at the click, because the click may close the window and take
            // the buttons still in the list with it.
            for (QAbstractButton* button : top->findChildren<QAbstractButton*>())
                if (button->text().remove('&') == caption) return button->click();
            ADD_FAILURE() << "no button " << caption.toStdString();
        };
    };
    struct Walk {
        const char* name;
        int16_t type;
        std::vector<std::vector<Step>> steps;
        std::vector<std::string> seen;  // what was on top at each look
        int shapes;                 // the entity's shapes after the walk
    };
    // In the second walk Return accepts the species and leaves the map on top. The held Escape
    // opens the question once, and its repeats leave it there. A new Escape closes it as No,
    // another asks again, and Yes ends the opening, which leaves nothing on top. The patch is
    // still counted then, since undoing the records is left to RestoreEntity.
    const Walk walks[] = {
        {"held Escape drops the shape half drawn, and only that", 3,
         {{halfDrawn, look}, HeldKeySteps(Qt::Key_Escape), {look}},
         {"frmMap drawing", "frmMap"}, 0},
        {"held Escape asks once about the patch drawn; its repeats do not answer", 3,
         {{drawSquare, species({0})}, KeySteps(Qt::Key_Return), {look}, HeldKeySteps(Qt::Key_Escape), {look},
          KeySteps(Qt::Key_Escape), {look}, KeySteps(Qt::Key_Escape), {look, click("Yes"), look}},
         {"frmMap", discard, "frmMap", discard, ""}, 1},
        {"held Escape with nothing changed closes the map once", 3, {HeldKeySteps(Qt::Key_Escape), {look}}, {""}, 0},
        {"held Enter on the species dialog asks once about two rows", 3,
         {{drawSquare, species({0, 1})}, HeldKeySteps(Qt::Key_Return), {look}, KeySteps(Qt::Key_Return), {look},
          {click("Cancel"), look}},
         {twoRows, "frmSelectWeed", "frmMap"}, 0},
        {"held Enter on the species dialog adds the patch once", 3,
         {{drawSquare, species({0})}, HeldKeySteps(Qt::Key_Return), {look}},
         {"frmMap"}, 1},
        {"held Escape closes the grower tactic dialog, and only that", 5,
         {{drawSquare, look}, HeldKeySteps(Qt::Key_Escape), {look}},
         {"frmSelectUnit", "frmMap"}, 1},
        {"held Enter continues the grower tactic dialog, and only that", 5,
         {{drawSquare}, HeldKeySteps(Qt::Key_Return), {look}},
         {"frmMap"}, 1},
    };
    for (const Walk& w : walks) {
        SCOPED_TRACE(w.name);
        const auto kind = w.type == 3 ? modEntityEdit::EntityKind::WeedMap : modEntityEdit::EntityKind::UnitSet;
        const std::optional<modEntityEdit::SavedEntity> opened = modEntityEdit::SaveEntity(state, kind);
        ASSERT_TRUE(opened);
        seen.clear();
        Window().setEditType(state, w.type, false, lists_);
        testsupport::QueuedSteps walk;
        // Steps are queued and started before ShowEditor, because that call does not return until
        // the window has closed; they run from the event loop inside it.
        for (const std::vector<Step>& steps : w.steps) walk.Then(steps);
        walk.Start();
        // No walk saves, so the result is false for all of them.
        EXPECT_FALSE(frmMap::ShowEditor(nullptr));
        walk.Finish();
        EXPECT_EQ(seen, w.seen);
        EXPECT_EQ((w.type == 3 ? Weeds().Shapes : Units().Shapes).Count(), w.shapes);
        modEntityEdit::RestoreEntity(state, *opened);
        // Nothing may stay open into the next walk, where it would be seen as the window on top.
        forms::UnloadAll();
        QApplication::processEvents();
    }
}

// Walks the Tab chain from the map and gathers the toolbar buttons it meets.
TEST_F(DrawingTest, TabReachesSaveAndCancelWhoseTipsNameTheirKeys) {
    frmMap& window = Open(3, false);
    QApplication::setActiveWindow(&window);
    Map().setFocus(Qt::OtherFocusReason);
    std::set<QString> reached;
    // Twenty steps are a bound and not an expected length. Going round the chain more than once
    // does no harm, as a set keeps each name once.
    for (int i = 0; i < 20 && QApplication::focusWidget(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        if (auto* button = qobject_cast<QToolButton*>(QApplication::focusWidget()))
            reached.insert(button->defaultAction()->objectName());
    }
    // Equality, not just inclusion: no other toolbar button may take the focus by Tab.
    EXPECT_EQ(reached, (std::set<QString>{"Save", "Cancel"}));
    EXPECT_EQ(window.Button("Save")->toolTip(), "Save (Ctrl+S)");
    EXPECT_EQ(window.Button("Cancel")->toolTip(), "Cancel (Esc)");
}

// The map window while a patch is being drawn, and after; saved when SCREENSHOT_DIR names a
// folder.
TEST_F(DrawingTest, TheWindowWhileDrawingLooksRight) {
    SavedPatches({{150, 450}, {500, 300}});
    frmMap& window = Open(3, false);
    Click({550, 350});
    // Serves both as a picture to save and as the background against which the rubber band is
    // found.
    const QImage selected = window.grab().toImage();
    Tool("Polygon");
    for (XY corner : {XY{600, 600}, XY{800, 650}, XY{750, 750}}) Click(corner);
    // The band follows the cursor, so the mouse has to move away from the last corner before there
    // is a line to see.
    QTest::mouseMove(&Map(), At({620, 760}));
    QApplication::processEvents();
    ASSERT_TRUE(Map().IsTracking());
    const QImage drawing = window.grab().toImage();
    // The rubber band runs from the last corner to the cursor.
    const QPoint mid = (At({750, 750}) + At({620, 760})) / 2;
    // The band should pass through the point half way between the last corner and the cursor, near
    // (685, 755) on the map. A square of five by five pixels is searched, since rounding can put
    // the line slightly to one side.
    bool band = false;
    for (int dx = -2; dx <= 2; ++dx)
        for (int dy = -2; dy <= 2; ++dy) {
            // The point is in the map widget's coordinates while the pictures show the whole
            // window, so it has to be converted first.
            const QPoint p = window.mapMain->mapTo(&window, mid + QPoint(dx, dy));
            band |= drawing.pixelColor(p) != selected.pixelColor(p);
        }
    EXPECT_TRUE(band);
    // The pictures are written just when the variable is set; the checks above run either way.
    if (const char* folder = std::getenv("SCREENSHOT_DIR")) {
        EXPECT_TRUE(selected.save(QString("%1/frmMap_selected.png").arg(folder)));
        EXPECT_TRUE(drawing.save(QString("%1/frmMap_drawing.png").arg(folder)));
    }
}

}  // namespace
