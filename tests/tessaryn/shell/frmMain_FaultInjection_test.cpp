// Evaluate in the scenario window with the real model run when a disk refuses its writes or an
// input has gone since the last step. A failure of the scenario's writing is reported and the
// window stays usable; a failure of the model run is its report, after which the program ends.
// Either way the sets the user drew, the canvas, the workspace file, the shipped databases and
// the last results stay as they were, every database opens whole without a journal, no
// temporary file or file of the run is left, and the next start and Evaluate succeed.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <QApplication>
#include <algorithm>
#include <csignal>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "FaultInjection.h"
#include "ScenarioWindowFixture.h"
#include "DamagedFiles.h"
#include "ScenarioWorkspace.h"
#include "tessaryn/model/Decision_Algorithms.h"
#include "tessaryn/model/SetUp_ScenarioAndTactics.h"
#include "tessaryn/model/Map_Legends.h"

namespace {

namespace fs = std::filesystem;
using namespace shelltest;
using testsupport::ChildLimits;
using testsupport::ReadFile;
using testsupport::Snapshot;
using testsupport::Sqlite3;

const char* const kShipped[] = {"TessarynGeneral.mdb", "TessarynDemoCorn.mdb", "TessarynDemoSoybean.mdb",
                                "TessarynScenarioTemplate.mdb"};

// The demo corn workspace of the program's end-to-end test, evaluated once with the real model
// run (the results window played by the test), so that an earlier scenario database and the
// working sets are there when a fault comes.
class EvaluateFaults : public ScenarioWindow {
protected:
    void SetUp() override {
        ScenarioWindow::SetUp();
        scenariotest::WriteDemoWorkspace(true, true);
        StartWithTheModel(false);
        Evaluate();
        ASSERT_EQ(results->calls, (std::vector<std::string>{"Initialize with 7 strategies", "ShowModal"}));
        ASSERT_TRUE(recorder.calls().empty()) << recorder.last();
        results->calls.clear();
    }
    void TearDown() override {
        Decision_Algorithms::SetLegendBuilder(nullptr);
        ScenarioWindow::TearDown();
    }

    // The scenario window runs the real model unless a run is passed in.
    void StartWithTheModel(bool again) {
        if (again)
            Restart();
        else
            Start();
        results = &InstallResults();
    }
    void Evaluate() { Command("RunCommand")->click(); }

    fs::path ScenarioDb() const { return home.data() / "TessarynScenario.mdb"; }
    fs::path ModelDb() const { return home.data() / "TessarynModel.mdb"; }

    // The user's files: the sets drawn (their names hold "_"), the canvas, the workspace file
    // and the shipped databases.
    std::map<std::string, std::string> Kept() const {
        std::map<std::string, std::string> kept;
        for (const auto& [name, bytes] : Snapshot(home.shape()))
            if (name.find('_') != std::string::npos || name.starts_with("blank") || name.starts_with("tessaryn.ini"))
                kept["Shape/" + name] = bytes;
        for (const char* name : kShipped)
            if (fs::exists(home.data() / name)) kept[std::string("data/") + name] = ReadFile(home.data() / name);
        return kept;
    }
    std::vector<std::string> Names() const { return testsupport::FileNames(home.path()); }

    // Whether the scenario window takes the next command: its commands enabled, no run going.
    std::string Usable() const {
        for (const char* name : {"RunCommand", "EditFieldCommand", "EditWeedCommand", "EditSprayerCommand", "QuitCommand"})
            if (!Enabled(name)) return std::string(name) + " disabled";
        return "usable";
    }

    // The program started again and evaluated, without a fault: the results are shown.
    void ExpectTheNextStartAndEvaluateSucceed() {
        SCOPED_TRACE("the next start and Evaluate");
        recorder.clear();
        Decision_Algorithms::SetLegendBuilder(nullptr);
        StartWithTheModel(true);
        const int endedBefore = ends;
        Evaluate();
        EXPECT_EQ(results->calls, (std::vector<std::string>{"Initialize with 7 strategies", "ShowModal"}));
        EXPECT_TRUE(recorder.calls().empty()) << recorder.last();
        EXPECT_EQ(ends, endedBefore);
        EXPECT_EQ(Sqlite3(ScenarioDb(), "SELECT count(*) FROM ResOptimalStrategy"), "7\n");
    }

    ResultsDouble* results = nullptr;
};

// Limits the size of every file the process writes from now on, as a disk that fills up.
void LimitFileSize(uintmax_t bytes) {
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{bytes, bytes};
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
}

}  // namespace

TEST_F(EvaluateFaults, AModelRunThatCannotWriteIsReportedAndTheProgramEnds) {
    struct Case {
        const char* name;
        std::function<ChildLimits()> arrange;  // in the parent
        std::function<void()> inChild;         // in the child, before Evaluate
        std::string routine, error;                           // what the report names
    };
    const Case cases[] = {
        {"disk full at the decision step's commit (result tables and legends)",
         [] { return ChildLimits{}; },
         [this] {
             Decision_Algorithms::SetLegendBuilder([](SetUp_ScenarioAndTactics::RunState& run) {
                 LimitFileSize(fs::file_size(run.ScenarioDatabase));
                 Map_Legends::MakeMapLegends(run);
             });
         },
         "Write Legends Table", "disk I/O error\r\nError Source"},
        {"data folder the user cannot write once the scenario is written",
         [this] {
             testsupport::OpenToOthers(home.path(), {home.shape(), home.data()});
             return ChildLimits{};
         },
         [this] {
             // The scenario is written as the user; the run then meets files it may not change.
             window->SetModelRun([](const CancelToken& cancel, const fs::path& scenarioDb) {
                 EXPECT_TRUE(::setgid(65534) == 0 && ::setuid(65534) == 0);
                 return SetUp_ScenarioAndTactics::RunTessaryn(cancel, scenarioDb);
             });
         },
         "Crop Biology and Add BIological Events", "attempt to write a readonly database\r\nError Source"},
        {"the working model database gone before the run", [] { return ChildLimits{}; },
         [this] {
             window->SetModelRun([this](const CancelToken& cancel, const fs::path& scenarioDb) {
                 fs::remove(ModelDb());
                 return SetUp_ScenarioAndTactics::RunTessaryn(cancel, scenarioDb);
             });
         },
         "MakeConnection", "Could not find file '"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ChildLimits limits = c.arrange();
        const auto kept = Kept();
        const auto names = Names();
        const std::string earlier = ReadFile(ScenarioDb());
        const auto sets = WorkingSets();

        const testsupport::ChildOutcome outcome = testsupport::RunRecordingBoxes(limits, [&] {
            c.inChild();
            Evaluate();
            forms::MsgBox("ended " + std::to_string(ends), forms::Buttons::OK, forms::Icon::None, "program");
            return ends == 1;
        });
        ASSERT_TRUE(outcome.finished);
        EXPECT_TRUE(outcome.step.ok) << "the program ended after the report";
        const std::string& told = outcome.step.message;
        const std::string title = QApplication::applicationName().toStdString();
        EXPECT_EQ(told.rfind(title + ": Error in Subroutine " + c.routine + "\r\n", 0), 0u) << told;
        EXPECT_NE(told.find("\r\n" + c.error), std::string::npos) << told;
        EXPECT_TRUE(told.ends_with("\r\nError Source Tessaryn\r\n\nprogram: ended 1\n")) << "one report: " << told;

        EXPECT_EQ(testsupport::Changed(kept, Kept()), std::vector<std::string>{});
        std::vector<std::string> left = Names();
        if (!fs::exists(ModelDb())) left.insert(std::lower_bound(left.begin(), left.end(), "data/TessarynModel.mdb"),
                                                "data/TessarynModel.mdb");
        EXPECT_EQ(left, names) << "no temporary file or journal left";
        testsupport::ExpectSoundDatabase(ScenarioDb());
        if (fs::exists(ModelDb())) testsupport::ExpectSoundDatabase(ModelDb());
        EXPECT_EQ(ReadFile(ScenarioDb()), earlier) << "the last results stay";
        EXPECT_EQ(testsupport::Changed(sets, WorkingSets()), std::vector<std::string>{});
        EXPECT_EQ(Sqlite3(ScenarioDb(), "SELECT count(*) FROM ResOptimalStrategy"), "7\n");
        ExpectTheNextStartAndEvaluateSucceed();
    }
}

TEST_F(EvaluateFaults, ADiskThatFillsOnceTheTemplateIsCopiedKeepsTheLastResults) {
    const std::string rows = LastResultRows();
    ASSERT_NE(rows.find("|Demo end to end|"), std::string::npos) << rows;
    const auto sets = WorkingSets();
    const auto names = Names();

    const testsupport::ChildOutcome outcome = testsupport::RunRecordingBoxes({}, [&] {
        // Cells of 2 ft, each its own sprayer cell, give the user tables some 600 rows; the disk
        // fills once the scenario's database is open, so that it cannot grow.
        S().CurrentScenario.GridDivide = 2;
        S().Fields[0].Sprayers[0].CellWidth = S().Fields[0].Sprayers[0].CellLength = 2;
        // The sprayer grid saved so, as the map window saves it.
        if (!ShowOutcome(modGrids::WriteSprayerGrid(S(), "Sprayer_0_0", 2, 2, 0, map::Rectangle(0.5, 39.5, 59.5, 0.5))))
            return false;
        Box("ScenarioText")->setText("Never completed");
        bool limited = false;
        forms::SetYieldHook([&] {
            if (limited || !S().ScenarioDbConnection) return;
            limited = true;
            LimitFileSize(fs::file_size(S().ScenarioDbConnection->path()));
        });
        Evaluate();
        return ends == 0 && results->calls.empty() && Usable() == "usable";
    });
    ASSERT_TRUE(outcome.finished);
    EXPECT_TRUE(outcome.step.ok) << "the window stays usable, no results shown";
    const std::string& told = outcome.step.message;
    EXPECT_TRUE(told.starts_with("Database Error: Could not write ")) << told;
    EXPECT_TRUE(told.ends_with("\nDatabase Error: Could not write scenario!\n")) << told;

    EXPECT_EQ(LastResultRows(), rows);
    EXPECT_EQ(testsupport::Changed(sets, WorkingSets()), std::vector<std::string>{});
    EXPECT_EQ(Names(), names) << "no file of the run left";
    testsupport::ExpectSoundDatabase(ScenarioDb());
}

// A chosen set that cannot be read is refused by Evaluate's checks with one box naming its entity,
// before anything is written; it reached the scenario writer, which told "Could not write
// scenario to" the run's set and "Could not write scenario!". An input of the run itself gone or
// damaged is the scenario writer's to tell.
TEST_F(EvaluateFaults, AnInputGoneOrDamagedBeforeEvaluateIsReportedAndTheWindowStaysUsable) {
    struct Case {
        const char* name;
        std::vector<fs::path> touched;  // kept, then put back
        std::function<void()> damage;
        std::string naming;
        const char* refusal;  // the check's title; null for the scenario writer's two boxes
    };
    const fs::path scenarioTemplate = home.data() / "TessarynScenarioTemplate.mdb";
    const fs::path weeds = home.shape() / "Weed_0_1";
    auto set = [&](const fs::path& base) {
        std::vector<fs::path> files;
        for (const char* extension : {".shp", ".shx", ".dbf", ".cpg"}) files.push_back(base.string() + extension);
        return files;
    };
    auto damaged = [&](scenariotest::Damage damage) { return [=] { scenariotest::DamageSet(weeds, damage); }; };
    const std::string weedMap = "Tessaryn cannot read the set of the weed map \"Weed 1\" of the field \"Field\", so it "
                                "cannot evaluate it.\n\n";
    const Case cases[] = {
        {"the chosen sprayer grid's set gone since Edit", {home.shape() / "Sprayer_0_0.dbf"},
         [&] { fs::remove(home.shape() / "Sprayer_0_0.dbf"); },
         "Tessaryn cannot read the set of the sprayer grid \"Sprayer Grid\" of the field \"Field\", so it cannot "
         "evaluate it.\n\nThe shapefile set " + (home.shape() / "Sprayer_0_0").string() +
             " has no attribute table " + (home.shape() / "Sprayer_0_0.dbf").string() + ".",
         "Sprayer Grid Error"},
        {"the chosen weed map's set gone since Edit", set(weeds),
         [&] {
             for (const fs::path& file : set(weeds)) fs::remove(file);
         },
         weedMap + "The shapefile set " + weeds.string() + " was not found.", "Weed Map Error"},
        {"the chosen weed map's .shp cut short", set(weeds), damaged(scenariotest::Damage::ShapesCut),
         weedMap + "The shapefile " + weeds.string() + ".shp is damaged: its header gives a length of ", "Weed Map Error"},
        {"a byte of the chosen weed map's .shx header changed", set(weeds), damaged(scenariotest::Damage::IndexHeaderByte),
         weedMap + "The shapefile index " + weeds.string() + ".shx is damaged", "Weed Map Error"},
        {"the chosen weed map's .dbf cut short", set(weeds), damaged(scenariotest::Damage::TableCut),
         weedMap + "The attribute table " + weeds.string() + ".dbf is damaged", "Weed Map Error"},
        {"the scenario template gone", {scenarioTemplate}, [&] { fs::remove(scenarioTemplate); },
         "TessarynScenarioTemplate.mdb", nullptr},
        {"the scenario template cut short", {scenarioTemplate},
         [&] { testsupport::WriteFile(scenarioTemplate, ReadFile(scenarioTemplate).substr(0, fs::file_size(scenarioTemplate) / 2)); },
         "Could not open '" + scenarioTemplate.string() + "': database disk image is malformed", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::map<fs::path, std::string> saved;
        for (const fs::path& file : c.touched) saved[file] = ReadFile(file);
        c.damage();
        const std::string earlier = ReadFile(ScenarioDb());
        const auto kept = Kept();
        const auto names = Names();
        const auto sets = WorkingSets();
        recorder.clear();

        Evaluate();
        ASSERT_EQ(recorder.calls().size(), c.refusal ? 1u : 2u) << recorder.last();
        EXPECT_EQ(recorder.calls()[0].title, c.refusal ? c.refusal : "Database Error");
        EXPECT_NE(recorder.calls()[0].text.find(c.naming), std::string::npos) << recorder.calls()[0].text;
        if (!c.refusal) { EXPECT_EQ(recorder.calls()[1].text, "Could not write scenario!"); }
        EXPECT_EQ(ends, 0);
        EXPECT_TRUE(results->calls.empty());
        EXPECT_EQ(Usable(), "usable");
        EXPECT_EQ(ReadFile(ScenarioDb()), earlier) << "the earlier evaluation's database";
        EXPECT_EQ(testsupport::Changed(kept, Kept()), std::vector<std::string>{});
        EXPECT_EQ(testsupport::Changed(sets, WorkingSets()), std::vector<std::string>{}) << "the last results' sets";
        for (const std::string& name : Names())
            EXPECT_TRUE(std::find(names.begin(), names.end(), name) != names.end()) << name << " left behind";

        // The file back (drawn again, or the program folder mended): Evaluate runs.
        for (const auto& [file, bytes] : saved) testsupport::WriteFile(file, bytes);
        recorder.clear();
        Evaluate();
        EXPECT_TRUE(recorder.calls().empty()) << recorder.last();
        EXPECT_EQ(results->calls, (std::vector<std::string>{"Initialize with 7 strategies", "ShowModal"}));
        results->calls.clear();
    }
}
