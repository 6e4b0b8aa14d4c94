#pragma once
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "tests/tessaryn/model/ModelFixture.h"
#include "platform/db/db.h"
#include "tessaryn/common/ShowOutcome.h"
#include "tessaryn/model/SetUp_ScenarioAndTactics.h"
#include "tessaryn/storage/modScenario.h"
#include "tessaryn/workspace/modWorkspace.h"

namespace fuzz {

// Runs the model on the fixture's program folder with the bytes as the working model database
// and a fresh copy of the scenario database, acting on the outcome as Evaluate does: a run that
// went through has its results read, a failed one not. Returns what broke the run's promises,
// "" when none: no database file stays held open.
inline std::string RunModel(const modelfixture::ModelFixture& fixture, const std::filesystem::path& scenario,
                            std::string_view modelDatabase) {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::copy_file(scenario, fixture.ScenarioDatabase(), fs::copy_options::overwrite_existing, ec);
    fs::remove(fs::path(fixture.ModelDatabase()).concat("-journal"), ec);
    fs::remove(fs::path(fixture.ScenarioDatabase()).concat("-journal"), ec);
    std::ofstream(fixture.ModelDatabase(), std::ios::binary | std::ios::trunc)
        .write(modelDatabase.data(), static_cast<std::streamsize>(modelDatabase.size()));

    modWorkspace::WorkspaceState state;
    const CancelToken cancel;
    const ModelRunOutcome outcome = SetUp_ScenarioAndTactics::RunTessaryn(cancel, fixture.ScenarioDatabase());
    if (outcome.kind == ModelRunOutcome::Kind::Ok) ShowOutcome(modScenario::LoadScenarioResults(state, fixture.ScenarioDatabase()));
    state = modWorkspace::WorkspaceState();  // what the results left open is closed, as the program does
    for (const fs::path& file : {fixture.ModelDatabase(), fixture.ScenarioDatabase(), fixture.GeneralDatabase()})
        if (db::IsHeldOpen(file)) return file.string() + " is held open after the run.";
    return {};
}

}  // namespace fuzz
