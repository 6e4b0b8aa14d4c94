/*
 * Drives the map window through edit types 2 to 5 and the hidden holder 99, and checks its layers,
 * toolbar, frames, layout, drawing and mouse tracking. A test sets the field record or lists_
 * first and then calls setEditType, which reads them to fill the window; what it shows is compared
 * with tables of expected values. Window() gives the loaded window, or a fresh one once it has
 * been unloaded, so tables that need a clean start call forms::UnloadAll after each row. Shown()
 * gives a window whose map can be read as an image or clicked. messages_ records the boxes that
 * would have appeared, and most tests that load sets end by requiring that there were none.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <cstdlib>

#include "MapWindowFixture.h"

namespace {

using mapwindowtest::MapWindowTest;
using Pointer = map::MapWidget::MousePointer;

// One expected layer. The tests list them from the top down, because LayerAt(0) is the topmost
// layer.
struct LayerWant {
    const char* name;
    int tag;
    bool visible;
};

// The rows run on one window without unloading it, so each setEditType must also clear the layers
// of the row before. A leftover layer would show as a wrong count.
TEST_F(MapWindowTest, LoadLayersShowsTheLayersEachEditTypeNeeds) {
    // The sprayer layer is loaded but not visible. Its cells reach the screen through
    // g_selectedFeatures instead, which holds just the ones lying on the field.
    const LayerWant field{"Field", 2, true}, weed{"Weed", 3, true}, sprayer{"Sprayer", 4, false}, unit{"Unit", 5, true};
    const struct {
        int16_t type;
        std::vector<LayerWant> top_first;
    } cases[] = {
        {2, {field}},
        {3, {weed, field}},
        {4, {sprayer, weed, field}},
        {5, {sprayer, unit, weed, field}},
        {99, {sprayer, unit, weed, field}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        frmMap& window = Window();
        // Set to true beforehand so that the False below can only come from setEditType.
        window.frmResultOk = true;
        window.setEditType(state, c.type, false, lists_);
        EXPECT_FALSE(window.frmResultOk);
        // Stops the test on a wrong count, since the loop below indexes LayerAt by the expected
        // size.
        ASSERT_EQ(window.LayerMap().LayerCount(), static_cast<int>(c.top_first.size()));
        for (size_t i = 0; i < c.top_first.size(); ++i) {
            const map::Layer& layer = window.LayerMap().LayerAt(static_cast<int>(i));
            EXPECT_EQ(layer.name, c.top_first[i].name);
            EXPECT_EQ(layer.tag, c.top_first[i].tag);
            EXPECT_EQ(layer.visible, c.top_first[i].visible);
        }
        ASSERT_TRUE(window.g_searchSet);
        EXPECT_EQ(window.g_searchSet->Count(), 1);
        // The sprayer cells that share area with the field, the only ones drawn.
        const bool withSprayer = c.type >= 4;
        ASSERT_EQ(window.g_selectedFeatures.has_value(), withSprayer);
        if (withSprayer) {
            const int cells = LayerNamed("Sprayer").RecordCount();
            EXPECT_GT(window.g_selectedFeatures->Count(), 0);
            // Strictly fewer than the layer's records: the grid has cells that share no area with
            // the field, and a selection that took the whole grid would fail here.
            EXPECT_LT(window.g_selectedFeatures->Count(), cells);
        }
    }
    EXPECT_TRUE(messages_.calls().empty());

    // The symbols are read after the last row, type 99, the one row that has all four layers
    // loaded.
    const map::Symbol fieldSymbol = LayerNamed("Field").symbol;
    EXPECT_EQ(fieldSymbol.SymbolType, map::SymbolTypes::Fill);
    EXPECT_EQ(fieldSymbol.Style, map::FillStyles::LightGray);
    EXPECT_EQ(fieldSymbol.Size, 3);
    EXPECT_EQ(fieldSymbol.Color, 0x008000u);
    EXPECT_TRUE(fieldSymbol.Outline);
    EXPECT_EQ(fieldSymbol.OutlineColor, 0u);
    EXPECT_EQ(LayerNamed("Unit").symbol.Style, map::FillStyles::Cross);
    // Colours keep red in the lowest byte: 0x804000 is red 0x00, green 0x40 and blue 0x80, which
    // the map draws as QColor(0, 64, 128).
    EXPECT_EQ(LayerNamed("Unit").symbol.Color, 0x804000u);
    EXPECT_EQ(LayerNamed("Sprayer").symbol.Style, map::FillStyles::Transparent);
}

TEST_F(MapWindowTest, EntitiesBeingCreatedAreNotLoadedAndANewFieldIsDrawnOnTheCanvas) {
    // The four positions are the field, weed, sprayer and unit lists. Entry 0 is <New> in each;
    // the unit list also has <None> at 1, so its first real set is 2, while the first weed map or
    // sprayer is 1.
    lists_ = {0, 1, 1, 2};
    Window().setEditType(state, 2, true, lists_);
    ASSERT_EQ(LayerNames(), std::vector<std::string>{"blank"});
    // This reference is used only until the next setEditType, which replaces the layers.
    const map::Layer& canvas = Window().LayerMap().LayerAt(0);
    EXPECT_EQ(canvas.tag, 1);
    EXPECT_EQ(canvas.symbol.SymbolType, map::SymbolTypes::Line);
    EXPECT_EQ(canvas.symbol.Style, map::LineStyles::Dash);
    EXPECT_EQ(canvas.symbol.Color, 0xFFFFFFu);
    EXPECT_FALSE(canvas.symbol.Outline);
    EXPECT_EQ(canvas.RecordCount(), 1);
    // With no field layer loaded there is nothing to search with, so the set stays empty.
    EXPECT_FALSE(Window().g_searchSet);

    lists_ = {1, 0, 0, 1};
    Window().setEditType(state, 5, true, lists_);
    EXPECT_EQ(LayerNames(), std::vector<std::string>{"Field"}) << "weed map and sprayer at <New>, units at <None>";
    // The sprayer is at 0 as well, so neither it nor the unit set may appear; the weed map at 1
    // does.
    lists_ = {1, 1, 0, 0};
    Window().setEditType(state, 5, true, lists_);
    EXPECT_EQ(LayerNames(), (std::vector<std::string>{"Weed", "Field"})) << "unit set at <New>";
    EXPECT_TRUE(messages_.calls().empty());
}

// Follows g_searchSet and g_selectedFeatures through loads and removals: removing the field or the
// sprayer layer drops both, removing another layer leaves them, and a load renews them once field
// and sprayer are both present.
TEST_F(MapWindowTest, FindAndRemoveLayerActOnTheTopmostOfTheName) {
    frmMap& window = Window();
    window.setEditType(state, 99, true, lists_);
    // Kept to prove later that a reload selects the same number of cells.
    const int sprayerCells = window.g_selectedFeatures->Count();

    EXPECT_EQ(window.FindLayer("Grid"), -1);
    EXPECT_EQ(window.FindLayer("field"), -1) << "case counts";
    window.RemoveLayer("Grid");
    window.RemoveLayer("field");
    EXPECT_EQ(window.LayerMap().LayerCount(), 4);
    EXPECT_TRUE(window.g_searchSet && window.g_selectedFeatures) << "a name not loaded changes nothing";

    // A second weed layer on top: found and removed first.
    ASSERT_TRUE(window.LoadLayer(7, "Weed", "Field_0", 2, 0, 1, 0, true, true).ok);
    // The extra layer has tag 7 and the field's shapes but the name "Weed", so it takes index 0.
    // After its removal the order is again Sprayer, Unit, Weed, Field, which puts the original
    // weed layer at index 2 with tag 3.
    EXPECT_EQ(window.FindLayer("Weed"), 0);
    window.RemoveLayer("Weed");
    EXPECT_EQ(window.FindLayer("Weed"), 2);
    EXPECT_EQ(window.LayerMap().LayerAt(window.FindLayer("Weed")).tag, 3);

    // A unit layer loaded over the sprayer layer keeps the field's cells highlighted.
    ASSERT_TRUE(window.LoadLayer(5, "Unit", "Unit_0_0", 2, 6, 2, 0x804000, true, true).ok);
    ASSERT_TRUE(window.g_selectedFeatures);
    EXPECT_EQ(window.g_selectedFeatures->Count(), sprayerCells);

    // This takes the second unit layer, loaded on top just above; the first one stays beneath it.
    window.RemoveLayer("Unit");
    EXPECT_TRUE(window.g_searchSet && window.g_selectedFeatures);
    window.RemoveLayer("Field");
    EXPECT_FALSE(window.g_searchSet);
    EXPECT_FALSE(window.g_selectedFeatures);
    // The field now lies above the sprayer layer, and the sets are still renewed, so they don't
    // depend on the order of the two layers.
    ASSERT_TRUE(window.LoadLayer(2, "Field", "Field_0", 2, 8, 3, 0x8000, true, true).ok);
    EXPECT_TRUE(window.g_searchSet && window.g_selectedFeatures) << "both renewed by the next load";
    window.RemoveLayer("Sprayer");
    EXPECT_FALSE(window.g_searchSet);
    EXPECT_FALSE(window.g_selectedFeatures);

    // A set that can't be read gives a failed outcome naming its path, and no half-made layer is
    // left under the name.
    const MapOutcome missing = window.LoadLayer(10, "Grid", "Grid", 2, 8, 2, 0xFF00, true, true);
    EXPECT_FALSE(missing.ok);
    EXPECT_NE(missing.message.find((home_.shape() / "Grid").string()), std::string::npos) << missing.message;
    EXPECT_EQ(window.FindLayer("Grid"), -1);

    window.RemoveAllLayers();
    EXPECT_EQ(window.LayerMap().LayerCount(), 0);
    EXPECT_FALSE(window.g_searchSet);
    EXPECT_TRUE(messages_.calls().empty()) << "the layer operations show nothing themselves";
}

// Shows the two ways a missing set is handled. An edit type puts an empty layer in its place, goes
// on and reports all the missing sets in one box; type 99 stops at the first one and returns the
// text without a box.
TEST_F(MapWindowTest, MissingSetsShowAsEmptyLayersWithOneMessageWhileEditing) {
    for (const char* extension : {".shp", ".shx", ".dbf"}) {
        std::filesystem::remove(Shape(std::string("Weed_0_0") + extension));
        std::filesystem::remove(Shape(std::string("Unit_0_0") + extension));
    }
    EXPECT_TRUE(Window().setEditType(state, 5, false, lists_).ok) << "editing goes on";
    EXPECT_EQ(LayerNames(), (std::vector<std::string>{"Sprayer", "Unit", "Weed", "Field"}));
    EXPECT_EQ(LayerNamed("Weed").RecordCount(), 0);
    EXPECT_EQ(LayerNamed("Unit").RecordCount(), 0);
    // An empty layer still gets its symbol, the same one a loaded unit layer has.
    EXPECT_EQ(LayerNamed("Unit").symbol.Style, map::FillStyles::Cross);
    ASSERT_EQ(messages_.calls().size(), 1u);
    EXPECT_EQ(messages_.calls()[0].title, "Map");
    // The lines come in loading order, which is from the bottom layer up: the weed map before the
    // units. One line is written per missing set, joined by a newline.
    EXPECT_EQ(messages_.last(), "The shapefile set " + Shape("Weed_0_0").string() + " was not found.\nThe shapefile set " +
                                    Shape("Unit_0_0").string() + " was not found.");

    // The hidden holder stops at the first set it cannot read and hands it to its caller.
    messages_.clear();
    const MapOutcome hidden = Window().setEditType(state, 99, true, lists_);
    EXPECT_FALSE(hidden.ok);
    EXPECT_EQ(hidden.message, "The shapefile set " + Shape("Weed_0_0").string() + " was not found.");
    // Only the field was loaded before the weed map failed. The unit and sprayer layers, which
    // come later, were never tried.
    EXPECT_EQ(LayerNames(), std::vector<std::string>{"Field"});
    EXPECT_TRUE(messages_.calls().empty());

    // The canvas is made alike when its files are gone.
    for (const char* extension : {".shp", ".shx", ".dbf"}) std::filesystem::remove(Shape(std::string("blank") + extension));
    lists_.FieldCombo = 0;
    Window().setEditType(state, 2, true, lists_);
    EXPECT_EQ(LayerNames(), std::vector<std::string>{"blank"});
    EXPECT_EQ(LayerNamed("blank").RecordCount(), 1);
    // The canvas made in memory has a fixed extent 1000 wide and a single record, so a new field
    // can be drawn without the blank files.
    EXPECT_EQ(LayerNamed("blank").Extent().Width(), 1000);
    EXPECT_TRUE(messages_.calls().empty());
}

// What UpdateToolbar leaves, for every edit type: the enabled buttons and the one pressed.
TEST_F(MapWindowTest, ToolbarStatesFollowTheEditTypeTheShapesAndTheTool) {
    const char* keys[] = {"Save", "Cancel", "Select", "Polygon", "Circle", "Rectangle", "Delete", "Split"};
    // Example: "01011100" for a new field enables Cancel, Polygon, Circle and Rectangle, and
    // leaves Save off while there is no shape. Delete and Split are off in every row. The
    // notCreated flag and the shapes are separate inputs: a new field that already has a shape
    // gets the buttons of an existing one, but the Arrow pointer.
    const struct {
        const char* name;
        int16_t type;
        bool notCreated;
        bool withShapes;
        const char* enabled;  // one letter per key above: 1 enabled, 0 disabled
        const char* pressed;
        Pointer pointer;
    } cases[] = {
        {"new field", 2, true, false, "01011100", "Polygon", Pointer::Cross},
        {"existing field", 2, false, true, "11100000", "Select", Pointer::Cross},
        {"new field with a shape already", 2, true, true, "11100000", "Select", Pointer::Arrow},
        {"existing weed map", 3, false, true, "11111100", "Select", Pointer::Cross},
        {"new weed map", 3, true, false, "11011100", "Polygon", Pointer::Cross},
        {"sprayer grid", 4, true, true, "11000000", "Select", Pointer::Arrow},
        {"existing unit set", 5, false, true, "11111100", "Select", Pointer::Cross},
        {"new unit set", 5, true, false, "11011100", "Polygon", Pointer::Cross},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FieldRecord& field = Field();
        // All three collections are emptied for each row, because the field record outlives the
        // window and would carry the shapes of the row before.
        field.Shapes = ShapeCollection();
        field.Weeds[0].Shapes = ShapeCollection();
        field.Units[0].Shapes = ShapeCollection();
        if (c.withShapes) {
            field.Shapes.Add(std::make_shared<map::Rectangle>(0, 1, 2, 0));
            field.Weeds[0].Shapes.Add(std::make_shared<map::Rectangle>(0.2, 0.8, 0.6, 0.4));
            field.Units[0].Shapes.Add(std::make_shared<map::Rectangle>(0, 1, 0.6, 0));
        }
        frmMap& window = Window();
        window.setEditType(state, c.type, c.notCreated, lists_);
        for (size_t k = 0; k < std::size(keys); ++k) {
            EXPECT_EQ(window.Button(keys[k])->isEnabled(), c.enabled[k] == '1') << keys[k];
            // Requires exactly one pressed button among the eight. For the sprayer grid that is
            // Select, although it is disabled.
            EXPECT_EQ(window.Button(keys[k])->isChecked(), std::string(keys[k]) == c.pressed) << keys[k];
        }
        EXPECT_FALSE(window.Button("Edit")->isVisible());
        // The pointer belonging to the tool is held apart from the one the map widget shows at the
        // moment, so the two can differ here.
        EXPECT_EQ(window.ToolPointer(), c.pointer);
        EXPECT_EQ(window.mapMain->GetMousePointer(), Pointer::Arrow) << "reset by LoadLayers, the last step";
        EXPECT_EQ(window.cursor().shape(), Qt::ArrowCursor) << "the busy state has ended";
        forms::UnloadAll();
    }
}

TEST_F(MapWindowTest, ToolbarHoldsItsButtonsInOrderWithLabelsImagesAndTips) {
    frmMap& window = Window();
    QStringList shown;
    for (QAction* action : window.tbrMain->actions())
        shown << (action->isSeparator() ? QString("|") : action->objectName());
    EXPECT_EQ(shown.join(","), "Save,Cancel,|,Select,Polygon,Circle,Rectangle,Edit,Delete,Split");
    for (QAction* action : window.tbrMain->actions()) {
        if (action->isSeparator()) continue;
        SCOPED_TRACE(action->objectName().toStdString());
        EXPECT_EQ(action->text(), action->objectName());
        EXPECT_FALSE(action->icon().isNull());
        // The images are keyed by the button's object name, so renaming a button means renaming
        // its image too.
        EXPECT_EQ(window.imlToolbarIcons.count(action->objectName()), 1u);
        // An action has no text position of its own; that belongs to the tool button the toolbar
        // made for it.
        auto* button = qobject_cast<QToolButton*>(window.tbrMain->widgetForAction(action));
        ASSERT_TRUE(button);
        EXPECT_EQ(button->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
    }
    EXPECT_EQ(window.Button("Circle")->toolTip(), "Draw Circle");
    EXPECT_EQ(window.Button("Rectangle")->toolTip(), "Draw Rectangle");
    EXPECT_EQ(window.windowTitle(), "Map");
}

// The values are chosen to show rounding and cutting: a size and an organic matter that end in a
// half, and a sprayer whose width and length aren't multiples of 10.
TEST_F(MapWindowTest, FramesShowTheChosenEntityOfTheEditType) {
    FieldRecord& field = Field();
    field.Name = "North 40";
    field.Size = 40.5;
    field.PctOM = 2.25;
    field.Weeds[0].Name = "Spring count";
    field.Sprayers[0] = {"Boom", 35, 75, 45};
    field.Units[0].Name = "Zones";
    field.Units[0].UseTactics = true;
    // The frame is a pointer to member, since a new window is loaded for each row. It is null for
    // type 99, which shows no frame.
    const struct {
        int16_t type;
        QGroupBox* frmMap::*frame;
        const char* caption;
    } cases[] = {
        {2, &frmMap::FieldFrame, "Field"},
        {3, &frmMap::WeedFrame, "Weed Population"},
        {4, &frmMap::SprayerFrame, "Patch Spraying Grid"},
        {5, &frmMap::UnitsFrame, "Management Units"},
        {99, nullptr, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        frmMap& window = Window();
        window.setEditType(state, c.type, false, lists_);
        // isHidden is asked rather than isVisible, because a child of a window that hasn't been
        // shown is never visible. The test of c.frame comes first so that a null member pointer
        // isn't followed.
        for (QGroupBox* frame : {window.FieldFrame, window.WeedFrame, window.SprayerFrame, window.UnitsFrame})
            EXPECT_EQ(!frame->isHidden(), c.frame && frame == window.*c.frame) << frame->objectName().toStdString();
        if (c.frame) {
            EXPECT_EQ((window.*c.frame)->title().toStdString(), c.caption);
        }
        switch (c.type) {
            case 2:
                EXPECT_EQ(window.FieldNameText->text(), "North 40");
                // Halves round away from zero: 40.5 shows as 41, and 2.25 below as 2.3. Rounding
                // to even would give 40 and 2.2.
                EXPECT_EQ(window.SizeText->text(), "41");
                EXPECT_EQ(window.OrganicText->text(), "2.3");
                EXPECT_FALSE(window.FieldNameText->isEnabled());
                EXPECT_FALSE(window.SizeText->isEnabled());
                EXPECT_TRUE(window.SoilCombo->isHidden());
                EXPECT_TRUE(window.OrganicText->isHidden());
                EXPECT_EQ(window.SizeUnitLabel->text(), "ac");
                break;
            case 3:
                EXPECT_EQ(window.WeedNameText->text(), "Spring count");
                EXPECT_TRUE(window.DensityOption->isChecked());
                EXPECT_FALSE(window.PressureOption->isChecked());
                EXPECT_FALSE(window.DensityOption->isEnabled());
                EXPECT_EQ(window.WeedNameLabel->text(), "Weed Population :");
                EXPECT_EQ(window.UniformWeedCommand->text(), "Uniform weed distributions");
                break;
            case 4:
                // 40.5 ac x 43560 / (35 ft x 3000) = 16.8: rows of at least 20 ft; cut to 10 ft cells.
                EXPECT_EQ(window.SprayerText->text(), "Boom");
                EXPECT_EQ(window.SprayerText->maxLength(), 50);
                // The record's 35 ft is cut down to 30, and its length of 75 ft to 70. The
                // direction of 45 isn't changed, and the spin box holds the same value.
                EXPECT_EQ(window.WidthMask->text(), "30");
                EXPECT_EQ(window.LengthMask->text(), "70");
                EXPECT_EQ(window.RowDirMask->text(), "45");
                EXPECT_EQ(window.UpDown1->value(), 45);
                // The computed 16.8 goes up to the next multiple of 10, unlike the width and
                // length, which go down.
                EXPECT_EQ(window.MinRowLength(), 20);
                EXPECT_EQ(window.WidthLabel->text(), "Sprayer Width (grid cell width) :");
                EXPECT_EQ(window.LengthLabel->text(), "Length of Row (grid cell length) :");
                EXPECT_EQ(window.RowDirLabel->text(), "Rotation for Row Direction :");
                EXPECT_TRUE(window.UpdateTimer->isActive()) << "filling the boxes arms the regeneration";
                break;
            case 5:
                EXPECT_EQ(window.UnitsText->text(), "Zones");
                EXPECT_FALSE(window.UnitsText->isEnabled());
                EXPECT_TRUE(window.UniformUnitCommand->isEnabled());
                EXPECT_EQ(window.UniformUnitCommand->text(), "Tactic Outside Management Units");
                break;
        }
        forms::UnloadAll();
    }
    field.Units[0].UseTactics = false;
    Window().setEditType(state, 5, false, lists_);
    // The command follows UseTactics: it was enabled above with the same unit set while the flag
    // was true.
    EXPECT_FALSE(Window().UniformUnitCommand->isEnabled());
}

// The map fills the window under the frame, a gap below it, with margins at the right and
// the bottom; a window asked to be smaller than that keeps the frame whole and a small map.
TEST_F(MapWindowTest, MapFollowsTheWindowsSizeAndTheWindowKeepsTheFrameWhole) {
    const struct {
        int16_t type;
        int width, height;
        bool least;  // smaller than the window can be
    } cases[] = {
        {4, 900, 640, false}, {2, 1200, 400, false}, {99, 640, 480, false},
        {4, 6, 640, true},    {4, 900, 10, true},    {3, 6, 10, true},    {99, 900, 20, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.type) + " " + std::to_string(c.width) + "x" + std::to_string(c.height));
        frmMap& window = Window();
        window.setEditType(state, c.type, false, lists_);
        window.show();
        window.resize(c.width, c.height);
        QApplication::processEvents();
        // Posted layout events run first and the layout is then forced, so that the geometry read
        // below belongs to the new size.
        window.layout()->activate();
        const QRect map = window.mapMain->geometry();
        const int dpi = window.logicalDpiX();
        // Margins are given in twips, 1440 to the inch. At 96 dpi, 50 becomes 3 pixels, 100
        // becomes 7 and 200 becomes 13. The width uses px(100) as one value, since twice px(50)
        // would be 6 and a pixel off.
        auto px = [dpi](int twips) { return static_cast<int>(std::lround(twips * dpi / 1440.0)); };
        const QWidget* frame = nullptr;
        for (QWidget* f : {static_cast<QWidget*>(window.FieldFrame), static_cast<QWidget*>(window.WeedFrame),
                           static_cast<QWidget*>(window.SprayerFrame)})
            if (!f->isHidden()) frame = f;
        // QRect::bottom() is the last row inside the rectangle, so 1 is added to get the first row
        // below it. Without a frame the map starts right under the toolbar, with no gap.
        const int top = frame ? frame->geometry().bottom() + 1 + px(100) : window.tbrMain->geometry().bottom() + 1;
        EXPECT_EQ(map.left(), px(50));
        EXPECT_EQ(map.top(), top);
        EXPECT_EQ(map.width(), window.width() - px(100));
        EXPECT_EQ(map.bottom() + 1, window.height() - px(200));
        if (frame) {
            EXPECT_GE(frame->geometry().top(), window.tbrMain->geometry().bottom());
            EXPECT_EQ(frame->size(), frame->sizeHint()) << "the frame shows whole";
            EXPECT_LE(frame->geometry().right(), window.width());
        }
        if (c.least) {
            // expandedTo takes the larger value in each direction. When 6 by 640 is asked for, the
            // width rises to the minimum, while the height stays 640 unless the minimum is
            // greater.
            EXPECT_EQ(window.size(), window.minimumSize().expandedTo(QSize(c.width, c.height)));
            EXPECT_GE(std::min(map.width(), map.height()), 100);
        }
        forms::UnloadAll();
    }
}

TEST_F(MapWindowTest, TheEditorOpensMaximisedAndModalAndGivesItsResult) {
    Window().setEditType(state, 3, false, lists_);
    QWidget owner;
    bool maximised = false, modal = false;
    // The handler stands in for the modal loop: it gets the window while it is shown and presses a
    // button. The assertions come after ShowEditor returns, since the handler only records what it
    // saw.
    forms::SetModalHandler([&](QWidget& shown) {
        maximised = shown.windowState().testFlag(Qt::WindowMaximized);
        modal = shown.parentWidget() == &owner;
        shown.findChild<QAction*>("Save")->trigger();
        return 0;
    });
    // The result follows the button and not the handler's return value: Save with 0 gives true,
    // and Cancel further down with 1 gives false.
    EXPECT_TRUE(frmMap::ShowEditor(&owner));
    EXPECT_TRUE(maximised);
    EXPECT_TRUE(modal);
    // Runs the events left by Save before asking whether the window is still loaded.
    QApplication::processEvents();
    EXPECT_FALSE(forms::IsLoaded<frmMap>()) << "Save unloads the window";
    EXPECT_FALSE(Window().frmResultOk) << "a fresh load starts with False";

    Window().setEditType(state, 3, false, lists_);
    forms::SetModalHandler([](QWidget& shown) {
        shown.findChild<QAction*>("Cancel")->trigger();
        return 1;
    });
    EXPECT_FALSE(frmMap::ShowEditor(nullptr));

    Window().setEditType(state, 3, false, lists_);
    forms::SetModalHandler([](QWidget& shown) {
        shown.close();
        return 1;
    });
    EXPECT_FALSE(frmMap::ShowEditor(nullptr)) << "the close box";
    QApplication::processEvents();
    EXPECT_FALSE(forms::IsLoaded<frmMap>());
}

TEST_F(MapWindowTest, TheMapDrawsItsLayersAndTheFieldsSprayerCells) {
    frmMap& window = Shown(4);
    const QImage image = window.mapMain->Image();
    ASSERT_FALSE(image.isNull());

    int green = 0, black = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            green += c == QColor(0, 128, 0);
            black += c == QColor(Qt::black);
        }
    // At least a fiftieth of the image must be exactly this green; for 900 by 500 pixels that
    // means more than 9000.
    EXPECT_GT(green, image.width() * image.height() / 50) << "the stipple of the field and the patches";
    // Inside the field away from the patches: the black lines of the sprayer cells drawn over it.
    const auto& cells = *window.g_selectedFeatures;
    // A copy is walked because MoveFirst moves the set's cursor, and the window's own set must not
    // be disturbed.
    map::RecordSet walk = cells;
    walk.MoveFirst();
    const auto shape = std::get<map::ShapePtr>(walk.FieldValue("Shape"));
    const map::Bounds cell = shape->Extent();
    // Worked out before the field is removed below. That removal drops g_selectedFeatures, which
    // cells refers to, so neither may be used afterwards.
    const QPointF corner = window.mapMain->ToPixel({cell.minX, cell.maxY});
    bool outlined = false;
    // Looks at the 3 by 3 pixels around the corner, since ToPixel gives fractions that int() cuts
    // off and the line may fall one pixel away.
    for (int dx = -1; dx <= 1; ++dx)
        for (int dy = -1; dy <= 1; ++dy)
            outlined |= qGray(image.pixel(int(corner.x()) + dx, int(corner.y()) + dy)) < 80;
    EXPECT_TRUE(outlined) << "a sprayer cell's corner";
    EXPECT_GT(black, 0);

    // The sprayer layer itself is hidden: without the field its cells are not drawn.
    window.RemoveLayer("Field");
    window.mapMain->Refresh();
    const QImage bare = window.mapMain->Image();
    bool drawn = false;
    for (int dx = -1; dx <= 1; ++dx)
        for (int dy = -1; dy <= 1; ++dy) drawn |= qGray(bare.pixel(int(corner.x()) + dx, int(corner.y()) + dy)) < 80;
    EXPECT_FALSE(drawn);
}

TEST_F(MapWindowTest, UnitsAreHatchedInTheirColourOverTheField) {
    frmMap& window = Shown(5);
    const QImage image = window.mapMain->Image();
    // Inside unit 1 (x 0 to 0.6) the hatching, outside every unit and patch the field's stipple only.
    auto share = [&](map::XY from, map::XY to, const QColor& colour) {
        // Map y grows upwards and pixel y downwards, so the two corners give a rectangle of
        // negative height; normalized() turns it round before the loops.
        const QRect area = QRectF(window.mapMain->ToPixel(from), window.mapMain->ToPixel(to)).normalized().toRect();
        int hits = 0;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x) hits += image.pixelColor(x, y) == colour;
        // The loops include the last row and column, so they visit exactly width times height
        // pixels and the share lies between 0 and 1.
        return double(hits) / (area.width() * area.height());
    };
    const QColor hatch(0, 64, 128), stipple(0, 128, 0);
    EXPECT_GT(share({0.05, 0.15}, {0.15, 0.35}, hatch), 0.05);
    // This area starts at x 0.8, to the right of unit 1's edge at 0.6, so not one pixel of the
    // hatching is allowed.
    EXPECT_EQ(share({0.8, 0.15}, {1.0, 0.35}, hatch), 0);
    EXPECT_GT(share({0.8, 0.15}, {1.0, 0.35}, stipple), 0.05);
}

// The window's map widget turns presses into map units wherever the layout puts it.
TEST_F(MapWindowTest, ShapesTrackedOnTheMapComeInMapUnits) {
    frmMap& window = Shown(5);
    map::MapWidget& mapMain = *window.mapMain;
    std::shared_ptr<const map::Rectangle> rectangle;
    mapMain.TrackRectangle([&](std::shared_ptr<const map::Rectangle> r) { rectangle = std::move(r); });
    // The drag goes from the top left to the bottom right corner in map units, so its ends give
    // Left, Top, Right and Bottom directly.
    const QPoint from = mapMain.ToPixel({0.5, 0.8}).toPoint(), to = mapMain.ToPixel({1.5, 0.2}).toPoint();
    QTest::mousePress(&mapMain, Qt::LeftButton, {}, from);
    QTest::mouseMove(&mapMain, to);
    QTest::mouseRelease(&mapMain, Qt::LeftButton, {}, to);
    ASSERT_TRUE(rectangle);
    // The size of one pixel in map units, used as the tolerance because toPoint() rounds the
    // positions. At 400 pixels to the unit it is 0.0025.
    const double pixel = 1.0 / (mapMain.ToPixel({1, 0}).x() - mapMain.ToPixel({0, 0}).x());
    EXPECT_NEAR(rectangle->Left(), 0.5, pixel);
    EXPECT_NEAR(rectangle->Top(), 0.8, pixel);
    EXPECT_NEAR(rectangle->Right(), 1.5, pixel);
    EXPECT_NEAR(rectangle->Bottom(), 0.2, pixel);

    std::shared_ptr<const map::Polygon> polygon;
    mapMain.TrackPolygon([&](std::shared_ptr<const map::Polygon> p) { polygon = std::move(p); });
    const map::XY corners[] = {{0.2, 0.2}, {1.0, 0.2}, {0.6, 0.9}};
    for (const map::XY& corner : corners) QTest::mouseClick(&mapMain, Qt::LeftButton, {}, mapMain.ToPixel(corner).toPoint());
    // The double click ends the polygon on the corner already clicked. Just three points are
    // expected, so the repeated clicks add none, and the ring isn't closed by repeating its first
    // point.
    QTest::mouseDClick(&mapMain, Qt::LeftButton, {}, mapMain.ToPixel(corners[2]).toPoint());
    ASSERT_TRUE(polygon);
    ASSERT_EQ(polygon->Parts().at(0).size(), 3u);
    for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR(polygon->Parts()[0][k].x, corners[k].x, pixel);
        EXPECT_NEAR(polygon->Parts()[0][k].y, corners[k].y, pixel);
    }
}

// The two busiest edit types as a person sees them; saved when SCREENSHOT_DIR names a folder.
TEST_F(MapWindowTest, WeedMapAndSprayerGridWindowsLookRight) {
    for (int16_t type : {int16_t(3), int16_t(4)}) {
        frmMap& window = Shown(type, 1000, 700);
        const QImage shot = window.grab().toImage();
        QGroupBox* frame = type == 3 ? window.WeedFrame : window.SprayerFrame;
        EXPECT_GE(frame->width(), frame->sizeHint().width()) << "the frame shows whole";
        EXPECT_GT(window.mapMain->height(), 300);
        window.resize(640, 420);
        // Lets the layout follow the smaller size before the second picture is taken and the frame
        // is measured.
        QApplication::processEvents();
        const QImage small = window.grab().toImage();
        EXPECT_GE(frame->width(), frame->sizeHint().width()) << "the frame shows whole in a small window";
        EXPECT_GT(window.mapMain->height(), 150);
        // Without the variable getenv returns null and no picture is written, but the size checks
        // still count. With it, each type gives two files, for example frmMap_type3.png and
        // frmMap_type3_small.png.
        if (const char* folder = std::getenv("SCREENSHOT_DIR")) {
            const QString base = QString("%1/frmMap_type%2").arg(QString::fromLocal8Bit(folder)).arg(type);
            EXPECT_TRUE(shot.save(base + ".png"));
            EXPECT_TRUE(small.save(base + "_small.png"));
        }
        forms::UnloadAll();
    }
}

}  // namespace
