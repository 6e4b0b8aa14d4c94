// The GIS writers on a disk that refuses them: the drawn layers' sets, the sprayer and model
// grids, the grid intersection's "Tmp" set and its copies over the grid, and the dBASE table
// class. Each failure shows its "GIS Error" (or the table's sentence), leaves no temporary or
// half-written file, and keeps the earlier sets as they were.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "FaultInjection.h"
#include "TestSupport.h"
#include "platform/map/Map.h"
#include "tessaryn/common/ShowOutcome.h"
#include "tessaryn/gis/CDBaseRecordSet.h"
#include "tessaryn/gis/PolygonSetWriter.h"
#include "tessaryn/gis/modGridIntersect.h"
#include "tessaryn/gis/modGrids.h"
#include "tessaryn/gis/modModel.h"
#include "tessaryn/workspace/modWorkspace.h"

namespace {

namespace fs = std::filesystem;
using testsupport::ChildLimits;
using testsupport::ReadFile;
using testsupport::Snapshot;

const ChildLimits kUnprivileged{std::nullopt, true};

std::shared_ptr<map::Rectangle> Box(double left, double bottom, double right, double top) {
    return std::make_shared<map::Rectangle>(left, top, right, bottom);
}

// A field of 60 by 40 ft (one map unit a foot) with its weed map, sprayer grid and model grid
// written, and the field and weed map on a map, in a program folder of its own.
class GisFaults : public ::testing::Test {
protected:
    void SetUp() override {
        state = modWorkspace::WorkspaceState();
        ASSERT_TRUE(modWorkspace::AddNewField(state));
        state.Fields[0].SizeMult = 1.0 / 43560;
        state.CurrentScenario.GridDivide = 10;
        ShapeCollection field;
        field.Add(Box(0.5, 0.5, 59.5, 39.5));
        ASSERT_TRUE(ShowOutcome(modModel::WritePolygonShapes(state, "Field_0", field, modModel::EditTypeField)));
        ShapeCollection patches;
        patches.Add(Box(1, 1, 19, 19));
        patches.Add(std::make_shared<map::Ellipse>(40, 25, 10, 8));
        ASSERT_TRUE(ShowOutcome(modModel::WritePolygonShapes(state, "Weed_0_0", patches, modModel::EditTypeWeedMap)));
        ASSERT_TRUE(ShowOutcome(modGrids::WriteSprayerGrid(state, "Sprayer_0_0", 20, 30, 0, kExtent)));
        ASSERT_TRUE(ShowOutcome(modGrids::WriteModelGrid(state, "Grid", 20, 30, 0, kExtent, cancel)));
        map_.RemoveAllLayers();
        for (const auto& [name, set] : {std::pair{"Field", "Field_0"}, {"Weed", "Weed_0_0"}}) {
            map::LayerOutcome loaded = map::Layer::Load(Shape() / set);
            ASSERT_TRUE(loaded.layer) << loaded.message;
            loaded.layer->name = name;
            map_.AddLayer(loaded.layer);
        }
        ASSERT_TRUE(boxes_.calls().empty()) << boxes_.last();
    }

    fs::path Shape() const { return home_.path() / "Shape"; }

    // Runs the writer in a child under the fault: it fails with a box beginning `told` and
    // naming `naming`, and the folder Shape holds afterwards what it held before, or that and
    // the files named in `added`.
    void ExpectFailureKeepsTheSets(const ChildLimits& limits, const std::string& told, const std::string& naming,
                                   const std::function<bool()>& writer, const std::vector<std::string>& added = {}) {
        const auto before = Snapshot(Shape());
        const testsupport::ChildOutcome outcome = testsupport::RunRecordingBoxes(limits, writer);
        ASSERT_TRUE(outcome.finished);
        EXPECT_FALSE(outcome.step.ok);
        EXPECT_EQ(outcome.step.message.rfind(told, 0), 0u) << outcome.step.message;
        EXPECT_NE(outcome.step.message.find(naming), std::string::npos) << outcome.step.message;
        EXPECT_EQ(outcome.step.message.find('\n', told.size()) + 1, outcome.step.message.size()) << "one box";
        EXPECT_EQ(testsupport::Changed(before, Snapshot(Shape())), added);
    }

    const map::Rectangle kExtent{0.5, 39.5, 59.5, 0.5};
    testsupport::TempDir home_;
    testsupport::ScopedEnv env_{"TESSARYN_HOME", home_.path().string()};
    testsupport::MessageRecorder boxes_;
    CancelToken cancel;  // the run's, as the progress window's Cancel sets it
    map::Map map_;
    modWorkspace::WorkspaceState state;
};

}  // namespace

TEST_F(GisFaults, ADrawnLayerThatCannotBeWrittenKeepsItsOldSet) {
    // Forty ellipses of 61 points: some 40 KB of .shp, past the file-size limit.
    ShapeCollection patches;
    for (int k = 0; k < 40; ++k) patches.Add(std::make_shared<map::Ellipse>(5 + k, 20, 4, 4));
    for (const testsupport::WriteFault& fault : testsupport::kWriteFaults) {
        SCOPED_TRACE(fault.name);
        testsupport::OpenToOthers(home_.path());
        ExpectFailureKeepsTheSets(fault.limits, "GIS Error: Could not write Polygon Shape \nError = ", "Weed_0_0",
                                  [&] { return ShowOutcome(modModel::WritePolygonShapes(state, "Weed_0_0", patches, modModel::EditTypeWeedMap)); });
    }
}

TEST_F(GisFaults, AGridThatCannotBeWrittenKeepsItsOldSet) {
    struct Builder {
        const char* name;
        const char* set;
        std::function<bool()> build;  // cells of 5 ft: past the file-size limit
    };
    const Builder builders[] = {
        {"sprayer grid", "Sprayer_0_0", [&] { return ShowOutcome(modGrids::WriteSprayerGrid(state, "Sprayer_0_0", 5, 5, 30, kExtent)); }},
        {"model grid", "Grid",
         [&] {
             state.CurrentScenario.GridDivide = 5;
             return ShowOutcome(modGrids::WriteModelGrid(state, "Grid", 5, 5, 30, kExtent, cancel));
         }},
    };
    for (const Builder& builder : builders) {
        for (const testsupport::WriteFault& fault : testsupport::kWriteFaults) {
            SCOPED_TRACE(std::string(builder.name) + ", " + fault.name);
            testsupport::OpenToOthers(home_.path());
            ExpectFailureKeepsTheSets(fault.limits, "GIS Error: Could not write Sprayer Shape File \r\nError = ",
                                      builder.set, builder.build);
        }
    }
}

TEST_F(GisFaults, AnIntersectionThatCannotBeWrittenOrCopiedKeepsTheGridsSet) {
    struct Case {
        const char* name;
        std::function<ChildLimits()> arrange;
        std::string naming;
        std::vector<std::string> added;
    };
    const Case cases[] = {
        {"folder Shape not writable",
         [&] {
             testsupport::OpenToOthers(home_.path());
             return kUnprivileged;
         },
         "GridTmp~new.dbf", {}},
        {"disk full writing the Tmp set", [] { return ChildLimits{2048, false}; }, "GridTmp~new.sh", {}},
        // A shared (sticky) folder: the Tmp set is the user's own, the grid's set another's, so
        // the copies over it are refused.
        {"copies over the grid refused",
         [&] {
             for (const char* extension : {".shp", ".shx", ".dbf"}) fs::remove(Shape() / ("GridTmp" + std::string(extension)));
             testsupport::OpenToOthers(home_.path());
             fs::permissions(Shape(), fs::perms::all | fs::perms::sticky_bit);
             return kUnprivileged;
         },
         "could not put " + (Shape() / "GridTmp.shp").string() + " in place of " + (Shape() / "Grid.shp").string(),
         {"GridTmp.cpg", "GridTmp.dbf", "GridTmp.shp", "GridTmp.shx"}},
        {"the grid's set gone since it was built",
         [&] {
             for (const char* extension : {".shp", ".shx", ".dbf"}) fs::remove(Shape() / ("Grid" + std::string(extension)));
             return ChildLimits{};
         },
         "Grid was not found.", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        const ChildLimits limits = c.arrange();
        ExpectFailureKeepsTheSets(limits, "GIS Error: Could not Calculate Grid Intersect \r\nError = ", c.naming,
                                  [&] { return ShowOutcome(modGridIntersect::CalculateGridIntersect(state, "Grid", map_, cancel)); }, c.added);
        fs::permissions(Shape(), fs::perms::sticky_bit, fs::perm_options::remove);
    }
}

// A full disk (a small file system of its own over Shape): the box says the disk is full and
// names the set; the older set stays whole and no staging file is left.
TEST_F(GisFaults, AWriterThatFillsTheDiskSaysTheDiskIsFull) {
    ShapeCollection patches;
    for (int k = 0; k < 40; ++k) patches.Add(std::make_shared<map::Ellipse>(5 + k, 20, 4, 4));
    // The sets to copy lie outside Shape, which the small file system hides.
    const fs::path outside = home_.path() / "outside";
    fs::create_directories(outside);
    for (const char* extension : {".shp", ".shx", ".dbf", ".cpg"})
        fs::copy_file(Shape() / (std::string("Grid") + extension), outside / (std::string("Grid") + extension));
    const fs::path weeds = Shape() / "Weed_0_0";
    struct Case {
        const char* name;
        std::function<bool()> writer;
        std::string told;
    };
    const Case cases[] = {
        {"a drawn layer", [&] { return ShowOutcome(modModel::WritePolygonShapes(state, "Weed_0_0", patches, modModel::EditTypeWeedMap)); },
         "GIS Error: Could not write Polygon Shape \nError = Could not write " + weeds.string()},
        {"a set copied over it",
         [&] {
             const std::string fault = CopyPolygonSet(outside / "Grid", weeds);
             if (!fault.empty()) forms::MsgBox(fault, forms::Buttons::OK);
             return fault.empty();
         },
         ": could not copy " + (outside / "Grid").string()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const testsupport::ChildOutcome outcome = testsupport::RunOnSmallDisk({Shape(), 20 * 1024}, [&] {
            // The older set, whole, then the writer on what room is left.
            ShapeCollection older;
            older.Add(Box(1, 1, 19, 19));
            if (!ShowOutcome(modModel::WritePolygonShapes(state, "Weed_0_0", older, modModel::EditTypeWeedMap)))
                return testsupport::StepOutcome{false, "the older set could not be written"};
            const auto before = Snapshot(Shape());
            testsupport::MessageRecorder boxes;
            const bool written = c.writer();
            std::string told;
            for (const forms::MessageBoxCall& call : boxes.calls()) told += call.title + ": " + call.text + "\n";
            const bool kept = Snapshot(Shape()) == before;
            return testsupport::StepOutcome{!written && kept, told};
        });
        if (outcome.unavailable) GTEST_SKIP() << "no small file system can be mounted here";
        ASSERT_TRUE(outcome.finished);
        EXPECT_TRUE(outcome.step.ok) << "failed, the older set whole: " << outcome.step.message;
        EXPECT_NE(outcome.step.message.find(c.told), std::string::npos) << outcome.step.message;
        EXPECT_NE(outcome.step.message.find(": the disk is full.\n"), std::string::npos) << outcome.step.message;
    }
}

namespace {

// A table of 50 records written by the class, in a folder of its own.
class TableFaults : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(folder_);
        CDBaseRecordSet table;
        ASSERT_TRUE(table.AddField("Id", 'N', 8, 0) && table.AddField("Name", 'C', 50, 0));
        ASSERT_TRUE(table.MakeNew(Base()));
        for (int32_t id = 1; id <= 50; ++id)
            ASSERT_TRUE(table.AddNew(true) && table.FieldValue("Id", id) &&
                        table.FieldValue("Name", "record " + std::to_string(id)) && table.Update());
        testsupport::WriteFile(folder_ / "Cells.html", "an earlier page");
    }

    std::string Base() const { return (folder_ / "Cells").string(); }

    // Runs the member in a child under the fault: false with the table's sentence beginning
    // `told`, and the folder as it was.
    void ExpectRefused(const ChildLimits& limits, const std::string& told,
                       const std::function<bool(std::string& error)>& member) {
        const auto before = Snapshot(folder_);
        const testsupport::ChildOutcome outcome = testsupport::RunInChild(limits, [&] {
            std::string error;
            const bool ok = member(error);
            return testsupport::StepOutcome{ok, error};
        });
        ASSERT_TRUE(outcome.finished);
        EXPECT_FALSE(outcome.step.ok);
        EXPECT_EQ(outcome.step.message, told);
        EXPECT_EQ(testsupport::Changed(before, Snapshot(folder_)), std::vector<std::string>{});
    }

    testsupport::TempDir dir_;
    fs::path folder_ = dir_ / "tables";
    modWorkspace::WorkspaceState state;
};

}  // namespace

TEST_F(TableFaults, AnAppendThatFailsLeavesTheTableAsItWas) {
    const std::string dbf = Base() + ".dbf";
    const struct {
        const char* name;
        ChildLimits limits;
        std::string told;
    } faults[] = {
        {"a table the user cannot write", kUnprivileged, "The table " + dbf + " cannot be updated."},
        {"disk full inside the record", {fs::file_size(dbf) + 20, false}, "Could not write " + dbf + ": " + testsupport::SystemErrorText(EFBIG) + "."},
    };
    for (const auto& fault : faults) {
        SCOPED_TRACE(fault.name);
        testsupport::OpenToOthers(dir_.path());
        ExpectRefused(fault.limits, fault.told, [&](std::string& error) {
            CDBaseRecordSet table;
            const bool written = table.OpenFile(Base(), true) && table.AddNew(true) &&
                                 table.FieldValue("Id", int32_t(51)) && table.FieldValue("Name", "one more") &&
                                 table.Update();
            error = table.LastError();
            return written;
        });
    }
    CDBaseRecordSet table;
    ASSERT_TRUE(table.OpenFile(Base(), true)) << table.LastError();
    EXPECT_EQ(table.RecordCount(), 50);
}

TEST_F(TableFaults, AnHtmlPageThatCannotBeWrittenKeepsTheEarlierPage) {
    const std::string page = (folder_ / "Cells.html").string();
    const struct {
        const char* name;
        ChildLimits limits;
        std::string told;
    } faults[] = {
        {"folder not writable", kUnprivileged, "Could not create " + page + "."},
        {"disk full halfway", {1024, false}, "Could not write " + page + "."},
    };
    for (const auto& fault : faults) {
        SCOPED_TRACE(fault.name);
        testsupport::OpenToOthers(dir_.path());
        ExpectRefused(fault.limits, fault.told, [&](std::string& error) {
            CDBaseRecordSet table;
            const bool saved = table.OpenFile(Base(), true) && table.SaveAsHTML(page, true);
            error = table.LastError();
            return saved;
        });
    }
}

TEST_F(TableFaults, ANewTableThatCannotBeMadeLeavesNoHalfWrittenFile) {
    auto makeNew = [&](std::string& error) {
        CDBaseRecordSet table;
        for (const char* name : {"Id", "Name", "Area", "PatchId", "MUid", "InPatchId", "InMUId", "Level"})
            table.AddField(name, 'C', 20, 0);
        const bool made = table.MakeNew((folder_ / "Fresh").string());
        error = table.LastError();
        return made;
    };
    const std::string fresh = (folder_ / "Fresh.dbf").string();
    {
        SCOPED_TRACE("folder not writable");
        testsupport::OpenToOthers(dir_.path());
        ExpectRefused(kUnprivileged, "Could not create " + fresh + ": " + testsupport::SystemErrorText(EACCES) + ".", makeNew);
    }
    {
        SCOPED_TRACE("disk full inside the header");
        ExpectRefused({200, false}, "Could not write " + fresh + ": " + testsupport::SystemErrorText(EFBIG) + ".", makeNew);
    }
}
