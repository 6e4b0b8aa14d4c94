/*
 * Checks the legend builder against real databases by comparing SQL read-backs with values worked
 * out by hand. The usual path is Write, which lays down fresh databases with case results and
 * strategy choices, then an optional change to provoke a condition, then Build, then queries on
 * the legend and case tables. Two tests go on to load the results into the workspace state, and
 * one of these runs the whole model in place of Build. A change made before Write is lost, because
 * Write renews what it touched.
 */
#include <gtest/gtest.h>

#include <functional>

#include "LegendFixture.h"
#include "ModelFixture.h"
#include "TestSupport.h"
#include "tessaryn/common/ShowOutcome.h"
#include "tessaryn/model/Database_Actions.h"
#include "tessaryn/model/Decision_Algorithms.h"
#include "tessaryn/model/Map_Legends.h"
#include "tessaryn/storage/modScenario.h"
#include "tessaryn/workspace/modWorkspace.h"

namespace {

using legendfixture::Case;
using legendfixture::CaseTactic;

// The species values in Cases are matched to this list by position, while kColumns, NullClasses
// and PressureMismatches spell out the two ids, so a change here has to be carried to all of them.
const std::vector<std::string> kSpecies = {"BRG", "RSB"};  // the field's species in weedid order

// A pressure class of the demo model for a density: the test's stand-in for the simulation's
// pressure scenarios, whose species columns hold class ids.
double PressureClass(double density) {
    // Upper limits are inclusive and zero has a class of its own. The fixture's densities reach
    // every class: 0 gives 0, 1 gives 1, 9 gives 2, 20 gives 3, and 54 and 60 give 4.
    if (density == 0) return 0;
    if (density <= 5) return 1;
    if (density <= 15) return 2;
    return density <= 40 ? 3 : 4;
}

// The cases of the fixture scenario's populations; species densities BRG, RSB.
std::vector<Case> Cases(bool pressure) {
    // Only the pairs that Chosen also lists may reach a legend. The net gains of -50 and -100
    // belong to No Control cases that no strategy picks, so a class for either would show that
    // unchosen cases leaked in.
    std::vector<Case> cases = {
        {"AAAANO", "1", "No Control", 640, 0, 0, 0, 0, 0, "No Weeds", 20, {0, 0}},
        {"BLPOST", "1", "Broadleaf post", 620, 20, 12, 0.5, 0, 0, "No Weeds", 0, {0, 0}},
        {"AAAANO", "1,2", "No Control", 560, 0, 0, 0, 12.5, 20, "Rsb 20.0  ", -50, {0, 20}},
        {"BLPOST", "1,2", "Broadleaf post", 610, 20, 12, 0.5, 0.6, 1, "Rsb 1.0", 0, {0, 1}},
        {"AAAANO", "1,3", "No Control", 500, 0, 0, 0, 21.9, 60, "Brg 60.0", 10, {60, 0}},
        {"BLPOST", "1,3", "Broadleaf post", 490, 20, 12, 0.5, 20.3, 54, "Brg 54.0", 0, {54, 0}},
        {"GRPOST", "1,3", "Grass post", 605, 22.5, 14, 0.7, 1.1, 3, "Brg 3.0", 115, {3, 0}},
        {"AAAANO", "1,2,3", "No Control", 470, 0, 0, 0, 30.2, 80, "Rsb 20.0/Brg 60.0", -100, {60, 20}},
        {"BLPOST", "1,2,3", "Broadleaf post", 570, 20, 12, 0.5, 18.4, 55, "Rsb 1.0/Brg 54.0", 0, {54, 1}},
        {"PREBL", "1,2,3", "Pre then broadleaf post", 580, 38.5, 27, 0.65, 3.2, 9.2, "Rsb 0.2/Brg 9.0", 10, {9, 0.2}},
        {"AAAANO", "1,4", "No Control", 636, 0, 0, 0, 0.8, 2, "Rsb 2.0", 16, {0, 2}},
        {"BLPOST", "1,4", "Broadleaf post", 618, 20, 12, 0.5, 0, 0.1, "Rsb 0.1", 0, {0, 0.1}},
        // The same escapes as another case but for letter case and a trailing blank; a name
        // with an apostrophe.
        {"HRPOST", "1,4", "Grower's pick", 615, 21, 18, 0.6, 0.4, 1, "RSB 1.0 ", -3, {0, 1}},
    };
    // Only the species columns turn into class ids. Escapes and EscapesName keep their density
    // figures, so the other maps have the same input in both modes.
    if (pressure)
        for (Case& c : cases)
            for (double& value : c.Species) value = PressureClass(value);
    return cases;
}

// Uniform, ultimate and grower rows; the grower's pending row (no tactic yet) and a pair
// without a case row find no case.
std::vector<CaseTactic> Chosen() {
    // Thirteen rows come down to ten distinct pairs with a case: five from UN, four new ones from
    // UL, whose BLPOST on "1,2" repeats UN's choice, and one from GR.
    std::vector<CaseTactic> chosen;
    // The shares add up to 1, the whole field.
    const std::pair<const char*, double> populations[] = {
        {"1", 0.35}, {"1,2", 0.2}, {"1,3", 0.2}, {"1,2,3", 0.1}, {"1,4", 0.15}};
    for (const auto& [population, share] : populations) chosen.push_back({"UN", population, "BLPOST", share});
    // Matched to populations by index: the third entry, GRPOST, is the choice for "1,3".
    const char* ultimate[] = {"AAAANO", "BLPOST", "GRPOST", "PREBL", "AAAANO"};
    for (size_t i = 0; i < 5; ++i) chosen.push_back({"UL", populations[i].first, ultimate[i], populations[i].second});
    chosen.push_back({"GR", "1,4", "HRPOST", 0.15});
    chosen.push_back({"GR", "1", "", 0.35});
    chosen.push_back({"MU", "1,2", "GRPOST", 0.2});
    return chosen;
}

// Holds the databases, cancel token, message recorder, pinned locale and workspace state the tests
// share. The members are public because the failure table's lambdas reach them through a reference
// to this class. The class has the same name as the builder function, which is why Build calls
// that one with its namespace.
class MakeMapLegends : public ::testing::Test {
public:
    // May be called repeatedly within one test, as the failure loop does. The scenario has to be
    // rewritten before WriteCases, which adds the species columns and would fail on a table that
    // already has them.
    void Write(bool pressure = false) {
        fixture.RenewModelDatabase();
        fixture.WriteScenario(modelfixture::SmallScenario(pressure));
        legendfixture::WriteCases(fixture.ScenarioDatabase(), kSpecies, Cases(pressure), Chosen());
    }

    // Runs the builder as the decision step does: inside the step's transactions, committed on
    // every exit. Returns the failure's report, or "" after a normal return.
    std::string Build(int16_t debug = 0) {
        // The run is local to the call, so nothing of it remains when the caller starts querying.
        SetUp_ScenarioAndTactics::RunState run(cancel);
        run.Debug = debug;
        legendfixture::OpenRun(run, kSpecies);
        std::string failure;
        try {
            Map_Legends::MakeMapLegends(run);
        } catch (const Database_Actions::ModelFailure& f) {
            failure = f.text();
        }
        // Reached after a normal return and after a caught ModelFailure alike, so rows written
        // before a failure are committed and can be checked. An exception of another type passes
        // through and fails the test.
        run.Release();
        return failure;
    }

    // Gives one line per row with cells separated by "|". A query that finds no rows gives "",
    // which is different from a count of zero, "0\n".
    std::string Scenario(const std::string& sql) { return modelfixture::ReadBack(fixture.ScenarioDatabase(), sql); }
    std::string Model(const std::string& sql) { return modelfixture::ReadBack(fixture.ModelDatabase(), sql); }
    void ChangeModel(const std::string& sql) { modelfixture::ModelFixture::Execute(fixture.ModelDatabase(), sql); }
    void ChangeScenario(const std::string& sql) {
        modelfixture::ModelFixture::Execute(fixture.ScenarioDatabase(), sql);
    }

    // Cases whose value lies outside the class their number names: above its upper bound, or
    // not above the upper bound of every class before it (numeric maps), or unequal to the
    // label (text maps).
    std::string Misclassed(const std::string& map, bool text) {
        // Both tables use the map's name as a column: ResOptimalCaseData holds the case's value
        // there, ResOptimalCaseLegend its class number.
        const std::string value = "d.\"" + map + "\"", number = "l.\"" + map + "\"";
        // For a net gain of 10 in class 3, 10 is not above the upper bound 10.0 and is above 0.0,
        // the highest bound before it, so the row is not reported. The first class has no earlier
        // one: MAX gives Null and that comparison reports nothing. Text is compared without
        // trailing blanks or letter case, so "RSB 1.0 " fits the label "Rsb 1.0".
        const std::string wrong =
            text
                ? "RTRIM(COALESCE(" + value + ", '')) <> g.Class_Label COLLATE NOCASE"
                : value + " > g.Class_Upper OR " + value +
                      " <= (SELECT MAX(p.Class_Upper) FROM Legends AS p WHERE p.map = g.map AND p.classid < g.classid)";
        // The left join keeps cases whose number matches no legend row, and the test on g.Id
        // reports them; an inner join would drop them silently. A correct map gives an empty
        // string.
        return Scenario("SELECT l.tacticid, l.weedpopid, " + number +
                        " FROM ResOptimalCaseLegend AS l JOIN ResOptimalCaseData AS d ON d.tacticid = l.tacticid "
                        "AND d.weedpopid = l.weedpopid LEFT JOIN Legends AS g ON g.map = '" +
                        map + "' AND g.classid = " + number + " WHERE g.Id IS NULL OR " + wrong + ";");
    }

    // Case rows with an empty class number in a map column (the result loader reads every one
    // of these as a number).
    std::string NullClasses() {
        return Scenario(
            "SELECT COUNT(*) FROM ResOptimalCaseLegend WHERE TacticName IS NULL OR NetGain IS NULL OR "
            "TotalCost IS NULL OR HerbCost IS NULL OR HerbAI IS NULL OR PercentYieldLoss IS NULL OR "
            "Escapes IS NULL OR EscapesName IS NULL OR BRG IS NULL OR RSB IS NULL OR WeedMap IS NULL;");
    }
    // Pressure species cases whose class is not their pressure class id + 1.
    std::string PressureMismatches() {
        // IS NOT is used instead of <> so that a Null class number beside a real pressure id
        // counts as a mismatch. Pressure id 0 belongs to class 1 and id 4 to class 5.
        return Scenario(
            "SELECT COUNT(*) FROM ResOptimalCaseLegend AS l JOIN ResOptimalCaseData AS d "
            "ON d.tacticid = l.tacticid AND d.weedpopid = l.weedpopid "
            "WHERE l.BRG IS NOT d.BRG + 1 OR l.RSB IS NOT d.RSB + 1;");
    }

    modelfixture::ModelFixture fixture{TESSARYN_DATA_DIR};
    CancelToken cancel;
    testsupport::MessageRecorder messages;
    // Expected labels such as "$10.00" and "0.01  -  0.50" depend on this locale.
    legendfixture::ScopedUserLocale us{QLocale(QLocale::English, QLocale::UnitedStates)};
    modWorkspace::WorkspaceState state;
};

// The two key columns are followed by the eleven maps in the order in which the builder handles
// them.
const char* const kColumns =
    "Tacticid\nweedpopid\nTacticName\nNetGain\nTotalCost\nHerbCost\nHerbAI\nPercentYieldLoss\nEscapes\nEscapesName\n"
    "BRG\nRSB\nWeedMap\n";
// These maps are checked by class bounds. BRG and RSB qualify only when they hold densities;
// pressure classes have bounds of 0.0 throughout.
const char* const kNumericMaps[] = {"NetGain",          "TotalCost", "HerbCost", "HerbAI",
                                    "PercentYieldLoss", "Escapes",   "BRG",      "RSB"};

// HerbAI shows the equal-count classer at work. The chosen cases hold five distinct values, 0,
// 0.5, 0.6, 0.65 and 0.7, against a limit of three classes. Zero takes the white class in addition
// to the three, 0.5 and 0.6 end a class each, and 0.65 and 0.7 share the last. Each lower bound is
// the previous upper bound plus the map's increment of 0.01.
TEST_F(MakeMapLegends, ClassesEveryChosenCaseOnEveryMap) {
    Write();
    // Fewer classes than values: the equal-count classer on two maps.
    ChangeModel("UPDATE Maps SET NumberofClasses = 3 WHERE map IN ('HerbAI', 'PercentYieldLoss')");
    ASSERT_EQ(Build(), "");

    EXPECT_EQ(Scenario("SELECT name FROM pragma_table_info('ResOptimalCaseLegend');"), kColumns);
    // BLPOST on "1,2" appears once though UN and UL both chose it. GR's row without a tactic and
    // MU's GRPOST on "1,2" match no case row and drop out.
    EXPECT_EQ(Scenario("SELECT weedpopid || ' ' || tacticid FROM ResOptimalCaseData ORDER BY weedpopid, tacticid;"),
              "1 AAAANO\n1 BLPOST\n1,2 BLPOST\n1,2,3 BLPOST\n1,2,3 PREBL\n1,3 BLPOST\n1,3 GRPOST\n1,4 AAAANO\n"
              "1,4 BLPOST\n1,4 HRPOST\n")
        << "the chosen pairs with a case row, once each";
    EXPECT_EQ(NullClasses(), "0\n");
    for (const char* map : kNumericMaps) EXPECT_EQ(Misclassed(map, false), "") << map;
    for (const char* map : {"TacticName", "EscapesName", "WeedMap"}) EXPECT_EQ(Misclassed(map, true), "") << map;

    // Equal-count classes; the largest value, 0.7, is held exactly by its class.
    EXPECT_EQ(Scenario("SELECT classid, class_Lower, Class_Upper, Class_Label, Class_Value, Class_LegColorNo "
                       "FROM Legends WHERE map = 'HerbAI' ORDER BY Id;"),
              "1|0.0|0.0|0.00|0.0|100\n2|0.01|0.5|0.01  -  0.50|0.5|5\n3|0.51|0.6|0.51  -  0.60|0.6|10\n"
              "4|0.61|0.7|0.61  -  0.70|0.7|15\n");
    // Ties the bounds to the cases: 0.5 falls in class 2 and 0.7 in class 4.
    EXPECT_EQ(Scenario("SELECT tacticid, HerbAI FROM ResOptimalCaseLegend WHERE weedpopid = '1,3' ORDER BY tacticid;"),
              "BLPOST|2\nGRPOST|4\n");
    // One class per value: currency labels, reversed colours, white 0.
    EXPECT_EQ(Scenario("SELECT classid, Class_Label, Class_Upper, Class_LegColorNo FROM Legends "
                       "WHERE map = 'NetGain' ORDER BY Id;"),
              "1|-$3.00|-3.0|15\n2|$0.00|0.0|100\n3|$10.00|10.0|10\n4|$16.00|16.0|7\n5|$20.00|20.0|4\n"
              "6|$115.00|115.0|1\n");
    // Text maps: trimmed texts without regard to letter case, in that order; the white label.
    EXPECT_EQ(Scenario("SELECT Class_Label, Class_Value, Class_LegColorNo FROM Legends WHERE map = 'TacticName' "
                       "ORDER BY Id;"),
              "Broadleaf post|1.0|1\nGrass post|2.0|3\nGrower's pick|3.0|7\nNo Control|4.0|100\n"
              "Pre then broadleaf post|5.0|15\n");
    // Ten cases give eight labels: the two No Weeds cases share one, and "Rsb 1.0" and "RSB 1.0 "
    // fold into another.
    EXPECT_EQ(Scenario("SELECT Class_Label FROM Legends WHERE map = 'EscapesName' ORDER BY Id;"),
              "Brg 3.0\nBrg 54.0\nNo Weeds\nRsb 0.1\nRsb 0.2/Brg 9.0\nRSB 1.0\nRsb 1.0/Brg 54.0\nRsb 2.0\n");
    // The subquery matches the label exactly and finds one class; the count of 2 proves that both
    // spellings were given its number.
    EXPECT_EQ(Scenario("SELECT COUNT(*) FROM ResOptimalCaseLegend WHERE EscapesName = "
                       "(SELECT classid FROM Legends WHERE map = 'EscapesName' AND Class_Label = 'RSB 1.0');"),
              "2\n");
}

TEST_F(MakeMapLegends, LegendsFollowTheMapsInOrderAndTheSpeciesRowsReplaceSpecies) {
    Write();
    // The doubled apostrophe is SQL quoting for a single one. The name must come through the
    // builder's own statements unharmed and turn up as the map's legend label.
    ChangeModel("UPDATE Wbio SET WeedName = 'Lamb''s redstem' WHERE weedid = 'RSB'");
    ASSERT_EQ(Build(), "");

    EXPECT_EQ(Model("SELECT map, MapType, NumberofClasses, Class_Increment, Class_Value_White, Class_Label_White, "
                    "Reverse_Colors, Legend_Label FROM Maps ORDER BY rowid;"),
              "TacticName|Text|10|0.01|0.0|No Control|0|Tactic\n"
              "NetGain|Currency|8|0.01|0.0||1|Net gain ($/acre)\n"
              "TotalCost|Currency|8|0.01|0.0||0|Total cost ($/acre)\n"
              "HerbCost|Currency|8|0.01|0.0||0|Herbicide cost ($/acre)\n"
              "HerbAI|Fixed|8|0.01|0.0||0|Herbicide use (lb ai/acre)\n"
              "PercentYieldLoss|Fixed|8|0.01|0.0||0|Yield loss (%)\n"
              "Escapes|Fixed|8|0.01|0.0||0|Weed escapes\n"
              "EscapesName|Text|10|0.01|0.0|No Weeds|0|Weed escapes by species\n"
              "BRG|Weed|6|0.01|0.0|No Weeds|0|Bristle grass\n"
              "RSB|Weed|6|0.01|0.0|No Weeds|0|Lamb's redstem\n"
              "WeedMap|Text|6|0.01|0.0|No Weeds|0|Weed Population before POST\n");
    // Map by map in that order, classes 1, 2, ... within each map.
    EXPECT_EQ(Scenario("SELECT COUNT(*) FROM Legends AS a, Legends AS b WHERE b.Id = a.Id + 1 AND "
                       "NOT ((b.map = a.map AND b.classid = a.classid + 1) OR (b.map <> a.map AND b.classid = 1));"),
              "0\n");
    // The neighbour check above would accept the maps in any order, so this one names the
    // sequence, placing each map by its smallest Id.
    EXPECT_EQ(Scenario("SELECT map FROM Legends GROUP BY map ORDER BY MIN(Id);"),
              "TacticName\nNetGain\nTotalCost\nHerbCost\nHerbAI\nPercentYieldLoss\nEscapes\nEscapesName\nBRG\nRSB\n"
              "WeedMap\n");
    EXPECT_EQ(Scenario("SELECT COUNT(*) FROM Legends WHERE Id IS NULL OR map IS NULL OR classid IS NULL OR "
                       "class_Lower IS NULL OR Class_Upper IS NULL OR Class_Label IS NULL OR Class_Value IS NULL OR "
                       "Class_LegColorNo IS NULL;"),
              "0\n");
    // Density species maps are classed as fixed-point maps.
    EXPECT_EQ(Scenario("SELECT Class_Label FROM Legends WHERE map = 'RSB' ORDER BY Id;"),
              "0.00\n0.10\n0.20\n1.00\n2.00\n");
    EXPECT_EQ(Scenario("SELECT name FROM sqlite_master WHERE name IN ('ModelLegends', 'VIEWOptimalCaseData', "
                       "'LegendView');"),
              "")
        << "the work table goes without Debug; no view stays";
}

// The text comes from the AAAANO row of the same population, whether or not a strategy chose that
// row. On "1,2" only BLPOST is chosen, yet its WeedMap is the No Control text "Rsb 20.0  " with
// the trailing blanks removed.
TEST_F(MakeMapLegends, TheWeedMapIsTheNoControlCasesEscapes) {
    Write();
    ASSERT_EQ(Build(), "");
    EXPECT_EQ(Scenario("SELECT weedpopid, tacticid, WeedMap FROM ResOptimalCaseData ORDER BY weedpopid, tacticid;"),
              "1|AAAANO|No Weeds\n1|BLPOST|No Weeds\n1,2|BLPOST|Rsb 20.0\n1,2,3|BLPOST|Rsb 20.0/Brg 60.0\n"
              "1,2,3|PREBL|Rsb 20.0/Brg 60.0\n1,3|BLPOST|Brg 60.0\n1,3|GRPOST|Brg 60.0\n1,4|AAAANO|Rsb 2.0\n"
              "1,4|BLPOST|Rsb 2.0\n1,4|HRPOST|Rsb 2.0\n");
    EXPECT_EQ(Scenario("SELECT type FROM pragma_table_info('ResOptimalCaseData') WHERE name = 'WeedMap';"),
              "CHAR(250)\n");
}

TEST_F(MakeMapLegends, PressureSpeciesMapsTakeTheCloadClassesColouredOnce) {
    Write(true);
    ASSERT_EQ(Build(), "");
    // Five classes of 16 colours: 1, 3, 7, 11, 15, written into Cload for every species map.
    EXPECT_EQ(Model("SELECT pressureid, LegColorNo FROM Cload ORDER BY pressureid;"), "0|1\n1|3\n2|7\n3|11\n4|15\n");
    // The class number is the pressure id plus 1, and Class_Value holds the id itself. Cload gives
    // id 0 the colour 1, but the legend shows No Weeds in 100, the white class's colour; the other
    // four carry the Cload colours over.
    const std::string classes =
        "1|0.0|0.0|No Weeds|0.0|100\n2|0.0|0.0|Low|1.0|3\n3|0.0|0.0|Moderate|2.0|7\n"
        "4|0.0|0.0|High|3.0|11\n5|0.0|0.0|Very High|4.0|15\n";
    for (const char* species : {"BRG", "RSB"})
        EXPECT_EQ(Scenario(std::string("SELECT classid, class_Lower, Class_Upper, Class_Label, Class_Value, "
                                       "Class_LegColorNo FROM Legends WHERE map = '") +
                           species + "' ORDER BY Id;"),
                  classes)
            << species << ": every pressure class, held by a case or not";
    // With every bound at 0.0 the range check in Misclassed cannot be used for these maps, so the
    // class numbers are compared with the ids directly.
    EXPECT_EQ(PressureMismatches(), "0\n");
    EXPECT_EQ(Scenario("SELECT name FROM pragma_table_info('ResOptimalCaseLegend');"), kColumns);
}

// The shell's result loader reads the fixture run back whole: the legend tables the builder
// wrote, and strategy rows written by the test in place of the strategies' economics.
TEST_F(MakeMapLegends, TheResultLoaderReadsTheLegendTablesBack) {
    Write();
    ASSERT_EQ(Build(), "");
    // The order of the statements matters. The species columns must exist before the last insert,
    // which names no columns and supplies three values, and that insert reads the strategy rows
    // written before it. The joins leave out rows without a case, so UN, UL and GR remain.
    for (const char* sql : {
             "ALTER TABLE ResOptimalStrategyEsc ADD BRG DECIMAL(10,2)",
             "ALTER TABLE ResOptimalStrategyEsc ADD RSB DECIMAL(10,2)",
             "INSERT INTO ResOptimalStrategy (strategyid, TacticName, Margin, TotalCost, HerbCost, HerbAI, "
             "PercentYieldLoss, PercentNotTrt, NetGain, EscapesDensity, EscapesCload, Escapes, EscapesName) "
             "SELECT opt.strategyid, group_concat(DISTINCT res.TacticName), SUM(res.Margin * opt.per_fld), "
             "SUM(res.TotalCost * opt.per_fld), SUM(res.HerbCost * opt.per_fld), SUM(res.HerbAI * opt.per_fld), "
             "SUM(res.PercentYieldLoss * opt.per_fld), 0, 0, 0, 0, 0, 'No weeds' FROM ResOptimalCaseTactics AS opt "
             "JOIN ResTacticWeedPop AS res ON res.weedpopid = opt.weedpopid AND res.Tacticid = opt.tacticid "
             "GROUP BY opt.strategyid ORDER BY MIN(opt.rowid)",
             "INSERT INTO ResOptimalStrategyTactics (strategyid, tacticid, tacticname, PctArea) "
             "SELECT opt.strategyid, opt.tacticid, res.TacticName, SUM(opt.per_fld) * 100 FROM ResOptimalCaseTactics "
             "AS opt JOIN ResTacticWeedPop AS res ON res.weedpopid = opt.weedpopid AND res.Tacticid = opt.tacticid "
             "GROUP BY opt.strategyid, opt.tacticid",
             "INSERT INTO ResOptimalStrategyEsc SELECT strategyid, 0, 0 FROM ResOptimalStrategy ORDER BY Id",
         })
        ChangeScenario(sql);
    // Loading starts from an empty state, so the counts below can come only from this load.
    state = modWorkspace::WorkspaceState();
    modWorkspace::WorkspaceState& s = state;
    EXPECT_TRUE(ShowOutcome(modScenario::LoadScenarioResults(state)));
    EXPECT_TRUE(messages.calls().empty()) << messages.last();

    EXPECT_EQ(s.StrategyResultCount, 3) << "UN, UL and GR: MU's one pair has no case";
    EXPECT_EQ(s.SpeciesMapNames, (std::vector<std::string>{"BRG", "RSB"}));
    EXPECT_EQ(s.WeedIdCount, 2);
    ASSERT_EQ(s.CaseLegendCount, 10);
    EXPECT_EQ(s.LegendCount, std::stoi(Scenario("SELECT COUNT(*) FROM Legends;")));
    EXPECT_EQ(s.LegendColorCount, std::stoi(Scenario("SELECT COUNT(*) FROM LegendColors;")));
    // Counts matches because the checks inside the loop would pass unnoticed if the row were
    // absent; it must occur exactly once.
    int found = 0;
    for (const auto& row : s.CaseLegendRows) {
        if (row.WeedPopId != "1,3" || row.TacticId != "GRPOST") continue;
        ++found;
        // Grass post, $115.00, escapes of BRG 3 and no RSB.
        EXPECT_EQ(row.TacticName, 2);
        // $115.00 is the highest of the six net gain classes.
        EXPECT_EQ(row.NetGain, 6);
        // Chosen BRG values are 0, 3, 9 and 54, so 3 is in class 2; RSB is 0, which is class 1.
        EXPECT_EQ(row.Species, (std::vector<int16_t>{2, 1}));
    }
    EXPECT_EQ(found, 1);
    state = modWorkspace::WorkspaceState();
}

// A nonzero Debug keeps ModelLegends from being dropped. It must still be empty, with the classes
// of all eleven maps found in Legends.
TEST_F(MakeMapLegends, DebugKeepsTheEmptyWorkTable) {
    Write();
    ASSERT_EQ(Build(-1), "");
    EXPECT_EQ(Scenario("SELECT COUNT(*) FROM ModelLegends;"), "0\n");
    EXPECT_EQ(Scenario("SELECT COUNT(DISTINCT map) FROM Legends;"), "11\n");
}

// Sets the abort flag at each yield, so it is up from the first one onwards, and expects a normal
// return with complete legends: the builder yields but does not stop for a cancel.
TEST_F(MakeMapLegends, BuildsEveryMapWhenCancelIsPressed) {
    Write();
    int yields = 0;
    forms::SetYieldHook([&] {
        ++yields;
        cancel.AbortRun = true;
    });
    const std::string failure = Build();
    // Removed before the assertion, which may leave the test early; the hook refers to the local
    // counter and must not outlive it.
    forms::SetYieldHook(nullptr);
    ASSERT_EQ(failure, "");
    // Eleven maps, two species rows and one yield at the start make 14, taken as a minimum so that
    // further yields do no harm.
    EXPECT_GE(yields, 11 + 2 + 1) << "once before adding species maps, once per species row and once per map";
    EXPECT_EQ(Scenario("SELECT COUNT(DISTINCT map) FROM Legends;"), "11\n");
}

TEST_F(MakeMapLegends, NumbersStayInTheDatabaseFormUnderADecimalComma) {
    // Declared after the fixture's US locale is set, so it takes effect over it for the length of
    // this test.
    testsupport::ScopedDecimalCommaLocale comma;
    if (!comma.ok()) GTEST_SKIP() << "no decimal-comma locale installed";
    Write();
    ChangeModel("UPDATE Maps SET NumberofClasses = 3 WHERE map = 'HerbAI'");
    ASSERT_EQ(Build(), "");
    // The two uses of a number must part here: the label follows the user and reads "0,50", while
    // the bound is stored as the real 0.5. A bound written with a comma would not come back as a
    // real.
    EXPECT_EQ(Scenario("SELECT typeof(Class_Upper), Class_Upper, Class_Label FROM Legends WHERE map = 'HerbAI' "
                       "ORDER BY Id;"),
              "real|0.0|0,00\nreal|0.5|0,01  -  0,50\nreal|0.6|0,51  -  0,60\nreal|0.7|0,61  -  0,70\n");
    // Repeats the range check, which compares numbers and so depends on the bounds being stored as
    // such.
    EXPECT_EQ(Misclassed("HerbAI", false), "");
}

// The demo scenario run whole, the legend builder in its place at the end of the decision
// step: the result loader reads every table back, with every class the results window reads.
TEST_F(MakeMapLegends, TheDemoScenarioRunsWholeAndLoads) {
    // With no builder set, the run still ends with filled legend tables, as the checks below show.
    Decision_Algorithms::SetLegendBuilder(nullptr);
    for (bool pressure : {false, true}) {
        SCOPED_TRACE(pressure ? "pressure" : "density");
        // Renewed for each pass, because a run changes the model database: species rows are put
        // into Maps, and a pressure run writes colours to Cload.
        fixture.RenewModelDatabase();
        fixture.WriteScenario(modelfixture::SmallScenario(pressure));
        const ModelRunOutcome outcome = SetUp_ScenarioAndTactics::RunTessaryn(cancel, fixture.ScenarioDatabase());
        ASSERT_EQ(outcome.kind, ModelRunOutcome::Kind::Ok) << outcome.text;
        // The run must have let go of the file before the queries and the loader open it.
        EXPECT_FALSE(db::IsHeldOpen(fixture.ScenarioDatabase()));

        EXPECT_EQ(Scenario("SELECT group_concat(strategyid, ' ') FROM (SELECT strategyid FROM ResOptimalStrategy "
                           "ORDER BY Id);"),
                  "UN UL MU GR P1 P2 UP\n");
        EXPECT_EQ(modelfixture::ResultTableFaults(fixture.ScenarioDatabase()), "");
        EXPECT_EQ(Scenario("SELECT name FROM pragma_table_info('ResOptimalCaseLegend');"), kColumns);
        EXPECT_EQ(NullClasses(), "0\n");
        // In the pressure pass the species maps are left out: an id of 3 would lie above its
        // class's upper bound of 0.0 and be reported although it is right. PressureMismatches
        // covers them below.
        for (const char* map : kNumericMaps)
            if (!pressure || (std::string(map) != "BRG" && std::string(map) != "RSB")) {
                EXPECT_EQ(Misclassed(map, false), "") << map;
            }
        if (pressure) {
            EXPECT_EQ(PressureMismatches(), "0\n");
        }
        for (const char* map : {"TacticName", "EscapesName", "WeedMap"}) EXPECT_EQ(Misclassed(map, true), "") << map;
        EXPECT_EQ(Scenario("SELECT COUNT(*) FROM Legends WHERE Id IS NULL OR map IS NULL OR classid IS NULL OR "
                           "class_Lower IS NULL OR Class_Upper IS NULL OR Class_Label IS NULL OR Class_Value IS NULL "
                           "OR Class_LegColorNo IS NULL;"),
                  "0\n");
        // Every case some strategy chose has its classes.
        EXPECT_EQ(Scenario("SELECT COUNT(*) FROM ResOptimalCaseTactics AS opt WHERE NOT EXISTS (SELECT * FROM "
                           "ResOptimalCaseLegend AS l WHERE l.tacticid = opt.tacticid AND l.weedpopid = opt.weedpopid);"),
                  "0\n");
        EXPECT_EQ(Scenario("SELECT name FROM sqlite_master WHERE name = 'ModelLegends';"), "");

        state = modWorkspace::WorkspaceState();
        modWorkspace::WorkspaceState& s = state;
        EXPECT_TRUE(ShowOutcome(modScenario::LoadScenarioResults(state)));
        EXPECT_TRUE(messages.calls().empty()) << messages.last();
        EXPECT_EQ(s.StrategyResultCount, 7);
        EXPECT_EQ(s.WeedIdCount, 2);
        EXPECT_EQ(s.ScenarioWeedIdCount, 2);
        // The number of cases depends on what the strategies choose, so it is compared with the
        // table instead of a fixed figure.
        EXPECT_EQ(s.CaseLegendCount, std::stoi(Scenario("SELECT COUNT(*) FROM ResOptimalCaseLegend;")));
        EXPECT_EQ(s.PatchCellCount, 8);
        state = modWorkspace::WorkspaceState();
    }
}

// Each failure ends the run with the report of the running procedure and its last statement,
// values shown; what was written before it stays.
TEST_F(MakeMapLegends, FailuresReportTheProcedureAndItsStatement) {
    // Hides the fixture's Case inside this test. Each entry pairs a change applied after Write
    // with the report it must cause; routine, sql and number form the exact head of that report.
    struct Case {
        const char* name;
        std::function<void(MakeMapLegends&)> change;
        std::string routine, sql;
        long number;
        std::string description;  // found in the report's description line
        bool tablesMade;          // the case tables were made before the failure
    };
    // The entries stop the builder at different stages. Missing colours end it before the case
    // tables exist, hence false. HerbAI's five distinct values exceed a class limit of 0, so it
    // goes to the equal-count classer, which divides by zero; no statement is pending there and
    // the report shows a single blank for it.
    const Case cases[] = {
        {"no legend colours", [](MakeMapLegends& t) { t.ChangeScenario("DELETE FROM LegendColors"); },
         "Read Legends Colors", " SELECT legno   FROM LegendColors ORDER BY rowid;", db::kNoCurrentRecord,
         "requires a current record", false},
        {"a map reaching the equal-count classer with no classes",
         [](MakeMapLegends& t) { t.ChangeModel("UPDATE Maps SET NumberofClasses = 0 WHERE map = 'HerbAI'"); },
         "MakeUniqueClasses", " ", 11, "Division by zero", true},
        {"a class row refused",
         [](MakeMapLegends& t) {
             // The trigger needs ModelLegends to exist before the builder runs. It fires on the
             // third class of TacticName, the first map, and the reported statement must show the
             // apostrophe doubled, as it would be typed in SQL.
             t.ChangeScenario(
                 "CREATE TRIGGER Refuse BEFORE INSERT ON ModelLegends WHEN NEW.Class_Label = 'Grower''s pick' "
                 "BEGIN SELECT RAISE(ABORT, 'refused by the test'); END");
         },
         "UserUniqueClasses",
         "INSERT INTO ModelLegends (map, Classid, Class_Lower, Class_Upper, Class_Label, Class_Value, Class_White, "
         "Class_LegColorNo) VALUES ('TacticName', 3, 0, 0, 'Grower''s pick', 3, 0, 0);",
         db::kCommandFailed, "refused by the test", true},
        {"no No Control case",
         [](MakeMapLegends& t) {
             // Chosen AAAANO pairs then merely lose their case row; the failure comes later, when
             // the No Control escapes are looked up for the weed map and no record is found.
             t.ChangeScenario("UPDATE ResTacticWeedPop SET Tacticid = 'NOCTRL' WHERE Tacticid = 'AAAANO'");
         },
         "Add Original_WeedMap",
         " SELECT weedpopid, tacticid, escapesname   FROM ResTacticWeedPop WHERE Tacticid = 'AAAANO' ORDER BY rowid;",
         db::kNoCurrentRecord, "requires a current record", true},
        {"the case table made already",
         [](MakeMapLegends& t) { t.ChangeScenario("CREATE TABLE ResOptimalCaseData (weedpopid TEXT)"); },
         "Set_up_Databases",
         " CREATE TABLE ResOptimalCaseData AS SELECT res.* FROM ViewOptimalCaseData as vcd, resTacticWeedPop as res "
         "WHERE vcd.weedpopid = res.weedpopid AND vcd.tacticid = res.tacticid ORDER BY res.rowid;",
         db::kCommandFailed, "already exists", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts each entry from fresh databases, so a trigger, a deleted row or a table from the
        // previous one cannot affect it.
        Write();
        c.change(*this);
        const std::string report = Build();
        const std::string head = "Error in Subroutine " + c.routine + "\r\nLast strSQL " + c.sql + "\r\nNumber " +
                                 std::to_string(c.number) + "\r\n";
        // Only the head is compared exactly, since the description's wording is checked by a
        // search; a report shorter than the head simply compares unequal.
        EXPECT_EQ(report.substr(0, head.size()), head);
        EXPECT_NE(report.find(c.description), std::string::npos) << report;
        EXPECT_TRUE(report.ends_with("\r\nError Source Tessaryn\r\n")) << report;
        // For the last entry the table counted is the one the test created itself, which the
        // refused CREATE TABLE leaves in place.
        EXPECT_EQ(Scenario("SELECT COUNT(*) FROM sqlite_master WHERE name = 'ResOptimalCaseData';"),
                  c.tablesMade ? "1\n" : "0\n")
            << "tables written before the failure stay";
    }
}

}  // namespace
