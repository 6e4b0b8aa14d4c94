/*
 * Fills the workspace state's reference lists from two databases. OpenGeneralDatabase comes first,
 * since SelectModel checks its index against the model and default rows read there. SelectModel
 * then sets the current model and its scenario, and has RenewModelDatabase copy that model's
 * database over the working one and reload the crop, hybrid, soil, weed and tactic lists. The
 * loaders take their connection from the state and throw db::Error; the two opening routines catch
 * it, drop the connection and turn the error into a message.
 */
#include "tessaryn/storage/modDatabase.h"

#include <algorithm>

#include "platform/db/db.h"
#include "tessaryn/storage/modReferenceTables.h"
#include "tessaryn/workspace/modProgramFolder.h"
#include "tessaryn/workspace/modWorkspace.h"

namespace modDatabase {
namespace {

using modReferenceTables::LoadRows;

StepOutcome DatabaseError(const std::string& text) {
    return StepFailure(text, forms::Icon::Exclamation, "Database Error");
}

// The raised error of a model database whose first crop hybrid has no name; it carries no
// description of its own, so the runtime's general one stands.
[[noreturn]] void RaiseNoCurrentRecord() {
    throw db::Error(db::kNoCurrentRecord, "Application-defined or object-defined error");
}

// Gives 0.0 for a Null column. Load_ModelDefaults reads PRECost and PPICost through it, so a model
// may leave either cost blank.
double DoubleOrZero(const db::Recordset& rs, const std::string& name) {
    return rs.IsNull(name) ? 0.0 : rs.GetDouble(name);
}

}  // namespace

std::filesystem::path GeneralDatabasePath() { return modProgramFolder::DataFolder() / GeneralDatabaseName; }
std::filesystem::path ModelDatabasePath() { return modProgramFolder::DataFolder() / ModelDatabaseName; }

std::string DisplayText(const db::Value& value) { return value.IsNull() ? std::string() : value.AsText(); }

std::string DensityUnit(const modWorkspace::WorkspaceState& s) {
    // A negative SelectedModel turns into a huge size_t here, so the number serves as an index
    // only after the sign and range test that follows.
    const size_t model = static_cast<size_t>(s.SelectedModel);
    if (s.SelectedModel < 0 || model >= modWorkspace::CountedEntries(s.ModelRows, s.ModelCount)) return {};
    return DisplayText(s.ModelRows[model].WdUserUnit);
}

void Load_Models(modWorkspace::WorkspaceState& s) {
    // The order matters: SelectModel uses one index for both ModelRows, sorted by Id, and
    // ModelDefaultRows, sorted by rowid. The two tables therefore have to list their models in the
    // same sequence.
    LoadRows(s.GeneralDbConnection, "SELECT * FROM Models ORDER BY Id;", s.ModelRows, s.ModelCount,
             [](const db::Recordset& rs) {
                 // The values are passed by position, so their order has to follow ModelRecord's.
                 // They stay db::Values so that a Null survives loading: DisplayText shows it as
                 // an empty text, and RenewModelDatabase refuses a Null MDBName.
                 return ModelRecord{rs.Field("ModelID"),    rs.Field("ModelName"),  rs.Field("DLLName"),
                                    rs.Field("MDBName"),    rs.Field("CropId"),     rs.Field("PopTypeID"),
                                    rs.Field("WdUserUnit"), rs.Field("SdUserUnit"), rs.Field("YieldUnit"),
                                    rs.Field("AreaUnit"),   rs.Field("HerbUnit"),   rs.Field("SprayUnit"),
                                    rs.Field("Developers")};
             });
}

void Load_ModelDefaults(modWorkspace::WorkspaceState& s) {
    LoadRows(s.GeneralDbConnection, "SELECT * FROM ModelDefaults ORDER BY rowid;", s.ModelDefaultRows,
             s.ModelDefaultCount, [](const db::Recordset& rs) {
                 // PatchGridMax and GridDivide are not read here; SelectModel carries them over
                 // from the current scenario.
                 ScenarioParams row;
                 row.ModelID = rs.GetText("ModelID");
                 row.ModelName = rs.GetText("ModelName");
                 row.CropHybridId = rs.GetText("CropHybridId");
                 row.PlantingDate = rs.GetDate("PlantingDate");
                 row.WeedFreeYield = rs.GetDouble("WeedFreeYield");
                 row.CropSellingPrice = rs.GetDouble("CropSellingPrice");
                 row.POSTSprayRate = rs.GetDouble("POSTSprayRate");
                 row.POSTCost = rs.GetDouble("POSTCost");
                 row.PRECost = DoubleOrZero(rs, "PRECost");
                 row.PPICost = DoubleOrZero(rs, "PPICost");
                 row.SiteSpecificCost = rs.GetDouble("SiteSpecificCost");
                 // The flag is true just when the stored value equals "A"; a "B", for instance,
                 // gives false.
                 row.Tactics = db::ValuesEqual(rs.Field("Tactics"), db::Value("A"));
                 return row;
             });
}

void Load_Setup(modWorkspace::WorkspaceState& s) {
    LoadRows(s.GeneralDbConnection, "SELECT * FROM Setup ORDER BY rowid;", s.SetupRows, s.SetupCount,
             [](const db::Recordset& rs) {
                 return SetupRecord{rs.GetInt16("PatchGridMax"), rs.GetInt16("GridDivide"), rs.GetBool("Debug")};
             });
}

void Load_Crops(modWorkspace::WorkspaceState& s) {
    LoadRows(s.ModelDbConnection, "SELECT * FROM CBIO ORDER BY CropName;", s.Crops, s.CropCount,
             [](const db::Recordset& rs) { return CropRecord{rs.GetText("CropID"), rs.GetText("CropName")}; });
}

void Load_CropHybrids(modWorkspace::WorkspaceState& s) {
    LoadRows(
        s.ModelDbConnection, "SELECT * FROM CropHybrid ORDER BY CropHybridName;", s.CropHybrids, s.CropHybridCount,
        [](const db::Recordset& rs) {
            return CropHybridRecord{rs.GetText("CropHybridID"), rs.GetText("CropHybridName")};
        },
        [](const db::Recordset& first) {
            // An empty name sorts ahead of the other texts, so a look at the first row is enough
            // to find one. The error raised here ends in RenewModelDatabase's handler like a
            // failed read, with Crops already replaced.
            if (first.GetText("CropHybridName").empty()) RaiseNoCurrentRecord();
        });
}

void Load_SoilTextures(modWorkspace::WorkspaceState& s) {
    LoadRows(s.ModelDbConnection, "SELECT * FROM SoilTexture ORDER BY SoilTypeID;", s.SoilTextures,
             s.SoilTextureCount, [](const db::Recordset& rs) {
                 return SoilTextureRecord{rs.GetInt16("SoilTypeID"), rs.GetText("SoilTypeName")};
             });
}

StepOutcome OpenGeneralDatabase(modWorkspace::WorkspaceState& s) {
    const std::filesystem::path path = GeneralDatabasePath();
    try {
        // The connection is put in the state because the three loaders fetch it from there. It is
        // released on both ways out, so GeneralDbConnection is set only while the lists are being
        // read.
        s.GeneralDbConnection = std::make_shared<db::Connection>();
        s.GeneralDbConnection->Open(path);
        Load_Models(s);
        Load_ModelDefaults(s);
        Load_Setup(s);
        s.GeneralDbConnection.reset();
        return {};
    } catch (const db::Error& e) {
        s.GeneralDbConnection.reset();
        return DatabaseError("Could not open General Database : " + path.string() + "\nError = " + e.description());
    }
}

namespace {

// The outcome of renewing the working model database: ok, or the message that says why not
// (empty when no model is chosen, which has nothing to say).
struct Renewal {
    bool ok = true;
    std::string message;
};

// Copies the current model's database over the working one and reloads the model lists from
// it, noting the outcome in ModelDatabaseFault. Shows nothing.
Renewal RenewModelDatabase(modWorkspace::WorkspaceState& s) {
    auto failed = [&](std::string message) {
        // An empty message means that no model is chosen. The fault still gets a text then,
        // because an empty ModelDatabaseFault stands for a successful opening. The message is
        // copied here before the next line moves it away.
        s.ModelDatabaseFault = message.empty() ? "No model is chosen." : message;
        return Renewal{false, std::move(message)};
    };
    if (s.SelectedModel < 0 || static_cast<size_t>(s.SelectedModel) >= modWorkspace::CountedEntries(s.ModelRows, s.ModelCount))
        return failed({});
    const ModelRecord& model = s.ModelRows[s.SelectedModel];
    if (model.MDBName.IsNull()) return failed("Selected model MDBName is blank, Model is " + DisplayText(model.ModelName));
    // MDBName holds the name without its extension: "Corn" leads to Corn.mdb in the data folder.
    const std::filesystem::path source = modProgramFolder::DataFolder() / (model.MDBName.AsText() + ".mdb");
    const std::filesystem::path target = ModelDatabasePath();

    // The copy is refused while this program holds the target open.
    s.ModelDbConnection.reset();
    try {
        // No loader has run yet, so a failed copy leaves every list as it was.
        db::CopyDatabase(source, target);
    } catch (const db::Error& e) {
        return failed("Could not copy General Model  " + source.string() + " to " + ModelDatabaseName + "\nError = " +
                      e.description());
    }

    try {
        s.ModelDbConnection = std::make_shared<db::Connection>();
        s.ModelDbConnection->Open(target);
        // Each loader replaces its own list in the state straight away. If Load_SoilTextures
        // throws, Crops and CropHybrids already hold the new model's rows while the weed,
        // pressure, decision and tactic lists still hold the former ones.
        Load_Crops(s);
        Load_CropHybrids(s);
        Load_SoilTextures(s);
        modReferenceTables::LoadWeedSpecies(s);
        modReferenceTables::LoadPressureClasses(s);
        modReferenceTables::LoadDecisionTypes(s);
        modReferenceTables::LoadTactics(s);
        s.ModelDbConnection.reset();
        // Reached only after all seven loaders have succeeded, so the fault is never cleared by a
        // partial load.
        s.ModelDatabaseFault.clear();
        return {};
    } catch (const db::Error& e) {
        s.ModelDbConnection.reset();
        // The working copy holds the source's bytes: the file to mend is the model's own.
        return failed("Could not open Model Database " + source.string() + "\nError = " + e.description());
    }
}

}  // namespace

StepOutcome SelectModel(modWorkspace::WorkspaceState& s, int16_t Index) {
    // The index has to fit both lists before anything is changed. With three models but two
    // default rows, index 2 is refused and the state stays as it was.
    if (Index < 0 || static_cast<size_t>(Index) >= modWorkspace::CountedEntries(s.ModelRows, s.ModelCount) ||
        static_cast<size_t>(Index) >= modWorkspace::CountedEntries(s.ModelDefaultRows, s.ModelDefaultCount))
        return {false};

    // Set before the renewal, because RenewModelDatabase takes the model to copy from
    // SelectedModel, not from an argument.
    s.SelectedModel = Index;
    ScenarioParams scenario = s.ModelDefaultRows[Index];
    // The default row replaces the whole scenario below, so the two grid settings are first
    // carried into the local copy; otherwise they would be lost.
    scenario.PatchGridMax = s.CurrentScenario.PatchGridMax;
    scenario.GridDivide = s.CurrentScenario.GridDivide;
    s.CurrentScenario = std::move(scenario);

    // The start-up selects its model several times (the model-choice window twice, the scenario
    // window once more): a failure shown at the last opening is not shown again.
    const std::string shown = s.ModelDatabaseFault;
    StepOutcome selected;
    // The renewal overwrites or clears ModelDatabaseFault, which is why the former text was copied
    // beforehand for the comparison on the next line.
    const Renewal renewed = RenewModelDatabase(s);
    if (!renewed.ok && !renewed.message.empty() && renewed.message != shown) selected.Take(DatabaseError(renewed.message));

    // After a failed copy this is still the former model's table, as the lists are.
    const size_t tactics = modWorkspace::CountedEntries(s.TacticTable, s.TacticTableCount);
    // Only the counted entries are taken, as the vector may be longer than its count. The scenario
    // gets its own copies, so marking them selected leaves TacticTable untouched.
    s.CurrentScenario.ScenarioTactics.assign(s.TacticTable.begin(), s.TacticTable.begin() + static_cast<long>(tactics));
    for (TacticRecord& tactic : s.CurrentScenario.ScenarioTactics) tactic.Selected = true;
    s.CurrentScenario.TacticCount = static_cast<int16_t>(tactics);
    s.UncheckedTactics.clear();
    return selected;
}

StepOutcome OpenModelDatabase(modWorkspace::WorkspaceState& s) {
    // Unlike SelectModel, this tells a failure again even if the last opening told the same one.
    // With no model chosen the message is empty, so the outcome is not ok but carries no box.
    const Renewal renewed = RenewModelDatabase(s);
    StepOutcome opened{renewed.ok};
    if (!renewed.message.empty()) opened.Take(DatabaseError(renewed.message));
    return opened;
}

std::string GetModelName(const modWorkspace::WorkspaceState& s, const std::string& ModelID) {
    // The id is wrapped in a db::Value because the stored ModelID is one too, and ValuesEqual
    // compares values rather than texts.
    const db::Value wanted(ModelID);
    for (size_t i = 0; i < modWorkspace::CountedEntries(s.ModelRows, s.ModelCount); ++i)
        if (db::ValuesEqual(s.ModelRows[i].ModelID, wanted)) return DisplayText(s.ModelRows[i].ModelName);
    return {};
}

std::optional<int16_t> FindCropHybridIndex(const modWorkspace::WorkspaceState& s, const std::string& CropHybridID) {
    // Here the ids are plain strings and have to match character for character, unlike the
    // comparison by value in GetModelName.
    for (size_t i = 0; i < modWorkspace::CountedEntries(s.CropHybrids, s.CropHybridCount); ++i)
        if (s.CropHybrids[i].CropHybridID == CropHybridID) return static_cast<int16_t>(i);
    return std::nullopt;
}

}  // namespace modDatabase
