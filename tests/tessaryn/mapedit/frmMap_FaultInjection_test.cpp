// The map window's saves on a disk that refuses them, inputs gone while it is open, and a
// sprayer grid too fine to build. Every failure is the writer's one "GIS Error"; the window
// stays usable after a working save and closes with frmResultOk False after Save; no temporary
// file is left and the sets saved before stay as they were.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <algorithm>
#include <string>
#include <vector>

#include "tessaryn/common/ShowOutcome.h"
#include "../gis/GisTestSupport.h"
#include "FaultInjection.h"
#include "MapWindowFixture.h"

namespace {

namespace fs = std::filesystem;
using mapwindowtest::MapWindowTest;
using testsupport::ChildLimits;
using testsupport::Snapshot;

class MapWindowFaults : public MapWindowTest {
protected:
    // What the edit type saves: its set's name, and the file-size limit that its writer
    // passes halfway (inside the first record of a table; past 4 KB of sprayer cells).
    struct Edited {
        int16_t type;
        const char* set;
        rlim_t limit;
    };
    static constexpr Edited kEdited[] = {
        {2, "Field_0", 600}, {3, "Weed_0_0", 600}, {4, "Sprayer_0_0", 4096}, {5, "Unit_0_0", 600}};

    // Answers the window's modal showing with Save.
    static void PressSave() {
        forms::SetModalHandler([](QWidget& shown) {
            shown.findChild<QAction*>("Save")->trigger();
            return 0;
        });
    }
    // A working save's outcome in the child: whether it wrote, and the window's state after it.
    static std::string Usable(frmMap& window) {
        const bool tools = window.Button("Save")->isEnabled() && window.Button("Cancel")->isEnabled();
        return tools && window.cursor().shape() != Qt::WaitCursor ? "usable" : "not usable";
    }
};

}  // namespace

TEST_F(MapWindowFaults, ASaveThatCannotBeWrittenShowsTheWritersErrorAndKeepsTheSets) {
    for (const Edited& edited : kEdited) {
        for (const bool working : {true, false}) {
            for (const bool unprivileged : {true, false}) {
                const ChildLimits limits = unprivileged ? ChildLimits{std::nullopt, true} : ChildLimits{edited.limit, false};
                SCOPED_TRACE(std::string(edited.set) + (working ? " _Temp, " : " Save, ") +
                             (unprivileged ? "folder Shape not writable" : "disk full halfway"));
                Window().setEditType(state, edited.type, false, lists_);
                ASSERT_TRUE(Window().SaveChange("_Temp")) << "an earlier change's working set";
                testsupport::OpenToOthers(home_.path());
                const auto before = Snapshot(home_.shape());

                const testsupport::ChildOutcome outcome = testsupport::RunRecordingBoxes(limits, [&] {
                    if (!working) {
                        PressSave();
                        return frmMap::ShowEditor(nullptr);
                    }
                    const bool saved = Window().SaveChange("_Temp");
                    forms::MsgBox(Usable(Window()), forms::Buttons::OK, forms::Icon::None, "window");
                    return saved;
                });
                ASSERT_TRUE(outcome.finished);
                EXPECT_FALSE(outcome.step.ok) << (working ? "SaveChange" : "frmResultOk");
                const std::string told = edited.type == 4 ? "GIS Error: Could not write Sprayer Shape File \r\nError = "
                                                          : "GIS Error: Could not write Polygon Shape \nError = ";
                EXPECT_EQ(outcome.step.message.rfind(told, 0), 0u) << outcome.step.message;
                EXPECT_NE(outcome.step.message.find(std::string(edited.set) + (working ? "_Temp" : "")), std::string::npos)
                    << outcome.step.message;
                const size_t boxes = std::count(outcome.step.message.begin(), outcome.step.message.end(), '\n') -
                                     std::count(told.begin(), told.end(), '\n');
                EXPECT_EQ(boxes, working ? 2u : 1u) << "the writer's box alone: " << outcome.step.message;
                if (working) {
                    EXPECT_NE(outcome.step.message.find("window: usable\n"), std::string::npos);
                }
                EXPECT_EQ(testsupport::Changed(before, Snapshot(home_.shape())), std::vector<std::string>{});
                forms::UnloadAll();
            }
        }
    }
}

TEST_F(MapWindowFaults, SetsGoneWhileTheWindowIsOpenAreWrittenAgainOnSave) {
    auto removeSet = [&](const std::string& set) {
        for (const char* extension : {".shp", ".shx", ".dbf"}) fs::remove(Shape(set + extension));
    };
    // The edited weed map's working and final sets removed after a change: Save writes the
    // weed map from the shapes in memory.
    Window().setEditType(state, 3, false, lists_);
    Field().Weeds[0].Shapes.Add(std::make_shared<map::Rectangle>(1.0, 0.9, 1.2, 0.7));
    ASSERT_TRUE(Window().SaveChange("_Temp"));
    removeSet("Weed_0_0_Temp");
    removeSet("Weed_0_0");
    PressSave();
    EXPECT_TRUE(frmMap::ShowEditor(nullptr));
    QApplication::processEvents();
    EXPECT_TRUE(messages_.calls().empty()) << messages_.last();
    EXPECT_EQ(gistest::OgrInfo(Shape("Weed_0_0.shp")).featureCount, 3);

    // The field's and the grid's sets removed after a change of the width: the grid's extent
    // is the field layer's, read whole when the window loaded it.
    Window().setEditType(state, 4, false, lists_);
    Window().WidthMask->setText("40");
    removeSet("Field_0");
    removeSet("Sprayer_0_0");
    PressSave();
    EXPECT_TRUE(frmMap::ShowEditor(nullptr));
    QApplication::processEvents();
    EXPECT_TRUE(messages_.calls().empty()) << messages_.last();
    EXPECT_GT(gistest::OgrInfo(Shape("Sprayer_0_0.shp")).featureCount, 0);

    // The canvas gone: a new field is drawn on the canvas made in memory.
    removeSet("blank");
    lists_ = {0, 1, 1, 2};
    ASSERT_TRUE(Window().setEditType(state, 2, true, lists_).ok);
    EXPECT_EQ(LayerNames(), std::vector<std::string>{"blank"});
    EXPECT_EQ(Window().LayerMap().LayerAt(0).RecordCount(), 1);
    EXPECT_TRUE(messages_.calls().empty()) << messages_.last();
    EXPECT_FALSE(fs::exists(Shape("blank.shp"))) << "never written";
}

// A 640-acre square field (5,280 ft a side) and a sprayer of 1 by 1 ft saved at once, before
// the regeneration's corrections: some 66 million positions, refused before any is laid.
TEST_F(MapWindowFaults, ASprayerGridTooFineIsRefusedAndTheOldSetKept) {
    FieldRecord& field = Field();
    field.Size = 640;
    field.SizeMult = 1.0 / 43560;
    field.Shapes.Clear();
    field.Shapes.Add(std::make_shared<map::Rectangle>(0, 5280, 5280, 0));
    ASSERT_TRUE(ShowOutcome(modModel::WritePolygonShapes(state, "Field_0", field.Shapes, 2)));
    ASSERT_TRUE(ShowOutcome(modGrids::WriteSprayerGrid(state, "Sprayer_0_0", 300, 300, 0, map::Rectangle(0, 5280, 5280, 0))));
    const auto before = Snapshot(home_.shape());

    Window().setEditType(state, 4, false, lists_);
    Window().WidthMask->setText("1");
    Window().LengthMask->setText("1");
    PressSave();
    EXPECT_FALSE(frmMap::ShowEditor(nullptr)) << "frmResultOk";
    ASSERT_EQ(messages_.calls().size(), 1u);
    EXPECT_EQ(messages_.calls()[0].title, "GIS Error");
    EXPECT_EQ(messages_.last(),
              "Could not write Sprayer Shape File \r\nError = the sprayer grid would have 66284022 positions over the "
              "field's extent; at most 1000000 are allowed.");
    EXPECT_EQ(testsupport::Changed(before, Snapshot(home_.shape())), std::vector<std::string>{});
}
