#pragma once
#include <filesystem>
#include <memory>

#include "platform/db/db.h"
#include "tessaryn/common/ShowOutcome.h"
#include "tessaryn/storage/modReferenceTables.h"
#include "tessaryn/storage/modDatabase.h"
#include "tessaryn/storage/modScenario.h"
#include "tessaryn/workspace/modWorkspace.h"

namespace fuzz {

// Copies the database to the three names of the program folder's data (TESSARYN_HOME) and reads
// it with the readers of each: the general database's lists, the working model database's
// reference lists, and a scenario database's results.
inline void RunDatabase(const std::filesystem::path& input) {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::create_directories(modDatabase::GeneralDatabasePath().parent_path(), ec);
    for (const fs::path& name :
         {modDatabase::GeneralDatabasePath(), modDatabase::ModelDatabasePath(), modScenario::ScenarioDatabasePath()})
        fs::copy_file(input, name, fs::copy_options::overwrite_existing, ec);

    modWorkspace::WorkspaceState state;
    ShowOutcome(modDatabase::OpenGeneralDatabase(state));

    // As the model database is opened once the chosen model's file has been copied over it.
    modWorkspace::WorkspaceState& s = state;
    try {
        s.ModelDbConnection = std::make_shared<db::Connection>();
        s.ModelDbConnection->Open(modDatabase::ModelDatabasePath());
        modDatabase::Load_Crops(state);
        modDatabase::Load_CropHybrids(state);
        modDatabase::Load_SoilTextures(state);
        modReferenceTables::LoadWeedSpecies(state);
        modReferenceTables::LoadPressureClasses(state);
        modReferenceTables::LoadDecisionTypes(state);
        modReferenceTables::LoadTactics(state);
    } catch (const db::Error&) {
    }
    s.ModelDbConnection.reset();

    ShowOutcome(modScenario::LoadScenarioResults(state));
}

}  // namespace fuzz
