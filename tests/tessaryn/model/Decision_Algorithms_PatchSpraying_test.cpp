#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "DecisionTest.h"
#include "platform/forms/Numbers.h"

// The patch-spraying strategies of the decision step (P1 with one tactic, P2 with two, UP the
// P1 tactic on the whole field) on fields whose sprayer cells and margins are known by hand,
// read back with the sqlite3 shell.

using Decision_Algorithms::DecisionState;

namespace {

// Margins per acre of the weedy populations X ("2") and Y ("3") and the weed-free Z ("1"):
// No Control 300 / 400 / 450, T1 420 / 390 / 430, T2 380 / 410 / 430. Survivors of A and B as in
// the whole-field cases; nothing survives on Z.
std::vector<CaseRow> PatchCases() {
    std::vector<CaseRow> cases = HandCases();
    cases.push_back({"AAAANO", "1", "No Control", 450, 0, 0, 0, 0, 0, 0, 0, 0});
    cases.push_back({"T1", "1", "Neil's broadleaf", 430, 20, 15, 0.5, 0, 0, 0, 0, 0});
    cases.push_back({"T2", "1", "Grass", 430, 30, 25, 1, 0, 0, 0, 0, 0});
    return cases;
}

// A weed-free case row of every tactic of the cases for another population.
void AddWeedFree(std::vector<CaseRow>& cases, const std::string& weedpopid) {
    std::vector<CaseRow> added;
    for (const CaseRow& c : cases)
        if (c.weedpopid == "1") {
            added.push_back(c);
            added.back().weedpopid = weedpopid;
        }
    cases.insert(cases.end(), added.begin(), added.end());
}

// Sprayer cell 1 holds X on 0.3 of the field, cell 2 Y on 0.3, cell 3 X 0.1 and Z 0.1, cell 4
// X 0.1 and Y 0.1; the UX polygons X 0.5, Y 0.4, Z 0.1. No management units.
modelfixture::Scenario PatchField() {
    modelfixture::Scenario s = modelfixture::SmallScenario();
    s.Set("HasMgtUnits", 0);
    s.Set("DoGrMgt", 0);
    s.GrowerMgt.clear();
    s.Polygons = {{"UX", 1, 0.5, 1, 1, {2}}, {"UX", 2, 0.4, 1, 1, {3}}, {"UX", 3, 0.1, 1, 1, {1}},
                  {"PA", 1, 0.3, 1, 1, {2}}, {"PA", 2, 0.3, 1, 2, {3}}, {"PA", 3, 0.1, 1, 3, {2}},
                  {"PA", 4, 0.1, 1, 3, {1}}, {"PA", 5, 0.1, 1, 4, {2}}, {"PA", 6, 0.1, 1, 4, {3}}};
    return s;
}

// The field's polygons of one set with their shares, as {cell, share, patch}.
struct Piece {
    int cell;
    double share;
    int patch;
};
modelfixture::Scenario FieldOf(const std::vector<Piece>& ux, const std::vector<Piece>& pa) {
    modelfixture::Scenario s = PatchField();
    s.Polygons.clear();
    int id = 0;
    for (const Piece& p : ux) s.Polygons.push_back({"UX", ++id, p.share, 1, 1, {p.patch}});
    id = 0;
    for (const Piece& p : pa) s.Polygons.push_back({"PA", ++id, p.share, 1, p.cell, {p.patch}});
    return s;
}

const char* const kPatchRows =
    "SELECT strategyid, weedpopid, tacticid, ROUND(per_fld, 9), cell_Type FROM ResOptimalCaseTactics "
    "WHERE strategyid IN ('P1', 'P2') ORDER BY rowid";
const char* const kMargins =
    "SELECT strategyid, ROUND(Margin, 6), ROUND(NetGain, 6), PercentNotTrt FROM ResOptimalStrategy ORDER BY Id";
const char* const kCellTypes =
    "SELECT group_concat(Cell_Type, ' ') FROM (SELECT Cell_Type FROM UserWeedPolygons ORDER BY rowid)";

// The scenario database's work tables of the patch strategies.
const char* const kWorkTables =
    "SELECT group_concat(name, ' ') FROM (SELECT name FROM sqlite_master WHERE type = 'table' AND name LIKE 'Model%' "
    "AND name NOT IN ('ModelLegends', 'ModelResTacticWeedPopDen', 'ModelSpeciesField', 'ModelSpeciesPatchDensity', "
    "'ModelSpeciesWeedPopulations') ORDER BY name)";

}  // namespace

class PatchSpraying : public Decisions {
protected:
    // P1 after the uniform and ultimate strategies; P2 with P1's record sets and margin as the
    // decision step keeps it.
    void PatchOne(DecisionState& d) {
        UniformAndUltimate(d);
        Decision_Algorithms::OptimizePatchSprayingOne(d, tactic, fieldMargin, multiCells, singleCells);
        d.PatchOneFieldMargin = forms::RoundHalfEven(fieldMargin, 4);
    }
    void PatchTwo(DecisionState& d) {
        Decision_Algorithms::OptimizePatchSprayingTwo(d, multiCells, singleCells, tactic, d.PatchOneFieldMargin);
    }
    // The patch cases changed by `change` on `field`, kept by Debug, through P1.
    DecisionState& PatchOneOn(const modelfixture::Scenario& field,
                              const std::function<void(std::vector<CaseRow>&)>& change,
                              const std::vector<std::string>& withoutEfficacy) {
        std::vector<CaseRow> rows = PatchCases();
        change(rows);
        PreparePatch(field, rows, withoutEfficacy);
        run.Debug = -1;
        decision.emplace(run);
        PatchOne(*decision);
        return *decision;
    }
    // The P2 rows with the P1 rows' strategy code, to compare with them; in row order, or by
    // cell type and population.
    std::string PatchTwoAsOne(bool rowOrder = false) {
        return Scenario(
            "SELECT 'P1', weedpopid, tacticid, ROUND(per_fld, 9), cell_Type FROM ResOptimalCaseTactics "
            "WHERE strategyid = 'P2' ORDER BY " +
            std::string(rowOrder ? "rowid" : "cell_Type, weedpopid"));
    }
    std::string PatchOneRows(bool rowOrder = false) {
        return Scenario(
            "SELECT strategyid, weedpopid, tacticid, ROUND(per_fld, 9), cell_Type FROM ResOptimalCaseTactics "
            "WHERE strategyid = 'P1' ORDER BY " +
            std::string(rowOrder ? "rowid" : "cell_Type, weedpopid"));
    }

    std::optional<DecisionState> decision;
    std::string tactic;
    double fieldMargin = 0;
    db::Recordset multiCells, singleCells;
};

TEST_F(PatchSpraying, OneAndTwoTacticsOnAFieldWorkedByHand) {
    PreparePatch(PatchField(), PatchCases());
    DecisionState d(run);
    PatchOne(d);
    // Carrying T1: X sprayed in cell 1 (126), Y untreated in cell 2 (120), cells 3 and 4 sprayed
    // whole for their X polygon, Z and Y included (42 + 43, 42 + 39): 412. T2 gives 397, No
    // Control 355.
    EXPECT_EQ(tactic, "T1");
    EXPECT_EQ(d.PatchOneFieldMargin, 412);
    EXPECT_EQ(multiCells.RecordCount(), 2);
    EXPECT_EQ(singleCells.RecordCount(), 2);
    EXPECT_EQ(Scenario(kCellTypes), "0 0 0 0 0 3 3 4 4\n");
    PatchTwo(d);
    EXPECT_FALSE(multiCells.IsOpen());
    EXPECT_FALSE(singleCells.IsOpen());
    Decision_Algorithms::EvaluateUniformPatchTactic(d, tactic);

    // T1 with T2: Y takes T2 in cell 2 (123), the rest as under P1: 415. The uniform strategy
    // is T1 (409), the ultimate 419.
    EXPECT_EQ(Scenario(kMargins),
              "UN|409.0|0.0|0.0\nUL|419.0|10.0|10.0\nP1|412.0|3.0|30.0\nP2|415.0|6.0|0.0\nUP|409.0|0.0|0.0\n");
    EXPECT_EQ(Scenario(kPatchRows),
              "P1|2|T1|0.1|3\nP1|1|T1|0.1|3\nP1|2|T1|0.1|4\nP1|3|T1|0.1|4\nP1|2|T1|0.3|0\nP1|3|AAAANO|0.3|0\n"
              "P2|2|T1|0.3|0\nP2|3|T2|0.3|0\nP2|2|T1|0.1|3\nP2|1|T1|0.1|3\nP2|2|T1|0.1|4\nP2|3|T1|0.1|4\n");
    EXPECT_EQ(Scenario("SELECT strategyid, tacticid, ROUND(PctArea, 9) FROM ResOptimalStrategyTactics "
                       "WHERE strategyid IN ('P1', 'P2', 'UP') ORDER BY rowid"),
              "P1|AAAANO|30.0\nP1|T1|70.0\nP2|T1|70.0\nP2|T2|30.0\nUP|T1|100.0\n");
    EXPECT_EQ(Scenario("SELECT strategyid, TacticName, EscapesName FROM ResOptimalStrategy WHERE Id > 2 ORDER BY Id"),
              "P1|Neil's broadleaf/No Control|Aa 0.8/Bb 1.2\nP2|Grass/Neil's broadleaf|Aa 0.65/Bb 1.05\n"
              "UP|Neil's broadleaf|Aa 0.5/Bb 1.2\n");
    EXPECT_EQ(Scenario("SELECT * FROM ResOptimalStrategyEsc WHERE strategyid IN ('P1', 'P2') ORDER BY rowid"),
              "P1|0.8|1.2\nP2|0.65|1.05\n");
    EXPECT_EQ(Scenario(kWorkTables), "\n") << "no work table is left without Debug";
    EXPECT_EQ(Model("SELECT name FROM sqlite_master WHERE name = 'ModelSimulationTacticEfficacy'"), "");
}

TEST_F(PatchSpraying, CellDecisionsOfOneTactic) {
    struct Case {
        const char* name;
        std::function<void(std::vector<CaseRow>&)> change;
        modelfixture::Scenario field;
        std::vector<std::string> withoutEfficacy;
        const char* tactic;
        double margin;
        const char* rows;       // the P1 rows by cell type and population
        const char* cellTypes;  // of UserWeedPolygons, UX rows first
    };
    const auto same = [](std::vector<CaseRow>&) {};
    const Case cases[] = {
        // Every population in single-polygon cells: X 0.5 sprayed (210), Y 0.4 and Z 0.1 not
        // (160, 45).
        {"no cell of several polygons", same,
         FieldOf({{1, 0.5, 2}, {1, 0.4, 3}, {1, 0.1, 1}},
                 {{1, 0.3, 2}, {2, 0.3, 3}, {3, 0.2, 2}, {4, 0.1, 1}, {5, 0.1, 3}}),
         {}, "T1", 415, "P1|1|AAAANO|0.1|0\nP1|2|T1|0.5|0\nP1|3|AAAANO|0.4|0\n", "0 0 0 0 0 0 0 0\n"},
        // Cells 3, 4 and 5 (X 0.3 and Y 0.3: 126 + 117) all sprayed: 409.
        {"no single-polygon cell", same,
         FieldOf({{1, 0.5, 2}, {1, 0.4, 3}, {1, 0.1, 1}},
                 {{3, 0.1, 2}, {3, 0.1, 1}, {4, 0.1, 2}, {4, 0.1, 3}, {5, 0.3, 2}, {5, 0.3, 3}}),
         {}, "T1", 409,
         "P1|1|T1|0.1|3\nP1|2|T1|0.1|3\nP1|2|T1|0.1|4\nP1|3|T1|0.1|4\nP1|2|T1|0.3|5\nP1|3|T1|0.3|5\n",
         "0 0 0 3 3 4 4 5 5\n"},
        {"nothing beats No Control",
         [](std::vector<CaseRow>& c) {
             Find(c, "T1", "2").margin = 290;
             Find(c, "T2", "2").margin = 300;
             Find(c, "T2", "3").margin = 395;
         },
         PatchField(), {}, "AAAANO", 355,
         "P1|2|AAAANO|0.3|0\nP1|3|AAAANO|0.3|0\nP1|1|AAAANO|0.1|3\nP1|2|AAAANO|0.1|3\nP1|2|AAAANO|0.1|4\n"
         "P1|3|AAAANO|0.1|4\n",
         "0 0 0 0 0 3 3 4 4\n"},
        // T2's rows come first and equal T1's: the smaller id carries.
        {"equal field margins",
         [](std::vector<CaseRow>& c) {
             for (const char* p : {"1", "2", "3"}) Find(c, "T2", p).margin = Find(c, "T1", p).margin;
             std::stable_sort(c.begin(), c.end(),
                              [](const CaseRow& a, const CaseRow& b) { return a.tactic == "T2" && b.tactic != "T2"; });
         },
         PatchField(), {}, "T1", 412,
         "P1|2|T1|0.3|0\nP1|3|AAAANO|0.3|0\nP1|1|T1|0.1|3\nP1|2|T1|0.1|3\nP1|2|T1|0.1|4\nP1|3|T1|0.1|4\n",
         "0 0 0 0 0 3 3 4 4\n"},
        // T1 acts on no species of the field: T2 carries (114 + 123 + 81 + 79).
        {"a tactic without efficacy is no candidate", same, PatchField(), {"T1"}, "T2", 397,
         "P1|2|T2|0.3|0\nP1|3|T2|0.3|0\nP1|1|T2|0.1|3\nP1|2|T2|0.1|3\nP1|2|T2|0.1|4\nP1|3|T2|0.1|4\n",
         "0 0 0 0 0 3 3 4 4\n"},
        // T1 on Y 250: cell 4 gives 42 + 25 = 67 sprayed against 70 untreated, and is sprayed
        // for its X polygon; 398 against T2's 397.
        {"one winning polygon sprays a cell whose sum loses",
         [](std::vector<CaseRow>& c) { Find(c, "T1", "3").margin = 250; }, PatchField(), {}, "T1", 398,
         "P1|2|T1|0.3|0\nP1|3|AAAANO|0.3|0\nP1|1|T1|0.1|3\nP1|2|T1|0.1|3\nP1|2|T1|0.1|4\nP1|3|T1|0.1|4\n",
         "0 0 0 0 0 3 3 4 4\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DecisionState& d = PatchOneOn(c.field, c.change, c.withoutEfficacy);
        EXPECT_EQ(tactic, c.tactic);
        EXPECT_EQ(d.PatchOneFieldMargin, c.margin);
        EXPECT_EQ(PatchOneRows(), c.rows);
        EXPECT_EQ(Scenario(kCellTypes), c.cellTypes);
        EXPECT_EQ(Scenario("SELECT ROUND(Margin, 6) FROM ResOptimalStrategy WHERE strategyid = 'P1'"),
                  forms::GeneralForm(c.margin) + ".0\n");
    }
    // The last field, kept by Debug: the single-polygon tables were made (they are not when no
    // single-polygon cell exists), and No Control is used wherever a tactic loses.
    EXPECT_EQ(Scenario("SELECT tacticid1, Usetactic FROM ModelCellUseTactic ORDER BY rowid"),
              "AAAANO|2\nT1|2\nT2|2\nAAAANO|2\nT1|1\nT2|2\n");
}

TEST_F(PatchSpraying, NoSinglePolygonTablesWithoutSinglePolygonCells) {
    PreparePatch(FieldOf({{1, 0.5, 2}, {1, 0.4, 3}, {1, 0.1, 1}},
                         {{3, 0.1, 2}, {3, 0.1, 1}, {4, 0.4, 2}, {4, 0.4, 3}}),
                 PatchCases());
    run.Debug = -1;
    DecisionState d(run);
    PatchOne(d);
    PatchTwo(d);
    EXPECT_EQ(singleCells.RecordCount(), 0);
    EXPECT_EQ(Scenario("SELECT name FROM sqlite_master WHERE name LIKE 'ModelSinglePoly%'"), "");
    EXPECT_EQ(Scenario("SELECT COUNT(*) FROM ResOptimalCaseTactics WHERE strategyid = 'P2' AND cell_Type = 0"), "0\n");
}

TEST_F(PatchSpraying, DebugKeepsTheWorkTablesAndTheSummedEfficacy) {
    for (int debug : {0, -1}) {
        SCOPED_TRACE(debug);
        PreparePatch(PatchField(), PatchCases());
        run.Debug = static_cast<int16_t>(debug);
        DecisionState d(run);
        PatchOne(d);
        // P1 leaves the cell decisions for P2 (and P2's empty tables of the template).
        EXPECT_EQ(Scenario(kWorkTables),
                  debug ? "ModelCalculate ModelCalculate2 ModelCellMultiPoly ModelCellOnePoly ModelCellUseTactic "
                          "ModelCellUseTactic2 ModelMultiPolyNoWeeds ModelMultiPolyNoWeedsTrt ModelMultiPolyWeeds "
                          "ModelMultiPolyWeedsTrt ModelPolyActions ModelSinglePolyTrt ModelTrtPartPoly "
                          "ModelWeedPopDensity ModelWeedPopTacticid1\n"
                        : "ModelCalculate2 ModelCellUseTactic2 ModelMultiPolyNoWeedsTrt ModelMultiPolyWeedsTrt "
                          "ModelSinglePolyTrt ModelTrtPartPoly\n");
        EXPECT_EQ(Model("SELECT * FROM sqlite_master WHERE name = 'ModelSimulationTacticEfficacy'").empty(), !debug);
        PatchTwo(d);
        EXPECT_EQ(Scenario(kWorkTables),
                  debug ? "ModelCalculate ModelCalculate2 ModelCellMultiPoly ModelCellOnePoly ModelCellUseTactic "
                          "ModelCellUseTactic2 ModelMultiPolyNoWeeds ModelMultiPolyNoWeedsTactics2 "
                          "ModelMultiPolyNoWeedsTrt ModelMultiPolyNoWeedsTrt2 ModelMultiPolyWeeds "
                          "ModelMultiPolyWeedsTrt ModelMultiPolyWeedsTrt2 ModelP1Tactics ModelPolyActions "
                          "ModelPolyActions2 ModelSinglePolyTrt ModelSinglePolyTrt2 ModelTrtPartPoly "
                          "ModelWeedPopDensity ModelWeedPopTacticid1\n"
                        : "\n");
    }
    // Each simulated tactic with the efficacies of its treatments on the field's species.
    EXPECT_EQ(Model("SELECT * FROM ModelSimulationTacticEfficacy ORDER BY rowid"), "T1|0.9\nT2|0.9\n");
    EXPECT_EQ(Scenario("SELECT * FROM ModelWeedPopDensity ORDER BY rowid"), "1|0.0\n2|1\n3|1\n");
    // One row per cell of several polygons under the P1 tactic.
    EXPECT_EQ(Scenario("SELECT * FROM ModelPolyActions ORDER BY rowid"), "3|T1\n4|T1\n");
}

// A sprayer cell of weed-free polygons only (cell 5: Z and W, 0.05 each) is left untreated by
// every tactic and every pair, and keeps its share of the field in both strategies.
TEST_F(PatchSpraying, ACellWithoutWeedsIsLeftUntreated) {
    std::vector<CaseRow> cases = PatchCases();
    AddWeedFree(cases, "4");
    PreparePatch(FieldOf({{1, 0.4, 2}, {1, 0.4, 3}, {1, 0.15, 1}, {1, 0.05, 4}},
                         {{1, 0.2, 2}, {2, 0.3, 3}, {3, 0.1, 2}, {3, 0.1, 1}, {4, 0.1, 2}, {4, 0.1, 3}, {5, 0.05, 1},
                          {5, 0.05, 4}}),
                 cases);
    run.Debug = -1;
    DecisionState d(run);
    PatchOne(d);
    PatchTwo(d);
    // P1: 84 + 120 + 85 + 81 + 45 = 415; P2 with Y under T2: 418.
    EXPECT_EQ(Scenario("SELECT * FROM ResOptimalCaseTactics WHERE cell_Type = 5 ORDER BY rowid"),
              "P1|1|AAAANO|0.05|0|5\nP1|4|AAAANO|0.05|0|5\nP2|1|AAAANO|0.05|0|5\nP2|4|AAAANO|0.05|0|5\n");
    EXPECT_EQ(Scenario("SELECT strategyid, ROUND(Margin, 6), PercentNotTrt FROM ResOptimalStrategy WHERE Id > 2"),
              "P1|415.0|40.0\nP2|418.0|10.0\n");
    EXPECT_EQ(Scenario("SELECT strategyid, ROUND(SUM(PctArea), 9) FROM ResOptimalStrategyTactics WHERE "
                       "strategyid IN ('P1', 'P2') GROUP BY strategyid"),
              "P1|100.0\nP2|100.0\n");
    // Each weed-free polygon counts once in a pair's margin: the ranking's margin of T1 with T2
    // is the P2 margin, with two rows for the two weed-free polygons of cell 5.
    EXPECT_EQ(Scenario("SELECT COUNT(*), ROUND(SUM(margin_Action), 6) FROM ModelCalculate2 WHERE tacticid1 = 'T1' "
                       "AND tacticid2 = 'T2'"),
              "7|418.0\n");
    EXPECT_EQ(Scenario("SELECT weedpopid, Area_celltype FROM ModelCalculate2 WHERE tactics = 'T1T2' AND "
                       "cell_type = 5"),
              "NoWeeds|0.05\nNoWeeds|0.05\n");
}

TEST_F(PatchSpraying, PairsOfTactics) {
    struct Case {
        const char* name;
        std::function<void(std::vector<CaseRow>&)> change;
        modelfixture::Scenario field;
        std::vector<std::string> withoutEfficacy;
        double margin;     // of P2
        const char* rows;  // the P2 rows by cell type and population, or "P1" for a copy of P1's
    };
    const auto same = [](std::vector<CaseRow>&) {};
    // Another tactic's rows under a new id and name.
    const auto copy = [](std::vector<CaseRow>& c, const std::string& from, const std::string& to,
                         const std::string& name, double change = 0) {
        std::vector<CaseRow> added;
        for (const CaseRow& r : c)
            if (r.tactic == from) {
                added.push_back(r);
                added.back().tactic = to;
                added.back().name = name;
                if (r.weedpopid != "1") added.back().margin += change;
            }
        c.insert(c.end(), added.begin(), added.end());
    };
    // The populations V ("4": No Control 400, T1 300, T2 380) with cell 4 holding Y, V and Z on
    // 0.1 each: T1 loses on both weedy polygons and leaves the cell untreated (125); T2 beats No
    // Control on Y, so with T1 and T2 the cell takes T2, Z included (41 + 38 + 43), though its
    // sum loses.
    const auto addV = [](std::vector<CaseRow>& c) {
        c.push_back({"AAAANO", "4", "No Control", 400, 0, 0, 0, 1, 1.5, 2, 1, 0.5});
        c.push_back({"T1", "4", "Neil's broadleaf", 300, 20, 15, 0.5, 0, 0.5, 1, 0, 0.5});
        c.push_back({"T2", "4", "Grass", 380, 30, 25, 1, 0, 0.5, 0.5, 0.5, 0});
    };
    const auto cellFourField = [](double x, double y) {
        return FieldOf({{1, x + 0.1, 2}, {1, y + 0.1, 3}, {1, 0.2, 1}, {1, 0.1, 4}},
                       {{1, x, 2}, {2, y, 3}, {3, 0.1, 2}, {3, 0.1, 1}, {4, 0.1, 3}, {4, 0.1, 4}, {4, 0.1, 1}});
    };
    const Case cases[] = {
        // T2 on Y only equals No Control: no pair beats P1's 412.
        {"the best pair equal to P1", [](std::vector<CaseRow>& c) { Find(c, "T2", "3").margin = 400; }, PatchField(),
         {}, 412, "P1"},
        // T1 with T2 gains 3 on Y in cell 2 and loses 3 in cell 4: 84 + 123 + 85 + 122, equal to
        // P1's 84 + 120 + 85 + 125 = 414 (to four decimals).
        {"the best pair equal to P1 with other actions", addV, cellFourField(0.2, 0.3), {}, 414, "P1"},
        // T2 equals T1 on X (and costs more on Z: alone it gives 411): X keeps T1, cell 3 too
        // (85 against 79); cell 4 takes T2 (42 + 41 against 42 + 39).
        {"t2 only equal keeps the first tactic",
         [](std::vector<CaseRow>& c) {
             Find(c, "T2", "2").margin = 420;
             Find(c, "T2", "1").margin = 370;
         },
         PatchField(), {}, 417,
         "P1|2|T1|0.3|0\nP1|3|T2|0.3|0\nP1|1|T1|0.1|3\nP1|2|T1|0.1|3\nP1|2|T2|0.1|4\nP1|3|T2|0.1|4\n"},
        // T3 is T2 under another id: T1 with T2 and T1 with T3 give 415; the smaller key wins.
        {"equal pairs", [&](std::vector<CaseRow>& c) { copy(c, "T2", "T3", "Grass again"); }, PatchField(), {}, 415,
         "P1|2|T1|0.3|0\nP1|3|T2|0.3|0\nP1|1|T1|0.1|3\nP1|2|T1|0.1|3\nP1|2|T1|0.1|4\nP1|3|T1|0.1|4\n"},
        // Only No Control acts: no pair is left, and P2 repeats P1.
        {"no pair left", same, PatchField(), {"T1", "T2"}, 355, "P1"},
        // A and BC are T1 and T2; AB and C are each a little worse. The pairs A with BC and AB
        // with C both join to "ABC" and stay two pairs: 415, not their sum.
        {"pairs whose ids join to one text",
         [&](std::vector<CaseRow>& c) {
             copy(c, "T1", "AB", "Broadleaf late", -1);
             copy(c, "T2", "C", "Grass late", -1);
             for (CaseRow& r : c) r.tactic = r.tactic == "T1" ? "A" : r.tactic == "T2" ? "BC" : r.tactic;
         },
         PatchField(), {}, 415,
         "P1|2|A|0.3|0\nP1|3|BC|0.3|0\nP1|1|A|0.1|3\nP1|2|A|0.1|3\nP1|2|A|0.1|4\nP1|3|A|0.1|4\n"},
        // A, AB, BC and C are T1, T1, T2 and T2 made worse by 2, 3, 2 and 3: A with BC gives
        // 413.2, AB with C 412.3, together more than T1 with T2, which wins with 415.
        {"pairs whose ids join to one text lose to a better pair",
         [&](std::vector<CaseRow>& c) {
             copy(c, "T1", "A", "Broadleaf later", -2);
             copy(c, "T1", "AB", "Broadleaf late", -3);
             copy(c, "T2", "BC", "Grass later", -2);
             copy(c, "T2", "C", "Grass late", -3);
         },
         PatchField(), {}, 415,
         "P1|2|T1|0.3|0\nP1|3|T2|0.3|0\nP1|1|T1|0.1|3\nP1|2|T1|0.1|3\nP1|2|T1|0.1|4\nP1|3|T1|0.1|4\n"},
        // With Y on 0.4 in cell 2: X 42 + Y 164 + cell 3 85 + cell 4 122 = 413 against P1's 412.
        {"an untreated cell taken over by the second tactic", addV, cellFourField(0.1, 0.4), {}, 413,
         "P1|2|T1|0.1|0\nP1|3|T2|0.4|0\nP1|1|T1|0.1|3\nP1|2|T1|0.1|3\nP1|1|T2|0.1|4\nP1|3|T2|0.1|4\n"
         "P1|4|T2|0.1|4\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PatchTwo(PatchOneOn(c.field, c.change, c.withoutEfficacy));
        // A repeat of P1 keeps its rows in their order.
        const bool repeat = std::string(c.rows) == "P1";
        EXPECT_EQ(PatchTwoAsOne(repeat), repeat ? PatchOneRows(true) : c.rows);
        EXPECT_EQ(Scenario("SELECT ROUND(Margin, 6) FROM ResOptimalStrategy WHERE strategyid = 'P2'"),
                  forms::GeneralForm(c.margin) + ".0\n");
        if (repeat) {
            EXPECT_EQ(Scenario("SELECT COUNT(DISTINCT Margin || TotalCost || HerbCost || HerbAI || PercentYieldLoss || "
                               "EscapesName) FROM ResOptimalStrategy WHERE strategyid IN ('P1', 'P2')"),
                      "1\n")
                << "P2 repeats P1's economics";
        }
    }
    // The last field: the pair counts as used in cell 4 as well as on X.
    EXPECT_EQ(Scenario("SELECT Usetactic FROM ModelCellUseTactic2 WHERE tactics = 'T1T2'"), "1\n1\n");
}

TEST_F(PatchSpraying, DriverRunsThePatchStrategiesTheSetupAllows) {
    const char* const twoTacticsWarning =
        " Patch spraying with two tactics is not possible with your choice of herbicides.";
    struct Case {
        const char* name;
        int16_t doPatchSpraying, doUniformPatch;
        bool twoTactics;  // No Control and T1 only
        const char* strategies;
        std::vector<std::string> warnings;
    };
    const Case cases[] = {
        {"no patch spraying", 0, -1, false, "UN UL", {}},
        {"both patch flags", -1, -1, false, "UN UL P1 P2 UP", {}},
        {"without the uniform patch tactic", -1, 0, false, "UN UL P1 P2", {}},
        {"one tactic besides No Control", -1, -1, true, "UN UL P1 UP", {twoTacticsWarning}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        run.Warnings.clear();
        legendCalls.clear();
        std::vector<CaseRow> rows = PatchCases();
        if (c.twoTactics) std::erase_if(rows, [](const CaseRow& r) { return r.tactic == "T2"; });
        PreparePatch(PatchField(), rows);
        run.DoPatchSpraying = c.doPatchSpraying;
        run.DoUniformPatch = c.doUniformPatch;
        Decision_Algorithms::RunDecisionModel(run);
        EXPECT_EQ(Codes(), std::string(c.strategies) + "\n");
        EXPECT_EQ(run.Warnings, c.warnings);
        EXPECT_EQ(legendCalls, std::vector<std::string>{c.strategies});
    }
    // UP sprays the P1 tactic everywhere.
    EXPECT_EQ(Scenario("SELECT tacticid, ROUND(SUM(per_fld), 9) FROM ResOptimalCaseTactics WHERE strategyid = 'UP' "
                       "GROUP BY tacticid"),
              "T1|1.0\n");
}

TEST_F(PatchSpraying, CancelEndsTheDecisionStep) {
    struct Case {
        const char* routine;  // Cancel is pressed at the first yield of this procedure
        const char* strategies;
        const char* patchRows;  // P1 and P2 rows written
    };
    const Case cases[] = {
        {"Identify optimal management for Patch Spraying One", "UN UL", ""},
        // P2 writes its rows and stops before its economics.
        {"Patch Spraying Two", "UN UL P1", "P1|6\nP2|6\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.routine);
        legendCalls.clear();
        cancel.AbortRun = false;
        PreparePatch(PatchField(), PatchCases());
        run.DoPatchSpraying = -1;
        run.DoUniformPatch = -1;
        forms::SetYieldHook([&] {
            if (run.CurrentRoutine == c.routine) cancel.AbortRun = true;
        });
        Decision_Algorithms::RunDecisionModel(run);
        forms::SetYieldHook(nullptr);
        EXPECT_EQ(Codes(), std::string(c.strategies) + "\n");
        EXPECT_EQ(Scenario("SELECT strategyid, COUNT(*) FROM ResOptimalCaseTactics WHERE strategyid IN ('P1', 'P2') "
                           "GROUP BY strategyid ORDER BY strategyid"),
                  c.patchRows);
        EXPECT_TRUE(legendCalls.empty());
    }
}
