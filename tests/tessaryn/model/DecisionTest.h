#pragma once
#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

#include "ModelRunTest.h"
#include "tessaryn/model/Database_Actions.h"
#include "tessaryn/model/Decision_Algorithms.h"
#include "tessaryn/model/Simulation_Model.h"

// The decision step on a scenario database holding cases written by hand, for the tests of the
// strategies.

// One case written straight into ResTacticWeedPop and ModelResTacticWeedPopDen: margin and
// costs per acre, yield loss, escaped density and load, and the survivors of species A and B.
struct CaseRow {
    std::string tactic, weedpopid, name;
    double margin, totalCost, herbCost, herbAI, loss, density, load, a, b;
};

// Population X ("2") covers 0.6 of the field, Y ("3") 0.4. No Control has 300 / 400 per acre,
// T1 420 / 390, T2 380 / 410. The loads are A + 2 B, the densities A + B.
inline std::vector<CaseRow> HandCases() {
    return {
        {"AAAANO", "2", "No Control", 300, 0, 0, 0, 25, 12, 14, 10, 2},
        {"AAAANO", "3", "No Control", 400, 0, 0, 0, 1, 1.5, 2, 1, 0.5},
        {"T1", "2", "Neil's broadleaf", 420, 20, 15, 0.5, 5, 3, 5, 1, 2},
        {"T1", "3", "Neil's broadleaf", 390, 20, 15, 0.5, 0, 0.5, 1, 0, 0.5},
        {"T2", "2", "Grass", 380, 30, 25, 1, 10, 5, 6, 4, 1},
        {"T2", "3", "Grass", 410, 30, 25, 1, 0, 0.5, 0.5, 0.5, 0},
    };
}

inline CaseRow& Find(std::vector<CaseRow>& cases, const std::string& tactic, const std::string& weedpopid) {
    for (CaseRow& c : cases)
        if (c.tactic == tactic && c.weedpopid == weedpopid) return c;
    throw std::out_of_range(tactic + " on " + weedpopid);
}

// X in two UX polygons of different areas (0.4 and 0.2), Y in one (0.4). Unit 1 holds X 0.5 and
// Y 0.05, unit 2 X 0.1 and Y 0.35; the grower sprays T2 on unit 1 and T1 on unit 2.
inline modelfixture::Scenario HandField() {
    modelfixture::Scenario s = modelfixture::SmallScenario();
    s.Polygons = {{"UX", 1, 0.4, 1, 1, {2}}, {"UX", 2, 0.4, 1, 1, {3}},  {"UX", 3, 0.2, 1, 1, {2}},
                  {"MU", 1, 0.5, 1, 1, {2}}, {"MU", 2, 0.05, 1, 1, {3}}, {"MU", 3, 0.1, 2, 1, {2}},
                  {"MU", 4, 0.35, 2, 1, {3}}};
    s.GrowerMgt = {{1, "T2"}, {2, "T1"}};
    return s;
}

inline const char* const kStrategies =
    "SELECT Id, strategyid, TacticName, Margin, TotalCost, HerbCost, HerbAI, PercentYieldLoss, PercentNotTrt, "
    "ROUND(NetGain, 9), EscapesDensity, EscapesCload, Escapes, EscapesName FROM ResOptimalStrategy ORDER BY Id";
inline const char* const kCaseTactics =
    "SELECT strategyid, weedpopid, tacticid, per_fld, muid, cell_Type FROM ResOptimalCaseTactics ORDER BY rowid";

// The procedures of the decision step on a scenario database holding the hand-made cases, with
// the run state the earlier steps would leave: species A (ci 1) and B (ci 2), the simulated
// tactics (No Control, T1 and T2 unless a test says otherwise), the populations (X and Y),
// pressure classes None up to a load of 0, Low 5, Mod 15, High 40.
class Decisions : public ModelRunTest {
protected:
    void Prepare(const modelfixture::Scenario& field, const std::vector<CaseRow>& cases, const char* measure = "D",
                 int hasMgtUnits = -1) {
        run.Release();
        fixture.WriteScenario(field);
        Database_Actions::MakeConnection(run, fixture.ScenarioDatabase(), run.ScenarioConnection);
        // The procedures run here statement by statement, outside the run's step transactions:
        // no waiting for the disk after each.
        run.ScenarioConnection.Execute("PRAGMA synchronous = OFF");
        run.ScenarioRecord = db::Recordset({"WeedMeasure", "HasMgtUnits"}, {{measure, hasMgtUnits}});
        run.DoGrMgt = true;
        run.FieldSpecies = db::Recordset({"weedid", "weedname", "weednameabb", "ci"},
                                         {{"A", "Species A", "Aa", 1.0}, {"B", "Species B", "Bb", 2.0}});
        run.SpeciesIds = {"A", "B"};
        run.SimulationTacticList = Rows("TacticId", tactics);
        run.WeedPopulationList = Rows("weedpopid", populations);
        run.PressureClasses = db::Recordset(
            {"pressureid", "pressureAbb", "Cload", "HighClassValue"},
            {{0, "None", 0.0, 0.0}, {1, "Low", 3.0, 5.0}, {2, "Mod", 10.0, 15.0}, {3, "High", 25.0, 40.0}});
        Simulation_Model::SetUpResultTables(run);
        for (const CaseRow& c : cases) {
            run.ScenarioConnection.Execute(
                "INSERT INTO ResTacticWeedPop (Tacticid, weedpopid, TacticName, Margin, TotalCost, HerbCost, HerbAI, "
                "PercentYieldLoss, Escapes, EscapesCload, EscapesName, EscapesDensity, A, B) "
                "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 'x', ?, ?, ?)",
                {c.tactic, c.weedpopid, c.name, c.margin, c.totalCost, c.herbCost, c.herbAI, c.loss, c.density, c.load,
                 c.density, c.a, c.b});
            run.ScenarioConnection.Execute(
                "UPDATE ModelResTacticWeedPopDen SET A = ?, B = ? WHERE tacticid = ? AND weedpopid = ?",
                {c.a, c.b, c.tactic, c.weedpopid});
        }
    }

    // Prepare for the patch-spraying strategies, which also read the working model database and
    // the populations' densities. The simulated tactics and the populations are those of the
    // cases; every tactic but No Control has one treatment, acting on species A unless listed
    // in withoutEfficacy. A population is weed-free when nothing survives No Control on it.
    void PreparePatch(const modelfixture::Scenario& field, const std::vector<CaseRow>& cases,
                      const std::vector<std::string>& withoutEfficacy = {}) {
        tactics.clear();
        populations.clear();
        for (const CaseRow& c : cases) {
            if (std::find(tactics.begin(), tactics.end(), c.tactic) == tactics.end()) tactics.push_back(c.tactic);
            if (std::find(populations.begin(), populations.end(), c.weedpopid) == populations.end())
                populations.push_back(c.weedpopid);
        }
        std::sort(populations.begin(), populations.end());
        run.Release();
        fixture.RenewModelDatabase();
        Prepare(field, cases, "D", 0);
        Database_Actions::MakeConnection(run, fixture.ModelDatabase(), run.ModelConnection);
        db::Connection& model = run.ModelConnection;
        model.Execute("PRAGMA synchronous = OFF");
        model.Execute("CREATE TABLE SimulationSpeciesFieldModeldb (weedid TEXT)");
        model.Execute("INSERT INTO SimulationSpeciesFieldModeldb VALUES ('A'), ('B')");
        for (const std::string& tactic : tactics) {
            model.Execute("INSERT INTO SimulationTactics (TacticId, TacticName) VALUES (?, ?)", {tactic, tactic});
            if (tactic == "AAAANO") continue;
            model.Execute("INSERT INTO PTacticTreatments VALUES (?, ?, 21)", {tactic, "TR" + tactic});
            if (std::find(withoutEfficacy.begin(), withoutEfficacy.end(), tactic) == withoutEfficacy.end())
                model.Execute("INSERT INTO PstEff VALUES (?, 'A', 0.9)", {"TR" + tactic});
        }
        for (const CaseRow& c : cases)
            if (c.tactic == "AAAANO")
                run.ScenarioConnection.Execute(
                    "INSERT INTO ModelSpeciesWeedPopulations (weedpopid, weedid, density) VALUES (?, 'A', ?), "
                    "(?, 'B', ?)",
                    {c.weedpopid, c.a, c.weedpopid, c.b});
    }

    // The strategies that run without a flag: escape columns, field area, UN and UL.
    void UniformAndUltimate(Decision_Algorithms::DecisionState& d) {
        Decision_Algorithms::SetUpStrategyEscapeColumns(d);
        Decision_Algorithms::CalculateFieldArea(d);
        Decision_Algorithms::OptimizeUniformStrategy(d);
        Decision_Algorithms::OptimizeUltimateStrategy(d);
    }

    std::string Codes() {
        return Scenario(
            "SELECT group_concat(strategyid, ' ') FROM (SELECT strategyid FROM ResOptimalStrategy ORDER BY Id)");
    }

    static db::Recordset Rows(const std::string& name, const std::vector<std::string>& values) {
        std::vector<std::vector<db::Value>> rows;
        for (const std::string& v : values) rows.push_back({v});
        return db::Recordset({name}, rows);
    }

    std::vector<std::string> tactics = {"AAAANO", "T1", "T2"};
    std::vector<std::string> populations = {"2", "3"};
    SetUp_ScenarioAndTactics::RunState run{cancel};
};
