/*
 * Drives the map window's saving from an edited entity to the shape files on disk.
 * SaveChange("_Temp") writes a working set and reloads the layer from it, the Save button writes
 * the final set and closes the window, and Cancel leaves the final set as it was. Tests change the
 * shared workspace records, open the window with setEditType, and answer ShowEditor's modal
 * showing through a handler that has to be installed first. They then read the files back and
 * compare them with bytes, tables or stamps taken before. The later tests make writes fail and
 * check that one box tells it and that the old set stays.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QMetaObject>
#include <QSpinBox>
#include <QTimer>
#include <cerrno>
#include <cmath>

#include "../gis/GisTestSupport.h"
#include "FaultInjection.h"
#include "MapWindowFixture.h"
#include "platform/files/FileJournal.h"
#include "platform/files/StagingNames.h"
#include "tessaryn/gis/PolygonSetWriter.h"
#include "tessaryn/storage/modINI.h"

namespace {

using mapwindowtest::MapWindowTest;

// Each line gives a column's name, type, width and decimals, in the order in which the record
// lines of the tests list their values. A set without records reads back as exactly this text.
const std::string kTableFields =
    "ID N 8 0\nNAME C 50 0\nAREA N 10 4\nPATCHID C 100 0\nMUID N 8 0\nINPATCHID C 100 0\n"
    "INMUID N 8 0\nLEVEL N 8 0\nINTERSECT L 1 0\n";
const std::string kSprayerFields = "ID N 8 0\nPATCHID C 8 0\nAREA N 10 4\nMUID N 8 0\n";

class MapSaveTest : public MapWindowTest {
protected:
    // The bytes of the three files of a set, so a test can tell it was left alone.
    std::string SetBytes(const std::string& name) const {
        std::string bytes;
        for (const char* extension : {".shp", ".shx", ".dbf"}) {
            const auto file = Shape(name + extension);
            // A missing file adds a marker instead of nothing, so that a file which appears or
            // vanishes changes the result just as altered bytes do.
            bytes += std::filesystem::exists(file) ? testsupport::ReadFile(file) : std::string("<none>");
        }
        return bytes;
    }
    std::string Table(const std::string& name) const { return gistest::DbfRead(Shape(name + ".dbf")); }
    long Features(const std::string& name) const { return gistest::OgrInfo(Shape(name + ".shp")).featureCount; }

    // Fires the regeneration timer as its running out would.
    static void Tick(frmMap& window) { QMetaObject::invokeMethod(window.UpdateTimer, "timeout"); }

    // Opens the window in the edit type and answers its modal showing with the button.
    bool OpenAndPress(int16_t type, const char* button) {
        Window().setEditType(state, type, false, lists_);
        forms::SetModalHandler([button](QWidget& shown) {
            shown.findChild<QAction*>(button)->trigger();
            return 0;
        });
        // The result is taken before the events are processed, since a window that closed may be
        // unloaded by them. Callers can then ask IsLoaded whether the window stayed open.
        const bool ok = frmMap::ShowEditor(nullptr);
        QApplication::processEvents();
        return ok;
    }
};

TEST_F(MapSaveTest, EachChangeIsWrittenUnderTheWorkingNameAndShownFromIt) {
    const std::string finals = SetBytes("Field_0") + SetBytes("Weed_0_0") + SetBytes("Unit_0_0");
    // Both derived values are spoiled on purpose: the checks after the loop hold only if the saves
    // work them out again from the field's area and shapes.
    Field().SizeMult = 0;
    Field().Units[0].Polys[0].Size = 99;
    const struct {
        int16_t type;
        const char* layer;
        const char* file;
        std::string records;
    } cases[] = {
        {2, "Field", "Field_0_Temp", "2|'Field_0_Temp'|10.0|''|1|''|0|1|False\n"},
        {3, "Weed", "Weed_0_0_Temp",
         "2|'Weed_0_0_Temp'|0.8|'2'|1|''|0|1|False\n3|'Weed_0_0_Temp'|0.6283|'3'|1|''|0|1|False\n"},
        {5, "Unit", "Unit_0_0_Temp",
         "2|'Unit_0_0_Temp'|3.0|''|2|''|0|1|False\n3|'Unit_0_0_Temp'|4.0|''|3|''|0|1|False\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        frmMap& window = Window();
        window.setEditType(state, c.type, false, lists_);
        ASSERT_TRUE(window.SaveChange("_Temp"));
        EXPECT_EQ(Table(c.file), kTableFields + c.records);
        EXPECT_EQ(Features(c.file), c.type == 2 ? 1 : 2);
        const int index = window.FindLayer(c.layer);
        ASSERT_GE(index, 0);
        const map::Layer& layer = window.LayerMap().LayerAt(index);
        EXPECT_EQ(layer.RecordCount(), c.type == 2 ? 1 : 2);
        auto records = layer.Records();
        // The Name column holds the name of the set that was written, so a layer still showing the
        // final files would give the name without "_Temp".
        EXPECT_EQ(std::get<std::string>(records.FieldValue("Name")), c.file) << "shown from the working set";
        const std::vector<std::string> names = LayerNames();
        // The reloaded layer has to replace the old one; adding it beside the old one would count
        // 2.
        EXPECT_EQ(std::count(names.begin(), names.end(), c.layer), 1);
        EXPECT_TRUE(window.Button("Save")->isEnabled()) << "the busy state has ended";
        // The next case opens in a fresh window, so no layer or busy state is carried over from
        // this one.
        forms::UnloadAll();
    }
    EXPECT_DOUBLE_EQ(Field().SizeMult, 5) << "10 ac on 2 square map units";
    EXPECT_EQ(Field().Units[0].Polys[0].Size, 3) << "10 ac less units of 3 and 4";
    EXPECT_EQ(SetBytes("Field_0") + SetBytes("Weed_0_0") + SetBytes("Unit_0_0"), finals);
    EXPECT_TRUE(messages_.calls().empty());
}

TEST_F(MapSaveTest, SaveWritesTheFinalSetAndReportsSuccess) {
    // The rectangle is 0.2 by 0.2, so 0.04 square map units times a SizeMult of 5 gives the 0.2 ac
    // expected below. As third shape it gets ID 4, one more than its place in the collection.
    Field().Weeds[0].Shapes.Add(std::make_shared<map::Rectangle>(1.0, 0.9, 1.2, 0.7));
    EXPECT_TRUE(OpenAndPress(3, "Save"));
    EXPECT_EQ(Features("Weed_0_0"), 3);
    EXPECT_NE(Table("Weed_0_0").find("4|'Weed_0_0'|0.2|'4'|1|''|0|1|False\n"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(Shape("Weed_0_0_Temp.shp"))) << "Save writes the final name only";
    EXPECT_FALSE(forms::IsLoaded<frmMap>());
}

TEST_F(MapSaveTest, CancelLeavesTheFinalFilesAndTheLastWorkingFiles) {
    const std::string final = SetBytes("Weed_0_0");
    frmMap& window = Window();
    window.setEditType(state, 3, false, lists_);
    Field().Weeds[0].Shapes.Add(std::make_shared<map::Rectangle>(1.0, 0.9, 1.2, 0.7));
    ASSERT_TRUE(window.SaveChange("_Temp"));
    // Two shapes plus the added one less the removed one leave 2. The second SaveChange must
    // replace the working set of 3 records, which the feature count at the end confirms.
    Field().Weeds[0].Shapes.Remove(1);
    ASSERT_TRUE(window.SaveChange("_Temp"));
    const std::string working = SetBytes("Weed_0_0_Temp");

    forms::SetModalHandler([](QWidget& shown) {
        shown.findChild<QAction*>("Cancel")->trigger();
        // The handler returns 1 although ShowEditor has to say false, and the successful saves
        // return 0 although it has to say true. The answer must thus come from what the window
        // did, not from the modal call's return value.
        return 1;
    });
    EXPECT_FALSE(frmMap::ShowEditor(nullptr));
    QApplication::processEvents();
    EXPECT_EQ(SetBytes("Weed_0_0"), final);
    EXPECT_EQ(SetBytes("Weed_0_0_Temp"), working);
    EXPECT_EQ(Features("Weed_0_0_Temp"), 2);
}

TEST_F(MapSaveTest, AnEntityWithoutShapesSavesAsAnEmptySetButAFieldNeedsItsBoundary) {
    frmMap& window = Window();
    window.setEditType(state, 3, false, lists_);
    Field().Weeds[0].Shapes.Clear();
    // The patch list holds one entry more than there are shapes, so entry 0 stays when the last
    // shape goes, and the count has to be kept in step with it by hand.
    Field().Weeds[0].Patches.resize(1);
    Field().Weeds[0].WeedPatchesCount = 1;
    ASSERT_TRUE(window.SaveChange("_Temp"));
    EXPECT_EQ(LayerNamed("Weed").RecordCount(), 0) << "the empty working set loads as an empty layer";
    EXPECT_TRUE(window.Button("Save")->isEnabled());
    EXPECT_FALSE(window.Button("Select")->isEnabled());

    forms::SetModalHandler([](QWidget& shown) {
        shown.findChild<QAction*>("Save")->trigger();
        return 0;
    });
    EXPECT_TRUE(frmMap::ShowEditor(nullptr));
    QApplication::processEvents();
    EXPECT_EQ(Features("Weed_0_0"), 0);
    EXPECT_EQ(Table("Weed_0_0"), kTableFields);
    EXPECT_TRUE(messages_.calls().empty());

    // A field without a boundary is not saved: the window closes with False, the set unchanged.
    const std::string field = SetBytes("Field_0");
    Field().Shapes.Clear();
    Window().setEditType(state, 2, false, lists_);
    EXPECT_FALSE(Window().Button("Save")->isEnabled());
    forms::SetModalHandler([](QWidget& shown) {
        // A disabled QAction ignores trigger(), so the button is enabled by force. This reaches
        // the save's own check of the boundary, which has to hold even when the button's state
        // does not stop the user.
        shown.findChild<QAction*>("Save")->setEnabled(true);
        shown.findChild<QAction*>("Save")->trigger();
        return 1;
    });
    EXPECT_FALSE(frmMap::ShowEditor(nullptr));
    EXPECT_EQ(SetBytes("Field_0"), field);
}

TEST_F(MapSaveTest, TheTimerRestartsWithEachChangeAndRegeneratesOnce) {
    frmMap& window = Window();
    window.setEditType(state, 4, false, lists_);
    // Opening the sprayer grid already arms the timer, before any box has been changed.
    ASSERT_TRUE(window.UpdateTimer->isActive());
    EXPECT_TRUE(window.UpdateTimer->isSingleShot());

    // Each change starts the count again with its own delay.
    window.WidthMask->setText("3");
    EXPECT_EQ(window.UpdateTimer->interval(), 2000);
    window.RowDirMask->setText("10");
    EXPECT_EQ(window.UpdateTimer->interval(), 1000);
    EXPECT_GT(window.UpdateTimer->remainingTime(), 500);
    window.LengthMask->setText("75");
    EXPECT_TRUE(window.UpdateTimer->isActive());
    EXPECT_EQ(window.UpdateTimer->interval(), 2000);
    // The rotation had set a delay of 1000 ms, so more than 1500 ms left can come only from a new
    // start with the length's 2000 ms.
    EXPECT_GT(window.UpdateTimer->remainingTime(), 1500) << "restarted, not left to run out";
    // Setting the text a box already holds emits no textChanged in Qt. Had it counted as a change,
    // the interval would have fallen back to the rotation's 1000 ms.
    window.RowDirMask->setText("10");
    EXPECT_EQ(window.UpdateTimer->interval(), 2000) << "no change, no restart";
    EXPECT_EQ(window.UpDown1->value(), 0) << "typing the rotation does not move the arrows";

    // The arrows step the rotation by 5 from 0 to 180 and write it into the box.
    window.UpDown1->stepBy(1);
    EXPECT_EQ(window.RowDirMask->text(), "5");
    EXPECT_EQ(window.UpdateTimer->interval(), 1000);
    window.UpDown1->setValue(175);
    // Two steps from 175 would give 185; the range stops them at 180. In the same way a step down
    // from 0 stays at 0 instead of wrapping round.
    window.UpDown1->stepBy(2);
    EXPECT_EQ(window.RowDirMask->text(), "180");
    window.UpDown1->setValue(0);
    window.UpDown1->stepBy(-1);
    EXPECT_EQ(window.RowDirMask->text(), "0");
    // Typed directly, 15 reaches the record as RowDir once the timer has run, although the arrows
    // still stand at 0.
    window.RowDirMask->setText("15");

    EXPECT_FALSE(std::filesystem::exists(Shape("Sprayer_0_0_Temp.shp"))) << "nothing before the timer runs out";
    // The regeneration corrects the sizes and writes them back into the boxes: the width 3 becomes
    // 10 and the length 75 becomes 70. Setting those texts must not count as a user's change, or
    // each regeneration would start the next one.
    Tick(window);
    EXPECT_FALSE(window.UpdateTimer->isActive()) << "the corrections do not arm another regeneration";
    EXPECT_EQ(window.WidthMask->text(), "10");
    EXPECT_EQ(window.LengthMask->text(), "70");
    const SprayerGridRecord& grid = Field().Sprayers[0];
    EXPECT_EQ(grid.CellWidth, 10);
    EXPECT_EQ(grid.CellLength, 70);
    EXPECT_EQ(grid.RowDir, 15);
    ASSERT_GT(Features("Sprayer_0_0_Temp"), 0);
    // 10 times 70 is 700 square feet, and divided by 43560 that is 0.01607 ac, which the table's
    // four decimals round to 0.0161.
    EXPECT_NE(Table("Sprayer_0_0_Temp").find("|''|0.0161|"), std::string::npos) << "10 x 70 / 43560 ac";
    EXPECT_EQ(LayerNamed("Sprayer").RecordCount(), Features("Sprayer_0_0_Temp"));
    EXPECT_FALSE(LayerNamed("Sprayer").visible);
    EXPECT_TRUE(window.g_selectedFeatures);

    forms::UnloadAll();
    EXPECT_TRUE(messages_.calls().empty());
}

TEST_F(MapSaveTest, TheTimerStopsWhenTheWindowCloses) {
    frmMap& window = Window();
    window.setEditType(state, 4, false, lists_);
    window.WidthMask->setText("40");
    ASSERT_TRUE(window.UpdateTimer->isActive());
    // The pointer is kept so that the check after close() does not go through the window. No
    // events are processed in between, so a deferred deletion cannot have taken the timer away
    // yet.
    QTimer* timer = window.UpdateTimer;
    window.close();
    EXPECT_FALSE(timer->isActive());
}

// Save writes the boxes as they stand, also while a regeneration is pending; each cell's Area
// is that of its own width and length.
TEST_F(MapSaveTest, SaveRightAfterAChangeWritesCellsWhoseAreaMatchesTheirSize) {
    // The comma pass guards the numbers that go through text, in the boxes and in the table: a
    // decimal comma must change neither the sizes nor the areas.
    for (bool decimalComma : {false, true}) {
        SCOPED_TRACE(decimalComma ? "decimal comma" : "C locale");
        {
            // The optional lives in the inner block, so the locale is put back before the files
            // are read and compared. If the locale is not installed, the skip comes after the C
            // pass has already run.
            std::optional<testsupport::ScopedDecimalCommaLocale> locale;
            if (decimalComma) {
                locale.emplace();
                if (!locale->ok()) GTEST_SKIP() << "no decimal-comma locale";
            }
            Window().setEditType(state, 4, false, lists_);
            Window().WidthMask->setText("45");
            forms::SetModalHandler([](QWidget& shown) {
                shown.findChild<QAction*>("Save")->trigger();
                return 0;
            });
            EXPECT_TRUE(frmMap::ShowEditor(nullptr));
            QApplication::processEvents();
        }

        EXPECT_EQ(Field().Sprayers[0].CellWidth, 45) << "not corrected to a multiple of 10";
        const std::vector<gistest::OgrShape> cells = gistest::OgrShapes(Shape("Sprayer_0_0.shp"), {"Area"});
        ASSERT_FALSE(cells.empty());
        // The constant is the square root of 43560, the side in feet of a square acre. One square
        // map unit is SizeMult acres, so with a SizeMult of 5 a map unit is about 466.7 ft long.
        const double feetPerUnit = std::sqrt(Field().SizeMult) * 208.710325571113;
        for (const gistest::OgrShape& cell : cells) {
            ASSERT_EQ(cell.columns.size(), 1u);
            // 45 times 70 over 43560 is 0.07231, stored as 0.0723; the tolerance is half of the
            // last stored decimal.
            EXPECT_NEAR(cell.columns[0], 45 * 70 / 43560.0, 0.00005);
            EXPECT_NEAR(cell.area * Field().SizeMult, cell.columns[0], 0.0001);
        }
        // The ring is a flat list of x and y pairs. Points 0 and 1 span the top edge, so entries 0
        // and 2 give the width; point 2 lies below point 1, so entries 1 and 5 give the length.
        const std::vector<double>& ring = cells[0].rings.at(0);
        EXPECT_NEAR((ring[2] - ring[0]) * feetPerUnit, 45, 1e-4) << "width along x";
        EXPECT_NEAR((ring[1] - ring[5]) * feetPerUnit, 70, 1e-4) << "length along y";
    }
}

// The grid's update timer running out while a save yields (a slow disk) waits for the save
// instead of saving inside it: one write, one message.
TEST_F(MapSaveTest, TheUpdateTimerFiringDuringASaveWaitsForIt) {
    frmMap& window = Window();
    window.setEditType(state, 4, false, lists_);
    window.WidthMask->clear();
    // With a delay of 0 the timer is due as soon as events are processed, so a save that yields
    // meets it. The empty width makes a save fail with a box, so a save nested in this one would
    // show up as a second message.
    window.UpdateTimer->start(0);
    EXPECT_FALSE(window.SaveChange("_Temp"));
    EXPECT_EQ(messages_.calls().size(), 1u);
    EXPECT_TRUE(window.UpdateTimer->isActive()) << "the timer's save comes after";
}

// A write that fails is told once and leaves the layer shown as it was, so that the shapes stay
// on the map; a Save that fails leaves the window open.
TEST_F(MapSaveTest, AFailedSaveChangeIsReportedOnceAndLeavesTheLayerShown) {
    const std::string final = SetBytes("Sprayer_0_0");
    frmMap& window = Window();
    window.setEditType(state, 4, false, lists_);
    // An empty box reads as a width of 0, which the writer refuses; this gives a failure that
    // needs no damaged disk.
    window.WidthMask->clear();
    EXPECT_FALSE(window.SaveChange("_Temp"));
    ASSERT_EQ(messages_.calls().size(), 1u);
    EXPECT_EQ(messages_.calls()[0].title, "GIS Error");
    EXPECT_EQ(messages_.last(), "Could not write Sprayer Shape File \r\nError = the sprayer width 0 ft is not above 0.");
    EXPECT_NE(window.FindLayer("Sprayer"), -1);
    EXPECT_TRUE(window.g_selectedFeatures);
    EXPECT_TRUE(window.Button("Cancel")->isEnabled());

    messages_.clear();
    forms::SetModalHandler([](QWidget& shown) {
        shown.findChild<QAction*>("Save")->trigger();
        return 1;
    });
    EXPECT_FALSE(frmMap::ShowEditor(nullptr));
    EXPECT_EQ(messages_.calls().size(), 1u);
    EXPECT_EQ(SetBytes("Sprayer_0_0"), final);

    // A step of its own that fails is told as the map window's error.
    messages_.clear();
    Window().setEditType(state, 2, false, lists_);
    // The current field is spoiled after setEditType, so that opening succeeds and the failure
    // arises inside SaveChange itself. Its box has another title and icon than the writer's.
    state.CurrentField = 4;
    EXPECT_FALSE(Window().SaveChange("_Temp"));
    ASSERT_EQ(messages_.calls().size(), 1u);
    EXPECT_EQ(messages_.calls()[0].title, "Error");
    EXPECT_EQ(messages_.calls()[0].icon, forms::Icon::Exclamation);
    EXPECT_EQ(messages_.last(), "Error In SaveChange : \nError = no field is current.");
}

TEST_F(MapSaveTest, AFinalWriteThatFailsKeepsTheOldSetAndReportsFalse) {
    const std::string final = SetBytes("Unit_0_0");
    Field().Units[0].Shapes.Remove(2);
    // The polygon list holds an entry 0 for the rest of the field besides one for each shape, so
    // the one shape left needs 2 entries, and the count must agree.
    Field().Units[0].Polys.resize(2);
    Field().Units[0].UnitsPolysCount = 2;
    Window().setEditType(state, 5, false, lists_);
    testsupport::OpenToOthers(home_.path());

    const testsupport::ChildOutcome outcome = testsupport::RunInChild({std::nullopt, true}, [&] {
        // The boxes are recorded inside the child, and their number and texts travel back in the
        // outcome's message, where the checks can read them.
        testsupport::MessageRecorder boxes;
        forms::SetModalHandler([](QWidget& shown) {
            shown.findChild<QAction*>("Save")->trigger();
            return 1;
        });
        const bool ok = frmMap::ShowEditor(nullptr);
        std::string told = std::to_string(boxes.calls().size());
        for (const forms::MessageBoxCall& call : boxes.calls()) told += "|" + call.title + ": " + call.text;
        return testsupport::StepOutcome{ok, told};
    });
    ASSERT_TRUE(outcome.finished);
    EXPECT_FALSE(outcome.step.ok) << "frmResultOk";
    // rfind from position 0 matches at the start alone, so this is a test of the prefix. The
    // leading "1|" is the number of boxes; a second box would make it "2|".
    EXPECT_EQ(outcome.step.message.rfind("1|GIS Error: Could not write Polygon Shape \nError = ", 0), 0u)
        << "the writer's box alone: " << outcome.step.message;
    EXPECT_NE(outcome.step.message.find("Unit_0_0"), std::string::npos) << outcome.step.message;
    EXPECT_EQ(SetBytes("Unit_0_0"), final);
}

// A folder at a name the Save stages a file under (one of the set's, the journal's, the workspace
// file's or its kept copy's) fails the Save with one box that names that very name and why, so
// that the user can remove it; the set and the workspace file stay as they were, the folder too.
TEST_F(MapSaveTest, AFolderAtAStagedNameIsNamedInTheSavesBox) {
    namespace fs = std::filesystem;
    using files::Staging;
    // The workspace file is written first, so that there is one to keep a copy of and one that a
    // failed Save could alter.
    ASSERT_TRUE(modINI::WriteINI(state, false).ok);
    const fs::path ini = modINI::WorkspaceIniFile(), set = Shape("Weed_0_0");
    const std::string staging = PolygonSetWriter::TemporaryBase(set).string();
    const auto cannot = [](const std::string& what, const fs::path& file, int error) {
        return "Could not " + what + " " + file.string() + ": " + testsupport::SystemErrorText(error) + ".";
    };
    // The names come from the same helpers that hand out staging names, so the cases block the
    // very paths the Save goes through, and the expected texts carry them in full.
    const fs::path part = files::StagingName(Staging::Part, staging + ".shp"),
                   journal = files::FileJournal::StagingPath(SetJournalPath(set)),
                   settings = files::StagingName(Staging::Settings, ini),
                   copying = files::StagingName(Staging::KeptCopyStaging, ini);
    struct Case {
        fs::path blocked;
        std::string fault;
    };
    const Case cases[] = {
        {staging + ".dbf", cannot("delete", staging + ".dbf", ENOTEMPTY)},
        {part, cannot("create", part, EISDIR)},
        {journal, cannot("write", journal, EISDIR)},
        {settings, cannot("write", settings, EISDIR)},
        {copying, "Could not keep " + ini.string() + " as " + files::StagingName(Staging::KeptCopy, ini).string() +
                      ", since " + copying.string() + " could not be written: " +
                      testsupport::SystemErrorText(EISDIR) + "."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.blocked.filename().string());
        // The workspace file's copy is kept by the Save's first writing of the session.
        state.KeepIniCopy = c.blocked == copying;
        fs::create_directory(c.blocked);
        // The file inside keeps the folder from being removed as an empty one, which would clear
        // the way for the Save. It also lets the snapshot show that the folder's contents were
        // left alone.
        testsupport::WriteFile(c.blocked / "kept.txt", "the user's");
        const std::map<std::string, std::string> before = testsupport::Snapshot(home_.shape());
        messages_.clear();
        EXPECT_FALSE(OpenAndPress(modModel::EditTypeWeedMap, "Save"));
        ASSERT_EQ(messages_.calls().size(), 1u);
        EXPECT_EQ(messages_.calls()[0].title, "GIS Error");
        EXPECT_EQ(messages_.last(), "Could not write Polygon Shape \nError = " + c.fault);
        EXPECT_EQ(testsupport::Snapshot(home_.shape()), before);
        EXPECT_TRUE(forms::IsLoaded<frmMap>()) << "the window stays open";
        forms::UnloadAll();
        QApplication::processEvents();
        // The folder has to go before the next case, or that Save would stop at this one's name
        // instead of its own.
        fs::remove_all(c.blocked);
    }
}

// The Save records with the entity's records the stamp of the set it wrote, whatever stamp the
// entity held; a Save that cannot put its files in place leaves the stamp, and the workspace file,
// as they were. Opening an entity whose stamp its set does not hold tells so first.
TEST_F(MapSaveTest, TheSaveRecordsTheStampOfTheSetItWroteAndAFailedSaveKeepsTheOldOne) {
    const struct {
        int16_t type;
        const char* set;
        // The stamp is a reference into the field's record, so the checks see what the Save stored
        // there and not a copy from before.
        SetStampValue& stamp;
    } cases[] = {
        {2, "Field_0", Field().SetStamp},
        {3, "Weed_0_0", Field().Weeds[0].SetStamp},
        {4, "Sprayer_0_0", Field().Sprayers[0].SetStamp},
        {5, "Unit_0_0", Field().Units[0].SetStamp},
    };
    const std::filesystem::path ini = modINI::WorkspaceIniFile();
    // Before the first successful Save there may be no workspace file; the marker makes its
    // absence comparable too, so a failed Save that creates one is noticed.
    auto workspaceFile = [&ini] { return std::filesystem::exists(ini) ? testsupport::ReadFile(ini) : "<none>"; };
    forms::SetModalHandler([](QWidget& shown) {
        shown.findChild<QAction*>("Save")->trigger();
        return 0;
    });
    for (const auto& c : cases) {
        SCOPED_TRACE(c.set);
        c.stamp = "the stamp before";
        const std::string before = workspaceFile();
        messages_.clear();
        Window().setEditType(state, c.type, false, lists_);
        ASSERT_EQ(messages_.calls().size(), 1u) << messages_.last();
        EXPECT_EQ(messages_.calls()[0].title, "Map");
        // The hook returns an error number for files with the extension ".placing" and 0 for the
        // rest. The Save therefore gets as far as putting its files in place and fails there with
        // EIO.
        Window().SetSaveHook([](const std::filesystem::path& file) { return file.extension() == ".placing" ? EIO : 0; });
        EXPECT_FALSE(frmMap::ShowEditor(nullptr));
        QApplication::processEvents();
        ASSERT_EQ(messages_.calls().size(), 2u) << messages_.last();
        EXPECT_EQ(messages_.calls()[1].title, "GIS Error");
        EXPECT_EQ(c.stamp, "the stamp before");
        EXPECT_EQ(workspaceFile(), before);
        forms::UnloadAll();

        // The same Save is now made in a newly loaded window on which no hook was set. The stamp
        // still does not match the set, yet the Save must replace it with that of the files just
        // written, in the record and in the workspace file alike.
        Window().setEditType(state, c.type, false, lists_);
        EXPECT_TRUE(frmMap::ShowEditor(nullptr));
        QApplication::processEvents();
        EXPECT_EQ(c.stamp, SetStamp(Shape(c.set)));
        EXPECT_NE(workspaceFile().find("SetStamp=" + c.stamp + "\n"), std::string::npos) << workspaceFile();
    }
}

}  // namespace
