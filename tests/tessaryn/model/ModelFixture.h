#pragma once
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/db/db.h"

// A program folder for model runs, without the shell: the built databases copied into a
// temporary folder named by TESSARYN_HOME, the working model database renewed from the model's
// shipped file, and the user tables of a scenario written straight into a fresh copy of the
// scenario template. Used by the model tests and the model benchmark (no test framework here).
namespace modelfixture {

// One UserWeedPolygons row and the UserWeedPolygonPatches rows of its patches.
struct Polygon {
    std::string Strategyid;    // "UX", "MU" or "PA"
    int Polygonid = 0;         // 1, 2, ... within its strategy
    double WtArea = 0;         // share of the field
    int MUid = 1;              // 1 outside every drawn unit
    int CellId = 1;            // the sprayer cell
    std::vector<int> Patches;  // ascending; Weedpopid is written from them as "1,3"
};

struct WeedEntry {
    int Patchid = 1;    // 1 is the whole field
    std::string WeedID;  // a weed id or "NoWds"
    double WeedUnits = 0;  // a density, or a pressure class id
};

struct GrowerTactic {
    int MUid = 1;
    std::string TacticId;
};

// The user tables of one scenario, as the scenario writer leaves them.
struct Scenario {
    std::vector<std::pair<std::string, db::Value>> UserScenario;  // the one row, column by column
    std::vector<std::string> Tactics;                              // UserPtacticList, in order
    std::vector<GrowerTactic> GrowerMgt;
    std::vector<WeedEntry> Weeds;                                  // UserWeedsInPatches
    std::vector<Polygon> Polygons;

    // Replaces the value of a UserScenario column (appends a column the row lacks).
    void Set(const std::string& column, db::Value value);
    const db::Value& Get(const std::string& column) const;
    // The rows of one polygon set.
    std::vector<Polygon> PolygonsOf(const std::string& strategy) const;
};

// A small field on the demo corn model (conventional hybrid, planting 1 May 2026), every tactic
// chosen, two management units with grower tactics (unit 1 BLPOST, unit 2 GRPOST). Weed map
// patches: 1 the whole field without weeds, 2 broadleaf RSB, 3 grass BRG (overlapping 2), 4
// sparse RSB; densities 20, 60 and 2, or with `pressure` the classes 3, 4 and 1. Populations
// (share of the field): "1" 0.35, "1,2" 0.2, "1,3" 0.2, "1,2,3" 0.1, "1,4" 0.15, as "UX" rows,
// split over the two units as "MU" rows and over five sprayer cells as "PA" rows (cells 1, 4
// and 5 hold two populations, cells 2 and 3 one).
Scenario SmallScenario(bool pressure = false);

class ModelFixture {
public:
    // builtData is the build's data folder; model the file name of the model's database
    // without ".mdb". Sets TESSARYN_HOME to the new folder until the fixture goes.
    explicit ModelFixture(const std::filesystem::path& builtData, std::string model = "TessarynDemoCorn");
    ~ModelFixture();
    ModelFixture(const ModelFixture&) = delete;
    ModelFixture& operator=(const ModelFixture&) = delete;

    const std::filesystem::path& ProgramFolder() const { return folder_; }
    std::filesystem::path DataFolder() const { return folder_ / "data"; }
    std::filesystem::path GeneralDatabase() const { return DataFolder() / "TessarynGeneral.mdb"; }
    std::filesystem::path ModelDatabase() const { return DataFolder() / "TessarynModel.mdb"; }
    std::filesystem::path ScenarioDatabase() const { return DataFolder() / "TessarynScenario.mdb"; }
    std::filesystem::path ScenarioTemplate() const { return DataFolder() / "TessarynScenarioTemplate.mdb"; }

    // Copies the model's shipped database over the working model database (db::CopyDatabase),
    // as the shell does before every run.
    void RenewModelDatabase();
    // Puts the built general database back (after a test changed its Setup row).
    void RestoreGeneralDatabase();
    // Copies the scenario template to the target (the scenario database when empty) and writes
    // the scenario's user tables into it.
    void WriteScenario(const Scenario& scenario, const std::filesystem::path& target = {});
    // Sets one column of the general database's Setup row.
    void SetSetup(const std::string& column, const db::Value& value);
    // Runs one statement on a database of the folder (extra rows in the working model copy).
    static void Execute(const std::filesystem::path& database, const std::string& sql, const db::Params& params = {});

private:
    std::filesystem::path builtData_;
    std::filesystem::path folder_;
    std::string model_;
    std::optional<std::string> oldHome_;
};

// Runs the sqlite3 shell read-only on a database and returns its output: one line per row,
// fields joined by "|", Null as an empty field. Throws std::runtime_error when the shell fails.
std::string ReadBack(const std::filesystem::path& database, const std::string& sql);

// What the shell's result readers rely on after a model run, checked in a scenario database
// with the sqlite3 shell: each UserWeedPolygons Weedpopid is its patch numbers ascending joined
// by ","; every "PA" polygon has a Cell_Type; ResOptimalStrategy, ResOptimalStrategyTactics and
// ResOptimalStrategyEsc hold no Null; every ResOptimalCaseTactics row has its strategy, its
// population and whole numbers of the 16-bit range in MUid and Cell_Type. Returns one line per
// broken rule with the number of rows breaking it; "" when all hold.
std::string ResultTableFaults(const std::filesystem::path& scenarioDatabase);

}  // namespace modelfixture
