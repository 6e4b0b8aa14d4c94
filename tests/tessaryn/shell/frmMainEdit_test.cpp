/*
 * Clicks the scenario window's Edit buttons for fields, weed maps, sprayer grids and unit sets,
 * with doubles in place of the property dialogs and the map window, and checks which edits stay in
 * the workspace and which are undone. With "<New>" chosen, a click adds an entity, shows its
 * dialog and, after Continue, prepares and shows the map; with an existing entity it goes straight
 * to the map. Helpers that switch on EntityKind read the count, the choice and the content, so one
 * table of cases serves the four kinds. The doubles are handed over to the window, so a new window
 * needs new ones.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "ScenarioWindowFixture.h"
#include "platform/map/Shape.h"

namespace {

namespace fs = std::filesystem;
using namespace shelltest;
using modEntityEdit::EntityKind;
using testsupport::WriteFile;

// The map window as a test plays it: records each preparation and the list position its layers
// would be loaded from, makes `edit` while it is shown and answers `save`.
class MapDouble : public MapWindow {
public:
    MapOutcome setEditType(modWorkspace::WorkspaceState&, int16_t editTypeIn, bool notCreated,
                           const ScenarioListPositions& given) override {
        // Recorded even when `outcome` refuses, so a test can tell a map that was prepared and
        // refused from one that was never asked for.
        prepared.push_back({editTypeIn, notCreated});
        lists.push_back(given);
        return outcome;
    }
    bool ShowModal(QWidget& owner) override {
        EXPECT_EQ(owner.objectName(), "frmMain");
        ++shown;
        if (edit) edit();
        return save;
    }
    std::vector<std::pair<int16_t, bool>> prepared;
    std::vector<ScenarioListPositions> lists;
    int shown = 0;
    std::function<void()> edit;
    // False unless a test sets it, so a shown map window is left without Save by default and the
    // command has to undo the edit.
    bool save = false;
    MapOutcome outcome;
};

// The position of the kind's list among the list positions.
int ListPosition(const ScenarioListPositions& lists, EntityKind kind) {
    switch (kind) {
        case EntityKind::Field: return lists.FieldCombo;
        case EntityKind::WeedMap: return lists.WeedCombo;
        case EntityKind::SprayerGrid: return lists.SprayerCombo;
        case EntityKind::UnitSet: return lists.UnitsCombo;
    }
    // Reached only by a value outside the four kinds; -1 is no position in a list, where 0 is
    // "<New>".
    return -1;
}

// A property dialog as a test plays it: `input` stores what the person typed, `ok` is Continue.
class DialogDouble : public EntityDialog {
public:
    bool ShowModal(QWidget& owner) override {
        EXPECT_EQ(owner.objectName(), "frmMain");
        ++shown;
        if (input) input();
        return ok;
    }
    int shown = 0;
    std::function<void()> input;
    bool ok = false;
};

// One row for each kind: the object names by which its list and Edit button are found in the
// window, and the number the map window must receive as its edit type.
struct Kind {
    EntityKind kind;
    const char* list;
    const char* button;
    int16_t editType;
};
// The order matters to the test of the default windows, which expects the dialogs and maps to
// appear in this sequence.
const Kind kKinds[] = {{EntityKind::Field, "FieldCombo", "EditFieldCommand", 2},
                       {EntityKind::WeedMap, "WeedCombo", "EditWeedCommand", 3},
                       {EntityKind::SprayerGrid, "SprayerCombo", "EditSprayerCommand", 4},
                       {EntityKind::UnitSet, "UnitsCombo", "EditUnitsCommand", 5}};

// The corners run from (left, 0) to (left + size, size), so Square(100, 5) covers x 100 to 105 and
// y 0 to 5. Each call makes a new object, and two equal squares still differ for ShapesText.
map::ShapePtr Square(double left, double size) {
    return std::make_shared<map::Rectangle>(left, size, left + size, 0);
}

// A field must be chosen: with CurrentField at -1 the cast gives an index far outside Fields. The
// reference points into the vector, so callers fetch it again instead of keeping it while a field
// may be added.
FieldRecord& Current(modWorkspace::WorkspaceState& s) { return s.Fields[static_cast<size_t>(s.CurrentField)]; }

// How many entities of the kind there are, and the index that chooses one.
int16_t Count(modWorkspace::WorkspaceState& s, EntityKind kind) {
    switch (kind) {
        case EntityKind::Field: return s.Fields_Count;
        case EntityKind::WeedMap: return Current(s).Weeds_Count;
        case EntityKind::SprayerGrid: return Current(s).Sprayers_Count;
        case EntityKind::UnitSet: return Current(s).Units_Count;
    }
    return 0;
}

// The index counts from 0 and is -1 when no entity is chosen. The list position is one higher, or
// two higher for unit sets, whose list starts with "<New>" and "<None>": Zones has index 0 and
// position 2.
int16_t Chosen(modWorkspace::WorkspaceState& s, EntityKind kind) {
    switch (kind) {
        case EntityKind::Field: return s.CurrentField;
        case EntityKind::WeedMap: return Current(s).Weeds_Selected;
        case EntityKind::SprayerGrid: return Current(s).Sprayers_Selected;
        case EntityKind::UnitSet: return Current(s).Units_Selected;
    }
    return 0;
}

// Writes the addresses, not the coordinates, so two texts agree only if the collections hold the
// same objects in the same order. A roll-back that put back equal copies would be noticed.
std::string ShapesText(const ShapeCollection& shapes) {
    std::ostringstream text;
    for (const map::ShapePtr& shape : shapes) text << shape.get() << ",";
    return text.str();
}

// Everything of the chosen entity that the dialog or the map window may change, the shape
// objects by identity.
std::string State(modWorkspace::WorkspaceState& s, EntityKind kind) {
    std::ostringstream text;
    // Used as a vector index below without a check, so an entity of the kind must be chosen when
    // State is called.
    const int16_t i = Chosen(s, kind);
    switch (kind) {
        case EntityKind::Field: {
            const FieldRecord& field = s.Fields[static_cast<size_t>(i)];
            text << field.Name << "|" << field.SizeMult << "|" << ShapesText(field.Shapes);
            break;
        }
        case EntityKind::WeedMap: {
            const WeedMapRecord& weeds = Current(s).Weeds[static_cast<size_t>(i)];
            text << weeds.Name << "|" << weeds.WeedPatchesCount << "|" << weeds.CurrentPatch << "|";
            for (const WeedPatchRecord& patch : weeds.Patches) text << patch.Area << ":" << patch.Weed1.WeedIndex << ",";
            text << "|" << ShapesText(weeds.Shapes);
            break;
        }
        case EntityKind::SprayerGrid: {
            const SprayerGridRecord& grid = Current(s).Sprayers[static_cast<size_t>(i)];
            text << grid.Name << "|" << grid.CellWidth << "|" << grid.CellLength << "|" << grid.RowDir;
            break;
        }
        case EntityKind::UnitSet: {
            const UnitSetRecord& units = Current(s).Units[static_cast<size_t>(i)];
            text << units.Name << "|" << units.UnitsPolysCount << "|" << units.CurrentPoly << "|";
            for (const UnitPolyRecord& unit : units.Polys) text << unit.Size << ":" << unit.TacticId << ",";
            text << "|" << ShapesText(units.Shapes);
            break;
        }
    }
    return text.str();
}

// What the map window does to the chosen entity while it is open.
void EditInMap(modWorkspace::WorkspaceState& s, EntityKind kind) {
    const size_t i = static_cast<size_t>(Chosen(s, kind));
    switch (kind) {
        case EntityKind::Field:
            s.Fields[i].Shapes.Add(Square(100, 5));
            s.Fields[i].SizeMult = 7;
            break;
        case EntityKind::WeedMap: {
            WeedMapRecord& weeds = Current(s).Weeds[i];
            weeds.Shapes.Add(Square(100, 5));
            // Sized from the count, not from the vector, so the new patch lands right behind the
            // counted ones. With 2 patches the vector becomes 3 long, the new patch has index 2,
            // CurrentPatch becomes 2 and the count 3.
            weeds.Patches.resize(static_cast<size_t>(weeds.WeedPatchesCount) + 1);
            weeds.Patches.back().Area = 2.5;
            weeds.Patches.back().Weed1.WeedIndex = 3;
            weeds.CurrentPatch = weeds.WeedPatchesCount++;
            // An older patch is changed as well as a new one added, so an undo that only dropped
            // the addition would fail the comparison. In a map that had no patches this is the new
            // patch itself.
            weeds.Patches[0].Weed1.WeedIndex = 4;
            break;
        }
        case EntityKind::SprayerGrid: {
            SprayerGridRecord& grid = Current(s).Sprayers[i];
            grid = {"Renamed grid", 40, 80, 45};
            break;
        }
        case EntityKind::UnitSet: {
            UnitSetRecord& units = Current(s).Units[i];
            units.Shapes.Add(Square(100, 5));
            // Brings the vector to the counted length first, so that the unit pushed next gets the
            // index UnitsPolysCount, which CurrentPoly then takes.
            units.Polys.resize(static_cast<size_t>(units.UnitsPolysCount));
            // Tactic 5 is used by no unit that Fresh sets up, so its mark later shows whether this
            // drawn unit was kept.
            units.Polys.push_back({1.5, 5});
            units.Polys[0].Size = 8.5;
            units.CurrentPoly = units.UnitsPolysCount++;
            break;
        }
    }
}

// The scenario window over the two fields of kTwoFields, North chosen, with shapes, patches and
// units in memory; the map window and the four dialogs played by the test.
class EditCommands : public ScenarioWindow {
protected:
    void SetUp() override {
        // The base must come first: it installs the answers to the start-up windows, which Start
        // in Fresh already needs.
        ScenarioWindow::SetUp();
        Fresh();
    }

    // Can be called again within a test to begin anew. The workspace file has to be written before
    // Start reads it, and the doubles can be installed only once the window exists.
    void Fresh() {
        window.reset();
        WriteFile(Ini(), kTwoFields);
        Start();
        auto map = std::make_unique<MapDouble>();
        // The raw pointer is taken before the move, since ownership goes to the window; it is good
        // only until that window is reset.
        mapWindow = map.get();
        window->SetMapWindow(std::move(map));
        for (const Kind& k : kKinds) {
            auto dialog = std::make_unique<DialogDouble>();
            dialogs[static_cast<size_t>(k.kind)] = dialog.get();
            window->SetEntityDialog(k.kind, std::move(dialog));
        }
        // The workspace file gives only names, counts and selections, so the content an undo must
        // restore is put into memory after the start.
        FieldRecord& north = S().Fields[0];
        north.Shapes.Add(Square(0, 50));
        north.SizeMult = 0.25;
        for (WeedMapRecord& weeds : north.Weeds) {
            weeds.Shapes.Add(Square(1, 2));
            weeds.Patches.resize(2);
            weeds.Patches[1].Area = 1;
            weeds.WeedPatchesCount = 2;
        }
        UnitSetRecord& zones = north.Units[0];
        zones.Shapes.Add(Square(1, 3));
        zones.Polys = {{9, 0}, {1, 2}};
        zones.UnitsPolysCount = 2;
        // Cleared so that a mark found after a command was set by that command and not by the
        // start.
        for (TacticRecord& tactic : S().CurrentScenario.ScenarioTactics) tactic.Selected = false;
    }

    DialogDouble& Dialog(EntityKind kind) { return *dialogs[static_cast<size_t>(kind)]; }

    MapDouble* mapWindow = nullptr;
    // Indexed by the numeric value of EntityKind, so the four kinds must have the values 0 to 3.
    std::array<DialogDouble*, 4> dialogs{};
};

// Runs 4 kinds through 5 cases, each from a fresh window. The property dialog belongs to new
// entities only, so dialogOk has no effect in the two cases with an existing one.
TEST_F(EditCommands, KeepOrUndoEachKindOfEntity) {
    struct Case {
        const char* name;
        bool creating;
        bool dialogOk;
        bool mapSaves;
    };
    const Case cases[] = {
        {"new, Continue, Save", true, true, true},      {"new, Continue, Cancel", true, true, false},
        {"new, Cancel", true, false, false},             {"existing, Save", false, true, true},
        {"existing, Cancel", false, true, false},
    };
    for (const Kind& k : kKinds) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(k.list) + ": " + c.name);
            Fresh();
            QComboBox* list = List(k.list);
            // kTwoFields leaves "<None>" chosen for unit sets, which cannot be edited; position 2
            // is Zones. A creating case moves on to "<New>" in the next step.
            if (k.kind == EntityKind::UnitSet) list->setCurrentIndex(2);
            if (c.creating) list->setCurrentIndex(0);
            const QStringList itemsBefore = Items(list);
            const int positionBefore = list->currentIndex();
            const int16_t countBefore = Count(S(), k.kind);
            // A creating case has no chosen entity yet, so State would index with -1; there the
            // count and the list are compared instead.
            const std::string before = c.creating ? "" : State(S(), k.kind);
            std::string edited;

            DialogDouble& dialog = Dialog(k.kind);
            dialog.ok = c.dialogOk;
            dialog.input = [&] {
                // The command adds and selects the entity before it shows the dialog, so the
                // dialog can write straight into the workspace. The new index equals the old
                // count: with 2 weed maps it is 2.
                EXPECT_EQ(Count(S(), k.kind), countBefore + 1) << "added before the dialog shows";
                EXPECT_EQ(Chosen(S(), k.kind), countBefore);
                if (k.kind == EntityKind::Field)
                    S().Fields[static_cast<size_t>(S().CurrentField)].Name = "Typed";
                else if (k.kind == EntityKind::WeedMap)
                    Current(S()).Weeds.back().Name = "Typed";
                else if (k.kind == EntityKind::SprayerGrid)
                    Current(S()).Sprayers.back().Name = "Typed";
                else
                    Current(S()).Units.back().Name = "Typed";
            };
            mapWindow->save = c.mapSaves;
            mapWindow->edit = [&] {
                EXPECT_EQ(list->currentIndex(), c.creating ? 0 : positionBefore) << "the list still shows \"<New>\"";
                EditInMap(S(), k.kind);
                // Taken while the map is still open, so that the state after the command can be
                // compared with exactly what Save should keep and Cancel should undo.
                edited = State(S(), k.kind);
            };

            Command(k.button)->click();
            EXPECT_EQ(dialog.shown, c.creating ? 1 : 0);
            // Only a new entity whose dialog was cancelled never gets as far as the map.
            const bool mapOpened = !c.creating || c.dialogOk;
            // Comparing the whole record also proves that the map was prepared no more than once,
            // with the kind's own edit type and the flag for a new entity.
            EXPECT_EQ(mapWindow->prepared,
                      (mapOpened ? std::vector<std::pair<int16_t, bool>>{{k.editType, c.creating}}
                                 : std::vector<std::pair<int16_t, bool>>{}));
            EXPECT_EQ(mapWindow->shown, mapOpened ? 1 : 0);
            // A new entity's list still shows "<New>", so the map leaves out its layer.
            if (mapOpened) {
                EXPECT_EQ(ListPosition(mapWindow->lists.back(), k.kind), c.creating ? 0 : positionBefore);
            }

            if (c.creating && c.mapSaves) {
                // A sprayer grid takes the name in the map window's box.
                EXPECT_EQ(Items(list), itemsBefore + QStringList{k.kind == EntityKind::SprayerGrid ? "Renamed grid" : "Typed"});
                // The new entity goes to the end and stays chosen. For a third weed map the list
                // grows from 3 entries to 4 and shows position 3, while the stored index is 2.
                EXPECT_EQ(list->currentIndex(), list->count() - 1);
                EXPECT_EQ(Count(S(), k.kind), countBefore + 1);
                EXPECT_EQ(Chosen(S(), k.kind), countBefore);
                EXPECT_EQ(State(S(), k.kind), edited);
            } else if (c.creating) {
                EXPECT_EQ(Items(list), itemsBefore);
                EXPECT_EQ(list->currentIndex(), 0);
                EXPECT_EQ(Count(S(), k.kind), countBefore);
                // The entity chosen before "<New>" is not selected again: after an undone creation
                // nothing is chosen, in agreement with list position 0.
                EXPECT_EQ(Chosen(S(), k.kind), -1);
            } else if (c.mapSaves) {
                QStringList relabelled = itemsBefore;
                // EditInMap renames only the sprayer grid, so this is the one kind whose existing
                // entry must get a new label.
                if (k.kind == EntityKind::SprayerGrid) relabelled[positionBefore] = "Renamed grid";
                EXPECT_EQ(Items(list), relabelled);
                EXPECT_EQ(list->currentIndex(), positionBefore);
                EXPECT_EQ(State(S(), k.kind), edited);
            } else {
                EXPECT_EQ(Items(list), itemsBefore);
                EXPECT_EQ(State(S(), k.kind), before) << "put back as it was";
                EXPECT_NE(State(S(), k.kind), edited);
            }

            if (k.kind == EntityKind::Field) {
                // The window's controls follow the field list at the end of the command.
                EXPECT_EQ(Enabled("WeedCombo"), List("FieldCombo")->currentIndex() > 0);
                if (c.creating && c.mapSaves) {
                    // The saved field becomes the current one and has no weed maps of its own, so
                    // North's entries must be gone from the list.
                    EXPECT_EQ(Items(List("WeedCombo")), QStringList{"<New>"});
                }
            }
            if (k.kind == EntityKind::UnitSet) {
                // The tactics of every unit are marked after every outcome; the drawn unit's
                // tactic only when it stayed.
                const std::vector<TacticRecord>& tactics = S().CurrentScenario.ScenarioTactics;
                // Marks 0 and 2 come from the two units Fresh gives Zones. They are expected even
                // when another unit set was being created, as Zones is still in the field.
                EXPECT_TRUE(tactics[0].Selected);
                EXPECT_TRUE(tactics[2].Selected);
                EXPECT_EQ(tactics[5].Selected, c.mapSaves);
            }
            EXPECT_TRUE(recorder.calls().empty()) << recorder.last();
        }
    }
}

TEST_F(EditCommands, TheRollBackKeepsTheFieldsShapeObjectsAndItsScale) {
    FieldRecord& north = S().Fields[0];
    // Holds on to the collection that the map edit works on, so SameAs can tell afterwards whether
    // the field was given another one.
    const ShapeCollection original = north.Shapes;
    const map::ShapePtr boundary = north.Shapes.Item(1);
    mapWindow->edit = [&] {
        // Item and Remove count from 1. Taking out the only shape and adding another leaves the
        // count at 1, so the count alone would not reveal a missed undo.
        north.Shapes.Remove(1);
        north.Shapes.Add(Square(5, 5));
        north.SizeMult = 3;
    };
    Command("EditFieldCommand")->click();
    ASSERT_EQ(north.Shapes.Count(), 1);
    EXPECT_EQ(north.Shapes.Item(1), boundary);
    EXPECT_FALSE(north.Shapes.SameAs(original)) << "a new collection, not the one the map window changed";
    EXPECT_EQ(north.SizeMult, 0.25);
}

TEST_F(EditCommands, RemovingTheOnlyFieldLeavesOneBlankElement) {
    window.reset();
    // Without a workspace file the program starts with no fields and the list on "<New>", so the
    // click below creates the only field. The map is then left without Save, which removes it
    // again.
    fs::remove(Ini());
    Start();
    auto map = std::make_unique<MapDouble>();
    // Fresh's doubles belonged to the window just reset, so this test must use its own and not
    // mapWindow or Dialog.
    MapDouble& shown = *map;
    window->SetMapWindow(std::move(map));
    auto dialog = std::make_unique<DialogDouble>();
    dialog->ok = true;
    window->SetEntityDialog(EntityKind::Field, std::move(dialog));
    shown.edit = [&] { EXPECT_EQ(S().Fields_Count, 1); };

    Command("EditFieldCommand")->click();
    EXPECT_EQ(shown.shown, 1);
    // The vector keeps one blank element although the count is 0, so Fields_Count and not
    // Fields.size() tells how many fields there are.
    EXPECT_EQ(S().Fields.size(), 1u);
    EXPECT_EQ(S().Fields[0].Name, "");
    EXPECT_EQ(S().Fields_Count, 0);
    EXPECT_EQ(S().CurrentField, -1);
    EXPECT_EQ(Items(List("FieldCombo")), QStringList{"<New>"});
    EXPECT_EQ(List("FieldCombo")->currentIndex(), 0);
    EXPECT_FALSE(Enabled("WeedCombo"));
}

TEST_F(EditCommands, ARefusingAdderNoneEntryOrUnpreparedMapChangeNothing) {
    // A field that already holds the most weed maps: nothing is added or shown.
    List("WeedCombo")->setCurrentIndex(0);
    FieldRecord& north = S().Fields[0];
    const int16_t weeds = north.Weeds_Count;
    // The largest value an int16_t can hold, so one more weed map could not be counted. The vector
    // is resized to match, since the records are indexed up to the count.
    north.Weeds_Count = 32767;
    north.Weeds.resize(32767);
    Command("EditWeedCommand")->click();
    EXPECT_EQ(north.Weeds_Count, 32767);
    EXPECT_EQ(north.Weeds.size(), 32767u);
    EXPECT_EQ(Dialog(EntityKind::WeedMap).shown, 0);
    EXPECT_TRUE(mapWindow->prepared.empty());
    // Put back before the next steps, which work on the same field through the same reference.
    north.Weeds_Count = weeds;
    north.Weeds.resize(static_cast<size_t>(weeds));

    // "<None>" chosen: its Edit button is disabled.
    List("UnitsCombo")->setCurrentIndex(1);
    EXPECT_FALSE(Enabled("EditUnitsCommand"));
    // Qt ignores click() on a disabled button, so the command never runs.
    Command("EditUnitsCommand")->click();
    EXPECT_TRUE(mapWindow->prepared.empty());

    // A map window that cannot be prepared is not shown; its reason is, and the edit is undone.
    mapWindow->outcome = {false, "The shapefile Field_0 cannot be read."};
    List("SprayerCombo")->setCurrentIndex(0);
    Dialog(EntityKind::SprayerGrid).ok = true;
    const int16_t sprayers = north.Sprayers_Count;
    Command("EditSprayerCommand")->click();
    EXPECT_EQ(mapWindow->prepared.size(), 1u);
    // The dialog was answered with Continue, so only the failed preparation can have kept the map
    // from being shown.
    EXPECT_EQ(mapWindow->shown, 0);
    EXPECT_EQ(north.Sprayers_Count, sprayers);
    // The recorder covers the whole test, so a single message also shows that the refused weed map
    // and the disabled button said nothing.
    ASSERT_EQ(recorder.calls().size(), 1u);
    EXPECT_EQ(recorder.calls()[0].text, "The shapefile Field_0 cannot be read.");
    EXPECT_EQ(recorder.calls()[0].icon, forms::Icon::Exclamation);
}

// The scenario window's own property dialogs, left without Continue, and its own map window,
// left without Save.
TEST_F(EditCommands, TheDefaultWindowsLeftUnansweredLeaveTheWorkspaceAsItWas) {
    window.reset();
    WriteFile(Ini(), kTwoFields);
    Start();
    // Drops the windows shown during the start, so the list checked at the end holds only those
    // the Edit buttons opened.
    modals.clear();
    for (const Kind& k : kKinds) {
        SCOPED_TRACE(k.list);
        for (int position : {0, 1}) {
            // Turns position 1 into 2 for unit sets, because 1 is "<None>" there; position 0 stays
            // "<New>".
            if (k.kind == EntityKind::UnitSet) position *= 2;
            List(k.list)->setCurrentIndex(position);
            const int16_t count = Count(S(), k.kind);
            Command(k.button)->click();
            EXPECT_EQ(Count(S(), k.kind), count);
            EXPECT_EQ(List(k.list)->currentIndex(), position);
        }
    }
    // For each kind, "<New>" opens only the property dialog, since it is left without Continue,
    // and the existing entity opens only the map.
    EXPECT_EQ(modals, (std::vector<std::string>{"frmField", "frmMap", "frmWeed", "frmMap", "frmSprayer", "frmMap",
                                                "frmUnit", "frmMap"}));
    // The map window opens on sets this workspace file never had, and says so.
    EXPECT_EQ(recorder.calls().size(), 4u);
    for (const forms::MessageBoxCall& call : recorder.calls()) EXPECT_TRUE(call.text.ends_with(" was not found.")) << call.text;
}

}  // namespace
