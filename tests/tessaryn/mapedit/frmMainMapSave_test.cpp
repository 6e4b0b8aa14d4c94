#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QTest>
#include <csignal>
#include <functional>
#include <limits>
#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "../shell/ScenarioWindowFixture.h"
#include "../shell/ScenarioWorkspace.h"
#include "FaultInjection.h"
#include "TestSupport.h"
#include "platform/forms/EventQueue.h"
#include "platform/forms/forms.h"
#include "tessaryn/mapedit/frmMap.h"
#include "tessaryn/mapedit/frmSelectWeed.h"
#include "tessaryn/gis/PolygonSetWriter.h"
#include "tessaryn/storage/modCutShortWrites.h"
#include "tessaryn/common/ShowOutcome.h"
#include "tessaryn/model/SetUp_ScenarioAndTactics.h"

namespace {

using testsupport::ReadFile;
using testsupport::Sqlite3;
using testsupport::WriteFile;

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    for (size_t at = 0, end; (end = text.find('\n', at)) != std::string::npos; at = end + 1)
        lines.push_back(text.substr(at, end - at));
    return lines;
}

constexpr const char* kPatchRows = "SELECT Patchid, WeedID, WeedUnits FROM UserWeedsInPatches ORDER BY Patchid, WeedID";

// The beginning of the map window's box on opening the weed map whose set was changed.
constexpr const char* kWeedMapChanged =
    "The shape file of the weed map \"Weed 1\" of the field \"Field\" was changed after the Save that wrote its records";

// An edit of the map window that its Save writes, with what Evaluate then makes of the entity.
struct MapEdit {
    const char* name;
    const char* command;  // the scenario window's Edit button
    const char* set;      // the entity's set
    const char* named;    // the entity as the next start's box names it
    std::function<void(frmMap&)> inWindow;
    // The run's rows that tie the entity's records to its shapes.
    const char* rows;
    // The rows once the Save is whole.
    std::function<void(const std::string& before, const std::string& after)> expectSaved;
};

// The program over the small workspace of the scenario tests (its second weed map chosen: the
// whole field and drawn patch 2 hold species, drawn patches 1 and 3 none), with the real model
// run and the program's own map window; the results window is the test's.
class MapSaveThenKilled : public shelltest::ScenarioWindow {
protected:
    void SetUp() override {
        ScenarioWindow::SetUp();
        modWorkspace::WorkspaceState built;
        scenariotest::BuildWorkspace(built);
        ASSERT_TRUE(modINI::WriteINI(built, false).ok);
        StartProgram();
        ASSERT_TRUE(Enabled("RunCommand"));
    }
    void TearDown() override {
        ScenarioWindow::TearDown();
        forms::UnloadAll();
    }

    // The window shown modally, when it is the map window: shown as the program shows it.
    static frmMap* ShownMap(QWidget& shown) {
        auto* map = dynamic_cast<frmMap*>(&shown);
        if (!map) return nullptr;
        map->resize(900, 640);
        map->show();
        QApplication::processEvents();
        return map;
    }

    // The scenario window's Edit button: the map window shown as the program shows it, then what
    // the test does in it.
    void EditInMap(const char* command, const std::function<void(frmMap&)>& inWindow) {
        forms::SetModalHandler([this, inWindow](QWidget& shown) {
            frmMap* map = ShownMap(shown);
            if (!map) return Answer(shown);
            inWindow(*map);
            return 0;
        });
        Command(command)->click();
        QApplication::processEvents();
    }
    void EditWeedMap(const std::function<void(frmMap&)>& inWindow) { EditInMap("EditWeedCommand", inWindow); }
    // What the map window told as the Edit button opened it, before its Cancel; empty for nothing.
    std::string OpenedThenCancelled(const char* command) {
        recorder.clear();
        EditInMap(command, [](frmMap& map) { map.Button("Cancel")->trigger(); });
        std::string told;
        for (const forms::MessageBoxCall& call : recorder.calls())
            if (call.title == "Map") told += call.text + "\n";
        recorder.clear();
        return told;
    }

    // The program killed and started again, the workspace file as given.
    void RestartWith(const std::string& workspace) {
        window.reset();
        WriteFile(Ini(), workspace);
        forms::UnloadAll();
        modals.clear();
        StartProgram();
    }

    // Evaluate runs without a box, the species of the drawn patch 1 deleted from the three going
    // with the patches that are now the first and second.
    void EvaluateWithTheSpeciesOnTheirPatches() {
        Command("RunCommand")->click();
        EXPECT_TRUE(recorder.calls().empty()) << recorder.last();
        EXPECT_EQ(Sqlite3(home.data() / "TessarynScenario.mdb",
                          "SELECT Patchid, WeedID, WeedUnits FROM UserWeedsInPatches ORDER BY Patchid, WeedID"),
                  "1|BRG|1.5\n1|RSB|25.0\n2|BRG|10.0\n2|RSB|0.5\n3|NoWds|0.0\n");
    }

    void StartProgram(const std::set<std::string>& savesTold = {}) {
        Start(savesTold);
        window->SetModelRun(SetUp_ScenarioAndTactics::RunTessaryn);
        InstallResults();
    }

    using Files = std::map<std::string, std::string>;

    // What a new start finds of an entity: its set's files and the workspace file.
    Files Entity(const std::string& set) const {
        Files files;
        for (const char* extension : {".shp", ".shx", ".dbf", ".cpg"})
            files[extension] = ReadFile(home.shape() / (set + extension));
        files["workspace"] = ReadFile(Ini());
        return files;
    }

    // The program folder as `start` holds it, and the program started on it.
    void Restore(const Files& start) {
        window.reset();
        forms::UnloadAll();
        modals.clear();
        PutBack(start);
        StartProgram();
        recorder.clear();
    }
    // The program folder's files as `files` holds them, under the program left running.
    void PutBack(const Files& files) {
        const Files now = testsupport::Snapshot(home.path());
        for (const auto& [name, bytes] : now)
            if (!files.count(name)) std::filesystem::remove(home.path() / name);
        if (std::none_of(files.begin(), files.end(), [](const auto& file) { return file.first.starts_with("Shape/Kept/"); }))
            std::filesystem::remove_all(home.shape() / "Kept");
        for (const auto& [name, bytes] : files)
            if (!now.count(name) || now.at(name) != bytes) WriteFile(home.path() / name, bytes);
    }

    static constexpr size_t kNotKilled = std::numeric_limits<size_t>::max();

    // The scenario window's Edit button, what the test does in the map window, and its Save, in
    // a process of its own that is killed at the Save's step `killedAt` (0: while the set is
    // written) or once the Save is done, but for kNotKilled. The outcome's message holds the
    // Save's steps, a line each. The species dialog gets species 1 at 7.
    testsupport::ChildOutcome SaveInChild(const char* command, const std::function<void(frmMap&)>& inWindow,
                                          size_t killedAt) {
        return testsupport::RunInChild({}, [&] {
            std::string steps;
            forms::SetModalHandler([&](QWidget& shown) {
                if (auto* weed = dynamic_cast<frmSelectWeed*>(&shown)) {
                    weed->WeedCombo[0]->setCurrentIndex(1);
                    weed->DensityText[0]->setText("7");
                    weed->OKButton->click();
                    return 0;
                }
                frmMap* map = ShownMap(shown);
                if (!map) return Answer(shown);
                inWindow(*map);
                if (killedAt == 0) forms::SetYieldHook([] { ::raise(SIGKILL); });
                size_t step = 0;
                map->SetSaveHook([&](const std::filesystem::path& file) {
                    steps += file.filename().string() + "\n";
                    if (++step == killedAt) ::raise(SIGKILL);
                    return 0;
                });
                map->Button("Save")->trigger();
                if (killedAt != kNotKilled) ::raise(SIGKILL);
                return 0;
            });
            Command(command)->click();
            QApplication::processEvents();
            return testsupport::StepOutcome{true, steps};
        });
    }

    // A new start, as the program makes it: the writes cut short are ended first. This process's
    // scenario window stands for the program killed with the child, so its end writes nothing.
    void NewStart() {
        const std::string workspace = ReadFile(Ini());
        window.reset();
        WriteFile(Ini(), workspace);
        forms::UnloadAll();
        modals.clear();
        recorder.clear();
        const modCutShortWrites::Outcome cutShort = modCutShortWrites::CompleteCutShortWrites();
        ShowOutcome(cutShort);
        StartProgram(cutShort.told);
    }

    // Evaluate, which runs without a box, and the rows the query reads of its run.
    std::string Evaluate(const char* rows) {
        recorder.clear();
        Command("RunCommand")->click();
        EXPECT_TRUE(recorder.calls().empty()) << recorder.last();
        return Sqlite3(home.data() / "TessarynScenario.mdb", rows);
    }

    // What a whole Save of the edit leaves of its entity, Evaluate's rows on the entity before and
    // after it, and the Save's steps once its set's files are staged.
    struct WholeSave {
        Files before, saved;
        std::string rowsBefore, rowsSaved;
        std::vector<std::string> steps;
    };
    WholeSave SaveWhole(const MapEdit& edit, const Files& start) {
        WholeSave whole;
        Restore(start);
        whole.before = Entity(edit.set);
        whole.rowsBefore = Evaluate(edit.rows);

        Restore(start);
        const testsupport::ChildOutcome saved = SaveInChild(edit.command, edit.inWindow, kNotKilled);
        EXPECT_TRUE(saved.finished);
        whole.saved = Entity(edit.set);
        EXPECT_NE(whole.saved.at(".shp"), whole.before.at(".shp"));
        EXPECT_NE(whole.saved.at("workspace"), whole.before.at("workspace"));
        NewStart();
        EXPECT_TRUE(recorder.calls().empty()) << recorder.last();
        whole.rowsSaved = Evaluate(edit.rows);
        edit.expectSaved(whole.rowsBefore, whole.rowsSaved);
        whole.steps = Lines(saved.step.message);
        EXPECT_GE(whole.steps.size(), 8u) << saved.step.message;
        if (!whole.steps.empty()) {
            EXPECT_EQ(whole.steps[0], Ini().filename()) << "the workspace file staged once the set's files are";
        }
        return whole;
    }
    // The files a Save killed left staged for its set (its four files and the workspace file), by
    // their names in the program folder.
    std::vector<std::string> StagedFiles(const Files& left, const std::string& set) const {
        const std::string ini = "Shape/" + Ini().filename().string() + ".~";
        const std::string staged = "Shape/" + PolygonSetWriter::TemporaryBase(set).string();
        std::vector<std::string> files;
        for (const auto& [name, bytes] : left)
            if (name.starts_with(ini) || (name.starts_with(staged) && !SetFileExtension(name).empty() &&
                                          name.size() == staged.size() + SetFileExtension(name).size()))
                files.push_back(name);
        return files;
    }

    // The files below Shape/Kept by their names, each with the folder (from the program folder)
    // and the bytes of every copy.
    std::multimap<std::string, std::pair<std::string, std::string>> KeptFiles() const {
        std::multimap<std::string, std::pair<std::string, std::string>> kept;
        for (const auto& [name, bytes] : testsupport::Snapshot(home.path())) {
            if (!name.starts_with("Shape/Kept/")) continue;
            const std::filesystem::path file(name);
            kept.insert({file.filename().string(), {file.parent_path().string(), bytes}});
        }
        return kept;
    }

    // The set's files as a Files holds them, the workspace file apart.
    static Files SetOf(const Files& entity) {
        Files set = entity;
        set.erase("workspace");
        return set;
    }
    // The workspace file without the start's mark of a Save cut short.
    static std::string Unmarked(std::string workspace) {
        for (size_t at; (at = workspace.find("SavePending=1\n")) != std::string::npos;) workspace.erase(at, 14);
        return workspace;
    }

    // What the box of a Save cut short tells to copy back for that Save whole ("a as b, c as d"),
    // done with Tessaryn closed; false when the box tells nothing of it.
    bool CopyBackAsTold(const std::string& box) {
        const std::string kept = "were kept in ", told = "under the names they were to take: ";
        const size_t folderAt = box.find(kept), copiesAt = box.find(told);
        if (folderAt == std::string::npos || copiesAt == std::string::npos) return false;
        const size_t folderEnd = box.find_first_of(",:", folderAt + kept.size());
        const std::string folder = box.substr(folderAt + kept.size(), folderEnd - folderAt - kept.size());
        std::string copies = box.substr(copiesAt + told.size());
        copies = copies.substr(0, copies.find(".\n") != std::string::npos ? copies.find(".\n") : copies.rfind('.'));
        for (size_t at = 0; at < copies.size();) {
            size_t end = std::min(copies.find(", ", at), copies.find(" and ", at));
            if (end == std::string::npos) end = copies.size();
            const std::string copy = copies.substr(at, end - at);
            const size_t as = copy.find(" as ");
            EXPECT_NE(as, std::string::npos) << copy;
            if (as == std::string::npos) return false;
            WriteFile(home.shape() / copy.substr(as + 4), ReadFile(home.path() / folder / copy.substr(0, as)));
            at = end + (copies.compare(end, 2, ", ") == 0 ? 2 : 5);
        }
        return true;
    }

    // A new start on what a Save killed left, something then removed: the entity as one Save
    // left it, set and records alike, or one box of its Save cut short (no second naming it among
    // the entities of two writings) that says what the set and the workspace file hold, after
    // which Evaluate refuses the entity and the map window tells what to check as it opens it.
    // Every file the Save had staged is either kept in Shape/Kept and named in that box, or gone
    // where it held nothing the user lacks: the Save changed no file, or its bytes lie at the name
    // it was to take. Where the box tells how to have that Save whole from the kept files, doing
    // so gives Evaluate the rows of the Save whole.
    void ExpectOneSaveOrTold(const MapEdit& edit, const WholeSave& whole, const Files& left) {
        const Files now = Entity(edit.set);
        // Without the workspace file the start cannot name the entity, and Tessaryn starts without it.
        const bool workspaceGone = !left.count("Shape/" + Ini().filename().string());
        const bool asBefore = SetOf(now) == SetOf(whole.before) &&
                              (workspaceGone || Unmarked(now.at("workspace")) == whole.before.at("workspace"));
        const bool oneSave = now == whole.before || now == whole.saved;
        const std::string named = workspaceGone ? std::string(" of the set ") + edit.set : std::string(edit.named);
        std::string saveBox;
        for (const forms::MessageBoxCall& call : recorder.calls()) {
            EXPECT_FALSE(call.text.starts_with("The shape files of these entities were changed")) << "told twice: " << call.text;
            EXPECT_EQ(call.text.find(home.path().string()), std::string::npos) << "paths from the program folder: " << call.text;
            if (call.text.starts_with("Tessaryn was stopped while it saved ") && call.text.find(named) != std::string::npos)
                saveBox += call.text;
        }
        EXPECT_TRUE(oneSave || !saveBox.empty()) << "a set and records of two Saves untold";
        const std::multimap<std::string, std::pair<std::string, std::string>> kept = KeptFiles();
        for (const std::string& staged : StagedFiles(left, edit.set)) {
            SCOPED_TRACE(staged + " staged");
            if (std::filesystem::exists(home.path() / staged)) continue;
            const std::string name = std::filesystem::path(staged).filename().string();
            bool keptWhole = false;
            for (auto [at, end] = kept.equal_range(name); at != end; ++at)
                keptWhole = keptWhole || at->second.second == left.at(staged);
            if (keptWhole) {
                EXPECT_NE(saveBox.find(name), std::string::npos) << "kept and named: " << saveBox;
                continue;
            }
            const bool set = !SetFileExtension(name).empty();
            const std::string target = set ? SetFileExtension(name) : std::string("workspace");
            const bool alike = now.count(target) && now.at(target) == left.at(staged);
            // The workspace file staged is all that is left of the workspace once that is gone.
            EXPECT_TRUE((asBefore && !(workspaceGone && !set)) || alike)
                << "removed, though the Save had changed a file and it held other bytes";
        }
        const bool changedNothingTold = saveBox.find("before the Save had changed a file") != std::string::npos ||
                                        saveBox.find("The Save had changed no file") != std::string::npos;
        EXPECT_TRUE(!changedNothingTold || SetOf(now) == SetOf(whole.before)) << saveBox;
        if (saveBox.find("holds what that Save wrote") != std::string::npos) {
            EXPECT_TRUE(SetOf(now) == SetOf(whole.saved)) << saveBox;
        }
        if (saveBox.find("holds files of two Saves") != std::string::npos) {
            EXPECT_TRUE(SetOf(now) != SetOf(whole.saved) && SetOf(now) != SetOf(whole.before)) << saveBox;
        }
        if (oneSave || (changedNothingTold && !workspaceGone)) return;

        if (!workspaceGone) {
            recorder.clear();
            Command("RunCommand")->click();
            EXPECT_EQ(recorder.calls().size(), 1u) << "refused: " << recorder.last();
            // Told before anything is paired: what to check, or, where the set's files of two Saves
            // do not open together, the file that could not be read (whose Save then asks first).
            const bool setWritten = SetOf(now) == SetOf(whole.saved);
            const std::string opened = OpenedThenCancelled(edit.command);
            const bool changedTold = opened.find("The shape file of " + std::string(edit.named) + " was changed") != std::string::npos;
            const bool unreadTold = !setWritten && !changedTold && opened.find(std::string(edit.set) + ".") != std::string::npos;
            EXPECT_TRUE(changedTold || unreadTold) << opened;
        }

        const std::string workspaceStaged = "Shape/" + Ini().filename().string() + ".~";
        const bool staged = std::any_of(left.begin(), left.end(), [&](const auto& file) { return file.first.starts_with(workspaceStaged); });
        if (!CopyBackAsTold(saveBox)) {
            EXPECT_FALSE(workspaceGone && staged) << "all that is left of the workspace, and no way back told: " << saveBox;
            return;
        }
        NewStart();
        EXPECT_TRUE(recorder.calls().empty()) << "the Save whole: " << recorder.last();
        EXPECT_EQ(Evaluate(edit.rows), whole.rowsSaved);
    }

    // The chosen weed map's set written again with its patches in the opposite order, as a GIS
    // may save it; the workspace file is left as it is.
    void ReorderWeedMapOutside() {
        const ShapeCollection& shapes = S().Fields[0].Weeds[1].Shapes;
        ShapeCollection reordered;
        for (int k = shapes.Count(); k >= 1; --k) reordered.Add(shapes.Item(k));
        ASSERT_TRUE(ShowOutcome(modModel::WritePolygonShapes(S(), "Weed_0_1", reordered, modModel::EditTypeWeedMap)));
    }

    static std::string KilledWhere(size_t killed, const std::vector<std::string>& steps) {
        return killed == 0              ? "while the set was written"
               : killed <= steps.size() ? "before step " + std::to_string(killed) + ", " + steps[killed - 1]
                                        : "once the Save was done";
    }

    // Select the shape at the point and delete it.
    void SelectAndDelete(frmMap& map, map::XY at) {
        map.Button("Select")->trigger();
        QTest::mouseClick(map.mapMain, Qt::LeftButton, {}, map.mapMain->ToPixel(at).toPoint());
        recorder.Queue(forms::Answer::Yes);
        QTest::keyClick(&map, Qt::Key_Delete);
    }

    // The edits of the Saves stopped: a patch that is not the last deleted, a patch added, a unit
    // that is not the last deleted.
    std::vector<MapEdit> Edits() {
        const char* kWeedMap = "the weed map \"Weed 1\" of the field \"Field\"";
        return {
            {"a patch that is not the last deleted", "EditWeedCommand", "Weed_0_1", kWeedMap,
             [this](frmMap& map) { SelectAndDelete(map, {10, 10}); }, kPatchRows,
             [](const std::string&, const std::string& after) {
                 EXPECT_EQ(after, "1|BRG|1.5\n1|RSB|25.0\n2|BRG|10.0\n2|RSB|0.5\n3|NoWds|0.0\n");
             }},
            {"a patch added", "EditWeedCommand", "Weed_0_1", kWeedMap,
             [](frmMap& map) {
                 map.Button("Rectangle")->trigger();
                 QTest::mousePress(map.mapMain, Qt::LeftButton, {}, map.mapMain->ToPixel({42, 32}).toPoint());
                 QTest::mouseMove(map.mapMain, map.mapMain->ToPixel({56, 37}).toPoint());
                 QTest::mouseRelease(map.mapMain, Qt::LeftButton, {}, map.mapMain->ToPixel({56, 37}).toPoint());
             },
             kPatchRows, [](const std::string& before, const std::string& after) { EXPECT_EQ(after, before + "5|RSB|7.0\n"); }},
            {"a unit that is not the last deleted", "EditUnitsCommand", "Unit_0_0",
             "the management unit set \"Management Units\" of the field \"Field\"",
             [this](frmMap& map) { SelectAndDelete(map, {10, 30}); },
             "SELECT MUid, TacticId FROM UserGrowerMgt ORDER BY MUid;"
             "SELECT MUid, count(*) FROM UserWeedPolygons WHERE Strategyid = 'MU' GROUP BY MUid",
             [](const std::string& before, const std::string& after) {
                 const std::vector<std::string> was = Lines(before), is = Lines(after);
                 ASSERT_GE(was.size(), 3u);
                 ASSERT_GE(is.size(), 2u);
                 EXPECT_EQ(is[0], was[0]) << "the field outside the units";
                 EXPECT_EQ(is[1], "2" + was[2].substr(1)) << "the unit left keeps its own tactic";
                 for (const std::string& line : is) EXPECT_FALSE(line.starts_with("3|")) << after;
             }},
        };
    }
};

// Weed Map Edit, select drawn patch 1, Delete, Yes, Save; the program is then killed (the
// workspace file stays as it was at that moment) and started again without Quit. Evaluate puts
// the species of the second drawn patch on the patch that is now the first: the workspace file
// was written with the set. It stayed as it was before Save, and the species went to the patch
// after it, with no message.
TEST_F(MapSaveThenKilled, EvaluateAfterANewStartPutsTheSpeciesOnTheirPatches) {
    EditWeedMap([this](frmMap& map) {
        EXPECT_EQ(map.EditType(), 3);
        map.Button("Select")->trigger();
        QTest::mouseClick(map.mapMain, Qt::LeftButton, {}, map.mapMain->ToPixel({10, 10}).toPoint());
        EXPECT_EQ(map.SelectedShapeIndex(), 1);
        recorder.Queue(forms::Answer::Yes);
        QTest::keyClick(&map, Qt::Key_Delete);
        map.Button("Save")->trigger();
    });
    ASSERT_EQ(recorder.calls().size(), 1u) << recorder.last();
    EXPECT_EQ(recorder.last(), "Are you sure you want to delete this shape?");

    // Killed: the scenario window's own writing at its end never happens.
    RestartWith(ReadFile(Ini()));

    recorder.clear();
    EvaluateWithTheSpeciesOnTheirPatches();
}

// The map window's Save stopped before each of its steps once the set's files are staged (the
// workspace file staged, the journal written and put in place, each rename, the journal's
// removal), while its set was written, and after it: every next start finds the entity as one
// Save wrote it, the set and the records of the same writing, and says once what happened.
// Evaluate then puts every species on its own patch and every tactic on its own unit. The old
// order wrote the records first, and a stop before the set landed left them beside the old
// shapes: Edit and Save then gave each patch the species of the next.
TEST_F(MapSaveThenKilled, AMapSaveStoppedAnywhereLeavesTheEntityAsOneSaveWroteIt) {
    const std::vector<MapEdit> edits = Edits();
    const Files start = testsupport::Snapshot(home.path());
    for (const MapEdit& edit : edits) {
        SCOPED_TRACE(edit.name);
        const WholeSave whole = SaveWhole(edit, start);
        const Files &before = whole.before, &saved = whole.saved;
        const std::string &rowsBefore = whole.rowsBefore, &rowsSaved = whole.rowsSaved;
        const std::vector<std::string>& steps = whole.steps;
        ASSERT_GE(steps.size(), 8u);

        // The journal takes its place at the third step: from then on the Save is completed.
        for (size_t killed = 0; killed <= steps.size() + 1; ++killed) {
            const std::string where = KilledWhere(killed, steps);
            SCOPED_TRACE("killed " + where);
            Restore(start);
            EXPECT_FALSE(SaveInChild(edit.command, edit.inWindow, killed).finished);
            const bool landed = killed > 3;
            NewStart();
            EXPECT_TRUE(Entity(edit.set) == (landed ? saved : before)) << "records and shapes of one Save";
            if (killed > steps.size()) {
                EXPECT_TRUE(recorder.calls().empty()) << recorder.last();
            } else {
                ASSERT_EQ(recorder.calls().size(), 1u) << recorder.last();
                EXPECT_EQ(recorder.last().rfind("Tessaryn was stopped while it saved " + std::string(edit.named), 0), 0u)
                    << recorder.last();
                // Killed while it wrote its table, beside a workspace file of a build that wrote no
                // stamps, nothing shows that the Save had changed no file: what it had staged is
                // kept aside and named, and the box says what is known.
                const bool unproven = killed == 0;
                EXPECT_NE(recorder.last().find(landed     ? "The Save was completed at this start"
                                               : unproven ? "Tessaryn cannot tell of which Save the files of its set Shape/" +
                                                                std::string(edit.set) + " are."
                                                          : "holds what its previous Save wrote: open it with Edit and draw "
                                                            "your last change again."),
                          std::string::npos)
                    << recorder.last();
                EXPECT_EQ(recorder.last().find("were kept in Shape/Kept/" + std::string(edit.set) + ": ") != std::string::npos,
                          unproven)
                    << recorder.last();
            }
            for (const auto& [name, bytes] : testsupport::Snapshot(home.shape()))
                EXPECT_TRUE(name.starts_with("Kept/") ||
                            (name.find("~") == std::string::npos && name.find(".placing") == std::string::npos))
                    << name << " left";
            EXPECT_EQ(Evaluate(edit.rows), landed ? rowsSaved : rowsBefore);
            NewStart();
            EXPECT_TRUE(recorder.calls().empty()) << "told once: " << recorder.last();
        }
    }
}

// A Save killed once its journal was whole, and then a file it had staged removed by someone
// else before the next start: nothing moves, and the box names the weed map. Where renames had
// begun, its set holds files of two Saves beside the records of the older one: the weed map is
// then marked in the workspace file, so that the start names it among the entities of two
// writings, Evaluate refuses it until it is drawn and saved again and the map window tells what to
// check when it opens it, and no record goes with a shape of the other writing unseen.
TEST_F(MapSaveThenKilled, AStagedFileGoneAfterTheJournalIsToldAndNeverPairsRecordsWithOtherShapes) {
    struct Case {
        const char* name;
        size_t killedAt;  // a step of the Save: the journal in place from the fourth on
        const char* removed;
        bool begun;
    };
    const Case cases[] = {
        {"killed before the first rename, a staged file then removed", 4, "Weed_0_1~new.dbf", false},
        {"killed after the first rename, a later staged file then removed", 5, "Weed_0_1~new.dbf", true},
    };
    const Files start = testsupport::Snapshot(home.path());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Restore(start);
        const Files before = Entity("Weed_0_1");
        EXPECT_FALSE(SaveInChild("EditWeedCommand", [this](frmMap& map) { SelectAndDelete(map, {10, 10}); }, c.killedAt)
                         .finished);
        ASSERT_TRUE(std::filesystem::remove(home.shape() / c.removed));
        NewStart();
        // One box: the journal's, what the set and the workspace file hold, and what to do.
        ASSERT_EQ(recorder.calls().size(), 1u) << recorder.last();
        const std::string journalBox = recorder.calls()[0].text;
        EXPECT_EQ(journalBox.rfind("Tessaryn was stopped while it saved the weed map \"Weed 1\" of the field \"Field\". "
                                   "The list Shape/Weed_0_1.placing of the files that Save was putting in place names "
                                   "Shape/Weed_0_1~new.dbf, which is gone without having become Shape/Weed_0_1.dbf",
                                   0),
                  0u)
            << journalBox;
        EXPECT_EQ(journalBox.find("holds files of two Saves and may not open, but the workspace file still holds the "
                                  "records of the Save before.") != std::string::npos,
                  c.begun)
            << journalBox;
        EXPECT_EQ(journalBox.find("The Save had changed no file. The weed map holds what its previous Save wrote") !=
                      std::string::npos,
                  !c.begun)
            << journalBox;
        EXPECT_EQ(Entity("Weed_0_1").at("workspace"),
                  c.begun ? before.at("workspace").substr(0, before.at("workspace").find("[Weed_0_1]\n")) +
                                "[Weed_0_1]\nDensity=1\nName=Weed 1\nWeedPatchesCount=4\nSavePending=1\n" +
                                before.at("workspace").substr(before.at("workspace").find("[Patch_0_1_0]"))
                          : before.at("workspace"));
        recorder.clear();
        Command("RunCommand")->click();
        if (c.begun) {
            // Its set holds files of two Saves that do not open together.
            ASSERT_EQ(recorder.calls().size(), 1u) << recorder.last();
            EXPECT_EQ(recorder.last().rfind("Tessaryn cannot read the set of the weed map \"Weed 1\" of the field \"Field\"", 0),
                      0u)
                << recorder.last();
        } else {
            EXPECT_TRUE(recorder.calls().empty()) << recorder.last();
            EXPECT_EQ(Entity("Weed_0_1").at(".shp"), before.at(".shp")) << "the set as it was";
        }
    }
}

// The start's box on a Save killed among its renames, a file it had staged then removed, says
// that the set cannot be read and what the map window then does (the box advised checking each
// patch's species against its shape, where nothing could be read), and where it kept the files
// the Save had staged. The set holds files of two Saves and does not open, and the Save the box
// leads to asks first, and keeps the set's files and the workspace file as they lay before it
// writes.
TEST_F(MapSaveThenKilled, TheAdviceOnASetOfTwoSavesLeadsToASaveThatAsksAndKeepsFirst) {
    EXPECT_FALSE(SaveInChild("EditWeedCommand", [this](frmMap& map) { SelectAndDelete(map, {10, 10}); }, 5).finished);
    ASSERT_TRUE(std::filesystem::remove(home.shape() / "Weed_0_1~new.dbf"));
    const std::string staged = ReadFile(home.shape() / "Weed_0_1~new.shx");
    NewStart();
    ASSERT_EQ(recorder.calls().size(), 1u) << "the journal's box alone: " << recorder.last();
    const std::string told = recorder.calls()[0].text;
    EXPECT_NE(told.find("\n\nIts set cannot be read: "), std::string::npos) << told;
    EXPECT_NE(told.find("Evaluate refuses it until it is drawn again: open it with Edit (the map window opens it without "
                        "its shapes, and its Save asks first and keeps the set's files and the workspace file aside), "
                        "draw it and save it."),
              std::string::npos)
        << told;
    EXPECT_EQ(told.find("check each patch's species"), std::string::npos) << told;
    EXPECT_NE(told.find("were kept in Shape/Kept/Weed_0_1, with the list: "), std::string::npos) << told;
    EXPECT_EQ(ReadFile(home.shape() / "Kept" / "Weed_0_1" / "Weed_0_1~new.shx"), staged);
    const Files cutShort = Entity("Weed_0_1");

    recorder.clear();
    EditWeedMap([this](frmMap& map) {
        recorder.Queue(forms::Answer::Yes);
        map.Button("Save")->trigger();
        EXPECT_TRUE(map.frmResultOk);
    });
    ASSERT_EQ(recorder.calls().size(), 2u) << recorder.last();
    EXPECT_TRUE(recorder.last().starts_with("The weed map \"Weed 1\" of the field \"Field\" opened without its shapes"))
        << recorder.last();
    EXPECT_NE(recorder.last().find("the records of its 3 drawn weed patches"), std::string::npos) << recorder.last();
    const std::filesystem::path kept = home.shape() / "Kept" / "Weed_0_1-2";
    EXPECT_NE(recorder.last().find(kept.string()), std::string::npos) << recorder.last();
    for (const char* extension : {".shp", ".shx", ".dbf", ".cpg"})
        EXPECT_EQ(ReadFile(kept / (std::string("Weed_0_1") + extension)), cutShort.at(extension)) << extension;
    EXPECT_EQ(ReadFile(kept / Ini().filename()), cutShort.at("workspace"));
    Evaluate(kPatchRows);
}

// SavePending=garbage or SavePending=true typed into the workspace file was read as no Save under
// way, and Evaluate ran without a word. Every Evaluate refuses the weed map, naming the value, and
// leaves the workspace file as it was, value and all. A Save in the map window ends it.
TEST_F(MapSaveThenKilled, ASavePendingValueTypedByHandIsRefusedAtEveryEvaluateUntilTheWeedMapIsSaved) {
    const std::string written = ReadFile(Ini());
    const std::string section = "[Weed_0_1]\n";
    ASSERT_NE(written.find(section), std::string::npos);
    for (const std::string typed : {"garbage", "true"}) {
        SCOPED_TRACE("SavePending=" + typed);
        std::string text = written;
        text.insert(text.find(section) + section.size(), "SavePending=" + typed + "\n");
        window.reset();
        WriteFile(Ini(), text);
        std::filesystem::remove(home.data() / "TessarynScenario.mdb");
        forms::UnloadAll();
        modals.clear();
        StartProgram();

        for (int evaluate = 1; evaluate <= 2; ++evaluate) {
            SCOPED_TRACE("Evaluate " + std::to_string(evaluate));
            recorder.clear();
            Command("RunCommand")->click();
            ASSERT_EQ(recorder.calls().size(), 1u) << recorder.last();
            EXPECT_EQ(recorder.calls()[0].title, "Weed Map Error");
            EXPECT_NE(recorder.last().find("Weed map = Weed 1\n\nSavePending = " + typed + "\n"), std::string::npos)
                << recorder.last();
            EXPECT_FALSE(std::filesystem::exists(home.data() / "TessarynScenario.mdb")) << "nothing was run";
            EXPECT_EQ(ReadFile(Ini()), text);
        }

        recorder.clear();
        EditWeedMap([](frmMap& map) { map.Button("Save")->trigger(); });
        EXPECT_TRUE(recorder.calls().empty()) << recorder.last();
        EXPECT_EQ(ReadFile(Ini()).find("SavePending"), std::string::npos);
        Command("RunCommand")->click();
        EXPECT_TRUE(recorder.calls().empty()) << recorder.last();
        EXPECT_TRUE(std::filesystem::exists(home.data() / "TessarynScenario.mdb"));
    }
}

// The map window's Save killed at each of its steps, and then its journal, one of the files it
// had staged (the workspace file, the set's .shp, .shx, .dbf or .cpg) or the workspace file
// removed by someone else before the next start, the workspace file holding the entities' set
// stamps. The entity is then as one Save left it, set and records alike; or one box says what
// its set and records hold, where the files the Save had staged were kept and how to have that
// Save whole from them, Evaluate refuses the entity and the map window tells what to check as it
// opens it. A start used to take what a Save killed among its renames had staged, its journal
// then removed, for a Save stopped before it changed a file: it said so, and deleted the staged
// files, the new patch's species and the workspace file with the Save's records among them.
TEST_F(MapSaveThenKilled, WhatASaveCutShortStagedIsKeptUnlessItHoldsNothingTheUserLacks) {
    for (const char* command : {"EditWeedCommand", "EditUnitsCommand"})
        EditInMap(command, [](frmMap& map) { map.Button("Save")->trigger(); });
    ASSERT_TRUE(recorder.calls().empty()) << recorder.last();
    for (const char* stamped : {"WeedPatchesCount=4\nSetStamp=", "UnitsPolysCount=3\nSetStamp="})
        ASSERT_NE(ReadFile(Ini()).find(stamped), std::string::npos) << ReadFile(Ini());
    const Files start = testsupport::Snapshot(home.path());
    size_t keptTold = 0, copiedBack = 0;
    for (const MapEdit& edit : Edits()) {
        SCOPED_TRACE(edit.name);
        const WholeSave whole = SaveWhole(edit, start);
        ASSERT_GE(whole.steps.size(), 8u);
        for (size_t killed = 0; killed <= whole.steps.size(); ++killed) {
            Restore(start);
            EXPECT_FALSE(SaveInChild(edit.command, edit.inWindow, killed).finished);
            const Files left = testsupport::Snapshot(home.path());
            std::vector<std::string> removals = StagedFiles(left, edit.set);
            for (const std::string& also : {"Shape/" + SetJournalPath(edit.set).string(), "Shape/" + Ini().filename().string()})
                if (left.count(also)) removals.push_back(also);
            for (const std::string& removed : removals) {
                SCOPED_TRACE("killed " + KilledWhere(killed, whole.steps) + ", then " + removed + " removed");
                PutBack(left);
                ASSERT_TRUE(std::filesystem::remove(home.path() / removed));
                Files gone = left;
                gone.erase(removed);
                NewStart();
                const std::string told = recorder.calls().empty() ? std::string() : recorder.calls()[0].text;
                keptTold += told.find(" kept in Shape/Kept/") != std::string::npos;
                copiedBack += told.find("To have that Save whole instead") != std::string::npos;
                ExpectOneSaveOrTold(edit, whole, gone);
            }
        }
    }
    EXPECT_GT(keptTold, 0u);
    EXPECT_GT(copiedBack, 0u) << "the files kept give the Save whole where its journal alone went";
}

// A Save whose files all took their places but whose set could not be shown again (its reload
// failed) keeps the window open, its records in memory those it wrote: the stamp in memory is
// then the stamp of the set on disk, as the workspace file written with it holds it. It went
// back to the stamp before, beside the records of the new Save. A Cancel after it puts the
// records back with their own stamp, so the start then says truly that the set was changed after
// the Save that wrote the records kept.
TEST_F(MapSaveThenKilled, AMapSaveWhoseReloadFailedKeepsTheStampOfTheSetItWrote) {
    EditWeedMap([](frmMap& map) { map.Button("Save")->trigger(); });
    ASSERT_TRUE(recorder.calls().empty()) << recorder.last();
    const SetStampValue opened = S().Fields[0].Weeds[1].SetStamp;
    ASSERT_FALSE(opened.empty());
    const std::filesystem::path index = home.shape() / "Weed_0_1.shx";
    std::vector<std::string> told;
    SetStampValue afterFailure;
    EditWeedMap([&](frmMap& map) {
        SelectAndDelete(map, {10, 10});
        std::string whole;
        size_t journal = 0;
        map.SetSaveHook([&](const std::filesystem::path& file) {
            // The journal's removal, its last step, with every file in place: the index is cut so
            // that the set cannot be read again, and put back while the failure's box is shown.
            if (file == SetJournalPath(home.shape() / "Weed_0_1") && ++journal == 2) {
                whole = ReadFile(index);
                WriteFile(index, whole.substr(0, 60));
            }
            return 0;
        });
        forms::SetMessageHandler([&](const forms::MessageBoxCall& call) {
            told.push_back(call.text);
            if (!whole.empty()) WriteFile(index, whole);
            return forms::FirstAnswer(call.buttons);
        });
        map.Button("Save")->trigger();
        EXPECT_FALSE(map.frmResultOk);
        afterFailure = S().Fields[0].Weeds[1].SetStamp;
        map.Button("Cancel")->trigger();
    });
    testsupport::MessageRecorder boxes;
    ASSERT_EQ(told.size(), 1u);
    EXPECT_TRUE(told[0].starts_with("Error In SaveChange")) << told[0];
    EXPECT_EQ(afterFailure, SetStamp(home.shape() / "Weed_0_1")) << "the stamp of the set on disk";
    EXPECT_NE(afterFailure, opened);
    EXPECT_NE(ReadFile(Ini()).find("WeedPatchesCount=3\nSetStamp=" + afterFailure + "\n"), std::string::npos)
        << "the workspace file the Save wrote: " << ReadFile(Ini());
    EXPECT_EQ(S().Fields[0].Weeds[1].SetStamp, opened) << "the Cancel put the records back with their stamp";
    EXPECT_EQ(S().Fields[0].Weeds[1].WeedPatchesCount, 4);

    RestartWith((window->WriteINI(), ReadFile(Ini())));
    ASSERT_EQ(boxes.calls().size(), 1u) << boxes.last();
    EXPECT_NE(boxes.last().find("so their records may not belong to their shapes:\n\nthe weed map \"Weed 1\""),
              std::string::npos)
        << boxes.last();
}

// A damaged journal of the weed map's set with every name it is kept aside under taken: the
// start's box says so (it said "File exists") and leaves it where it is; the map window's Save,
// which writes the set's own journal in its place, says that it did.
TEST_F(MapSaveThenKilled, AJournalThatCouldNotBeKeptAsideIsToldAndItsReplacementBySaveToo) {
    const std::filesystem::path journal = SetJournalPath(home.shape() / "Weed_0_1");
    WriteFile(journal, "not a journal");
    for (int n = 1; n <= 999; ++n)
        WriteFile(journal.string() + (n == 1 ? std::string(".damaged") : ".damaged-" + std::to_string(n)), "kept before");
    NewStart();
    ASSERT_EQ(recorder.calls().size(), 1u) << recorder.last();
    EXPECT_EQ(recorder.last(),
              "The list Shape/Weed_0_1.placing of the files a Save was putting in place is damaged, so nothing was done "
              "from it, but it could not be kept aside, as Shape/Weed_0_1.placing.damaged and every name up to "
              "Shape/Weed_0_1.placing.damaged-999 is taken by a list kept aside before. It stays where it is with the "
              "files it names, and is met again at each start: delete the lists kept aside beside it that you no longer "
              "need (Delete Data in Options removes them all). A Save of its set writes its own list in its place.");
    EXPECT_EQ(ReadFile(journal), "not a journal");

    recorder.clear();
    EditWeedMap([](frmMap& map) { map.Button("Save")->trigger(); });
    ASSERT_EQ(recorder.calls().size(), 1u) << recorder.last();
    EXPECT_EQ(recorder.calls()[0].title, "Save");
    EXPECT_EQ(recorder.last(), "Shape/Weed_0_1.placing, the list of the files an earlier Save was putting in place, which "
                               "Tessaryn could not keep aside, lay where this Save writes its own list: this Save wrote "
                               "over it, and it is gone.");
    EXPECT_FALSE(std::filesystem::exists(journal));
    EXPECT_EQ(ReadFile(journal.string() + ".damaged-999"), "kept before");
    NewStart();
    EXPECT_TRUE(recorder.calls().empty()) << recorder.last();
}

// The map window's Save killed (before its journal, after it, or once done), then the workspace
// file removed or emptied before the next start: the start said nothing of the sets left in Shape,
// or only the journal's box, and the workspace began empty beside them. Wherever the file is gone
// or empty once the writes cut short are ended, the start names the sets Shape holds, which stay;
// where the journal puts the Save's workspace file in place, there is nothing to tell.
TEST_F(MapSaveThenKilled, AWorkspaceFileGoneAfterASaveWasKilledIsToldWithTheSetsLeftInShape) {
    const MapEdit edit = Edits()[0];
    const Files start = testsupport::Snapshot(home.path());
    for (const size_t killed : {size_t{1}, size_t{5}, kNotKilled}) {
        for (const bool emptied : {false, true}) {
            SCOPED_TRACE(std::string(killed == kNotKilled ? "once the Save was done" : "killed at step " + std::to_string(killed)) +
                         (emptied ? ", the workspace file emptied" : ", the workspace file removed"));
            Restore(start);
            SaveInChild(edit.command, edit.inWindow, killed);
            window.reset();
            forms::UnloadAll();
            modals.clear();
            if (emptied)
                WriteFile(Ini(), "");
            else
                std::filesystem::remove(Ini());
            recorder.clear();
            ShowOutcome(modCutShortWrites::CompleteCutShortWrites());
            StartProgram();

            const bool gone = !std::filesystem::exists(Ini()) || std::filesystem::file_size(Ini()) == 0;
            // Killed with its journal whole, the Save is completed: its staged workspace file takes
            // the place of the one removed.
            EXPECT_EQ(gone, killed != 5);
            std::string told;
            for (const forms::MessageBoxCall& call : recorder.calls())
                if (call.text.starts_with("The workspace file Shape/" + Ini().filename().string() + (emptied ? " is empty" : " is missing") +
                                          ", but the folder Shape holds shape files that no workspace file now names:\n"))
                    told += call.text;
            EXPECT_EQ(!told.empty(), gone) << recorder.last();
            if (gone) {
                EXPECT_NE(told.find("\nthe weed map of the set Weed_0_1\n"), std::string::npos) << told;
            }
            for (const char* set : {"Field_0", "Weed_0_1", "Sprayer_0_0", "Unit_0_0"})
                EXPECT_TRUE(std::filesystem::exists(home.shape() / (std::string(set) + ".shp"))) << set;
        }
    }
}

// A weed map's set written again outside Tessaryn, its patches in another order, as a GIS may
// save it: the start names the weed map, Evaluate refuses it and the map window tells what to
// check as it opens it; its Save then records the set anew, and Evaluate runs. The records went
// with the patches at their places without a word.
TEST_F(MapSaveThenKilled, ASetChangedOutsideTheProgramIsToldUntilTheMapWindowSavesIt) {
    EditWeedMap([](frmMap& map) { map.Button("Save")->trigger(); });
    ASSERT_TRUE(recorder.calls().empty()) << recorder.last();
    ReorderWeedMapOutside();
    std::filesystem::remove(home.data() / "TessarynScenario.mdb");
    RestartWith(ReadFile(Ini()));
    ASSERT_EQ(recorder.calls().size(), 1u) << recorder.last();
    EXPECT_NE(recorder.last().find(":\n\nthe weed map \"Weed 1\" of the field \"Field\"\n\nOpen each with Edit"),
              std::string::npos)
        << recorder.last();

    recorder.clear();
    Command("RunCommand")->click();
    ASSERT_EQ(recorder.calls().size(), 1u) << recorder.last();
    EXPECT_EQ(recorder.calls()[0].title, "Weed Map Error");
    EXPECT_EQ(recorder.last().rfind("The shape file of this weed map was changed after the Save that wrote its records", 0), 0u)
        << recorder.last();
    EXPECT_FALSE(std::filesystem::exists(home.data() / "TessarynScenario.mdb")) << "nothing was run";

    recorder.clear();
    EditWeedMap([](frmMap& map) { map.Button("Save")->trigger(); });
    ASSERT_EQ(recorder.calls().size(), 1u) << recorder.last();
    EXPECT_EQ(recorder.calls()[0].title, "Map");
    EXPECT_EQ(recorder.last().rfind(kWeedMapChanged, 0), 0u) << recorder.last();
    EXPECT_NE(ReadFile(Ini()).find("WeedPatchesCount=4\nSetStamp=" + SetStamp(home.shape() / "Weed_0_1") + "\n"),
              std::string::npos)
        << ReadFile(Ini());

    recorder.clear();
    Command("RunCommand")->click();
    EXPECT_TRUE(recorder.calls().empty()) << recorder.last();
    EXPECT_TRUE(std::filesystem::exists(home.data() / "TessarynScenario.mdb"));
    RestartWith(ReadFile(Ini()));
    EXPECT_TRUE(recorder.calls().empty()) << recorder.last();
}

// A workspace file of a build that wrote no stamps is read as before: a set changed outside is
// compared with nothing, so nothing is told. The first Save of the weed map records its stamp
// alone, and a change of its set is told from then on.
TEST_F(MapSaveThenKilled, AWorkspaceFileWithoutStampsIsReadAsBeforeAndTheFirstSaveAddsTheStamp) {
    ASSERT_EQ(ReadFile(Ini()).find("SetStamp"), std::string::npos);
    ReorderWeedMapOutside();
    recorder.clear();
    RestartWith(ReadFile(Ini()));
    EXPECT_TRUE(recorder.calls().empty()) << recorder.last();
    Command("RunCommand")->click();
    EXPECT_TRUE(recorder.calls().empty()) << recorder.last();
    EXPECT_EQ(OpenedThenCancelled("EditWeedCommand"), "");

    EditWeedMap([](frmMap& map) { map.Button("Save")->trigger(); });
    EXPECT_TRUE(recorder.calls().empty()) << recorder.last();
    const std::string saved = ReadFile(Ini());
    EXPECT_NE(saved.find("WeedPatchesCount=4\nSetStamp=" + SetStamp(home.shape() / "Weed_0_1") + "\n"), std::string::npos)
        << saved;
    EXPECT_EQ(saved.find("SetStamp="), saved.rfind("SetStamp=")) << "the weed map's alone";

    ReorderWeedMapOutside();
    RestartWith(ReadFile(Ini()));
    ASSERT_EQ(recorder.calls().size(), 1u) << recorder.last();
    EXPECT_NE(recorder.last().find("the weed map \"Weed 1\" of the field \"Field\"\n"), std::string::npos) << recorder.last();
}

}  // namespace
