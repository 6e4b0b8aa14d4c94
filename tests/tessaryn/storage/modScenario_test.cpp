/*
 * Runs SaveScenario on a small built workspace and checks what it leaves: the user tables of the
 * run's database, the working shape sets whose names start with Run, the layer indexes in the
 * state and the message boxes. The expected polygon rows come from cell groups worked out by hand,
 * one list per strategy code. Other tests break one input at a time, cancel at chosen yields or
 * call the polygon writer directly. The last ones follow a saved run into the place of the last
 * results with PutRunInPlace, or away again with DiscardRun, and check how a patch mask becomes a
 * list.
 */
#include "tessaryn/common/ShowOutcome.h"
#include "tessaryn/storage/modScenario.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "tests/tessaryn/shell/ScenarioWorkspace.h"
#include "tests/tessaryn/shell/TessarynHome.h"
#include "TestSupport.h"
#include "platform/db/db.h"
#include "platform/files/FileJournal.h"
#include "platform/forms/EventQueue.h"
#include "tests/platform/map/MapFixtures.h"

namespace {

namespace fs = std::filesystem;
using modScenario::SaveScenario;
using testsupport::Sqlite3;

// The intersected grid under the field, per polygon set: the groups in the order of their
// first cell (Polygonid, WtArea as cells of the 24, MUid, CellId, Weedpopid). Cells in grid
// order, with their patch list, sprayer cell and unit:
//  (0,20) 1 9 2    (0,30) 1 9 2    (0,0) 1,2 10 2   (0,10) 1,2 10 2
//  (10,20) 1 14 2  (10,30) 1 14 2  (20,20) 1 14 1   (20,30) 1 14 1
//  (10,0) 1,2,4 15 2  (10,10) 1,2 15 2  (20,0) 1,4 15 1  (20,10) 1 15 1
//  (30,20) 1,3 19 1   (30,30) 1 19 1    (40,20) 1,3 19 1 (40,30) 1 19 1
//  (30,0) 1,4 20 1    (30,10) 1 20 1    (40,0) 1 20 3    (40,10) 1 20 3
//  (50,20) 1 24 1  (50,30) 1 24 1  (50,0) 1 25 3  (50,10) 1 25 3
struct Group {
    // One expected polygon: how many of the 24 grid cells it covers, and the unit, sprayer cell
    // and patch list written for it. Its place in the list, counted from 1, is its Polygonid, so
    // the order of the entries matters.
    int cells, unit, cellId;
    const char* patches;
};
// Under UX cells are joined by patch list alone, and the unit and sprayer cell are those of the
// first cell met. Sixteen cells lie in patch 1 only, spread over several units, and become one
// polygon with unit 2 and cell 9 from the cell at (0,20). The cells add up to 24: 16 + 3 + 1 + 2 +
// 2.
const std::vector<Group> kUX = {{16, 2, 9, "1"}, {3, 2, 10, "1,2"}, {1, 2, 15, "1,2,4"}, {2, 1, 15, "1,4"},
                                {2, 1, 19, "1,3"}};
// Under MU the unit separates groups as well: the 16 cells of patch list "1" split into 4 in unit
// 2, 8 in unit 1 and 4 in unit 3. The sprayer cell is still that of the first cell.
const std::vector<Group> kMU = {{4, 2, 9, "1"},     {3, 2, 10, "1,2"}, {8, 1, 14, "1"}, {1, 2, 15, "1,2,4"},
                                {2, 1, 15, "1,4"}, {2, 1, 19, "1,3"}, {4, 3, 20, "1"}};
// Under PA the sprayer cell and the patch list separate groups, and the unit does not. Sprayer
// cell 14 has two cells in unit 2 and two in unit 1, which stay one group of 4 with unit 2, the
// unit of its first cell. Likewise the 3 cells of "1" in sprayer cell 20 lie in units 1 and 3 and
// are written with unit 1.
const std::vector<Group> kPA = {{2, 2, 9, "1"},   {2, 2, 10, "1,2"}, {4, 2, 14, "1"},  {1, 2, 15, "1,2,4"},
                                {1, 2, 15, "1,2"}, {1, 1, 15, "1,4"}, {1, 1, 15, "1"},  {2, 1, 19, "1,3"},
                                {2, 1, 19, "1"},   {1, 1, 20, "1,4"}, {3, 1, 20, "1"},  {2, 1, 24, "1"},
                                {2, 3, 25, "1"}};

// The rows of UserWeedPolygons and UserWeedPolygonPatches the groups give under a code.
void AddRows(const char* code, const std::vector<Group>& groups, std::string& polygons, std::string& patches) {
    // Polygon numbers start again at 1 for each code, since g restarts with each call while the
    // two texts go on growing.
    for (size_t g = 0; g < groups.size(); ++g) {
        char line[200];
        // Twelve decimals match the printf in the query, so the shares can be compared as text: 16
        // cells give 16 / 24 = 0.666666666667.
        std::snprintf(line, sizeof line, "%s|%zu|%.12f|%d|%d|%s\n", code, g + 1, groups[g].cells / 24.0,
                      groups[g].unit, groups[g].cellId, groups[g].patches);
        polygons += line;
        std::string list = groups[g].patches;
        // Writes one row per patch number. For "1,2,4" the commas at 1 and 3 yield "1" and "2";
        // after the last comma find returns npos, substr takes the rest, "4", and at becomes npos,
        // which ends the loop.
        for (size_t at = 0; at != std::string::npos;) {
            const size_t comma = list.find(',', at);
            patches += std::string(code) + "|" + std::to_string(g + 1) + "|" + list.substr(at, comma - at) + "\n";
            at = comma == std::string::npos ? comma : comma + 1;
        }
    }
}

// Ordering by rowid returns the rows as they were inserted, so the comparison covers the writing
// order too.
const char* kPolygonsQuery =
    "SELECT Strategyid, Polygonid, printf('%.12f', WtArea), MUid, CellId, Weedpopid FROM UserWeedPolygons "
    "ORDER BY rowid";
const char* kPatchesQuery = "SELECT Strategyid, Polygonid, Patchid FROM UserWeedPolygonPatches ORDER BY rowid";

// Provides a workspace with its shape sets in a home folder of its own, and reads the run's
// database from outside the code under test.
class ScenarioWriting : public ::testing::Test {
protected:
    void SetUp() override {
        scenariotest::BuildWorkspace(state);
    }
    void TearDown() override {
        // A test's hook captures its local variables by reference. It has to be taken off before a
        // later yield could call it with those variables gone.
        forms::SetYieldHook(nullptr);
    }

    // The run's database, which SaveScenario writes.
    fs::path Database() const { return home_.data() / "TessarynScenarioRun.mdb"; }
    // The rows come back as text, columns parted by "|" and each row ended by a line break, which
    // is the form the expected strings use.
    std::string Rows(const std::string& sql) const { return Sqlite3(Database(), sql); }
    FieldRecord& Field() { return state.Fields[0]; }

    // Evaluates with no box expected; the connection is left closed.
    void SaveExpectingSuccess() {
        EXPECT_TRUE(ShowOutcome(SaveScenario(state, scenariotest::StoredLists(state), CancelToken{})));
        EXPECT_TRUE(boxes_.calls().empty()) << boxes_.last();
        EXPECT_FALSE(state.ScenarioDbConnection);
        EXPECT_FALSE(db::IsHeldOpen(Database()));
    }

    shelltest::TessarynHome home_;
    testsupport::MessageRecorder boxes_;
    modWorkspace::WorkspaceState state;
};

TEST_F(ScenarioWriting, WritesEveryUserTableOfTheChosenItems) {
    std::string polygons, patches;
    // The expected text is built before the loop, while no other locale is set: snprintf follows
    // the locale and would otherwise write a decimal comma into it.
    AddRows("UX", kUX, polygons, patches);
    AddRows("MU", kMU, polygons, patches);
    AddRows("PA", kPA, polygons, patches);
    // The second pass saves again over the first one's output under a decimal-comma locale.
    // Numbers must reach the database unchanged, and rows of the first pass must not remain beside
    // the new ones.
    for (const bool decimalComma : {false, true}) {
        SCOPED_TRACE(decimalComma ? "decimal-comma locale" : "C locale");
        // Held in an optional inside the loop body, so the locale lasts to the end of the pass and
        // is not set at all in the first one.
        std::optional<testsupport::ScopedDecimalCommaLocale> locale;
        if (decimalComma) {
            locale.emplace();
            // The skip leaves the whole test, but by then the pass in the C locale has been
            // checked.
            if (!locale->ok()) GTEST_SKIP() << "no decimal-comma locale";
        }
        SaveExpectingSuccess();

        // The field size is 2400 square feet over 43560 to the acre, 0.0550964... acres. True
        // flags are stored as -1. The measure is "D" for density and the tactics are "S" for a
        // selection; the next test turns both settings round and gets "P" and "A".
        EXPECT_EQ(Rows("SELECT ModelID, CropID, PopTypeID, WeedMeasure, WeedMapID, printf('%.15f', FieldSize), "
                       "SoilTypeId, PercentOrganic, CropHybridID, PlantingDate, WeedFreeYield, CropSellingPrice, "
                       "POSTSprayRate, POSTCost, PRECost, PPICost, SiteSpecificCost, Tactics, DoGrMgt, HasMgtUnits, "
                       "ScenarioName, PatchGridMax, GridDivide FROM UserScenario"),
                  "3|CORN|P1|D|1|0.055096418732782|2|2.5|H12|2024-05-01|180.0|2.5|10.0|15.25|12.0|0.5|3.75|S|-1|-1|"
                  "Field \"A\" 'east'|4356|10\n");
        // T02 is left out because the scenario asks for selected tactics and T02 is not among
        // them, although unit 3 uses it in the grower table below.
        EXPECT_EQ(Rows("SELECT TacticId FROM UserPtacticList ORDER BY rowid"), "T01\nT03\n");
        EXPECT_EQ(Rows("SELECT MUid, TacticId FROM UserGrowerMgt ORDER BY rowid"), "1|T03\n2|T01\n3|T02\n");
        // Patches 1 and 3 have no species; the whole field has species in slots 1 and 6.
        EXPECT_EQ(Rows("SELECT WeedMapId, Patchid, WeedID, WeedUnits FROM UserWeedsInPatches ORDER BY rowid"),
                  "2|1|SETFA|25.0\n2|1|CHEAL|1.5\n2|2|NoWds|0.0\n2|3|CHEAL|10.0\n2|3|SETFA|0.5\n2|4|NoWds|0.0\n");

        EXPECT_EQ(Rows(kPolygonsQuery), polygons);
        EXPECT_EQ(Rows(kPatchesQuery), patches);
        EXPECT_EQ(Rows("SELECT DISTINCT Cell_Type FROM UserWeedPolygons"), "0\n");

        // What the writer stores of the field in the scenario being edited.
        const ScenarioParams& scenario = state.CurrentScenario;
        EXPECT_TRUE(scenario.HasMgtUnits && scenario.DoGrMgt && scenario.WeedMeasure);
        EXPECT_EQ(scenario.ModelID, "3");
        // The state must hold the exact quotient, not a value rounded on its way through the
        // database.
        EXPECT_EQ(scenario.FieldSize, 2400.0 / 43560);
        EXPECT_EQ(scenario.SoilTypeId, 2);

        // The run's working sets are copies of the chosen ones; the layer indexes are those of
        // the reloaded map: Grid on top, then Sprayer, Unit, Weed and Field.
        for (const auto& [working, chosen] : std::vector<std::pair<std::string, std::string>>{
                 {"RunWeed", "Weed_0_1"}, {"RunSprayer", "Sprayer_0_0"}, {"RunField", "Field_0"}, {"RunUnit", "Unit_0_0"}})
            for (const char* extension : {".shp", ".shx", ".dbf", ".cpg"})
                EXPECT_EQ(testsupport::ReadFile(home_.shape() / (working + extension)),
                          testsupport::ReadFile(home_.shape() / (chosen + extension)))
                    << working << extension;
        for (const char* working : {"RunWeed", "RunSprayer", "RunField", "RunUnit", "RunGrid"})
            EXPECT_EQ(testsupport::ReadFile(home_.shape() / (working + std::string(".cpg"))), "1252") << working;
        const modWorkspace::WorkspaceState& s = state;
        // The indexes count from the top of the map, so 0 is the grid and 4 the field.
        EXPECT_EQ(std::vector<int>({s.GridLayerIndex, s.SprayerLayerIndex, s.UnitLayerIndex, s.WeedLayerIndex,
                                    s.FieldLayerIndex}),
                  std::vector<int>({0, 1, 2, 3, 4}));
        EXPECT_TRUE(s.MgtUnitsPresent);
    }
}

TEST_F(ScenarioWriting, AllTacticsPressureClassesAndNoUnitSet) {
    // Weed map 1 is the chosen one, so turning its Density off is what changes the stored measure
    // to "P".
    Field().Weeds[1].Density = false;
    // With no set chosen the MU strategy has no basis: the flags go to 0, the grower table stays
    // empty and MU writes no polygons or patches, while UX and PA are written as usual.
    Field().Units_Selected = -1;
    state.CurrentScenario.Tactics = true;
    // The last results' unit set stays; one a run cut short left under the run's name goes.
    testsupport::WriteFile(home_.shape() / "Unit.dbf", "old");
    testsupport::WriteFile(home_.shape() / "RunUnit.dbf", "cut short");
    SaveExpectingSuccess();

    EXPECT_EQ(Rows("SELECT WeedMeasure, Tactics, DoGrMgt, HasMgtUnits FROM UserScenario"), "P|A|0|0\n");
    EXPECT_EQ(Rows("SELECT TacticId FROM UserPtacticList ORDER BY rowid"), "T01\nT02\nT03\n");
    EXPECT_EQ(Rows("SELECT count(*) FROM UserGrowerMgt"), "0\n");
    EXPECT_EQ(Rows("SELECT DISTINCT Strategyid FROM UserWeedPolygons ORDER BY rowid"), "UX\nPA\n");
    EXPECT_EQ(Rows("SELECT DISTINCT Strategyid FROM UserWeedPolygonPatches ORDER BY rowid"), "UX\nPA\n");
    // Without units every cell is in unit 1.
    EXPECT_EQ(Rows("SELECT DISTINCT MUid FROM UserWeedPolygons"), "1\n");
    // PA does not group by unit, so losing the units changes the MUid of its rows but not their
    // number.
    EXPECT_EQ(Rows("SELECT count(*) FROM UserWeedPolygons WHERE Strategyid = 'PA'"), std::to_string(kPA.size()) + "\n");
    EXPECT_EQ(testsupport::ReadFile(home_.shape() / "Unit.dbf"), "old");
    EXPECT_FALSE(fs::exists(home_.shape() / "RunUnit.dbf"));
    EXPECT_FALSE(state.MgtUnitsPresent);
}

TEST_F(ScenarioWriting, AUnitSetWithoutUnitsPutsEveryCellInUnitOne) {
    UnitSetRecord& units = Field().Units[0];
    // The set stays chosen but has no drawn shape; its one remaining record is the unit for the
    // area outside drawn ones, number 1.
    units.Shapes.Clear();
    units.Polys.resize(1);
    units.UnitsPolysCount = 1;
    // The run copies the set's files and not the shapes in memory, so the emptied set must be
    // written out for the run to see it.
    ASSERT_TRUE(ShowOutcome(modModel::WritePolygonShapes(state, "Unit_0_0", units.Shapes, modModel::EditTypeUnitSet)));
    SaveExpectingSuccess();

    EXPECT_EQ(Rows("SELECT MUid, TacticId FROM UserGrowerMgt"), "1|T03\n");
    // The unit groups are the patch groups, all in unit 1.
    std::string expected;
    // With the whole field in one unit, grouping by patch list and unit gives the same groups in
    // the same order as grouping by patch list alone, so the UX list serves as the expectation.
    for (size_t g = 0; g < kUX.size(); ++g) expected += std::to_string(g + 1) + "|1|" + kUX[g].patches + "\n";
    EXPECT_EQ(Rows("SELECT Polygonid, MUid, Weedpopid FROM UserWeedPolygons WHERE Strategyid = 'MU' ORDER BY rowid"),
              expected);
}

TEST_F(ScenarioWriting, AWriterFailingOnTheTemplateLeavesTheOthersToRun) {
    {
        // The table is there (a template without it is refused before the copy) but refuses
        // every change, its old row's removal too.
        db::Connection templateDb;
        // The run's database starts as a copy of the template, so triggers put in here are at work
        // when the writers run.
        templateDb.Open(home_.data() / "TessarynScenarioTemplate.mdb");
        // Inserted before the triggers exist. They fire per row, so without a row in the table the
        // DELETE would change nothing and would not be refused.
        templateDb.Execute("INSERT INTO UserGrowerMgt (MUid, TacticId) VALUES (9, 'T09')");
        for (const char* change : {"INSERT", "DELETE"})
            templateDb.Execute(std::string("CREATE TRIGGER Refuse") + change + " BEFORE " + change +
                               " ON UserGrowerMgt BEGIN SELECT RAISE(ABORT, 'UserGrowerMgt refuses it'); END");
    }
    EXPECT_FALSE(ShowOutcome(SaveScenario(state, scenariotest::StoredLists(state), CancelToken{})));
    // One box for the failed erasing and one for the failed grower writer, in that order; neither
    // stops the steps after it.
    ASSERT_EQ(boxes_.calls().size(), 2u);
    for (const forms::MessageBoxCall& call : boxes_.calls()) {
        EXPECT_EQ(call.title, "Database Error");
        EXPECT_EQ(call.icon, forms::Icon::Exclamation);
        EXPECT_EQ(call.buttons, forms::Buttons::OK);
        EXPECT_NE(call.text.find("\nError = UserGrowerMgt refuses it"), std::string::npos) << call.text;
    }
    // rfind with position 0 matches at the very start or not at all, so comparing with 0 tests
    // that the text begins this way.
    EXPECT_EQ(boxes_.calls()[0].text.rfind("Could not erase Scenario Tables\n", 0), 0u);
    EXPECT_EQ(boxes_.calls()[1].text.rfind("Could not write UserGrowerMgt\n", 0), 0u);
    // The tables of the other writers are complete: 6 species rows and 5 + 7 + 13 = 25 polygons.
    EXPECT_EQ(Rows("SELECT count(*) FROM UserWeedsInPatches"), "6\n");
    EXPECT_EQ(Rows("SELECT count(*) FROM UserWeedPolygons"), std::to_string(kUX.size() + kMU.size() + kPA.size()) + "\n");
}

TEST_F(ScenarioWriting, RowsWrittenBeforeAWritersFailureAreKept) {
    // Gives the third patch a species number the model does not have, in its third slot.
    Field().Weeds[1].Patches[2].Weed3.WeedIndex = 7;
    EXPECT_FALSE(ShowOutcome(SaveScenario(state, scenariotest::StoredLists(state), CancelToken{})));
    ASSERT_EQ(boxes_.calls().size(), 1u);
    EXPECT_EQ(boxes_.last(), "Could not write UserWeedsInPatches\nError = There is no weed species 7.");
    // The writer stops at the bad slot. Patch 3 keeps the row of an earlier slot but lacks its
    // SETFA row, and patch 4 has none; what was inserted before is not rolled back.
    EXPECT_EQ(Rows("SELECT Patchid, WeedID FROM UserWeedsInPatches ORDER BY rowid"),
              "1|SETFA\n1|CHEAL\n2|NoWds\n3|CHEAL\n");
}

TEST_F(ScenarioWriting, FailuresOfTheRunItselfAreShownOnce) {
    struct Case {
        const char* name;
        std::function<void()> arrange;
        // The start and a later part of the message are checked apart, because the text between
        // them depends on the system or the library.
        std::string textStart;  // "" for no box at all
        std::string textHolds;
    };
    const fs::path database = Database();
    const fs::path templateFile = home_.data() / "TessarynScenarioTemplate.mdb";
    // Kept in memory because several cases delete, cut or overwrite the template; it is put back
    // at the end of each case.
    const std::string templateBytes = testsupport::ReadFile(templateFile);
    std::optional<ScenarioListPositions> lists;  // the stored selections unless a case sets them
    const Case cases[] = {
        {"a chosen set whose files are gone",
         [this] { fs::remove(home_.shape() / "Sprayer_0_0.shp"); },
         "Could not write scenario to " + (home_.shape() / "RunSprayer").string() + "\nError = could not copy ",
         "Sprayer_0_0.shp"},
        {"the unit set's files gone", [this] { fs::remove(home_.shape() / "Unit_0_0.dbf"); },
         "Could not write scenario to " + (home_.shape() / "RunUnit").string() + "\nError = could not copy ",
         "Unit_0_0.dbf"},
        // Record 1 of the weed map would have no shape, and the map no patch, without a word.
        {"a weed map whose index came from another set",
         [this] {
             // The index of the other weed map overwrites that of the chosen one, while the shapes
             // and the records stay those of Weed_0_1.
             fs::copy_file(home_.shape() / "Weed_0_0.shx", home_.shape() / "Weed_0_1.shx",
                           fs::copy_options::overwrite_existing);
         },
         "Could not write scenario to " + (home_.shape() / "RunGrid").string() + "\nError = ",
         (home_.shape() / "Weed_0_1.shx").string() + " is damaged"},
        {"the template missing",
         [this] { fs::remove(home_.data() / "TessarynScenarioTemplate.mdb"); },
         "Could not write scenario to " + database.string() + "\nError = Could not find file", "Template"},
        // The run's database would be the template's copy: the template is the file to mend.
        {"the template cut short",
         [&] { testsupport::WriteFile(templateFile, templateBytes.substr(0, templateBytes.size() / 2)); },
         "Could not write scenario to " + database.string() + "\nError = Could not open '" + templateFile.string() + "': ",
         "malformed"},
        {"the template holding no database", [&] { testsupport::WriteFile(templateFile, std::string(4096, 'x')); },
         "Could not write scenario to " + database.string() + "\nError = Could not open '" + templateFile.string() + "': ",
         "not a database"},
        // An empty file opens as an empty database: without the user tables every writer failed
        // on its own table, and no box named the template.
        {"the template empty", [&] { testsupport::WriteFile(templateFile, ""); },
         "Could not write scenario to " + database.string() + "\nError = Could not open '" + templateFile.string() + "': ",
         "it holds no table UserWeedPolygons"},
        {"the template without one user table",
         [&] {
             // The connection is local to the lambda, so it is closed before the run uses the
             // template.
             db::Connection templateDb;
             templateDb.Open(templateFile);
             templateDb.Execute("DROP TABLE UserGrowerMgt");
         },
         "Could not write scenario to " + database.string() + "\nError = Could not open '" + templateFile.string() + "': ",
         "it holds no table UserGrowerMgt"},
        {"a weed map the lists do not show",
         [&] { lists = ScenarioListPositions{1, 0, 1, 2}; },
         "", ""},
        {"a grid that cannot be built", [this] { Field().SizeMult = 0; },
         "Could not write Sprayer Shape File ", "SizeMult"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Workspace and shape sets are built again, since the case before may have deleted or
        // overwritten a set's files.
        state = modWorkspace::WorkspaceState();
        scenariotest::BuildWorkspace(state);
        fs::remove(Database());
        boxes_.clear();
        // Cleared before arrange, because the case with other list positions sets them there and
        // they must not carry over to the next case.
        lists.reset();
        c.arrange();

        EXPECT_FALSE(ShowOutcome(SaveScenario(state, lists.value_or(scenariotest::StoredLists(state)), CancelToken{})));
        // List positions that do not match the chosen items end the run with false and no box.
        if (c.textStart.empty()) {
            EXPECT_TRUE(boxes_.calls().empty()) << boxes_.last();
        } else {
            ASSERT_EQ(boxes_.calls().size(), 1u) << boxes_.last();
            EXPECT_EQ(boxes_.last().rfind(c.textStart, 0), 0u) << boxes_.last();
            EXPECT_NE(boxes_.last().find(c.textHolds), std::string::npos) << boxes_.last();
        }
        // All these failures come before the run's database is in place, so none of them may leave
        // a file there that could be taken for a finished run.
        EXPECT_FALSE(fs::exists(Database()));
        EXPECT_FALSE(state.ScenarioDbConnection);
        testsupport::WriteFile(templateFile, templateBytes);
    }
}

TEST_F(ScenarioWriting, AScenarioDatabaseHeldOpenIsNotReplaced) {
    fs::copy_file(home_.data() / "TessarynScenarioTemplate.mdb", Database());
    db::Connection holder;
    holder.Open(Database());
    // A table that the template lacks marks this very file: it can be queried afterwards only if
    // the database was not replaced.
    holder.Execute("CREATE TABLE Marker (Id INTEGER)");
    EXPECT_FALSE(ShowOutcome(SaveScenario(state, scenariotest::StoredLists(state), CancelToken{})));
    ASSERT_EQ(boxes_.calls().size(), 1u);
    EXPECT_EQ(boxes_.last(), "Could not write scenario to " + Database().string() + "\nError = Could not use '" +
                                 Database().string() + "'; file already in use.");
    EXPECT_EQ(holder.OpenRecordset("SELECT count(*) FROM Marker").Field(0).integer(), 0);
    // The file has to be given up here, or the save below would be refused for the same reason.
    holder.Close();
    // The next run replaces it.
    boxes_.clear();
    SaveExpectingSuccess();
}

TEST_F(ScenarioWriting, CancelAtAnyPointReturnsFalseWithoutAWord) {
    // A run without Cancel: where its yields fall.
    int yields = 0, afterGrid = 0, replacedAt = 0;
    const fs::path grid = home_.shape() / "RunGrid.dbf", gridTmp = home_.shape() / "RunGridTmp.dbf";
    forms::SetYieldHook([&] {
        ++yields;
        std::error_code ec;
        // The grid is finished when RunGrid.dbf has the size of the intersection's Tmp file. The
        // existence test comes first because file_size gives the same error value for two missing
        // files, which would count as equal.
        if (!afterGrid && fs::exists(gridTmp) && fs::file_size(grid, ec) == fs::file_size(gridTmp, ec)) afterGrid = yields;
        // The first yield at which the run's database exists; a cancel from there on comes too
        // late to keep it from being written.
        if (!replacedAt && fs::exists(Database())) replacedAt = yields;
    });
    SaveExpectingSuccess();
    const int total = yields;
    // These margins keep the chosen points in their intended stages: without them afterGrid + 2
    // could already fall behind the point where the database appears.
    ASSERT_GT(afterGrid, 100);
    ASSERT_GT(replacedAt, afterGrid + 2);
    ASSERT_GT(total, replacedAt + 50);

    // The first yield (after the copies), the last of the grid intersection (its copy done),
    // those of the hidden map's reloading, the first and last among the writers, and a spread.
    std::set<int> points = {1, 2, afterGrid - 1, afterGrid, afterGrid + 1, afterGrid + 2, replacedAt, total};
    // A step of 17 reaches into the long stages without running the save once per yield; the set
    // drops points that coincide with the fixed ones.
    for (int at = 3; at < total; at += 17) points.insert(at);
    for (const int at : points) {
        SCOPED_TRACE("cancelled at yield " + std::to_string(at) + " of " + std::to_string(total));
        // Removed before the run, so that finding the file afterwards means this run put it there.
        fs::remove(Database());
        CancelToken cancel;
        // The counter is shared with the hook and has to start at 0 again, or the chosen yield
        // would already have passed.
        yields = 0;
        forms::SetYieldHook([&] {
            if (++yields == at) cancel.AbortRun = true;
        });
        // The outcome is kept in a variable because two things are asked of it: that it shows no
        // box and that it says cancelled, which tells it from a silent failure.
        const StepOutcome saved = SaveScenario(state, scenariotest::StoredLists(state), cancel);
        EXPECT_FALSE(ShowOutcome(saved));
        EXPECT_TRUE(saved.cancelled);
        EXPECT_TRUE(boxes_.calls().empty()) << boxes_.last();
        // A cancel before the copy leaves no database. A later one leaves the file, with whatever
        // the writers had stored until then.
        EXPECT_EQ(fs::exists(Database()), at >= replacedAt);
        EXPECT_FALSE(state.ScenarioDbConnection);
    }
}

TEST_F(ScenarioWriting, ThePolygonWriterRefusesAFieldOfNoSizeAndAnEmptyGrid) {
    // The direct calls below need a run's database and a RunGrid set, and a successful save
    // produces both.
    SaveExpectingSuccess();
    modWorkspace::WorkspaceState& s = state;
    s.ScenarioDbConnection = std::make_shared<db::Connection>();
    s.ScenarioDbConnection->Open(Database());
    // Emptied so that the final count of 0 shows that the refused calls wrote nothing.
    ASSERT_TRUE(ShowOutcome(modScenario::Erase_ScenarioTables(state)));
    HeadlessMap hidden;
    ASSERT_TRUE(hidden.LoadLayer(10, "Grid", "RunGrid", 2, 8, 2, 0xFF00, true, true).ok);
    // A set with a valid Id column but no shape, so the layer loads and its lack of cells is what
    // the writer has to notice.
    mapfixtures::WriteSet(home_.shape() / "Empty", {{"Id", FTInteger, 8, 0}}, {});
    ASSERT_TRUE(hidden.LoadLayer(10, "Empty", "Empty", 2, 8, 2, 0xFF00, true, true).ok);

    // A polygon's WtArea is its share of the field, which has no meaning for a field of 0 acres.
    Field().Size = 0;
    EXPECT_FALSE(ShowOutcome(modScenario::Write_UserWeedPolygons(state, hidden, hidden.FindLayer("Grid"), "UX", CancelToken{})));
    EXPECT_EQ(boxes_.last(),
              "Could not write UserWeedPolygons\nError = The field's Size of 0 acres gives its grid cells no share of "
              "its area.");
    // A size other than 0 again, so that the next refusals are due to the layer and not to the
    // field.
    Field().Size = 1;
    EXPECT_FALSE(ShowOutcome(modScenario::Write_UserWeedPolygons(state, hidden, hidden.FindLayer("Empty"), "PA", CancelToken{})));
    EXPECT_EQ(boxes_.last(), "Could not write UserWeedPolygons\nError = The layer Empty holds no grid cell.");
    EXPECT_FALSE(ShowOutcome(modScenario::Write_UserWeedPolygons(state, hidden, -1, "PA", CancelToken{})));
    EXPECT_EQ(boxes_.last(), "Could not write UserWeedPolygons\nError = The hidden map holds no layer at position -1.");
    EXPECT_EQ(boxes_.calls().size(), 3u);
    EXPECT_EQ(Rows("SELECT count(*) FROM UserWeedPolygons"), "0\n");

    // "MU" without management units writes nothing and succeeds.
    s.MgtUnitsPresent = false;
    // Having nothing to write for MU is no failure, so a scenario without units can still be saved
    // as a whole.
    EXPECT_TRUE(ShowOutcome(modScenario::Write_UserWeedPolygons(state, hidden, hidden.FindLayer("Grid"), "MU", CancelToken{})));
    s.ScenarioDbConnection.reset();
}

// Every file of Shape whose name starts with the run's prefix.
std::vector<std::string> RunSetFiles(const fs::path& shape) {
    // The order is whatever the directory returns, which does no harm because the callers compare
    // the result with an empty list.
    std::vector<std::string> files;
    for (const auto& entry : fs::directory_iterator(shape))
        if (entry.path().filename().string().starts_with("Run")) files.push_back(entry.path().filename().string());
    return files;
}

TEST_F(ScenarioWriting, TheRunTakesThePlaceOfTheLastResults) {
    SaveExpectingSuccess();
    const fs::path last = home_.data() / "TessarynScenario.mdb", shape = home_.shape();
    // Plants remains of an earlier run whose contents are easy to tell from the new ones.
    testsupport::WriteFile(last, "older results");
    testsupport::WriteFile(last.string() + "-journal", "their journal");
    testsupport::WriteFile(shape / "Grid.shp", "older grid");
    // A file a writer put beside a set's three goes with them.
    testsupport::WriteFile(shape / "RunGrid.cpg", "1252");
    // Read before the move, since afterwards the files under the run's names are gone.
    const std::string polygons = Rows("SELECT * FROM UserWeedPolygons"), grid = testsupport::ReadFile(shape / "RunGrid.shp");
    // Asserted because the last check, that no Run file remains, would say nothing about the Tmp
    // set if it had never been there.
    ASSERT_TRUE(fs::exists(shape / "RunGridTmp.shp"));

    EXPECT_TRUE(ShowOutcome(modScenario::PutRunInPlace()));
    EXPECT_TRUE(boxes_.calls().empty()) << boxes_.last();
    EXPECT_EQ(Sqlite3(last, "SELECT * FROM UserWeedPolygons"), polygons) << "the run's database";
    // It records every file the working sets now hold, and what it holds.
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(shape))
        for (const char* set : modScenario::WorkingSetNames)
            if (entry.path().filename().string().starts_with(std::string(set) + "."))
                names.insert(entry.path().filename().string());
    std::string placed;
    for (const std::string& name : names) {
        std::uint64_t size = 0;
        std::string digest;
        int error = 0;
        // Size and digest are worked out anew from the files now in place, so the recorded table
        // is held against the disk and not against itself.
        ASSERT_TRUE(files::DigestFile(shape / name, size, digest, error)) << name;
        placed += name + "|" + std::to_string(size) + "|" + digest + "\n";
    }
    EXPECT_EQ(Sqlite3(last, "SELECT File, Size, Digest FROM PlacedSetFiles ORDER BY File"), placed);
    EXPECT_EQ(Sqlite3(last, "SELECT count(*) FROM PlacedSetFiles"), "20\n") << "five sets of four files";
    EXPECT_FALSE(fs::exists(last.string() + "-journal")) << "it would be rolled back into the run's database";
    EXPECT_FALSE(fs::exists(Database()));
    EXPECT_EQ(testsupport::ReadFile(shape / "Grid.shp"), grid);
    EXPECT_EQ(testsupport::ReadFile(shape / "Grid.cpg"), "1252");
    for (const auto& [working, chosen] : std::vector<std::pair<std::string, std::string>>{
             {"Weed", "Weed_0_1"}, {"Sprayer", "Sprayer_0_0"}, {"Field", "Field_0"}, {"Unit", "Unit_0_0"}})
        for (const char* extension : {".shp", ".shx", ".dbf", ".cpg"})
            EXPECT_EQ(testsupport::ReadFile(shape / (working + extension)), testsupport::ReadFile(shape / (chosen + extension)))
                << working << extension;
    EXPECT_EQ(RunSetFiles(shape), std::vector<std::string>{}) << "the intersection's Tmp set goes too";
}

// A run that cannot take the place of the last results says so before anything moves; they
// stay whole.
TEST_F(ScenarioWriting, ARunThatCannotBePutInPlaceLeavesNoMixOfTwoRuns) {
    const fs::path last = home_.data() / "TessarynScenario.mdb", shape = home_.shape();
    // One obstacle to the placing, with the start of the message it must give. The message is a
    // function because its paths are put together when the check is made.
    struct Case {
        const char* name;
        bool saved;                        // the run's scenario was written
        std::function<void()> arrange;
        std::function<std::string()> told;  // the message
        bool folderPlanted;                // a folder stands at Grid.shp
    };
    // Declared outside the cases so that the connection opened by arrange stays open while
    // PutRunInPlace is tried.
    std::optional<db::Connection> holder;
    const Case cases[] = {
        {"no run's database", false, [] {},
         [&] { return "Could not put " + Database().string() + " in place of " + last.string() + "\nError = The file was not found."; },
         false},
        {"the last results held open", true,
         [&] {
             holder.emplace();
             holder->Open(last);
         },
         [&] { return "Could not put " + Database().string() + " in place of " + last.string() + "\nError = The file is in use."; },
         false},
        {"a grid file that cannot be replaced", true,
         [&] {
             // The file gives way to a folder that is not empty, which a file cannot replace by
             // renaming.
             fs::remove(shape / "Grid.shp");
             fs::create_directories(shape / "Grid.shp" / "in the way");
         },
         [&] {
             return "Could not put " + (shape / "RunGrid.shp").string() + " in place of " + (shape / "Grid.shp").string() +
                    "\nError = " + std::generic_category().message(EISDIR);
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        modScenario::DiscardRun();
        // remove_all because the path can be a file or a folder with content, depending on the
        // case before.
        fs::remove_all(shape / "Grid.shp");
        // The last results are a real database here, since one case opens them.
        fs::copy_file(home_.data() / "TessarynScenarioTemplate.mdb", last, fs::copy_options::overwrite_existing);
        testsupport::WriteFile(shape / "Grid.shp", "older grid");
        boxes_.clear();
        if (c.saved) SaveExpectingSuccess();
        c.arrange();
        // Read after arrange, as the last step before the attempt, so any difference found later
        // is the attempt's doing.
        const std::string older = testsupport::ReadFile(last);

        EXPECT_FALSE(ShowOutcome(modScenario::PutRunInPlace()));
        ASSERT_EQ(boxes_.calls().size(), 1u);
        EXPECT_EQ(boxes_.calls()[0].title, "Database Error");
        EXPECT_EQ(boxes_.last().rfind(c.told(), 0), 0u) << boxes_.last();
        // Releases the last results before they are read back and before the next case writes over
        // them.
        holder.reset();
        // The grid case matters most here: its obstacle concerns a shape file, yet the database
        // must not have been exchanged either, or results and map would come from two runs.
        EXPECT_EQ(testsupport::ReadFile(last), older);
        EXPECT_FALSE(modScenario::PlacingPending());
        if (c.folderPlanted)
            EXPECT_TRUE(fs::is_directory(shape / "Grid.shp" / "in the way"));
        else
            EXPECT_EQ(testsupport::ReadFile(shape / "Grid.shp"), "older grid");
        // After a refusal the run's own files are still there to be discarded, and DiscardRun must
        // remove both the sets and the database.
        modScenario::DiscardRun();
        EXPECT_EQ(RunSetFiles(shape), std::vector<std::string>{});
        EXPECT_FALSE(fs::exists(Database()));
    }
}

TEST(PatchMaskToList, ListsTheBitsZeroToThirtyAscending) {
    struct Case {
        int32_t mask;
        const char* list;
    };
    // Bit n stands for patch n + 1: 11 is 8 + 2 + 1, bits 0, 1 and 3, so "1,2,4". Bit 31, the
    // sign, is left out: INT32_MIN | 1 gives just "1", and -1, with all bits set, ends at 31. A
    // mask of 0 gives an empty text.
    const Case cases[] = {
        {1, "1"},
        {5, "1,3"},
        {6, "2,3"},
        {0, ""},
        {11, "1,2,4"},
        {1 << 30, "31"},
        {INT32_MIN | 1, "1"},
        {-1, "1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20,21,22,23,24,25,26,27,28,29,30,31"},
    };
    for (const Case& c : cases) EXPECT_EQ(modScenario::PatchMaskToList(c.mask), c.list) << c.mask;
}

}  // namespace
