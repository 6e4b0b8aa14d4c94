/*
 * Checks the shipped database files against the rules their readers depend on: readable column
 * types, matching keys, row order, empty run time tables, free names, and colour and class ranges.
 * For each test the fixture copies the files into a temporary folder and collects the model names
 * in Id order; tests then open databases by name and look at them through small query helpers.
 * Many rules are phrased as SQL that counts offending rows and expects 0. Table and column names
 * are compared in upper case because SQLite ignores their case. The last test asks the sqlite3
 * shell instead of the db layer.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <strings.h>

#include "TestSupport.h"
#include "platform/db/db.h"

namespace fs = std::filesystem;
using testsupport::ScopedEnv;
using testsupport::TempDir;

namespace {

// The cast to unsigned char matters: std::toupper is undefined for a negative char, which a byte
// above 127 can be.
std::string Upper(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return s;
}

// The shipped databases, copied into a temporary program folder so no test touches the build's.
class ShippedDatabases : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(data_);
        // Other file types in the data folder are left behind; the general database must be among
        // those copied, as its Models table supplies models_.
        for (const auto& entry : fs::directory_iterator(TESSARYN_DATA_DIR))
            if (entry.path().extension() == ".mdb") fs::copy_file(entry.path(), data_ / entry.path().filename());
        db::Connection general;
        general.Open(data_ / "TessarynGeneral.mdb");
        for (db::Recordset rs = general.OpenRecordset("SELECT MDBName FROM Models ORDER BY Id"); !rs.IsEOF(); rs.MoveNext())
            models_.push_back(rs.GetText("MDBName"));
    }

    // Takes the name without its extension, the form in which Models and Setup store it. The
    // caller owns the connection, which reaches the test's copy, so writes do not touch the source
    // file.
    std::unique_ptr<db::Connection> Open(const std::string& name) {
        auto c = std::make_unique<db::Connection>();
        c->Open(data_ / (name + ".mdb"));
        return c;
    }

    // Collects the first column of a query as text. A Null becomes a visible marker instead of an
    // empty string, so the two stay apart in comparisons.
    static std::vector<std::string> Column(db::Connection& c, const std::string& sql) {
        std::vector<std::string> values;
        for (db::Recordset rs = c.OpenRecordset(sql); !rs.IsEOF(); rs.MoveNext())
            values.push_back(rs.Field(0).IsNull() ? std::string("<Null>") : rs.Field(0).AsText());
        return values;
    }

    // Meant for queries that give one row, such as COUNT, since it reads the first field without
    // testing for an empty result.
    static long Count(db::Connection& c, const std::string& sql) {
        return c.OpenRecordset(sql).Field(0).AsInt32();
    }

    // LIMIT 0 fetches no rows but still names the columns, so it works for tables shipped empty.
    static std::vector<std::string> Columns(db::Connection& c, const std::string& table) {
        return c.OpenRecordset("SELECT * FROM " + table + " LIMIT 0").FieldNames();
    }

    // Views are taken in with tables because in SQLite the two share one set of names: CREATE
    // TABLE fails if a view already has the name.
    static std::set<std::string> Tables(db::Connection& c) {
        std::set<std::string> names;
        for (const std::string& n : Column(c, "SELECT name FROM sqlite_master WHERE type IN ('table', 'view')"))
            names.insert(Upper(n));
        return names;
    }

    // The order of these members counts: env_ and data_ are built from home_, so it comes first
    // and is destroyed last.
    TempDir home_;
    ScopedEnv env_{"TESSARYN_HOME", home_.path().string()};
    fs::path data_ = home_.path() / "data";
    std::vector<std::string> models_;
};

// Tables filled at run time: they must be shipped, and shipped empty.
const char* const kEmptyModelTables[] = {
    "SimulationBiologicalEvents", "SimulationFeasibleTreatments", "SimulationUserTactics",
    "SimulationUserTacticTreatments", "SimulationTactics", "SimulationTreatmentEvents", "SimulationUserGrowerMgt"};
const char* const kEmptyTemplateTables[] = {
    "UserScenario", "UserPtacticList", "UserGrowerMgt", "UserWeedsInPatches", "UserWeedPolygons",
    "UserWeedPolygonPatches", "ModelSpeciesField", "ModelSpeciesPatchDensity", "ModelSpeciesWeedPopulations",
    "ResTacticWeedPop", "ModelResTacticWeedPopDen", "ResOptimalCaseTactics", "ResOptimalStrategy",
    "ResOptimalStrategyTactics", "ResOptimalStrategyEsc", "ModelCalculate", "ModelCellUseTactic", "ModelCalculate2",
    "ModelCellUseTactic2", "Legends", "ModelLegends"};

// Work tables and views the model run creates itself; one shipped would make the run fail.
const char* const kMadeByTheRun[] = {
    "SimulationSpeciesFieldModeldb", "ModelWeedPopulations", "ModelMUPolyTactics", "ModelMUpolygons",
    "ModelWeedPopDensity", "ModelSimulationTacticEfficacy", "ModelWeedPopTacticid1", "ModelCellMultiPoly",
    "ModelCellOnePoly", "ModelWork", "ModelMultiPolyNoWeeds", "ModelMultiPolyWeeds", "ModelTrtPartPoly",
    "ModelMultiPolyWeedsTrt", "ModelMultiPolyNoWeedsTrt", "ModelSinglePolyTrt", "ModelPolyActions",
    "ModelSinglePolyTrt2", "ModelMultiPolyWeedsTrt2", "ModelMultiPolyNoWeedsTactics2", "ModelMultiPolyNoWeedsTrt2",
    "ModelP1Tactics", "ModelPolyActions2", "ResOptimalCaseData", "ResOptimalCaseLegend", "ViewMgtCases",
    "ViewStrategyResults", "ViewMgtCasesEsc", "ViewMUPolygons", "VIEWOptimalCaseData", "LegendView"};

}  // namespace

TEST_F(ShippedDatabases, EveryLoaderFindsRowsItCanRead) {
    struct Load {
        std::string database;  // "" for every model database
        std::string sql;
        std::vector<std::string> texts, int16s, doubles, bools;
    };
    // Each entry pairs a loader's query with the columns it reads, grouped by the getter that must
    // accept them. The getter is the point: LegNo is read as text although it orders the colours.
    const std::vector<Load> loads = {
        {"TessarynGeneral", "SELECT * FROM Models ORDER BY Id;", {"ModelName", "MDBName", "CropId", "PopTypeID"}, {}, {}, {}},
        {"TessarynGeneral", "SELECT * FROM ModelDefaults;", {"ModelID", "ModelName", "CropHybridId", "Tactics"}, {},
         {"WeedFreeYield", "CropSellingPrice", "POSTSprayRate", "POSTCost", "SiteSpecificCost"}, {}},
        {"TessarynGeneral", "SELECT * FROM Setup;", {"ModelMDB", "ScenarioMDB"}, {"PatchGridMax", "GridDivide"}, {},
         {"Debug", "DoPatchSpraying", "DoUniformPatch", "RunWithInterface"}},
        {"", "SELECT * FROM CBIO ORDER BY CropName;", {"CropID", "CropName"}, {}, {}, {}},
        {"", "SELECT * FROM CropHybrid ORDER BY CropHybridName;", {"CropHybridID", "CropHybridName"}, {}, {}, {}},
        {"", "SELECT * FROM SoilTexture ORDER BY SoilTypeID;", {"SoilTypeName"}, {"SoilTypeID"}, {}, {}},
        {"", "SELECT * FROM Wbio ORDER BY Id;", {"WeedName", "WeedId", "WeedNameAbb"}, {}, {}, {}},
        {"", "SELECT * FROM Cload ORDER BY PressureId;", {"PressureName", "pressureid", "pressureAbb"}, {"LegColorNo"},
         {"Cload", "HighClassValue"}, {}},
        {"", "SELECT * FROM DecisionTypes ORDER BY Id;", {"TypeName", "TypeId"}, {}, {}, {}},
        {"", "SELECT * FROM Ptactic;", {"TacticId", "Tactic"}, {"Id"}, {}, {}},
        {"", "SELECT * FROM Maps;", {"map", "MapType", "Class_Label_White", "Legend_Label"},
         {"NumberofClasses", "Reverse_Colors"}, {"Class_Increment", "Class_Value_White"}, {}},
        {"TessarynScenarioTemplate", "SELECT * FROM LegendColors ORDER BY LegNo;", {"LegNo"},
         {"Id", "Red", "Green", "Blue"}, {}, {}},
    };
    for (const Load& load : loads) {
        std::vector<std::string> databases = load.database.empty() ? models_ : std::vector<std::string>{load.database};
        for (const std::string& name : databases) {
            SCOPED_TRACE(name + ": " + load.sql);
            auto c = Open(name);
            db::Recordset rs = c->OpenRecordset(load.sql);
            ASSERT_NO_THROW(rs.MoveFirst()) << "a loader needs at least one row";
            // The getters are called for their exceptions and the values dropped; catching the
            // error here reports it under its query and lets the remaining loads be tried.
            try {
                for (; !rs.IsEOF(); rs.MoveNext()) {
                    for (const std::string& f : load.texts) rs.GetText(f);
                    for (const std::string& f : load.int16s) rs.GetInt16(f);
                    for (const std::string& f : load.doubles) rs.GetDouble(f);
                    for (const std::string& f : load.bools) rs.GetBool(f);
                }
            } catch (const db::Error& e) {
                ADD_FAILURE() << e.description();
            }
        }
    }
    // Guards the loops above, which would check no model if Models were empty, and fixes the two
    // models that another test addresses by position.
    ASSERT_EQ(models_.size(), 2u);
}

TEST_F(ShippedDatabases, GeneralDatabaseMatchesItsModels) {
    auto general = Open("TessarynGeneral");
    db::Recordset models = general->OpenRecordset("SELECT * FROM Models ORDER BY Id");
    db::Recordset defaults = general->OpenRecordset("SELECT * FROM ModelDefaults ORDER BY rowid");
    // Has to stop the test on a mismatch, because the loop steps both recordsets but watches the
    // end of models alone.
    ASSERT_EQ(models.RecordCount(), defaults.RecordCount()) << "one ModelDefaults row per model";
    for (; !models.IsEOF(); models.MoveNext(), defaults.MoveNext()) {
        std::string mdb = models.GetText("MDBName");
        SCOPED_TRACE(mdb);
        EXPECT_TRUE(fs::is_regular_file(data_ / (mdb + ".mdb")));
        EXPECT_TRUE(db::ValuesEqual(models.Field("ModelID"), defaults.Field("ModelID"))) << "defaults in Models.Id order";
        EXPECT_EQ(models.GetText("ModelName"), defaults.GetText("ModelName"));
        EXPECT_TRUE(defaults.GetText("Tactics") == "A" || defaults.GetText("Tactics") == "S");
        // Read for its exception alone: the default planting date must convert to a date.
        defaults.GetDate("PlantingDate");
        auto model = Open(mdb);
        EXPECT_EQ(Count(*model, "SELECT COUNT(*) FROM CropHybrid WHERE CropHybridID = '" +
                                    defaults.GetText("CropHybridId") + "'"),
                  1)
            << "the default hybrid is one of the model's";
        EXPECT_EQ(Count(*model, "SELECT COUNT(*) FROM Cbio WHERE CropID = '" + models.GetText("CropId") + "'"), 1);
        db::Recordset hybrids = model->OpenRecordset("SELECT * FROM CropHybrid ORDER BY CropHybridName;");
        EXPECT_NE(hybrids.GetText("CropHybridName"), "") << "an empty first hybrid name makes the model unreadable";
    }

    db::Recordset setup = general->OpenRecordset("SELECT * FROM Setup ORDER BY rowid");
    // 32767 is the largest 16 bit value. The 32 bit read comes first so that a larger number is
    // reported as such before the 16 bit read.
    EXPECT_LE(setup.GetInt32("PatchGridMax"), 32767);
    EXPECT_EQ(setup.GetInt16("PatchGridMax"), 32767);
    EXPECT_EQ(setup.GetInt16("GridDivide"), 10);
    for (const char* flag : {"Debug", "DoPatchSpraying", "DoUniformPatch", "RunWithInterface"}) {
        SCOPED_TRACE(flag);
        long long v = setup.Field(flag).integer();
        // The kind is tested along with the value, so a flag stored as the text -1 is refused too.
        EXPECT_TRUE(setup.Field(flag).kind() == db::Value::Kind::Integer && (v == -1 || v == 0)) << "Yes/No is -1 or 0";
        EXPECT_EQ(v, std::string(flag) == "Debug" ? 0 : -1);
    }
    EXPECT_EQ(setup.GetText("ModelMDB"), models_.front());
    EXPECT_TRUE(fs::is_regular_file(data_ / (setup.GetText("ModelMDB") + ".mdb")));
    EXPECT_EQ(setup.GetText("ScenarioMDB"), "TessarynScenario");
}

// An apostrophe in an id would end a quoted SQL literal early wherever the id is joined into a
// statement, as the hybrid id is in these tests.
TEST_F(ShippedDatabases, IdsAndShortNamesHoldNoApostrophe) {
    const std::pair<const char*, const char*> columns[] = {
        {"PTactic", "tacticid"},       {"PTactic", "tactic"},           {"PTacticTreatments", "tacticid"},
        {"PTacticTreatments", "trtid"}, {"Ptreatments", "trtid"},       {"Ptreatments", "reshybrid"},
        {"CropHybrid", "CropHybridID"}, {"MechanicalOperations", "MECHID"}, {"PtrtmntMech", "trtid"},
        {"PtrtmntMech", "mechid"},     {"Herbicides", "Herbid"},        {"PtrtmntHerb", "trtid"},
        {"PtrtmntHerb", "Herbid"},     {"Adjuvants", "adjid"},          {"PtrtmntAdj", "Trtid"},
        {"PtrtmntAdj", "Adjid"},       {"Wbio", "weedid"},              {"Wbio", "WeedNameAbb"},
        {"cwbio", "weedid"},           {"PstEff", "trtid"},             {"PstEff", "weedid"},
        {"Cload", "pressureAbb"},      {"Cload", "PressureName"},       {"Maps", "map"},
    };
    for (const std::string& name : models_) {
        auto c = Open(name);
        for (const auto& [table, column] : columns) {
            SCOPED_TRACE(name + " " + table + "." + column);
            // Inside an SQL literal a doubled quote stands for one, so '''' is a single
            // apostrophe; instr gives its position from 1, or 0 when there is none.
            EXPECT_EQ(Count(*c, std::string("SELECT COUNT(*) FROM ") + table + " WHERE instr(" + column + ", '''') > 0"), 0);
        }
    }
}

// A weed id that becomes a column must need no quoting and must not clash with a name already in
// the table, hence the tests for shape, keywords, columns, maps and duplicates.
TEST_F(ShippedDatabases, WeedIdsAreUsableAsColumnNames) {
    auto scenario = Open("TessarynScenarioTemplate");
    std::set<std::string> taken = {"WEEDMAP", "TACTICID", "WEEDPOPID", "NOWDS"};
    for (const char* table : {"ResTacticWeedPop", "ModelResTacticWeedPopDen", "ModelSpeciesPatchDensity", "ResOptimalStrategyEsc"})
        for (const std::string& column : Columns(*scenario, table)) taken.insert(Upper(column));
    // regex_match has to cover the whole id: BRG fits, while 2BR, brg or B-G do not.
    const std::regex shape("[A-Z][A-Z0-9]*");
    for (const std::string& name : models_) {
        auto c = Open(name);
        std::set<std::string> mapNames;
        for (const std::string& map : Column(*c, "SELECT map FROM Maps")) mapNames.insert(Upper(map));
        std::set<std::string> seen;
        for (const std::string& id : Column(*c, "SELECT weedid FROM Wbio ORDER BY Id")) {
            SCOPED_TRACE(name + " weed id " + id);
            EXPECT_TRUE(std::regex_match(id, shape));
            EXPECT_FALSE(sqlite3_keyword_check(id.c_str(), static_cast<int>(id.size()))) << "an SQL keyword";
            EXPECT_FALSE(taken.count(Upper(id))) << "already a column of a result table";
            EXPECT_FALSE(mapNames.count(Upper(id))) << "the name of a result map";
            EXPECT_TRUE(seen.insert(Upper(id)).second) << "weed ids must differ regardless of case";
        }
    }
}

// Each name is looked for among tables and views alike, so a work table shipped as a view is
// caught as well.
TEST_F(ShippedDatabases, NoTableTheRunCreatesIsShipped) {
    std::vector<std::string> names = models_;
    names.insert(names.end(), {"TessarynGeneral", "TessarynScenarioTemplate"});
    for (const std::string& name : names) {
        auto c = Open(name);
        std::set<std::string> tables = Tables(*c);
        for (const char* made : kMadeByTheRun) EXPECT_FALSE(tables.count(Upper(made))) << name << " ships " << made;
    }
}

TEST_F(ShippedDatabases, RunTimeTablesShipEmpty) {
    for (const std::string& name : models_) {
        auto c = Open(name);
        for (const char* table : kEmptyModelTables) {
            SCOPED_TRACE(name + " " + table);
            // The count also proves that the table exists, because SQLite refuses a query on a
            // missing one.
            EXPECT_EQ(Count(*c, std::string("SELECT COUNT(*) FROM ") + table), 0);
        }
    }
    auto scenario = Open("TessarynScenarioTemplate");
    for (const char* table : kEmptyTemplateTables) {
        SCOPED_TRACE(table);
        EXPECT_EQ(Count(*scenario, std::string("SELECT COUNT(*) FROM ") + table), 0);
    }
    // These three must ship with their key columns alone; a weed id column left in one of them
    // would show up here.
    EXPECT_EQ(Columns(*scenario, "ResOptimalStrategyEsc"), std::vector<std::string>{"strategyid"});
    EXPECT_EQ(Columns(*scenario, "ModelResTacticWeedPopDen"), (std::vector<std::string>{"tacticid", "weedpopid"}));
    EXPECT_EQ(Columns(*scenario, "ModelSpeciesPatchDensity"), std::vector<std::string>{"patchid"});
}

TEST_F(ShippedDatabases, ColumnDefaultsTheReadersRelyOn) {
    auto scenario = Open("TessarynScenarioTemplate");
    db::Transaction t(*scenario);
    // The inserts name the key columns and few others; what is read back afterwards comes from the
    // column defaults. A column without a DEFAULT clause would hold Null, not 0.
    scenario->Execute("INSERT INTO UserWeedPolygons (Strategyid, Polygonid) VALUES ('PA', 1)");
    scenario->Execute("INSERT INTO ResOptimalCaseTactics (strategyid, weedpopid, per_fld) VALUES ('UN', '1', 1)");
    scenario->Execute("INSERT INTO ModelLegends (map, Classid) VALUES ('NetGain', 1)");
    EXPECT_EQ(scenario->OpenRecordset("SELECT Cell_Type FROM UserWeedPolygons").GetInt16("Cell_Type"), 0);
    db::Recordset cases = scenario->OpenRecordset("SELECT muid, cell_Type FROM ResOptimalCaseTactics");
    EXPECT_EQ(cases.GetInt16("muid"), 0);
    EXPECT_EQ(cases.GetInt16("cell_Type"), 0);
    db::Recordset legend = scenario->OpenRecordset("SELECT * FROM ModelLegends");
    for (const char* f : {"Class_Lower", "Class_Upper", "Class_Value", "Class_White", "Class_LegColorNo"})
        EXPECT_EQ(legend.GetDouble(f), 0) << f;
}

TEST_F(ShippedDatabases, CropAndTreatmentsServeEveryHybrid) {
    for (const std::string& name : models_) {
        SCOPED_TRACE(name);
        auto c = Open(name);
        db::Recordset crop = c->OpenRecordset("SELECT * FROM Cbio ORDER BY rowid");
        // Cbio has one row, so a reader may take the crop from the first record without choosing.
        EXPECT_EQ(crop.RecordCount(), 1);
        for (const char* day : {"emerge", "CANOPY", "compete", "endrow", "Harvest"}) EXPECT_GE(crop.GetInt16(day), 0) << day;
        // The three loss parameters are required just for the LINEA curve; with another yltype
        // they may be Null.
        if (crop.GetText("yltype") == "LINEA") {
            for (const char* p : {"ylpar1", "ylpar2", "maxyl"}) EXPECT_FALSE(crop.IsNull(p)) << p;
        }

        // Feasible means open to any hybrid, marked NotHerbRes, or made for this one; a hybrid
        // with neither would leave a run without treatments.
        for (const std::string& hybrid : Column(*c, "SELECT CropHybridID FROM CropHybrid"))
            EXPECT_GT(Count(*c, "SELECT COUNT(*) FROM Ptreatments WHERE reshybrid IN ('NotHerbRes', '" + hybrid + "')"), 0)
                << "no feasible treatment for " << hybrid;
        // Apart from NotHerbRes, reshybrid has to name a hybrid in CropHybrid; otherwise the
        // treatment could not be reached with any crop choice.
        EXPECT_EQ(Count(*c, "SELECT COUNT(*) FROM Ptreatments WHERE reshybrid <> 'NotHerbRes' AND reshybrid NOT IN "
                            "(SELECT CropHybridID FROM CropHybrid)"),
                  0);
        EXPECT_EQ(Count(*c, "SELECT COUNT(*) FROM PtrtmntAdj WHERE RateCalc NOT IN ('Area_', 'SpVol')"), 0);
        for (const char* mech : {"POSTA", "SAPRE", "SAPPI"})
            EXPECT_EQ(Count(*c, std::string("SELECT COUNT(*) FROM MechanicalOperations WHERE MECHID = '") + mech + "'"), 1)
                << mech;

        struct Reference {
            const char* what;
            const char* sql;
        };
        // Each query counts offending rows, so 0 is the passing answer. For duplicates the rows
        // are compared with the distinct ids: 5 rows with 4 different ids give 1, and a Null id
        // counts as an offence too, because COUNT(DISTINCT) leaves it out.
        const Reference dangling[] = {
            {"treatment of a tactic", "SELECT COUNT(*) FROM PTacticTreatments WHERE trtid NOT IN (SELECT trtid FROM Ptreatments) OR tacticid NOT IN (SELECT tacticid FROM PTactic)"},
            {"operation", "SELECT COUNT(*) FROM PtrtmntMech WHERE mechid NOT IN (SELECT MECHID FROM MechanicalOperations) OR trtid NOT IN (SELECT trtid FROM Ptreatments)"},
            {"herbicide", "SELECT COUNT(*) FROM PtrtmntHerb WHERE Herbid NOT IN (SELECT Herbid FROM Herbicides) OR trtid NOT IN (SELECT trtid FROM Ptreatments)"},
            {"adjuvant", "SELECT COUNT(*) FROM PtrtmntAdj WHERE Adjid NOT IN (SELECT adjid FROM Adjuvants) OR Trtid NOT IN (SELECT trtid FROM Ptreatments)"},
            {"efficacy", "SELECT COUNT(*) FROM PstEff WHERE trtid NOT IN (SELECT trtid FROM Ptreatments) OR weedid NOT IN (SELECT weedid FROM Wbio)"},
            {"efficacy outside 0 to 1", "SELECT COUNT(*) FROM PstEff WHERE efficacy IS NULL OR efficacy < 0 OR efficacy > 1"},
            {"tactic without treatment", "SELECT COUNT(*) FROM PTactic WHERE tacticid <> 'AAAANO' AND tacticid NOT IN (SELECT tacticid FROM PTacticTreatments)"},
            {"duplicate tactic id", "SELECT COUNT(*) - COUNT(DISTINCT tacticid) FROM PTactic"},
            {"duplicate treatment id", "SELECT COUNT(*) - COUNT(DISTINCT trtid) FROM Ptreatments"},
            {"Null trtDap", "SELECT COUNT(*) FROM PTacticTreatments WHERE trtDap IS NULL"},
            {"Null rate", "SELECT COUNT(*) FROM PtrtmntHerb WHERE rate IS NULL"},
            {"Null cost", "SELECT COUNT(*) FROM MechanicalOperations WHERE Cost IS NULL"},
            {"Null herbicide cost", "SELECT COUNT(*) FROM Herbicides WHERE HerbCost IS NULL OR AI IS NULL"},
            {"Null adjuvant rate", "SELECT COUNT(*) FROM PtrtmntAdj AS a JOIN Adjuvants AS j ON a.Adjid = j.adjid WHERE a.Rate IS NULL OR j.AdjCost IS NULL"},
        };
        for (const Reference& r : dangling) EXPECT_EQ(Count(*c, r.sql), 0) << r.what;
    }
}

TEST_F(ShippedDatabases, SpeciesTablesFitTheRun) {
    auto scenario = Open("TessarynScenarioTemplate");
    std::set<std::string> fieldColumns;
    for (const std::string& column : Columns(*scenario, "ModelSpeciesField")) fieldColumns.insert(Upper(column));
    for (const char* state : {"CI", "EMERGED", "COHORT1", "WEEDS"}) EXPECT_TRUE(fieldColumns.count(state)) << state;
    for (const std::string& name : models_) {
        SCOPED_TRACE(name);
        auto c = Open(name);
        bool hasNotes = false;
        // The field table has to offer a column for each one in Wbio except Notes; the comparison
        // ignores case.
        for (const std::string& column : Columns(*c, "Wbio")) {
            if (Upper(column) == "NOTES") {
                hasNotes = true;
                continue;
            }
            EXPECT_TRUE(fieldColumns.count(Upper(column))) << "ModelSpeciesField lacks " << column;
        }
        EXPECT_TRUE(hasNotes) << "the run drops Notes from its copy of Wbio";

        // The row with the lowest Id is a placeholder with an empty name. Its id may appear at
        // most once in cwbio and not at all in PstEff, so no treatment claims to act on it.
        db::Recordset first = c->OpenRecordset("SELECT * FROM Wbio ORDER BY Id");
        EXPECT_EQ(first.GetText("WeedName"), "") << "the first species row stands for no species";
        std::string none = first.GetText("weedid");
        EXPECT_EQ(Count(*c, "SELECT COUNT(*) FROM PstEff WHERE weedid = '" + none + "'"), 0);
        EXPECT_LE(Count(*c, "SELECT COUNT(*) FROM cwbio WHERE weedid = '" + none + "'"), 1);

        // The placeholder row is taken off before counting: a table of 4 rows has 3 species.
        EXPECT_GE(Count(*c, "SELECT COUNT(*) FROM Wbio") - 1, 3) << "three or more species";
        // Counts species, leaving out the placeholder with the lowest Id, that have no cwbio row
        // or more than one; either would lose or double the species in a join on weedid.
        EXPECT_EQ(Count(*c, "SELECT COUNT(*) FROM Wbio AS w WHERE w.Id <> (SELECT MIN(Id) FROM Wbio) AND "
                            "(SELECT COUNT(*) FROM cwbio AS cw WHERE cw.weedid = w.weedid) <> 1"),
                  0)
            << "every species needs exactly one cwbio row";
        EXPECT_EQ(Count(*c, "SELECT COUNT(*) FROM cwbio WHERE weedid NOT IN (SELECT weedid FROM Wbio) OR ci IS NULL"), 0);
        EXPECT_EQ(Count(*c, "SELECT COUNT(*) - COUNT(DISTINCT WeedName) FROM Wbio"), 0) << "species names must differ";
    }
}

TEST_F(ShippedDatabases, PressureClassesCoverEveryReachableLoad) {
    for (const std::string& name : models_) {
        SCOPED_TRACE(name);
        auto c = Open(name);
        db::Recordset rs = c->OpenRecordset("SELECT * FROM Cload ORDER BY rowid");
        EXPECT_EQ(rs.GetText("PressureName"), "No Weeds");
        EXPECT_EQ(rs.GetDouble("Cload"), 0);
        long expectedId = 0;
        // Starting below 0 lets the first class end at 0 and still pass the strictly ascending
        // test.
        double previousHigh = -1, largestLoad = 0, lastHigh = 0;
        for (; !rs.IsEOF(); rs.MoveNext(), ++expectedId) {
            EXPECT_EQ(rs.Field("pressureid").kind(), db::Value::Kind::Integer);
            EXPECT_EQ(rs.GetInt32("pressureid"), expectedId) << "ids run 0, 1, 2 ... in table order";
            EXPECT_GT(rs.GetDouble("HighClassValue"), previousHigh) << "classes stand in ascending HighClassValue";
            EXPECT_LE(rs.GetDouble("Cload"), rs.GetDouble("HighClassValue")) << "a class holds its own load";
            previousHigh = lastHigh = rs.GetDouble("HighClassValue");
            largestLoad = std::max(largestLoad, rs.GetDouble("Cload"));
        }
        // Pressure maps: each species at most the largest class load; density maps: any typed
        // density of every species at the largest competitive index.
        long species = Count(*c, "SELECT COUNT(*) FROM cwbio");
        double largestIndex = c->OpenRecordset("SELECT MAX(ci) AS m FROM cwbio").GetDouble("m");
        // Worked with 8 cwbio rows and a largest Cload of 50, the last class must reach 8 * 50 =
        // 400.
        EXPECT_GE(lastHigh, species * largestLoad);
        // The same 8 rows at a largest index of 1 need 8 * 1 * 100000 = 800000.
        EXPECT_GE(lastHigh, species * largestIndex * 100000.0);
    }
}

TEST_F(ShippedDatabases, TacticsAndStrategiesInTheirOrder) {
    const std::vector<std::string> codes = {"UN", "UL", "MU", "GR", "P1", "P2", "UP"};
    for (const std::string& name : models_) {
        SCOPED_TRACE(name);
        auto c = Open(name);
        std::vector<std::string> types = Column(*c, "SELECT TypeId FROM DecisionTypes ORDER BY Id");
        // Comparing sets ignores the order and hides repeats, which is why the sizes are compared
        // as well.
        EXPECT_EQ(std::set<std::string>(types.begin(), types.end()), std::set<std::string>(codes.begin(), codes.end()));
        EXPECT_EQ(types.size(), codes.size()) << "each strategy code once";

        // The query has no ORDER BY, just as in the loader check, so this tests the order in which
        // the rows really arrive: No Control must be first.
        db::Recordset tactics = c->OpenRecordset("SELECT * FROM Ptactic;");
        EXPECT_EQ(tactics.GetText("TacticId"), "AAAANO");
        EXPECT_EQ(tactics.GetText("Tactic"), "No Control");
        EXPECT_EQ(Count(*c, "SELECT COUNT(*) FROM PTacticTreatments WHERE tacticid = 'AAAANO'"), 0);
        EXPECT_GE(tactics.RecordCount(), 4);
        EXPECT_LE(tactics.RecordCount(), 7);
    }
    // Id order puts the corn model at 0 and soybean at 1, and soybean must have fewer tactics.
    auto corn = Open(models_[0]), soybean = Open(models_[1]);
    EXPECT_LT(Count(*soybean, "SELECT COUNT(*) FROM PTactic"), Count(*corn, "SELECT COUNT(*) FROM PTactic"));
}

// The tactics window explains the mark "*" under its list: a tactic carries it exactly when one of
// its treatments needs a herbicide resistant hybrid.
TEST_F(ShippedDatabases, TacticsThatNeedAResistantHybridAreMarked) {
    for (const std::string& name : models_) {
        SCOPED_TRACE(name);
        auto c = Open(name);
        // The query sets two truth values against each other and lists tactics where mark and need
        // disagree, in either direction: marked without a resistant treatment, or unmarked with
        // one. In LIKE the asterisk is an ordinary character, so '% *' means a name ending in a
        // blank and an asterisk.
        EXPECT_EQ(Column(*c, "SELECT t.tactic FROM PTactic AS t WHERE (t.tactic LIKE '% *') <> EXISTS "
                             "(SELECT 1 FROM PTacticTreatments AS pt JOIN Ptreatments AS p ON pt.trtid = p.trtid "
                             "WHERE pt.tacticid = t.tacticid AND p.reshybrid <> 'NotHerbRes')"),
                  std::vector<std::string>{});
        EXPECT_GE(Count(*c, "SELECT COUNT(*) FROM PTactic WHERE tactic LIKE '% *'"), 1) << "the demonstration shows the mark";
    }
}

TEST_F(ShippedDatabases, MapsRowsTheLegendBuilderNeeds) {
    auto scenario = Open("TessarynScenarioTemplate");
    std::set<std::string> caseColumns;
    for (const std::string& column : Columns(*scenario, "ResTacticWeedPop")) caseColumns.insert(Upper(column));
    // MapType values accepted for the maps that must be present; other maps are not held to this
    // list. Both spellings of a format are listed because the comparison respects case.
    const std::map<std::string, std::set<std::string>> required = {
        {"TacticName", {"Text"}},          {"EscapesName", {"Text"}},
        {"NetGain", {"Fixed", "fixed", "Currency", "currency"}},
        {"TotalCost", {"Fixed", "fixed", "Currency", "currency"}},
        {"HerbCost", {"Fixed", "fixed", "Currency", "currency"}},
        {"HerbAI", {"Fixed", "fixed", "Currency", "currency"}},
        {"PercentYieldLoss", {"Fixed", "fixed", "Currency", "currency"}},
        {"Escapes", {"Fixed", "fixed", "Currency", "currency"}},
    };
    long largestClasses = 0;
    for (const std::string& name : models_) {
        SCOPED_TRACE(name);
        auto c = Open(name);
        std::vector<std::string> order;
        std::set<std::string> seen;
        // Read without ORDER BY, since the order of the rows is itself tested below.
        for (db::Recordset rs = c->OpenRecordset(" SELECT * FROM Maps;"); !rs.IsEOF(); rs.MoveNext()) {
            std::string map = rs.GetText("map"), type = rs.GetText("MapType");
            SCOPED_TRACE(map);
            order.push_back(map);
            EXPECT_TRUE(seen.insert(Upper(map)).second) << "a map used twice";
            for (const char* reserved : {"WEEDMAP", "TACTICID", "WEEDPOPID"}) EXPECT_NE(Upper(map), reserved);
            // The look-up respects case, so a required map spelt in other letters is not found
            // here and then fails the count after the loop.
            auto it = required.find(map);
            if (it != required.end()) {
                EXPECT_TRUE(it->second.count(type)) << type;
            }
            if (type != "Text") {
                EXPECT_GE(rs.GetInt16("NumberofClasses"), 1);
            }
            // Species is the exception: it need not have a column among the case results.
            if (map != "Species") {
                EXPECT_TRUE(caseColumns.count(Upper(map))) << "not a column of the case results";
            }
            int reverse = rs.GetInt16("Reverse_Colors");
            EXPECT_TRUE(reverse == 0 || reverse == 1);
            // A map with reversed colours does not count towards the number of colours the legend
            // must supply.
            if (reverse == 0) largestClasses = std::max<long>(largestClasses, rs.GetInt16("NumberofClasses"));
        }
        for (const auto& [map, types] : required) EXPECT_EQ(std::count(order.begin(), order.end(), map), 1) << map;
        EXPECT_EQ(std::count(order.begin(), order.end(), "Species"), 1);
        // Species may stand anywhere, so it is taken out before the last map is tested.
        order.erase(std::remove(order.begin(), order.end(), "Species"), order.end());
        EXPECT_EQ(order.back(), "EscapesName") << "the species maps follow EscapesName";
    }
    db::Recordset colours = scenario->OpenRecordset("SELECT * FROM LegendColors ORDER BY LegNo;");
    EXPECT_EQ(colours.RecordCount(), 16);
    EXPECT_GE(colours.RecordCount(), largestClasses);
    EXPECT_EQ(Count(*scenario, "SELECT COUNT(*) - COUNT(DISTINCT LegNo) FROM LegendColors"), 0);
    for (; !colours.IsEOF(); colours.MoveNext())
        for (const char* part : {"Red", "Green", "Blue"}) {
            EXPECT_GE(colours.GetInt16(part), 0);
            EXPECT_LE(colours.GetInt16(part), 255);
        }
}

// Runs the sqlite3 shell once per copied file; the three statements print an integrity result, the
// journal mode and the number of schema entries, in that order.
TEST_F(ShippedDatabases, FilesAreSoundRollbackJournalDatabases) {
    for (const auto& entry : fs::directory_iterator(data_)) {
        // The shell opens the file with -readonly, so the check cannot alter it, and the single
        // quotes hold a path with blanks together.
        std::string command = std::string(SQLITE3_SHELL) + " -readonly '" + entry.path().string() +
                              "' 'PRAGMA integrity_check;' 'PRAGMA journal_mode;' 'SELECT COUNT(*) FROM sqlite_master;'";
        SCOPED_TRACE(command);
        FILE* pipe = popen(command.c_str(), "r");
        ASSERT_NE(pipe, nullptr);
        std::string output;
        char buffer[256];
        while (size_t n = fread(buffer, 1, sizeof buffer, pipe)) output.append(buffer, n);
        // pclose hands back the shell's exit status, so 0 means that it ran its statements without
        // an error.
        EXPECT_EQ(pclose(pipe), 0);
        // The expected text is 3 + 7 = 10 characters, newlines included. SQLite's name for the
        // default rollback journal is delete; a file in write-ahead mode would print wal.
        EXPECT_EQ(output.substr(0, 10), "ok\ndelete\n");
        // The count starts right after those 10 characters, and atoi stops at the newline behind
        // it.
        EXPECT_GT(std::atoi(output.c_str() + 10), 2);
    }
}
