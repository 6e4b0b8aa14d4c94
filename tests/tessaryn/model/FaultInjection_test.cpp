// The model run on a disk that refuses its writes: the decision step's result tables and the
// legend builder under a file-size limit, a write that fails inside the legend builder, and a
// data folder the run may not write. The run fails with the model's report (the program then
// ends); each database it wrote opens whole with what the steps before the fault committed, no
// journal is left, the shipped databases stay as they were, and the next run succeeds.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <system_error>
#include <vector>

#include "FaultInjection.h"
#include "ModelRunTest.h"
#include "tessaryn/model/Map_Legends.h"

namespace {

namespace fs = std::filesystem;
using Kind = ModelRunOutcome::Kind;
using testsupport::ChildLimits;

// Limits the size of every file the process writes from now on, as a disk that fills up.
void LimitFileSize(uintmax_t bytes) {
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{bytes, bytes};
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
}

class ModelRunFaults : public ModelRunTest {
protected:
    ModelRunFaults() { Decision_Algorithms::SetLegendBuilder(nullptr); }

    // The databases of the program folder a run must leave as they were.
    std::map<std::string, std::string> Shipped() const {
        std::map<std::string, std::string> files;
        for (const auto& entry : fs::directory_iterator(fixture.DataFolder())) {
            const std::string name = entry.path().filename().string();
            if (name != "TessarynModel.mdb" && name != "TessarynScenario.mdb")
                files[name] = testsupport::ReadFile(entry.path());
        }
        return files;
    }
};

}  // namespace

TEST_F(ModelRunFaults, AFailedWriteEndsTheRunWithItsReportAndKeepsWhatTheStepsBeforeCommitted) {
    struct Case {
        const char* name;
        ChildLimits limits;
        std::function<void(SetUp_ScenarioAndTactics::RunState&)> legendBuilder;  // empty: the real one
        std::string routine;  // the report's first line names the procedure
        std::string error;    // and its description line the failure
        bool setUpRan;        // the set-up steps committed their rows
    };
    const Case cases[] = {
        // The decision step's rows stay in its transaction until the step ends: its result
        // tables and legends meet the full disk at the commit.
        {"disk full at the decision step's commit", {},
         [this](SetUp_ScenarioAndTactics::RunState& run) {
             LimitFileSize(fs::file_size(fixture.ScenarioDatabase()));
             Map_Legends::MakeMapLegends(run);
         },
         "Write Legends Table", "disk I/O error\r\nError Source", true},
        // A page cache of a few pages makes the legend builder's statements write to the file.
        {"disk full inside the legend builder", {},
         [this](SetUp_ScenarioAndTactics::RunState& run) {
             run.ScenarioConnection.Execute("PRAGMA cache_size = 2");
             LimitFileSize(fs::file_size(fixture.ScenarioDatabase()));
             Map_Legends::MakeMapLegends(run);
         },
         "Read Legends Colors", std::generic_category().message(EFBIG) + "\r\nError Source", true},
        {"data folder the user cannot write", {std::nullopt, true}, {}, "Crop Biology and Add BIological Events",
         "attempt to write a readonly database\r\nError Source", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fixture.RenewModelDatabase();
        fixture.WriteScenario(scenario);
        testsupport::OpenToOthers(fixture.ProgramFolder());
        const auto shipped = Shipped();

        const testsupport::ChildOutcome outcome = testsupport::RunInChild(c.limits, [&] {
            Decision_Algorithms::SetLegendBuilder(c.legendBuilder);
            const ModelRunOutcome run = Run();
            return testsupport::StepOutcome{run.kind == Kind::Ok, std::string(KindName(run.kind)) + "\n" + run.text};
        });
        ASSERT_TRUE(outcome.finished);
        EXPECT_FALSE(outcome.step.ok);
        const std::string& report = outcome.step.message;
        EXPECT_EQ(report.rfind("Failed\nError in Subroutine " + c.routine + "\r\n", 0), 0u) << report;
        EXPECT_NE(report.find("\r\n" + c.error), std::string::npos) << report;

        for (const fs::path& database : {fixture.ScenarioDatabase(), fixture.ModelDatabase()})
            testsupport::ExpectSoundDatabase(database);
        EXPECT_EQ(testsupport::Changed(shipped, Shipped()), std::vector<std::string>{});
        EXPECT_EQ(Scenario("SELECT count(*) FROM UserScenario"), "1\n") << "what the scenario writer committed";
        EXPECT_EQ(Scenario("SELECT count(*) FROM ResOptimalStrategy"), "0\n") << "the decision step's rows went";
        EXPECT_EQ(Model("SELECT count(*) FROM SimulationBiologicalEvents"), c.setUpRan ? "6\n" : "0\n")
            << "the set-up steps' rows";

        // The next run, on a fresh working model database as the shell starts every run.
        fixture.RenewModelDatabase();
        fixture.WriteScenario(scenario);
        const ModelRunOutcome again = Run();
        EXPECT_EQ(again.kind, Kind::Ok) << again.text;
        EXPECT_EQ(modelfixture::ResultTableFaults(fixture.ScenarioDatabase()), "");
        EXPECT_NE(Scenario("SELECT count(*) FROM Legends"), "0\n");
    }
}
