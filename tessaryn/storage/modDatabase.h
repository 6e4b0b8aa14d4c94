#pragma once
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/db/Value.h"
#include "tessaryn/workspace/StepOutcome.h"
#include "tessaryn/workspace/modWorkspace.h"

// The general database (models, their default scenario parameters, set-up values) and the
// working model database: selecting a model copies its database over the working one and
// reloads every reference list of the state object from it. A failure comes back in the
// step's outcome with its "Database Error" box.
namespace modDatabase {

constexpr const char* GeneralDatabaseName = "TessarynGeneral.mdb";
constexpr const char* ModelDatabaseName = "TessarynModel.mdb";

// In the program folder's data.
std::filesystem::path GeneralDatabasePath();
std::filesystem::path ModelDatabasePath();

// Reads ModelRows, ModelDefaultRows and SetupRows from the general database.
StepOutcome OpenGeneralDatabase(modWorkspace::WorkspaceState& state);

// Makes model Index the current model: CurrentScenario takes the model's defaults (all but
// PatchGridMax and GridDivide, which stay), the model's database becomes the working one
// (as OpenModelDatabase; a failure is told, unless it is the one the last opening told, and
// the rest goes on), every tactic is selected (tactic choices kept unchecked from the
// workspace file are dropped). Ok when the model was selected (its database's failure is then
// a box of the outcome): the scenario window then shows its defaults. An index that names no
// model changes nothing and is not ok.
StepOutcome SelectModel(modWorkspace::WorkspaceState& state, int16_t Index);

// Copies the current model's database over the working model database and reloads the model
// lists from it. On a failure the lists keep what they held (those loaded before a failing
// table hold the new model's rows); the outcome is not ok and its box names the model's own
// database file. ModelDatabaseFault holds the failure until an opening succeeds.
StepOutcome OpenModelDatabase(modWorkspace::WorkspaceState& state);

// The ModelName of the first model whose ModelID equals the argument as a value (a numeric
// id matches its text); an empty text when none does.
std::string GetModelName(const modWorkspace::WorkspaceState& state, const std::string& ModelID);

// The position of the first crop hybrid whose id equals the argument exactly; nothing (the
// old empty value) when none does.
std::optional<int16_t> FindCropHybridIndex(const modWorkspace::WorkspaceState& state, const std::string& CropHybridID);

// Loaders on the open GeneralDbConnection (the first three) or ModelDbConnection of the state;
// each throws db::Error on a failure.
void Load_Models(modWorkspace::WorkspaceState& state);
void Load_ModelDefaults(modWorkspace::WorkspaceState& state);
void Load_Setup(modWorkspace::WorkspaceState& state);
void Load_Crops(modWorkspace::WorkspaceState& state);
void Load_CropHybrids(modWorkspace::WorkspaceState& state);  // an empty first name (in name order) fails with db::kNoCurrentRecord
void Load_SoilTextures(modWorkspace::WorkspaceState& state);

// A value of the models table as shown in a list or label: Null shows as an empty text.
std::string DisplayText(const db::Value& value);
// The selected model's density unit (WdUserUnit), "" when it has none or no model is selected.
std::string DensityUnit(const modWorkspace::WorkspaceState& state);

}  // namespace modDatabase
