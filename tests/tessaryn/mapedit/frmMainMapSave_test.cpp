#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QTest>
#include <functional>
#include <string>

#include "../shell/ScenarioWindowFixture.h"
#include "../shell/ScenarioWorkspace.h"
#include "TestSupport.h"
#include "platform/forms/EventQueue.h"
#include "platform/forms/forms.h"
#include "tessaryn/mapedit/frmMap.h"
#include "tessaryn/model/SetUp_ScenarioAndTactics.h"

namespace {

using testsupport::ReadFile;
using testsupport::Sqlite3;
using testsupport::WriteFile;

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

    // Weed Map Edit: the map window shown as the program shows it, then what the test does in it.
    void EditWeedMap(const std::function<void(frmMap&)>& inWindow) {
        forms::SetModalHandler([this, inWindow](QWidget& shown) {
            auto* map = dynamic_cast<frmMap*>(&shown);
            if (!map) return Answer(shown);
            map->resize(900, 640);
            map->show();
            QApplication::processEvents();
            inWindow(*map);
            return 0;
        });
        Command("EditWeedCommand")->click();
        QApplication::processEvents();
    }

    // Weed Map Edit, patch 1 deleted when asked, Save: the workspace file as it was while the set
    // was written goes to whileTheSetIsWritten.
    void EditAndSave(bool deletePatch, std::string& whileTheSetIsWritten) {
        EditWeedMap([this, deletePatch, &whileTheSetIsWritten](frmMap& map) {
            if (deletePatch) {
                map.Button("Select")->trigger();
                QTest::mouseClick(map.mapMain, Qt::LeftButton, {}, map.mapMain->ToPixel({10, 10}).toPoint());
                recorder.Queue(forms::Answer::Yes);
                QTest::keyClick(&map, Qt::Key_Delete);
            }
            forms::SetYieldHook([this, &whileTheSetIsWritten] {
                if (whileTheSetIsWritten.empty()) whileTheSetIsWritten = ReadFile(Ini());
            });
            map.Button("Save")->trigger();
            forms::SetYieldHook(nullptr);
        });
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

    void StartProgram() {
        Start();
        window->SetModelRun(SetUp_ScenarioAndTactics::RunTessaryn);
        InstallResults();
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

// A Save cut short between its two writings of the workspace file: the program is killed while
// the set is written, when the workspace file holds the edited weed map marked as being saved.
// Without the mark the old workspace file would lie beside the new set, and with as many patches
// the species would go to the wrong ones without a word. The next start's Evaluate refuses the
// weed map, naming it; once it is saved again, Evaluate runs with the species on their patches.
TEST_F(MapSaveThenKilled, ASaveCutShortIsRefusedAtEvaluateUntilTheWeedMapIsSavedAgain) {
    std::string whileTheSetIsWritten;
    EditAndSave(true, whileTheSetIsWritten);
    ASSERT_EQ(recorder.calls().size(), 1u) << recorder.last();
    EXPECT_NE(whileTheSetIsWritten.find("[Weed_0_1]\nDensity=1\nName=Weed 1\nWeedPatchesCount=3\nSavePending=1\n"),
              std::string::npos)
        << whileTheSetIsWritten;
    EXPECT_EQ(ReadFile(Ini()).find("SavePending"), std::string::npos) << "the mark goes with the Save's end";

    // Killed while the set was written: the new set, the workspace file as it was then.
    RestartWith(whileTheSetIsWritten);

    recorder.clear();
    Command("RunCommand")->click();
    ASSERT_EQ(recorder.calls().size(), 1u) << recorder.last();
    EXPECT_EQ(recorder.calls()[0].title, "Weed Map Error");
    EXPECT_EQ(recorder.last().rfind("The map window's Save of this weed map was cut short", 0), 0u) << recorder.last();
    EXPECT_NE(recorder.last().find("Weed map = Weed 1"), std::string::npos) << recorder.last();
    EXPECT_FALSE(std::filesystem::exists(home.data() / "TessarynScenario.mdb")) << "nothing was run";

    // Saved again as it now stands: the mark goes and Evaluate runs on the patches shown.
    recorder.clear();
    whileTheSetIsWritten.clear();
    EditAndSave(false, whileTheSetIsWritten);
    EXPECT_TRUE(recorder.calls().empty()) << recorder.last();
    EXPECT_EQ(ReadFile(Ini()).find("SavePending"), std::string::npos);
    EvaluateWithTheSpeciesOnTheirPatches();
}

// Killed before the set landed: the old set of three patches beside a workspace file counting
// two and marking the Save. Evaluate refuses the weed map and says to save it again; that Save
// makes the records follow the three patches shown, and Evaluate runs (the records used to keep
// counting two, and every Evaluate refused the weed map until it was drawn again).
TEST_F(MapSaveThenKilled, ASaveKilledBeforeItsSetLandedIsMendedBySavingItAgain) {
    std::map<std::string, std::string> oldSet;
    for (const char* extension : {".shp", ".shx", ".dbf", ".cpg"})
        oldSet[extension] = ReadFile(home.shape() / (std::string("Weed_0_1") + extension));
    std::string whileTheSetIsWritten;
    EditAndSave(true, whileTheSetIsWritten);
    ASSERT_NE(whileTheSetIsWritten.find("WeedPatchesCount=3\nSavePending=1\n"), std::string::npos);
    for (const auto& [extension, bytes] : oldSet) WriteFile(home.shape() / ("Weed_0_1" + extension), bytes);
    RestartWith(whileTheSetIsWritten);

    recorder.clear();
    Command("RunCommand")->click();
    ASSERT_EQ(recorder.calls().size(), 1u);
    EXPECT_EQ(recorder.last().rfind("The map window's Save of this weed map was cut short", 0), 0u) << recorder.last();

    recorder.clear();
    whileTheSetIsWritten.clear();
    EditAndSave(false, whileTheSetIsWritten);
    EXPECT_TRUE(recorder.calls().empty()) << recorder.last();
    EXPECT_NE(ReadFile(Ini()).find("WeedPatchesCount=4\n"), std::string::npos) << "one record a patch shown";
    Command("RunCommand")->click();
    EXPECT_TRUE(recorder.calls().empty()) << recorder.last();
    EXPECT_EQ(Sqlite3(home.data() / "TessarynScenario.mdb",
                      "SELECT group_concat(Patchid) FROM (SELECT DISTINCT Patchid FROM UserWeedsInPatches ORDER BY 1)"),
              "1,2,3,4\n")
        << "the whole field and the three patches shown";
}

// SavePending=garbage or SavePending=true typed into the workspace file was read as no Save under
// way, and Evaluate ran without a word. Every Evaluate refuses the weed map, naming the value: its
// first step writes the workspace file, which keeps the value. A Save in the map window ends it.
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
            EXPECT_NE(ReadFile(Ini()).find(section + "Density=1\nName=Weed 1\nWeedPatchesCount=4\nSavePending=" + typed + "\n"),
                      std::string::npos)
                << ReadFile(Ini());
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

}  // namespace
