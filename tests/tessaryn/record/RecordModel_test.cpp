#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "ModelFixture.h"
#include "RecordDump.h"
#include "TestSupport.h"
#include "tessaryn/model/Decision_Algorithms.h"
#include "tessaryn/model/SetUp_ScenarioAndTactics.h"
#include "tessaryn/workspace/modWorkspace.h"

// The model fixture's scenario run by the engine, legend step included, in density and in
// pressure mode: every table of the scenario database afterwards, the run's outcome and its
// warnings, as recorded in tests/data/tessaryn/record. The legends' labels follow Qt's locale,
// which is pinned to C.
namespace {

struct Mode {
    const char* name;
    bool pressure;
};
void PrintTo(const Mode& mode, std::ostream* os) { *os << mode.name; }

class RecordedModelRun : public ::testing::TestWithParam<Mode> {
protected:
    RecordedModelRun() { Decision_Algorithms::SetLegendBuilder(nullptr); }

    // The whole run on a fresh model database and scenario, and its dump.
    std::string RunAndDump() {
        warnings.clear();
        fixture.RenewModelDatabase();
        fixture.WriteScenario(modelfixture::SmallScenario(GetParam().pressure));
        CancelToken cancel;
        const ModelRunOutcome outcome = SetUp_ScenarioAndTactics::RunTessaryn(cancel, fixture.ScenarioDatabase());
        warnings = outcome.warnings;
        std::string dump = "## outcome\n" + std::to_string(static_cast<int>(outcome.kind)) + "|" + outcome.text + "\n";
        dump += "## warnings (" + std::to_string(warnings.size()) + ")\n";
        for (const std::string& warning : warnings) dump += warning + "\n";
        return dump + record::DumpTables(fixture.ScenarioDatabase());
    }

    record::CLocaleTexts texts;
    modelfixture::ModelFixture fixture{TESSARYN_DATA_DIR};
    testsupport::MessageRecorder messages;
    std::vector<std::string> warnings;
};

TEST_P(RecordedModelRun, LeavesTheRecordedTables) {
    const std::string dump = RunAndDump();
    EXPECT_TRUE(messages.calls().empty()) << messages.last();
    record::ExpectMatchesRecord(std::string("model_") + GetParam().name + ".txt", dump);

    // The numbers stored stay the same when the C library writes and reads a decimal comma.
    testsupport::ScopedDecimalCommaLocale comma;
    if (!comma.ok()) GTEST_SKIP() << "no decimal-comma locale";
    const record::CLocaleTexts labels;
    EXPECT_EQ(record::FirstDifference(dump, RunAndDump()), "") << "under a decimal-comma locale";
}

INSTANTIATE_TEST_SUITE_P(Modes, RecordedModelRun, ::testing::Values(Mode{"density", false}, Mode{"pressure", true}),
                         [](const ::testing::TestParamInfo<Mode>& info) { return std::string(info.param.name); });

}  // namespace
