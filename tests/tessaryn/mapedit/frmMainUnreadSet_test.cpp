#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <string>

#include "../shell/DamagedFiles.h"
#include "../shell/ScenarioWindowFixture.h"
#include "FaultInjection.h"
#include "TestSupport.h"
#include "platform/forms/forms.h"
#include "tessaryn/common/ShowOutcome.h"
#include "tessaryn/mapedit/frmMap.h"
#include "tessaryn/storage/modCutShortWrites.h"

namespace {

namespace fs = std::filesystem;
using Files = std::map<std::string, std::string>;
using testsupport::ReadFile;
using testsupport::Snapshot;

// The program over the small workspace of the scenario tests with the program's own map window,
// started again for each case on the program folder as the workspace was written.
class UnreadSetSave : public shelltest::ScenarioWindow {
protected:
    void SetUp() override {
        ScenarioWindow::SetUp();
        WriteSmallWorkspace();
        start_ = Snapshot(home.path());
    }
    void TearDown() override {
        ScenarioWindow::TearDown();
        forms::UnloadAll();
    }

    // The program folder as the workspace was written, the set damaged, and the program started.
    void StartDamaged(const std::string& set, scenariotest::Damage damage) {
        window.reset();
        forms::UnloadAll();
        fs::remove_all(home.shape() / "Kept");
        for (const auto& [name, bytes] : Snapshot(home.path()))
            if (!start_.count(name)) fs::remove(home.path() / name);
        for (const auto& [name, bytes] : start_) testsupport::WriteFile(home.path() / name, bytes);
        scenariotest::DamageSet(home.shape() / set, damage);
        Start();
        recorder.clear();
    }

    // The Edit button, and what the test does in the map window shown as the program shows it.
    void Edit(const char* command, const std::function<void(frmMap&)>& inWindow) {
        forms::SetModalHandler([this, inWindow](QWidget& shown) {
            auto* map = dynamic_cast<frmMap*>(&shown);
            if (!map) return Answer(shown);
            map->show();
            QApplication::processEvents();
            inWindow(*map);
            return 0;
        });
        Command(command)->click();
        QApplication::processEvents();
    }

    Files start_;
};

// A damaged set opened in the map window showed one box and an empty map (one whose shapefile was
// gone, none), naming each file at fault and no whole one; Save then wrote an empty set over it and dropped every patch's species or unit's
// tactic from the workspace file, keeping nothing, though a set whose index alone was damaged
// still held its shapes whole. The
// Save now asks first, No the default: No changes no byte and leaves the window open; Yes keeps
// the set's files and the workspace file as they lay in Shape/Kept/<set>, from which they are put
// back byte for byte.
TEST_F(UnreadSetSave, ASaveOverASetThatCouldNotBeReadAsksAndKeepsWhatItReplaces) {
    const struct {
        const char* command;
        std::string set;
        std::string entity;
        std::string records;
    } entities[] = {
        {"EditWeedCommand", "Weed_0_1", "The weed map \"Weed 1\" of the field \"Field\"",
         "the records of its 3 drawn weed patches, their weed species included"},
        {"EditUnitsCommand", "Unit_0_0", "The management unit set \"Management Units\" of the field \"Field\"",
         "the records of its 2 drawn management units, their tactics included"},
    };
    const std::string ini = Ini().filename().string();
    for (const auto& e : entities) {
        for (const scenariotest::DamageCase& damage : scenariotest::kDamages) {
            SCOPED_TRACE(e.set + ", " + damage.name);
            StartDamaged(e.set, damage.damage);
            const Files before = Snapshot(home.shape());
            const fs::path kept = home.shape() / "Kept" / e.set;

            Edit(e.command, [&](frmMap& map) {
                ASSERT_EQ(recorder.calls().size(), 1u) << "the opening names the set";
                for (const std::string file : {".shp", ".shx", ".dbf"}) {
                    const bool damaged = std::find(damage.files.begin(), damage.files.end(), file) != damage.files.end();
                    EXPECT_EQ(recorder.last().find((home.shape() / e.set).string() + file) != std::string::npos, damaged)
                        << file << " named: " << recorder.last();
                }
                recorder.Queue(forms::Answer::No);
                map.Button("Save")->trigger();
                ASSERT_EQ(recorder.calls().size(), 2u);
                const forms::MessageBoxCall& asked = recorder.calls()[1];
                EXPECT_TRUE(asked.text.starts_with(e.entity + " opened without its shapes, as its set could not be "
                                                              "read:\n" + recorder.calls()[0].text + "\n\n"))
                    << asked.text;
                EXPECT_NE(asked.text.find("writes its set " + e.set + " over the files that lie there, and puts what "
                                          "the map shows in the workspace file in place of " + e.records + "."),
                          std::string::npos)
                    << asked.text;
                EXPECT_NE(asked.text.find("\n" + kept.string() + "\n"), std::string::npos) << asked.text;
                EXPECT_EQ(asked.buttons, forms::Buttons::YesNo);
                EXPECT_EQ(asked.defaultAnswer, forms::Answer::No);
                EXPECT_TRUE(map.isVisible()) << "the window stays open";
                EXPECT_FALSE(map.frmResultOk);
                EXPECT_EQ(Snapshot(home.shape()), before) << "no byte changed";
                map.Button("Cancel")->trigger();
            });
            EXPECT_EQ(Snapshot(home.shape()), before);

            recorder.clear();
            Edit(e.command, [&](frmMap& map) {
                recorder.Queue(forms::Answer::Yes);
                map.Button("Save")->trigger();
                EXPECT_TRUE(map.frmResultOk);
            });
            ASSERT_EQ(recorder.calls().size(), 2u) << recorder.last();
            Files keptFiles = Snapshot(kept);
            Files replaced;
            for (const char* extension : {".shp", ".shx", ".dbf", ".cpg"})
                if (before.count(e.set + extension)) replaced[e.set + extension] = before.at(e.set + extension);
            replaced[ini] = before.at(ini);
            EXPECT_EQ(keptFiles, replaced) << "the set's files and the workspace file as they lay";
            EXPECT_NE(ReadFile(home.shape() / ini), before.at(ini)) << "the Save wrote the workspace file";

            // Put back as the box says: Tessaryn closed, the set's files deleted, the kept ones copied.
            window.reset();
            for (const char* extension : {".shp", ".shx", ".dbf", ".cpg"}) fs::remove(home.shape() / (e.set + extension));
            for (const auto& [name, bytes] : keptFiles) testsupport::WriteFile(home.shape() / name, bytes);
            Files restored = Snapshot(home.shape());
            std::erase_if(restored, [](const auto& file) { return file.first.starts_with("Kept/"); });
            EXPECT_EQ(restored, before) << "Shape as it was before the Save";
        }
    }
}

// What cannot be kept aside is not written over: the Save stops before it changes anything, says
// why, and the window stays open for another Save or Cancel.
TEST_F(UnreadSetSave, ASaveWhoseFilesCannotBeKeptAsideWritesNothing) {
    StartDamaged("Weed_0_1", scenariotest::Damage::TableCut);
    testsupport::WriteFile(home.shape() / "Kept", "not a folder");
    const Files before = Snapshot(home.shape());
    Edit("EditWeedCommand", [&](frmMap& map) {
        recorder.clear();
        recorder.Queue(forms::Answer::Yes);
        map.Button("Save")->trigger();
        ASSERT_EQ(recorder.calls().size(), 2u);
        EXPECT_EQ(recorder.last(), "Tessaryn could not keep the files of the set Weed_0_1 and the workspace file aside, "
                                   "so nothing was saved.\n\nCould not keep files in " +
                                       (home.shape() / "Kept").string() + ": it is not a folder.");
        EXPECT_FALSE(map.frmResultOk);
        EXPECT_TRUE(map.isVisible());
        EXPECT_EQ(Snapshot(home.shape()), before);
        map.Button("Cancel")->trigger();
    });
    EXPECT_EQ(Snapshot(home.shape()), before);
}

// A kept folder lies in Shape beside the sets: the start's sweep of names Tessaryn stages its files
// under, the run's copies of the chosen sets and its placing leave it as it is.
TEST_F(UnreadSetSave, AKeptFolderIsNoStrangerToTheStartOrTheRun) {
    StartDamaged("Weed_0_1", scenariotest::Damage::IndexHeaderByte);
    Edit("EditWeedCommand", [&](frmMap& map) {
        recorder.Queue(forms::Answer::Yes);
        map.Button("Save")->trigger();
    });
    const Files kept = Snapshot(home.shape() / "Kept");
    ASSERT_EQ(kept.size(), 5u);

    window.reset();
    forms::UnloadAll();
    recorder.clear();
    ShowOutcome(modCutShortWrites::CompleteCutShortWrites());
    Start();
    InstallResults();
    Command("RunCommand")->click();
    EXPECT_TRUE(recorder.calls().empty()) << recorder.last();
    EXPECT_TRUE(fs::exists(home.shape() / "Grid.shp")) << "the run was placed";
    EXPECT_EQ(Snapshot(home.shape() / "Kept"), kept);
}

}  // namespace
