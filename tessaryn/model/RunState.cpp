/*
 * Brackets the steps of a run with transactions on the scenario and model connections and tears
 * the shared state down at the end. One flag per connection records an open transaction, so
 * BeginStep and EndStep pass over a connection that is still closed. After a failed step Release
 * commits what the flags still show as open, then closes both connections and empties the record
 * sets.
 */
#include "tessaryn/model/RunState.h"

#include "tessaryn/workspace/modProgramFolder.h"

namespace SetUp_ScenarioAndTactics {
namespace {

void CommitIgnoringFailure(db::Connection& connection, bool& inTransaction) {
    if (!inTransaction) return;
    inTransaction = false;
    try {
        connection.Execute("COMMIT");
    } catch (const db::Error&) {
        // The engine has ended the transaction itself (a failed write rolls it back).
    }
}

}  // namespace

RunState::RunState(const CancelToken& cancel)
    : Cancel(cancel), DataFolder(modProgramFolder::DataFolder()) {}

RunState::~RunState() { Release(); }

void RunState::Enter(const std::string& routine) {
    CurrentRoutine = routine;
    CurrentTable = " ";
    LastSql = " ";
}

bool RunState::PressureMeasure() const { return ScenarioRecord.GetText("WeedMeasure") == "P"; }

void RunState::Warning(const std::string& text) { Warnings.push_back(text); }

void RunState::BeginStep() {
    if (ScenarioConnection.IsOpen() && !scenarioInTransaction_) {
        ScenarioConnection.Execute("BEGIN");
        scenarioInTransaction_ = true;
    }
    if (ModelConnection.IsOpen() && !modelInTransaction_) {
        ModelConnection.Execute("BEGIN");
        modelInTransaction_ = true;
    }
}

void RunState::EndStep() {
    if (scenarioInTransaction_) {
        // Cleared before the COMMIT: if that throws, Release does not commit this connection
        // again, while the model's flag stays set and Release still commits that one.
        scenarioInTransaction_ = false;
        ScenarioConnection.Execute("COMMIT");
    }
    if (modelInTransaction_) {
        modelInTransaction_ = false;
        ModelConnection.Execute("COMMIT");
    }
}

// RunTessaryn calls this and the destructor calls it again; the second pass finds both flags false
// and sends no COMMIT.
void RunState::Release() noexcept {
    CommitIgnoringFailure(ScenarioConnection, scenarioInTransaction_);
    CommitIgnoringFailure(ModelConnection, modelInTransaction_);
    ModelConnection.Close();
    ScenarioConnection.Close();
    CropBiology = db::Recordset();
    ScenarioRecord = db::Recordset();
    SimulationTacticList = db::Recordset();
    PressureClasses = db::Recordset();
    FieldSpecies = db::Recordset();
    WeedPopulationList = db::Recordset();
    SpeciesIds.clear();
    SpeciesColumnList.clear();
}

}  // namespace SetUp_ScenarioAndTactics
