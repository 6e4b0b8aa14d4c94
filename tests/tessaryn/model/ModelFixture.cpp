/*
 * Builds a temporary program folder for model runs, fills its scenario database from a Scenario
 * held in memory, and reads results back. A ModelFixture copies the built databases, points
 * TESSARYN_HOME at the copy and undoes both when it is destroyed; since the environment belongs to
 * the whole process, fixtures should not overlap in time. Writing goes through db connections,
 * while ReadBack starts the sqlite3 shell as a separate process, so results are seen as they stand
 * in the file. ResultTableFaults builds its checks on ReadBack.
 */
#include "ModelFixture.h"

#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include "tessaryn/model/Database_Actions.h"

#ifndef SQLITE3_SHELL
// A build can define another command or path; the default is looked up by the command shell that
// popen starts.
#define SQLITE3_SHELL "sqlite3"
#endif

namespace fs = std::filesystem;

namespace modelfixture {
namespace {

// Joins in the order given, {1, 3} to "1,3". The patches must therefore be ascending, or the first
// rule of ResultTableFaults reports the polygon.
std::string PatchList(const std::vector<int>& patches) {
    std::string list;
    for (int p : patches) list += (list.empty() ? "" : ",") + std::to_string(p);
    return list;
}

// Inside single quotes the shell takes every character literally except the quote itself, which is
// closed, escaped and reopened: it's becomes 'it'\''s'.
std::string ShellQuoted(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

}  // namespace

void Scenario::Set(const std::string& column, db::Value value) {
    // Replacing in place keeps the column order; names are compared exactly, including case, so a
    // differently cased name is appended as a second column.
    for (auto& [name, v] : UserScenario)
        if (name == column) {
            v = std::move(value);
            return;
        }
    UserScenario.emplace_back(column, std::move(value));
}

// The reference points into the UserScenario vector, so a later Set that appends a column can
// leave it dangling.
const db::Value& Scenario::Get(const std::string& column) const {
    for (const auto& [name, v] : UserScenario)
        if (name == column) return v;
    throw std::out_of_range("UserScenario has no column " + column);
}

std::vector<Polygon> Scenario::PolygonsOf(const std::string& strategy) const {
    std::vector<Polygon> rows;
    for (const Polygon& p : Polygons)
        if (p.Strategyid == strategy) rows.push_back(p);
    return rows;
}

Scenario SmallScenario(bool pressure) {
    Scenario s;
    s.UserScenario = {{"ModelID", "1"},          {"CropID", "CORN"},          {"PopTypeID", "A"},
                      {"WeedMeasure", pressure ? "P" : "D"}, {"WeedMapID", 1}, {"FieldSize", 10.0},
                      {"SoilTypeId", 3},         {"PercentOrganic", 3.0},     {"CropHybridID", "CN-CONV1"},
                      {"PlantingDate", "2026-05-01"}, {"WeedFreeYield", 160.0}, {"CropSellingPrice", 4.0},
                      {"POSTSprayRate", 15.0},   {"POSTCost", 6.0},           {"PRECost", 5.5},
                      {"PPICost", 8.0},          {"SiteSpecificCost", 3.0},   {"Tactics", "A"},
                      {"DoGrMgt", db::YesNo(true)}, {"HasMgtUnits", db::YesNo(true)}, {"ScenarioName", "Fixture field"},
                      {"PatchGridMax", 3000},    {"GridDivide", 10}};
    s.Tactics = {"AAAANO", "BLPOST", "GRPOST", "PREBL", "PPIGR", "HRPOST"};
    s.GrowerMgt = {{1, "BLPOST"}, {2, "GRPOST"}};
    s.Weeds = {{1, "NoWds", 0},
               {2, "RSB", pressure ? 3.0 : 20.0},
               {3, "BRG", pressure ? 4.0 : 60.0},
               {4, "RSB", pressure ? 1.0 : 2.0}};
    // Each of the three sets covers the whole field, its shares adding up to 1, and gives each
    // population the same total: "1" has 0.35 in UX, 0.2 + 0.15 in MU and 0.15 + 0.1 + 0.1 in PA.
    // A changed share has to be carried through all three sets.
    s.Polygons = {
        {"UX", 1, 0.35, 1, 1, {1}},       {"UX", 2, 0.2, 1, 2, {1, 2}},     {"UX", 3, 0.2, 2, 3, {1, 3}},
        {"UX", 4, 0.1, 1, 4, {1, 2, 3}},  {"UX", 5, 0.15, 2, 5, {1, 4}},

        {"MU", 1, 0.2, 1, 1, {1}},        {"MU", 2, 0.2, 1, 1, {1, 2}},     {"MU", 3, 0.05, 1, 4, {1, 2, 3}},
        {"MU", 4, 0.15, 2, 3, {1}},       {"MU", 5, 0.2, 2, 3, {1, 3}},     {"MU", 6, 0.05, 2, 4, {1, 2, 3}},
        {"MU", 7, 0.15, 2, 5, {1, 4}},

        {"PA", 1, 0.15, 1, 1, {1}},       {"PA", 2, 0.05, 1, 1, {1, 2}},    {"PA", 3, 0.15, 1, 2, {1, 2}},
        {"PA", 4, 0.2, 2, 3, {1, 3}},     {"PA", 5, 0.1, 1, 4, {1, 2, 3}},  {"PA", 6, 0.1, 2, 4, {1}},
        {"PA", 7, 0.1, 2, 5, {1}},        {"PA", 8, 0.15, 2, 5, {1, 4}},
    };
    return s;
}

ModelFixture::ModelFixture(const fs::path& builtData, std::string model) : builtData_(builtData), model_(std::move(model)) {
    // mkdtemp needs the six X at the end and overwrites them in place, so the string must be
    // writable; only afterwards does it hold the folder's name.
    std::string pattern = (fs::temp_directory_path() / "tessaryn-model-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot create a temporary program folder");
    folder_ = pattern;
    fs::create_directories(DataFolder());
    for (const auto& entry : fs::directory_iterator(builtData))
        if (entry.path().extension() == ".mdb") fs::copy_file(entry.path(), DataFolder() / entry.path().filename());
    // Copied into a string before setenv, which may invalidate the pointer getenv returned. An
    // unset variable leaves oldHome_ empty.
    if (const char* home = std::getenv("TESSARYN_HOME")) oldHome_ = home;
    setenv("TESSARYN_HOME", folder_.c_str(), 1);
    // Comes last because it copies from the model file that the loop above brought into the
    // folder.
    RenewModelDatabase();
}

ModelFixture::~ModelFixture() {
    // A variable that was unset before is removed again rather than set to an empty text, which a
    // reader could tell apart.
    if (oldHome_)
        setenv("TESSARYN_HOME", oldHome_->c_str(), 1);
    else
        unsetenv("TESSARYN_HOME");
    // The overload with an error code keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    fs::remove_all(folder_, ec);
}

void ModelFixture::RenewModelDatabase() { db::CopyDatabase(DataFolder() / (model_ + ".mdb"), ModelDatabase()); }

// Copies from the build's folder, because the program folder's own file is the one that SetSetup
// changes.
void ModelFixture::RestoreGeneralDatabase() { db::CopyDatabase(builtData_ / "TessarynGeneral.mdb", GeneralDatabase()); }

void ModelFixture::WriteScenario(const Scenario& scenario, const fs::path& target) {
    const fs::path database = target.empty() ? ScenarioDatabase() : target;
    db::CopyDatabase(ScenarioTemplate(), database);
    db::Connection c;
    c.Open(database);
    // One transaction spans all the inserts, and Commit is reached only when every one has
    // succeeded. It is declared after the connection and so is destroyed before it.
    db::Transaction transaction(c);
    std::string columns, marks;
    db::Params values;
    // The three lists grow together, so the nth mark is bound to the nth column's value. Column
    // names cannot be bound as parameters and are quoted into the statement instead.
    for (const auto& [name, value] : scenario.UserScenario) {
        columns += (columns.empty() ? "" : ", ") + Database_Actions::QuoteIdentifier(name);
        marks += marks.empty() ? "?" : ", ?";
        values.push_back(value);
    }
    c.Execute("INSERT INTO UserScenario (" + columns + ") VALUES (" + marks + ")", values);
    for (const std::string& tactic : scenario.Tactics) c.Execute("INSERT INTO UserPtacticList (TacticId) VALUES (?)", {tactic});
    for (const GrowerTactic& g : scenario.GrowerMgt)
        c.Execute("INSERT INTO UserGrowerMgt (MUid, TacticId) VALUES (?, ?)", {g.MUid, g.TacticId});
    for (const WeedEntry& w : scenario.Weeds)
        c.Execute("INSERT INTO UserWeedsInPatches (WeedMapId, Patchid, WeedID, WeedUnits) VALUES (1, ?, ?, ?)",
                  {w.Patchid, w.WeedID, w.WeedUnits});
    // The patches are stored twice, as the text "1,3" and as one row per patch; both come from
    // p.Patches so that they agree.
    for (const Polygon& p : scenario.Polygons) {
        c.Execute("INSERT INTO UserWeedPolygons (Strategyid, Polygonid, WtArea, MUid, CellId, Weedpopid) "
                  "VALUES (?, ?, ?, ?, ?, ?)",
                  {p.Strategyid, p.Polygonid, p.WtArea, p.MUid, p.CellId, PatchList(p.Patches)});
        for (int patch : p.Patches)
            c.Execute("INSERT INTO UserWeedPolygonPatches (Strategyid, Polygonid, Patchid) VALUES (?, ?, ?)",
                      {p.Strategyid, p.Polygonid, patch});
    }
    transaction.Commit();
}

void ModelFixture::SetSetup(const std::string& column, const db::Value& value) {
    Execute(GeneralDatabase(), "UPDATE Setup SET " + Database_Actions::QuoteIdentifier(column) + " = ?", {value});
}

void ModelFixture::Execute(const fs::path& database, const std::string& sql, const db::Params& params) {
    db::Connection c;
    c.Open(database);
    c.Execute(sql, params);
}

std::string ReadBack(const fs::path& database, const std::string& sql) {
    // The shell stops at its first error because of -bail, and 2>&1 sends its error text into the
    // output, where the exception below picks it up.
    const std::string command = std::string(SQLITE3_SHELL) + " -readonly -bail " + ShellQuoted(database.string()) + " " +
                                ShellQuoted(sql) + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) throw std::runtime_error("cannot start " + command);
    std::string output;
    char buffer[4096];
    while (size_t n = fread(buffer, 1, sizeof buffer, pipe)) output.append(buffer, n);
    // Called after the output has been read to its end; the exit status shows whether the
    // statement worked, which the text alone would not.
    if (pclose(pipe) != 0) throw std::runtime_error(command + " failed: " + output);
    return output;
}


std::string ResultTableFaults(const fs::path& scenarioDatabase) {
    // The species columns of ResOptimalStrategyEsc are added by the run: each is tested in turn.
    std::string escapeNulls;
    const std::string columns =
        ReadBack(scenarioDatabase, "SELECT name FROM pragma_table_info('ResOptimalStrategyEsc') ORDER BY cid;");
    // The shell ends every name with a line feed, so find always succeeds: in "a\nb\n" the starts
    // are 0 and 2, and 4 equals the size and ends the loop.
    for (size_t start = 0; start < columns.size();) {
        const size_t end = columns.find('\n', start);
        const std::string column = columns.substr(start, end - start);
        escapeNulls += (escapeNulls.empty() ? "" : " OR ") + Database_Actions::QuoteIdentifier(column) + " IS NULL";
        start = end + 1;
    }
    // Each rule counts the rows that break it. IS NOT also compares Nulls, so a polygon with a
    // Weedpopid but no patch rows is counted; typeof gives 'null' for a Null, which the test
    // against 'integer' catches too.
    const std::string rules[][2] = {
        {"Weedpopid not its patch list",
         "SELECT COUNT(*) FROM UserWeedPolygons AS up WHERE up.Weedpopid IS NOT (SELECT group_concat(Patchid, ',') "
         "FROM (SELECT pp.Patchid FROM UserWeedPolygonPatches AS pp WHERE pp.Strategyid = up.Strategyid AND "
         "pp.Polygonid = up.Polygonid ORDER BY pp.Patchid))"},
        {"PA polygon without Cell_Type",
         "SELECT COUNT(*) FROM UserWeedPolygons WHERE Strategyid = 'PA' AND typeof(Cell_Type) <> 'integer'"},
        {"ResOptimalStrategy Null",
         "SELECT COUNT(*) FROM ResOptimalStrategy WHERE strategyid IS NULL OR TacticName IS NULL OR EscapesName IS NULL "
         "OR TotalCost IS NULL OR HerbCost IS NULL OR HerbAI IS NULL OR PercentYieldLoss IS NULL OR PercentNotTrt IS NULL "
         "OR NetGain IS NULL OR Escapes IS NULL OR EscapesDensity IS NULL OR EscapesCload IS NULL"},
        {"ResOptimalStrategyTactics Null",
         "SELECT COUNT(*) FROM ResOptimalStrategyTactics WHERE strategyid IS NULL OR tacticid IS NULL OR "
         "tacticname IS NULL OR PctArea IS NULL"},
        {"ResOptimalStrategyEsc Null", "SELECT COUNT(*) FROM ResOptimalStrategyEsc WHERE " + escapeNulls},
        {"ResOptimalCaseTactics without strategy, population or whole numbers",
         "SELECT COUNT(*) FROM ResOptimalCaseTactics WHERE strategyid IS NULL OR weedpopid IS NULL OR "
         "typeof(muid) <> 'integer' OR typeof(cell_Type) <> 'integer' OR muid NOT BETWEEN -32768 AND 32767 OR "
         "cell_Type NOT BETWEEN -32768 AND 32767"},
    };
    std::string faults;
    for (const auto& [rule, sql] : rules) {
        const std::string count = ReadBack(scenarioDatabase, sql + ";");
        // The count still carries the shell's line feed, which ends the line: two rows with a Null
        // give "ResOptimalStrategy Null: 2".
        if (count != "0\n") faults += rule + ": " + count;
    }
    return faults;
}

}  // namespace modelfixture
