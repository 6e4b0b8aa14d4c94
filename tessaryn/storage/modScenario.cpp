#include "tessaryn/storage/modScenario.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <ctime>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <system_error>
#include <unordered_map>
#include <variant>
#include <vector>

#include "platform/db/db.h"
#include "platform/forms/EventQueue.h"
#include "platform/forms/Message.h"
#include "platform/files/FileJournal.h"
#include "platform/forms/Numbers.h"
#include "platform/files/SaveFiles.h"
#include "platform/files/StagingNames.h"
#include "tessaryn/gis/PolygonSetWriter.h"
#include "tessaryn/gis/ShapeFileTools.h"
#include "tessaryn/gis/modGridIntersect.h"
#include "tessaryn/gis/modGrids.h"
#include "tessaryn/gis/HiddenMap.h"
#include "tessaryn/storage/modDatabase.h"
#include "tessaryn/gis/modMapLayers.h"
#include "tessaryn/workspace/modProgramFolder.h"
#include "tessaryn/workspace/modWorkspace.h"

namespace modScenario {
namespace {

namespace fs = std::filesystem;

// A fault of the workspace or of the hidden map's layers, shown after "Error = " as a database
// error is.
class Fault : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

StepOutcome DatabaseError(const std::string& text, const std::string& description) {
    return StepFailure(text + "\nError = " + description, forms::Icon::Exclamation, "Database Error");
}

// Runs a writer's or reader's body (false: cancelled, or no rows); a failure comes back with
// its text.
template <class Body>
StepOutcome Reporting(const char* failureText, Body body) {
    try {
        return {body()};
    } catch (const db::Error& e) {
        return DatabaseError(failureText, e.description());
    } catch (const Fault& e) {
        return DatabaseError(failureText, e.what());
    }
}

db::Connection& ScenarioConnection(const modWorkspace::WorkspaceState& s) {
    const std::shared_ptr<db::Connection>& connection = s.ScenarioDbConnection;
    if (!connection || !connection->IsOpen()) throw db::Error(db::kCommandFailed, "The connection is not open.");
    return *connection;
}

// Runs a writer's body (false: cancelled) in one transaction, which keeps the rows written
// before a failure or a cancel as the writers always have.
template <class Body>
StepOutcome RunWriter(const modWorkspace::WorkspaceState& s, const char* failureText, Body body) {
    return Reporting(failureText, [&] {
        db::Connection& connection = ScenarioConnection(s);
        db::Transaction transaction(connection);
        bool done = false;
        try {
            done = body(connection);
        } catch (...) {
            try {
                transaction.Commit();
            } catch (const db::Error&) {
                // The engine rolled the transaction back itself: nothing was kept.
            }
            throw;
        }
        transaction.Commit();
        return done;
    });
}

template <class Body>
StepOutcome RunReader(const modWorkspace::WorkspaceState& s, const char* failureText, Body body) {
    return Reporting(failureText, [&] { return body(ScenarioConnection(s)); });
}

// Yields to the event queue; true when Cancel has set AbortRun.
bool Cancelled(const CancelToken& cancel) {
    forms::DoEventsThrottled();
    return cancel.AbortRun;
}

const FieldRecord& CurrentField(const modWorkspace::WorkspaceState& s) {
    const FieldRecord* field = modWorkspace::CurrentFieldRecord(s);
    if (!field) throw Fault("No field is chosen.");
    return *field;
}

// Element index of a list holding count elements.
template <class Record, class Count>
const Record& Element(const std::vector<Record>& list, Count count, int index, const std::string& what) {
    if (index < 0 || static_cast<size_t>(index) >= modWorkspace::CountedEntries(list, count))
        throw Fault("There is no " + what + " " + std::to_string(index) + ".");
    return list[static_cast<size_t>(index)];
}

const WeedMapRecord& ChosenWeedMap(const FieldRecord& field) {
    return Element(field.Weeds, field.Weeds_Count, field.Weeds_Selected, "weed map");
}

const UnitSetRecord& ChosenUnitSet(const FieldRecord& field) {
    return Element(field.Units, field.Units_Count, field.Units_Selected, "management unit set");
}

// A number of the current record of a layer; a numeric text is read, True is -1.
double LayerNumber(const map::RecordSet& records, const char* name) {
    const map::Value value = records.FieldValue(name);
    if (const auto* d = std::get_if<double>(&value)) return *d;
    if (const auto* b = std::get_if<bool>(&value)) return *b ? -1.0 : 0.0;
    if (const auto* s = std::get_if<std::string>(&value)) {
        if (const std::optional<double> number = forms::ParseNumber(*s)) return *number;
        throw Fault(std::string("Type mismatch in field ") + name + " of grid cell " +
                    std::to_string(records.RecordNumber() + 1) + ".");
    }
    throw Fault(std::string("Invalid use of Null in field ") + name + " of grid cell " +
                std::to_string(records.RecordNumber() + 1) + ".");
}

template <class Whole>
Whole LayerWhole(const map::RecordSet& records, const char* name, std::optional<Whole> (*round)(double)) {
    const std::optional<Whole> whole = round(LayerNumber(records, name));
    if (!whole)
        throw Fault(std::string("Overflow in field ") + name + " of grid cell " +
                    std::to_string(records.RecordNumber() + 1) + ".");
    return *whole;
}

// The numbers of the patches whose bits are set, ascending: bit i is patch i + 1.
std::vector<int> PatchNumbers(int32_t mask) {
    std::vector<int> numbers;
    for (int i = 0; i <= 30; ++i)
        if (mask & (int32_t(1) << i)) numbers.push_back(i + 1);
    return numbers;
}

// The tables the scenario writers fill; the template must hold them.
constexpr std::initializer_list<const char*> kUserTables = {"UserWeedPolygons", "UserWeedPolygonPatches",
                                                            "UserWeedsInPatches", "UserPtacticList", "UserGrowerMgt",
                                                            "UserScenario"};

fs::path Journal(const fs::path& database) { return files::StagingName(files::Staging::DatabaseJournal, database); }

// The sets a run writes: its working sets and the grid intersection's "Tmp" set of its grid.
std::vector<std::string> RunSetNames() {
    std::vector<std::string> names;
    for (const char* name : WorkingSetNames) names.push_back(RunSetName(name));
    names.push_back(files::StagingName(files::Staging::IntersectionSet, RunSetName(WorkingSet::Grid)).string());
    return names;
}

StepOutcome PlacingError(const fs::path& from, const fs::path& to, const std::string& description) {
    return DatabaseError("Could not put " + from.string() + " in place of " + to.string(), description);
}

// The working name of a run's set file ("RunGrid.shp" gives "Grid.shp"); nothing for a name
// that is no run set's file.
std::optional<std::string> WorkingFileName(const std::string& runFile) {
    for (const char* name : WorkingSetNames) {
        const std::string set = RunSetName(name);
        if (runFile.size() > set.size() + 1 && runFile.compare(0, set.size(), set) == 0 && runFile[set.size()] == '.' &&
            runFile.find('/') == std::string::npos)
            return name + runFile.substr(set.size());
    }
    return std::nullopt;
}

std::string NoShapeFolder() {
    return "The folder Shape under " + modProgramFolder::ProgramFolder().string() + " could not be made.";
}

// A file of the program folder as a journal of the placing names it: "Shape/RunGrid.shp".
fs::path InProgramFolder(const fs::path& file) { return file.parent_path().filename() / file.filename(); }

// The placing's journal: the run's set files renamed over the working sets' (the sets' files the
// run lacks removed), the last results' database journal removed and the run's database renamed
// over theirs, last.
files::FileJournal PlacingJournal(const fs::path& shape) {
    files::FileJournal journal(modProgramFolder::ProgramFolder(), PlacingMarkPath());
    std::set<fs::path> placed;
    std::vector<fs::path> runFiles;
    for (const char* name : WorkingSetNames)
        for (const fs::path& from : SetFiles(shape, RunSetName(name))) runFiles.push_back(from);
    std::sort(runFiles.begin(), runFiles.end());
    for (const fs::path& from : runFiles) {
        const fs::path to = shape / *WorkingFileName(from.filename().string());
        journal.Rename(InProgramFolder(from), InProgramFolder(to));
        placed.insert(to);
    }
    for (const char* name : WorkingSetNames)
        for (const fs::path& file : SetFiles(shape, name))
            if (!placed.count(file)) journal.Remove(InProgramFolder(file));
    // A journal beside the last results' database is theirs: rolled back into the run's database,
    // it would corrupt it. It goes for good before the run's database comes.
    journal.Remove(InProgramFolder(Journal(ScenarioDatabasePath())));
    journal.Rename(InProgramFolder(RunDatabasePath()), InProgramFolder(ScenarioDatabasePath()));
    return journal;
}

// A journal as PlacingJournal writes them: run set files renamed over the same working set's
// files (those of the field, weed map, sprayer and grid sets among them), working set files or
// the last results' database journal removed, and the run's database renamed over the last
// results' once, at the end. A journal that lists anything else is none the placing wrote.
bool IsPlacingJournal(const files::FileJournal& journal) {
    const fs::path runDatabase = InProgramFolder(RunDatabasePath()), database = InProgramFolder(ScenarioDatabasePath());
    const fs::path shape = modProgramFolder::ShapeFolderPath().filename();
    const std::vector<files::JournalEntry>& entries = journal.Entries();
    if (entries.empty() || entries.back().kind != files::JournalEntry::Kind::Rename || entries.back().from != runDatabase ||
        entries.back().to != database)
        return false;
    const std::vector<std::string> files = WholeRunSetFiles();
    std::set<std::string> required(files.begin(), files.end());
    for (size_t i = 0; i + 1 < entries.size(); ++i) {
        const files::JournalEntry& entry = entries[i];
        const std::string from = entry.from.filename().string();
        if (entry.kind == files::JournalEntry::Kind::Remove) {
            const bool working = entry.from.parent_path() == shape && WorkingFileName(RunSetName(from)).has_value();
            if (!working && entry.from != InProgramFolder(Journal(ScenarioDatabasePath()))) return false;
            continue;
        }
        const std::optional<std::string> working = WorkingFileName(from);
        if (!working || entry.from.parent_path() != shape || entry.to != shape / *working) return false;
        required.erase(*working);
    }
    return required.empty();
}

// Writes the record of placed files into the database, in place of one it holds: rows of file
// name, size and digest. A failure's description.
std::string WriteRecord(const fs::path& database, const std::vector<db::Params>& rows) {
    const std::string table = PlacedFilesTable;
    try {
        db::Connection connection;
        connection.Open(database);
        db::Transaction transaction(connection);
        connection.Execute("DROP TABLE IF EXISTS " + table);
        connection.Execute("CREATE TABLE " + table + " (File TEXT NOT NULL, Size INTEGER NOT NULL, Digest TEXT NOT NULL)");
        for (const db::Params& row : rows)
            connection.Execute("INSERT INTO " + table + " (File, Size, Digest) VALUES (?,?,?)", row);
        transaction.Commit();
    } catch (const db::Error& e) {
        return e.description();
    }
    return {};
}

// Records in the run's database what the placing will leave in Shape: each run set file the
// journal renames there, under its working name, with its size and digest. Written before the
// journal, which then vouches for the database with its record. A failure's description.
std::string WritePlacedRecord(const files::FileJournal& journal) {
    const fs::path shape = modProgramFolder::ShapeFolderPath().filename();
    std::vector<db::Params> rows;
    for (const files::JournalEntry& entry : journal.Entries()) {
        if (entry.kind != files::JournalEntry::Kind::Rename || entry.to.parent_path() != shape) continue;
        std::uint64_t size = 0;
        std::string digest;
        int error = 0;
        if (!files::DigestFile(journal.Root() / entry.from, size, digest, error))
            return "Could not read " + (journal.Root() / entry.from).string() + ": " + files::DescribeWriteError(error) + ".";
        rows.push_back({entry.to.filename().string(), static_cast<long long>(size), digest});
    }
    return WriteRecord(RunDatabasePath(), rows);
}

// The tables the result readers read, each with the condition of the rows they need and what
// a table without such rows lacks; a database lacking one of them, or its rows, gives no results.
struct ResultTable {
    const char* name;
    const char* rows;
    const char* lacking;
};
constexpr ResultTable kResultTables[] = {
    {"UserScenario", "", "is empty"},
    {"ResOptimalStrategy", "", "is empty"},
    {"ResOptimalStrategyTactics", "", "is empty"},
    {"ResOptimalCaseLegend", "", "is empty"},
    {"ResOptimalCaseTactics", "", "is empty"},
    {"ResOptimalStrategyEsc", "", "is empty"},
    {"UserWeedPolygons", " WHERE Strategyid = 'PA'", "holds no cells of patch spraying"},
    {"Legends", "", "is empty"},
    {"LegendColors", "", "is empty"},
};

bool HoldsTable(db::Connection& connection, const std::string& table) {
    return !connection.OpenRecordset("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ? COLLATE NOCASE", {table})
                .IsEOF();
}

// Why the open database cannot give the results the readers read; empty when it can. The
// engine's check of its pages finds one cut short or damaged.
std::string ResultsUnreadable(db::Connection& connection, const fs::path& database) {
    try {
        const db::Recordset check = connection.OpenRecordset("PRAGMA quick_check(1)");
        if (check.IsEOF() || check.Field(0).IsNull() || check.Field(0).text() != "ok")
            return database.string() + " is damaged";
        for (const ResultTable& table : kResultTables) {
            const std::string name = table.name;
            if (!HoldsTable(connection, name)) return database.string() + " holds no table " + name;
            if (connection.OpenRecordset("SELECT 1 FROM " + name + table.rows + " LIMIT 1").IsEOF())
                return "the table " + name + " of " + database.string() + " " + table.lacking;
        }
    } catch (const db::Error& e) {
        return database.string() + " could not be read whole: " + e.description();
    }
    return {};
}

// What the database holds for the checks of the last results, read as it lies.
DatabaseHolds ReadDatabase(const fs::path& database) {
    DatabaseHolds holds;
    std::error_code ec;
    if (fs::is_regular_file(database, ec) && fs::file_size(database, ec) == 0 && !ec) {
        holds.unreadable = database.string() + " is empty";
        return holds;
    }
    db::Connection connection;
    try {
        connection.OpenReadOnly(database);
    } catch (const db::Error& e) {
        holds.unreadable = e.description();
        return holds;
    }
    holds.unreadable = ResultsUnreadable(connection, database);
    bool recorded = false;
    try {
        recorded = HoldsTable(connection, PlacedFilesTable);
    } catch (const db::Error&) {
        // No record is found where the tables cannot be listed.
    }
    if (!recorded) return holds;
    try {
        std::map<std::string, PlacedFile> record;
        db::Recordset rs = connection.OpenRecordset(std::string("SELECT File, Size, Digest FROM ") + PlacedFilesTable);
        for (; !rs.IsEOF(); rs.MoveNext()) {
            const db::Value& size = rs.Field("Size");
            if (size.kind() != db::Value::Kind::Integer || size.integer() < 0)
                throw db::Error(db::kTypeMismatch, "Type mismatch in field Size.");
            record[rs.GetText("File")] = {static_cast<std::uint64_t>(size.integer()), rs.GetText("Digest")};
        }
        holds.record = std::move(record);
    } catch (const db::Error& e) {
        holds.recordFault = e.description();
    }
    return holds;
}

// Keeps a journal that cannot be completed aside under a name of its own, and says so: the last
// results keep their files and Evaluate works at once. Files an earlier try placed (placed) make
// them a mix of two runs: the sets they joined go first, so that Last Results is not offered
// until Evaluate has run. A journal that cannot be kept aside stays, and the box says why and
// what to do; no file of the run was moved.
StepOutcome SetPlacingAside(const std::string& why, const std::vector<fs::path>& placed = {}) {
    const fs::path mark = PlacingMarkPath();
    std::set<fs::path> sets;
    for (const fs::path& file : placed) sets.insert(file.parent_path() / file.stem());
    std::vector<std::string> failures;
    for (const fs::path& set : sets) {
        for (const fs::path& file : SetFiles(set.parent_path(), set.filename().string()))
            if (::unlink(file.c_str()) != 0 && errno != ENOENT)
                failures.push_back(file.string() + " could not be removed: " + files::DescribeWriteError(errno) + ".");
        files::SyncFolder(set.parent_path());
    }
    const std::string notRemoved = failures.empty() ? std::string() : "\n" + forms::ShortList(failures);
    const std::string list = "The list " + mark.string() + " of the files an evaluation was putting in place " + why;
    const std::string begun = "Some of its files had already taken their places, so the last results were partly those "
                              "of that evaluation: the sets they joined were removed, and Last Results is offered "
                              "again once Evaluate has run.";
    int error = 0;
    const std::optional<fs::path> keptAs = files::FileJournal::PutAside(mark, error);
    if (!keptAs)
        return StepFailure(modProgramFolder::ShownPaths(
                               list + ", so nothing was done from it, but " +
                               files::FileJournal::NotPutAside(mark.string(), error) +
                               ". It stays where it is, and Last Results and Evaluate wait until it can be kept aside: "
                               "delete the lists kept aside beside it that you no longer need (Delete Data in Options "
                               "removes them all), then start Tessaryn again." +
                               (placed.empty() ? "" : "\n\n" + begun) + notRemoved),
                           forms::Icon::Exclamation, "Database Error");
    const fs::path& aside = *keptAs;
    // Whatever the journal let be guessed, the sets are then checked against their run's record.
    const std::string notAsPlaced = placed.empty() ? WorkingSetsNotAsPlaced() : std::string();
    std::error_code ec;
    const bool lastThere = fs::is_regular_file(ScenarioDatabasePath(), ec);
    const std::string lastResults =
        !lastThere ? "There are no last results, as " + ScenarioDatabasePath().string() +
                         " is missing: Last Results is offered again once Evaluate has run. Evaluate works as before."
        : notAsPlaced.empty() ? "The last results were left as they were, and Evaluate works as before. If Last Results "
                                "is not offered, run Evaluate again."
                              : notAsPlaced + ", so Last Results is offered again once Evaluate has run. Evaluate works "
                                              "as before.";
    StepOutcome told;
    told.Tell(modProgramFolder::ShownPaths(
                  list + (placed.empty() ? ", so nothing was done from it. It was kept as " + aside.string() + ".\n\n" +
                                               lastResults
                                         : ", so it was not completed. It was kept as " + aside.string() + ".\n\n" +
                                               begun + notRemoved)),
              forms::Icon::Exclamation, "Database Error");
    return told;
}

// Carries out a placing whose journal is written; the run's "Tmp" grid set goes after.
StepOutcome Place(const files::FileJournal& journal, bool verify, const PlacingHook& hook) {
    const files::JournalStep step = journal.Carry(verify, hook);
    if (step.stranger) return SetPlacingAside(step.StrangerClause(), step.placed);
    if (!step.ok)
        return step.to.empty() ? PlacingError(RunDatabasePath(), ScenarioDatabasePath(),
                                              "Could not remove " + step.file.string() + ": " + step.reason)
                               : PlacingError(step.file, step.to, step.reason);
    DiscardRun();
    return {};
}

// The chosen sets of the current field copied to the run's names of the working sets; target
// names the set being written.
std::optional<std::string> CopyWorkingSets(const modWorkspace::WorkspaceState& s, const FieldRecord& field,
                                           bool units, fs::path& target) {
    const fs::path shape = modProgramFolder::ShapeFolder();
    if (shape.empty()) return NoShapeFolder();
    const int f = s.CurrentField;
    std::vector<std::pair<std::string, std::string>> copies = {
        {modMapLayers::WeedFileName(f, field.Weeds_Selected), WorkingSet::Weed},
        {modMapLayers::SprayerFileName(f, field.Sprayers_Selected), WorkingSet::Sprayer},
        {modMapLayers::FieldFileName(f), WorkingSet::Field}};
    if (units) copies.push_back({modMapLayers::UnitFileName(f, field.Units_Selected), WorkingSet::Unit});
    for (const auto& [from, to] : copies) {
        target = shape / RunSetName(to);
        std::string fault = CopyPolygonSet(shape / from, target);
        if (!fault.empty()) return fault;
    }
    return std::nullopt;
}

// Loads the layers of the current field on the hidden map as edit type 99 has them, the
// entities chosen as the lists show them.
std::optional<std::string> LoadFieldLayers(const modWorkspace::WorkspaceState& s, HiddenMap& hidden,
                                           const ScenarioListPositions& lists) {
    hidden.RemoveAllLayers();
    // Waiting events run twice, as while the map window was busy loading.
    forms::DoEventsThrottled();
    forms::DoEventsThrottled();
    const MapOutcome loaded = hidden.LoadLayers(modMapLayers::LayersToLoad(HiddenMap::EditTypeHidden, lists, s));
    if (!loaded.ok) return loaded.message;
    return std::nullopt;
}

void FindLayers(modWorkspace::WorkspaceState& s, HiddenMap& hidden) {
    s.FieldLayerIndex = hidden.FindLayer(modMapLayers::FieldLayer.lName);
    s.GridLayerIndex = hidden.FindLayer(modMapLayers::GridLayer.lName);
    s.WeedLayerIndex = hidden.FindLayer(modMapLayers::WeedLayer.lName);
    s.SprayerLayerIndex = hidden.FindLayer(modMapLayers::SprayerLayer.lName);
    s.UnitLayerIndex = hidden.FindLayer(modMapLayers::UnitLayer.lName);
}

// The steps of SaveScenario up to its closing step. Gives the description of a fault that
// ends it; nothing when it ran through or stopped (a failed check, a failed or cancelled grid,
// a cancel), result then holding what the writers gave and the boxes of the steps it ran.
// target names what it was writing: the folder Shape, each run set in turn (the model grid's
// while the field's layers are laid on the hidden map), then the run's database from step 9.
std::optional<std::string> WriteScenario(modWorkspace::WorkspaceState& s, HiddenMap& hidden,
                                         const ScenarioListPositions& lists,
                                         const CancelToken& cancel, StepOutcome& result, fs::path& target) {
    try {
        target = modProgramFolder::ShapeFolderPath();
        const FieldRecord& field = CurrentField(s);
        s.MgtUnitsPresent = field.Units_Selected >= 0 && field.Weeds_Count > 0 && s.Fields_Count > 0;
        if (auto fault = CopyWorkingSets(s, field, s.MgtUnitsPresent, target)) return fault;
        if (Cancelled(cancel)) return std::nullopt;

        const std::string gridSet = RunSetName(WorkingSet::Grid);
        target = modProgramFolder::ShapeFolderPath() / gridSet;

        if (auto fault = LoadFieldLayers(s, hidden, lists)) return fault;
        FindLayers(s, hidden);
        if (s.FieldLayerIndex < 0 || s.WeedLayerIndex < 0 || s.SprayerLayerIndex < 0 ||
            (s.UnitLayerIndex < 0 && s.MgtUnitsPresent))
            return std::nullopt;

        const SprayerGridRecord& sprayer =
            Element(field.Sprayers, field.Sprayers_Count, field.Sprayers_Selected, "sprayer grid");
        const map::Rectangle extent = hidden.LayerAt(s.FieldLayerIndex)->Extent();
        if (!result.Take(modGrids::WriteModelGrid(s, gridSet, sprayer.CellWidth, sprayer.CellLength, sprayer.RowDir,
                                                  extent, cancel)) ||
            !result.Take(modGridIntersect::CalculateGridIntersect(s, gridSet, hidden.mapMain(), cancel)) ||
            cancel.AbortRun)
            return std::nullopt;

        if (auto fault = LoadFieldLayers(s, hidden, lists)) return fault;
        const modMapLayers::LayerPosition& l = modMapLayers::GridLayer;
        hidden.RemoveLayer(l.lName);
        const MapOutcome grid =
            hidden.LoadLayer(l.Position, l.lName, gridSet, l.SymbolType, l.Style, l.Size, l.Color, true, l.Visible);
        if (!grid.ok) return grid.message;
        FindLayers(s, hidden);

        target = RunDatabasePath();
        if (cancel.AbortRun) return std::nullopt;
        // The run's database would hold the template's bytes: a damaged template is named, as the
        // file to mend, before anything is copied.
        db::CheckDatabase(ScenarioTemplatePath(), kUserTables);
        // The copy is refused while this program holds the database open.
        s.ScenarioDbConnection.reset();
        db::CopyDatabase(ScenarioTemplatePath(), target);
        s.ScenarioDbConnection = std::make_shared<db::Connection>();
        s.ScenarioDbConnection->Open(target);

        result.ok = result.Take(Erase_ScenarioTables(s));
        const std::vector<std::function<StepOutcome()>> writers = {
            [&] { return Write_UserScenario(s); }, [&] { return Write_UserPtacticList(s); },
            [&] { return Write_UserGrowerMgt(s, cancel); }, [&] { return Write_UserWeedsInPatches(s, cancel); },
            [&] { return Write_UserWeedPolygons(s, hidden, s.GridLayerIndex, "UX", cancel); },
            [&] { return Write_UserWeedPolygons(s, hidden, s.GridLayerIndex, "MU", cancel); },
            [&] { return Write_UserWeedPolygons(s, hidden, s.GridLayerIndex, "PA", cancel); }};
        for (const std::function<StepOutcome()>& writer : writers) {
            if (cancel.AbortRun) {
                result.ok = false;
                return std::nullopt;
            }
            const bool written = result.Take(writer());
            result.ok = result.ok && written;
        }
        return std::nullopt;
    } catch (const db::Error& e) {
        return e.description();
    } catch (const Fault& e) {
        return std::string(e.what());
    }
}

}  // namespace

fs::path ScenarioDatabasePath() { return modProgramFolder::DataFolder() / ScenarioDatabaseName; }
fs::path ScenarioTemplatePath() { return modProgramFolder::DataFolder() / ScenarioTemplateName; }
fs::path RunDatabasePath() { return files::StagingName(files::Staging::RunDatabase, ScenarioDatabasePath()); }
std::string RunSetName(const std::string& workingName) {
    return files::StagingName(files::Staging::RunSet, workingName).string();
}

std::vector<std::string> WholeRunSetFiles() {
    std::vector<std::string> files;
    for (const char* name : {WorkingSet::Field, WorkingSet::Weed, WorkingSet::Sprayer, WorkingSet::Grid})
        for (const char* extension : ShapeFileTools::RequiredSetExtensions)
            files.push_back(name + std::string(extension));
    return files;
}

namespace {

// The files of the working sets that lie in Shape, in name order.
std::vector<fs::path> WorkingSetFiles() {
    const fs::path shape = modProgramFolder::ShapeFolderPath();
    std::vector<fs::path> files;
    for (const char* name : WorkingSetNames)
        for (fs::path& file : SetFiles(shape, name)) files.push_back(std::move(file));
    std::sort(files.begin(), files.end());
    return files;
}

std::int64_t Nanoseconds(const timespec& t) { return std::int64_t(t.tv_sec) * 1000000000 + t.tv_nsec; }

}  // namespace

LastResultsReads::LastResultsReads(Clock clock) : clock_(std::move(clock)) {
    if (!clock_)
        clock_ = [] {
            timespec now {};
            ::clock_gettime(CLOCK_REALTIME_COARSE, &now);
            return Nanoseconds(now);
        };
}

std::optional<LastResultsReads::Seen> LastResultsReads::Look(const fs::path& file, bool follow, bool& keep) const {
    // Taken first: a change after it is stamped with a later tick.
    const std::int64_t now = clock_();
    struct stat st {};
    if ((follow ? ::stat(file.c_str(), &st) : ::lstat(file.c_str(), &st)) != 0) return std::nullopt;
    const Seen seen{st.st_dev, st.st_ino, st.st_mode, st.st_nlink, st.st_size, Nanoseconds(st.st_mtim),
                    Nanoseconds(st.st_ctim)};
    // A file system that stamps whole seconds (or two) leaves a change within a stamp's span
    // unseen for that long.
    const std::int64_t span = st.st_ctim.tv_nsec == 0 ? std::int64_t(2) * 1000000000 : 0;
    keep = seen.changed + span < now;
    return seen;
}

bool LastResultsReads::Digest(const fs::path& file, std::uint64_t& size, std::string& digest, int& error) {
    bool keep = false;
    // A link is no set file of its own, whatever it leads to.
    const std::optional<Seen> seen = Look(file, false, keep);
    Digested& known = digests_[file];
    if (!seen || !known.kept || !(known.seen == *seen)) {
        ++filesRead_;
        known.ok = files::DigestFile(file, known.size, known.digest, known.error);
        known.seen = seen.value_or(Seen{});
        known.kept = seen && keep;
    }
    size = known.size;
    digest = known.digest;
    error = known.error;
    return known.ok;
}

const DatabaseHolds& LastResultsReads::Database(const fs::path& database) {
    bool keep = false;
    // The database is read through a link, as it is opened.
    const std::optional<Seen> seen = Look(database, true, keep);
    DatabaseRead& known = databases_[database];
    if (!seen || !known.kept || !(known.seen == *seen)) {
        ++filesRead_;
        known.holds = ReadDatabase(database);
        known.seen = seen.value_or(Seen{});
        known.kept = seen && keep;
    }
    return known.holds;
}

std::string WorkingSetsNotAsPlaced() {
    LastResultsReads reads;
    return WorkingSetsNotAsPlaced(reads);
}

std::string WorkingSetsNotAsPlaced(LastResultsReads& reads) {
    const fs::path database = ScenarioDatabasePath();
    const DatabaseHolds& holds = reads.Database(database);
    if (!holds.recordFault.empty())
        return "The last results are not whole: the record of their files in " + database.string() +
               " cannot be read (" + holds.recordFault + ")";
    if (!holds.record) return {};
    const std::map<std::string, PlacedFile>& record = *holds.record;
    std::set<std::string> present, names;
    for (const fs::path& file : WorkingSetFiles()) present.insert(file.filename().string());
    for (const auto& [name, placed] : record) names.insert(name);
    names.insert(present.begin(), present.end());
    const fs::path shape = modProgramFolder::ShapeFolderPath();
    for (const std::string& name : names) {
        const std::string file = (shape / name).string();
        const auto placed = record.find(name);
        if (placed == record.end())
            return "The last results are not whole: " + file + " is not one of the files their evaluation put in place";
        if (!present.count(name)) return "The last results are not whole: " + file + " is missing";
        std::uint64_t size = 0;
        std::string digest;
        int error = 0;
        if (!reads.Digest(shape / name, size, digest, error) || size != placed->second.size ||
            digest != placed->second.digest)
            return "The last results are not whole: " + file + " is not the file their evaluation put in place";
    }
    return {};
}

fs::path PlacingMarkPath() { return files::StagingName(files::Staging::Journal, RunDatabasePath()); }

bool PlacingPending() {
    // A placing renames its journal into place as a file of its own: a link or a folder under the
    // name is none.
    struct stat mark {};
    return ::lstat(PlacingMarkPath().c_str(), &mark) == 0 && S_ISREG(mark.st_mode);
}

std::vector<fs::path> RunFiles() {
    std::vector<fs::path> files = {RunDatabasePath(), Journal(RunDatabasePath()), PlacingMarkPath(),
                                   files::FileJournal::StagingPath(PlacingMarkPath())};
    const fs::path shape = modProgramFolder::ShapeFolder();
    if (shape.empty()) return files;
    for (const std::string& set : RunSetNames())
        for (const fs::path& file : SetFiles(shape, set)) files.push_back(file);
    return files;
}

void DiscardRun() {
    if (PlacingPending()) return;
    const fs::path database = RunDatabasePath();
    for (const fs::path& file : RunFiles()) {
        if (file == PlacingMarkPath()) continue;
        // A database still open is left to fail the next run's copy, not pulled from under its user.
        if ((file == database || file == Journal(database)) && db::IsHeldOpen(database)) continue;
        ::unlink(file.c_str());
    }
}

namespace {

// Gives the last results' database, when it gives results but holds no record of its sets (a
// run's from before the record was kept), one of the working set files as they lie; a file that
// cannot be read is left out, so that it counts as none of theirs. Then a placing stopped
// anywhere after this leaves no mix that the check takes for their sets, whatever becomes of
// its journal. A failure's description.
std::string RecordSetsAsTheyLie(const PlacingHook& hook) {
    const fs::path last = ScenarioDatabasePath();
    std::error_code ec;
    if (!fs::is_regular_file(last, ec)) return {};
    // Most databases in place hold their record: they are not read through.
    try {
        db::Connection connection;
        connection.OpenReadOnly(last);
        if (HoldsTable(connection, PlacedFilesTable)) return {};
    } catch (const db::Error&) {
        return {};
    }
    const DatabaseHolds holds = ReadDatabase(last);
    if (!holds.unreadable.empty() || holds.record || !holds.recordFault.empty()) return {};
    std::vector<db::Params> rows;
    for (const fs::path& file : WorkingSetFiles()) {
        std::uint64_t size = 0;
        std::string digest;
        int error = 0;
        if (files::DigestFile(file, size, digest, error))
            rows.push_back({file.filename().string(), static_cast<long long>(size), digest});
    }
    if (const int error = hook ? hook(last) : 0) return files::DescribeWriteError(error);
    if (const std::string fault = WriteRecord(last, rows); !fault.empty())
        return "Could not record the files of the last results in " + last.string() + ": " + fault;
    return {};
}

}  // namespace

StepOutcome PutRunInPlace(const PlacingHook& hook) {
    const fs::path run = RunDatabasePath(), last = ScenarioDatabasePath();
    const fs::path shape = modProgramFolder::ShapeFolder();
    if (shape.empty()) return PlacingError(run, last, NoShapeFolder());
    if (db::IsHeldOpen(last))
        return PlacingError(run, last, "The file is in use.");
    std::error_code ec;
    if (!fs::is_regular_file(run, ec))
        return PlacingError(run, last, "The file was not found.");
    files::FileJournal journal = PlacingJournal(shape);
    const fs::path root = journal.Root();
    // What would stop the renames halfway is refused before anything moves.
    if (::access(shape.c_str(), W_OK) != 0)
        return PlacingError(root / journal.Entries().front().from, root / journal.Entries().front().to,
                            files::DescribeWriteError(errno));
    if (::access(modProgramFolder::DataFolder().c_str(), W_OK) != 0)
        return PlacingError(run, last, files::DescribeWriteError(errno));
    for (const files::JournalEntry& entry : journal.Entries())
        if (entry.kind == files::JournalEntry::Kind::Rename && fs::is_directory(fs::symlink_status(root / entry.to, ec)))
            return PlacingError(root / entry.from, root / entry.to, files::DescribeWriteError(EISDIR));

    if (const std::string fault = RecordSetsAsTheyLie(hook); !fault.empty()) return PlacingError(run, last, fault);
    if (const int error = hook ? hook(run) : 0) return PlacingError(run, last, files::DescribeWriteError(error));
    if (const std::string fault = WritePlacedRecord(journal); !fault.empty()) return PlacingError(run, last, fault);
    if (const files::JournalStep step = journal.Write(hook); !step.ok)
        return PlacingError(run, last, "Could not write " + PlacingMarkPath().string() + ": " + step.reason);
    return Place(journal, false, hook);
}

namespace {

// The working sets a placing whose journal is damaged may have joined. Its renames run in the
// order of the run's file names while the run's database waits at its run name: when the files
// every run has are gone from their run names in just that order, up to a point, the renames had
// begun and any working set may hold files of either run, so all of them go. Nothing when they
// had not begun, or when what lies there is no placing's trace.
std::vector<fs::path> SetsJoinedBeforeDamage(const fs::path& shape) {
    std::error_code ec;
    if (!fs::is_regular_file(RunDatabasePath(), ec)) return {};
    std::vector<fs::path> every;
    for (const std::string& file : WholeRunSetFiles()) every.push_back(shape / RunSetName(file));
    std::sort(every.begin(), every.end());
    const auto staged = [&](const fs::path& file) { return fs::is_regular_file(file, ec); };
    const auto first = std::find_if(every.begin(), every.end(), staged);
    if (first == every.begin() || !std::all_of(first, every.end(), staged)) return {};
    std::vector<fs::path> joined;
    for (const char* name : WorkingSetNames) joined.push_back(shape / (std::string(name) + ".shp"));
    return joined;
}

}  // namespace

StepOutcome CompletePlacing(const PlacingHook& hook) {
    if (!PlacingPending()) return {};
    const fs::path run = RunDatabasePath(), last = ScenarioDatabasePath();
    const fs::path shape = modProgramFolder::ShapeFolder();
    if (shape.empty()) return PlacingError(run, last, NoShapeFolder());
    const std::optional<files::FileJournal> journal =
        files::FileJournal::Read(modProgramFolder::ProgramFolder(), PlacingMarkPath());
    if (!journal || !IsPlacingJournal(*journal)) return SetPlacingAside("is damaged", SetsJoinedBeforeDamage(shape));
    if (db::IsHeldOpen(last))
        return PlacingError(run, last, "The file is in use.");
    return Place(*journal, true, hook);
}

StepOutcome SaveScenario(modWorkspace::WorkspaceState& s, const ScenarioListPositions& lists,
                         const CancelToken& cancel) {
    // A placing cut short is the last results, completed before this run's files take its names;
    // anything else an earlier run left under them (a run cut short) is never its results.
    StepOutcome pending = CompletePlacing();
    if (!pending.ok) return pending;
    DiscardRun();
    StepOutcome result{false};
    result.Take(std::move(pending));
    fs::path target;
    HeadlessMap hidden;
    const std::optional<std::string> fault = WriteScenario(s, hidden, lists, cancel, result, target);
    s.ScenarioDbConnection.reset();
    if (fault) result.ok = result.Take(DatabaseError("Could not write scenario to " + target.string(), *fault));
    result.cancelled = result.cancelled || cancel.AbortRun;
    return result;
}

StepOutcome Erase_ScenarioTables(const modWorkspace::WorkspaceState& s) {
    return RunWriter(s, "Could not erase Scenario Tables", [&](db::Connection& c) {
        for (const char* table : kUserTables) c.Execute(std::string("DELETE FROM ") + table);
        return true;
    });
}

StepOutcome Write_UserScenario(modWorkspace::WorkspaceState& s) {
    return RunWriter(s, "Could not write UserScenario", [&](db::Connection& c) {
        const FieldRecord& field = CurrentField(s);
        ScenarioParams& scenario = s.CurrentScenario;
        scenario.HasMgtUnits = field.Units_Selected >= 0;
        scenario.DoGrMgt = scenario.HasMgtUnits && ChosenUnitSet(field).UseTactics;
        scenario.FieldSize = field.Size;
        scenario.SoilTypeId = field.SoilTexture_Selected;
        scenario.PercentOrganic = field.PctOM;
        scenario.WeedMeasure = ChosenWeedMap(field).Density;
        const ModelRecord& model = Element(s.ModelRows, s.ModelCount, s.SelectedModel, "model");
        scenario.ModelID = modDatabase::DisplayText(model.ModelID);
        scenario.CropID = modDatabase::DisplayText(model.CropId);
        scenario.PopTypeID = modDatabase::DisplayText(model.PopTypeID);

        c.Execute("INSERT INTO UserScenario(ModelID,CropID,PopTypeID,WeedMeasure,WeedMapID,FieldSize,SoilTypeId,"
                  "PercentOrganic,CropHybridID,PlantingDate,WeedFreeYield,CropSellingPrice,POSTSprayRate,POSTCost,"
                  "PRECost,PPICost,SiteSpecificCost,Tactics,DoGrMgt,HasMgtUnits,ScenarioName,PatchGridMax,GridDivide) "
                  "VALUES (?,?,?,?,1,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)",
                  {scenario.ModelID, scenario.CropID, scenario.PopTypeID, scenario.WeedMeasure ? "D" : "P",
                   scenario.FieldSize, int(scenario.SoilTypeId), scenario.PercentOrganic, scenario.CropHybridId,
                   db::Value(scenario.PlantingDate), scenario.WeedFreeYield, scenario.CropSellingPrice,
                   scenario.POSTSprayRate, scenario.POSTCost, scenario.PRECost, scenario.PPICost,
                   scenario.SiteSpecificCost, scenario.Tactics ? "A" : "S", db::YesNo(scenario.DoGrMgt),
                   db::YesNo(scenario.HasMgtUnits), scenario.ScenarioName, long(scenario.PatchGridMax),
                   int(scenario.GridDivide)});
        return true;
    });
}

StepOutcome Write_UserPtacticList(const modWorkspace::WorkspaceState& s) {
    return RunWriter(s, "Could not write UserPTacticList", [&](db::Connection& c) {
        const ScenarioParams& scenario = s.CurrentScenario;
        const size_t count = modWorkspace::CountedEntries(scenario.ScenarioTactics, scenario.TacticCount);
        for (size_t i = 0; i < count; ++i)
            if (scenario.ScenarioTactics[i].Selected || scenario.Tactics)
                c.Execute("INSERT INTO UserPtacticList(TacticId) VALUES (?)", {scenario.ScenarioTactics[i].TacticId});
        return true;
    });
}

StepOutcome Write_UserGrowerMgt(const modWorkspace::WorkspaceState& s, const CancelToken& cancel) {
    return RunWriter(s, "Could not write UserGrowerMgt", [&](db::Connection& c) {
        const FieldRecord& field = CurrentField(s);
        if (field.Units_Count <= 0 || field.Units_Selected < 0) return true;
        const UnitSetRecord& units = ChosenUnitSet(field);
        if (!units.UseTactics) return true;
        for (int i = 0; i < units.UnitsPolysCount; ++i) {
            forms::DoEventsThrottled();
            const UnitPolyRecord& unit = Element(units.Polys, units.UnitsPolysCount, i, "management unit");
            const TacticRecord& tactic = Element(s.TacticTable, s.TacticTableCount, unit.TacticId, "tactic");
            c.Execute("INSERT INTO UserGrowerMgt(MUid,TacticId) VALUES (?,?)", {i + 1, tactic.TacticId});
            if (cancel.AbortRun) return false;
        }
        return true;
    });
}

StepOutcome Write_UserWeedsInPatches(const modWorkspace::WorkspaceState& s, const CancelToken& cancel) {
    return RunWriter(s, "Could not write UserWeedsInPatches", [&](db::Connection& c) {
        const FieldRecord& field = CurrentField(s);
        const WeedMapRecord& weeds = ChosenWeedMap(field);
        const int m = field.Weeds_Selected + 1;
        const std::string insert = "INSERT INTO UserWeedsInPatches(WeedMapId,Patchid,WeedID,WeedUnits) VALUES (?,?,?,?)";
        const int16_t patches = weeds.WeedPatchesCount;
        for (int k = 0; k < patches; ++k) {
            const WeedPatchRecord& patch = Element(weeds.Patches, patches, k, "weed patch");
            bool any = false;
            for (SpeciesEntry WeedPatchRecord::*slotOf : SpeciesSlots) {
                const SpeciesEntry* slot = &(patch.*slotOf);
                if (slot->WeedIndex <= 0) continue;
                const WeedSpeciesRecord& species =
                    Element(s.WeedSpeciesList, s.WeedSpeciesCount, slot->WeedIndex, "weed species");
                c.Execute(insert, {m, k + 1, species.WeedId, slot->Value});
                any = true;
            }
            if (!any) c.Execute(insert, {m, k + 1, "NoWds", 0});
            if (Cancelled(cancel)) return false;
        }
        return true;
    });
}

StepOutcome Write_UserWeedPolygons(const modWorkspace::WorkspaceState& s, HiddenMap& hidden, int16_t LayerIndex,
                                   const std::string& StrategyId,
                                   const CancelToken& cancel) {
    return RunWriter(s, "Could not write UserWeedPolygons", [&](db::Connection& c) {
        if (StrategyId == "MU" && !s.MgtUnitsPresent) return true;
        const FieldRecord& field = CurrentField(s);
        const map::Layer* grid = hidden.LayerAt(LayerIndex);
        if (!grid) throw Fault("The hidden map holds no layer at position " + std::to_string(LayerIndex) + ".");
        map::RecordSet cells = grid->Records();
        if (cells.Count() == 0) throw Fault("The layer " + grid->name + " holds no grid cell.");
        cells.MoveFirst();
        const map::Value firstShape = cells.FieldValue("Shape");
        const auto* shape = std::get_if<map::ShapePtr>(&firstShape);
        if (!shape || !*shape) throw Fault("The first grid cell of the layer " + grid->name + " has no shape.");
        const double cellArea = modWorkspace::ShapeArea(**shape) * field.SizeMult;
        if (field.Size == 0 || !std::isfinite(cellArea / field.Size))
            throw Fault("The field's Size of " + forms::GeneralForm(field.Size) +
                        " acres gives its grid cells no share of its area.");

        // Groups in the order of their first cell, found through a hash of their key.
        struct Group {
            int32_t mask;
            int16_t cellId;
            int16_t unit;
            int32_t cells = 0;
        };
        const bool byCell = StrategyId == "PA", byUnit = StrategyId == "MU";
        std::vector<Group> groups;
        std::unordered_map<uint64_t, size_t> groupOfKey;
        for (; !cells.AtEnd();) {
            const int32_t mask = LayerWhole<int32_t>(cells, "PatchId", forms::RoundToLong);
            const int16_t cellId = LayerWhole<int16_t>(cells, "CellId", forms::RoundToInteger);
            const int16_t unit = LayerWhole<int16_t>(cells, "MUID", forms::RoundToInteger);
            const uint64_t key = uint64_t(uint32_t(mask)) << 32 | uint64_t(uint16_t(byCell ? cellId : 0)) << 16 |
                                 uint16_t(byUnit ? unit : 0);
            const auto [found, added] = groupOfKey.try_emplace(key, groups.size());
            if (added) groups.push_back({mask, cellId, unit});
            ++groups[found->second].cells;
            cells.MoveNext();
            if (Cancelled(cancel)) return false;
        }

        for (size_t g = 0; g < groups.size(); ++g) {
            const Group& group = groups[g];
            const long polygon = static_cast<long>(g) + 1;
            c.Execute("INSERT INTO UserWeedPolygons(Strategyid,Polygonid,WtArea,MUid,CellId,Weedpopid) "
                      "VALUES (?,?,?,?,?,?)",
                      {StrategyId, polygon, group.cells * cellArea / field.Size, int(group.unit), int(group.cellId),
                       PatchMaskToList(group.mask)});
            for (int patch : PatchNumbers(group.mask))
                c.Execute("INSERT INTO UserWeedPolygonPatches(Strategyid,Polygonid,Patchid) VALUES (?,?,?)",
                          {StrategyId, polygon, patch});
            if (Cancelled(cancel)) return false;
        }
        return true;
    });
}

std::string PatchMaskToList(int32_t Mask) {
    std::string list;
    for (int number : PatchNumbers(Mask)) list += (list.empty() ? "" : ",") + std::to_string(number);
    return list;
}

StepOutcome LoadScenarioResults(modWorkspace::WorkspaceState& s) {
    LastResultsReads reads;
    return LoadScenarioResults(s, reads);
}

StepOutcome LoadScenarioResults(modWorkspace::WorkspaceState& s, LastResultsReads& reads) {
    // The last results are whole only once a placing cut short is completed.
    StepOutcome result = CompletePlacing();
    if (!result.ok) return result;
    // Never the results of one run over the sets of another.
    if (const std::string notAsPlaced = WorkingSetsNotAsPlaced(reads); !notAsPlaced.empty()) {
        result.Tell(notAsPlaced + ". Run Evaluate again.", forms::Icon::Exclamation, "Scenario Error");
        result.ok = false;
        return result;
    }
    result.ok = result.Take(LoadScenarioResults(s, ScenarioDatabasePath()));
    return result;
}

StepOutcome LoadScenarioResults(modWorkspace::WorkspaceState& s, const fs::path& path) {
    StepOutcome result{false};
    try {
        s.ScenarioDbConnection = std::make_shared<db::Connection>();
        s.ScenarioDbConnection->Open(path);
        result.ok = true;
        for (StepOutcome (*reader)(modWorkspace::WorkspaceState&) : {Load_UserScenario, Load_OptimalStrategy,
             Load_OptimalStrategyTactics,
                                        Load_OptimalCaseLegend, Load_OptimalCaseTactics, Load_OptimalStrategyEsc,
                                        Load_PatchCellId, Load_Legends, Load_LegendColors}) {
            const bool read = result.Take(reader(s));
            result.ok = result.ok && read;
        }
    } catch (const db::Error& e) {
        result.Take(DatabaseError("Could not Open Scenario Database " + path.string(), e.description()));
    }
    s.ScenarioDbConnection.reset();
    return result;
}

namespace {

// The common reader: every row of the query, one record each, in place of the list once all
// were read. No row: false, the list kept.
template <class Record, class MakeRecord>
StepOutcome ReadList(const modWorkspace::WorkspaceState& s, const char* failureText, const char* sql,
                     std::vector<Record>& list, int32_t& count,
              MakeRecord makeRecord) {
    return RunReader(s, failureText, [&](db::Connection& c) {
        db::Recordset rs = c.OpenRecordset(sql);
        if (rs.IsEOF()) return false;
        std::vector<Record> rows;
        rows.reserve(static_cast<size_t>(rs.RecordCount()));
        for (; !rs.IsEOF(); rs.MoveNext()) rows.push_back(makeRecord(rs));
        list = std::move(rows);
        count = static_cast<int32_t>(list.size());
        return true;
    });
}

}  // namespace

StepOutcome Load_UserScenario(modWorkspace::WorkspaceState& s) {
    return RunReader(s, "Could not Read UserScenario", [&](db::Connection& c) {
        db::Recordset rs = c.OpenRecordset("SELECT * FROM UserScenario;");
        if (rs.IsEOF()) return false;
        ScenarioParams loaded = s.LoadedScenario;
        loaded.ModelID = rs.GetText("ModelID");
        loaded.ModelName = modDatabase::GetModelName(s, loaded.ModelID);
        loaded.CropID = rs.GetText("CropID");
        loaded.PopTypeID = rs.GetText("PopTypeID");
        loaded.WeedMeasure = rs.GetText("WeedMeasure") == "D";
        loaded.FieldSize = rs.GetDouble("FieldSize");
        loaded.SoilTypeId = rs.GetInt16("SoilTypeId");
        loaded.PercentOrganic = rs.GetDouble("PercentOrganic");
        loaded.CropHybridId = rs.GetText("CropHybridID");
        loaded.PlantingDate = rs.GetDate("PlantingDate");
        loaded.WeedFreeYield = rs.GetDouble("WeedFreeYield");
        loaded.CropSellingPrice = rs.GetDouble("CropSellingPrice");
        loaded.POSTSprayRate = rs.GetDouble("POSTSprayRate");
        loaded.POSTCost = rs.GetDouble("POSTCost");
        loaded.PRECost = rs.GetDouble("PRECost");
        loaded.PPICost = rs.GetDouble("PPICost");
        loaded.SiteSpecificCost = rs.GetDouble("SiteSpecificCost");
        loaded.Tactics = rs.GetText("Tactics") == "A";
        loaded.DoGrMgt = rs.GetBool("DoGrMgt");
        loaded.HasMgtUnits = rs.GetBool("HasMgtUnits");
        loaded.ScenarioName = rs.GetText("ScenarioName");
        loaded.PatchGridMax = rs.GetInt32("PatchGridMax");
        loaded.GridDivide = rs.GetInt16("GridDivide");
        s.LoadedScenario = std::move(loaded);
        return true;
    });
}

StepOutcome Load_OptimalStrategy(modWorkspace::WorkspaceState& s) {
    return ReadList(s, "Could not Read ResOptimalStrategy", "SELECT * FROM ResOptimalStrategy order by Id;",
                    s.StrategyResultRows, s.StrategyResultCount, [](const db::Recordset& rs) {
                        return StrategyResultRow{rs.GetText("StrategyID"),       rs.GetText("TacticName"),
                                                 rs.GetDouble("TotalCost"),      rs.GetDouble("HerbCost"),
                                                 rs.GetDouble("HerbAI"),         rs.GetDouble("PercentYieldLoss"),
                                                 rs.GetDouble("PercentNotTrt"),  rs.GetDouble("NetGain"),
                                                 rs.GetDouble("Escapes"),        rs.GetText("EscapesName"),
                                                 rs.GetDouble("EscapesDensity"), rs.GetDouble("EscapesCload")};
                    });
}

StepOutcome Load_OptimalStrategyTactics(modWorkspace::WorkspaceState& s) {
    return ReadList(s, "Could not Read ResOptimalStrategyTactics", "SELECT * FROM ResOptimalStrategyTactics;",
                    s.StrategyTacticRows, s.StrategyTacticCount, [](const db::Recordset& rs) {
                        return StrategyTacticRow{rs.GetText("StrategyId"), rs.GetText("TacticName"),
                                                 rs.GetText("TacticId"), rs.GetDouble("PctArea")};
                    });
}

StepOutcome Load_OptimalCaseLegend(modWorkspace::WorkspaceState& s) {
    return RunReader(s, "Could not Read ResOptimalCaseLegend", [&](db::Connection& c) {
        db::Recordset rs = c.OpenRecordset("SELECT * FROM ResOptimalCaseLegend;");
        if (rs.IsEOF()) return false;
        // The species map columns follow "EscapesName"; the last column is the weed map's.
        int first = -1;
        for (int i = 0; i < rs.FieldCount() && first < 0; ++i)
            if (rs.FieldName(i) == "EscapesName") first = i + 1;
        if (first < 0) return false;
        const int species = rs.FieldCount() - first - 1;
        if (species <= 0) throw db::Error(234, "WeedIdCount <= 0");

        std::vector<std::string> names;
        for (int j = 0; j < species; ++j) names.push_back(rs.FieldName(first + j));
        std::vector<CaseLegendRow> rows;
        for (; !rs.IsEOF(); rs.MoveNext()) {
            CaseLegendRow row{rs.GetText("TacticId"),        rs.GetText("WeedPopId"),   rs.GetInt16("TacticName"),
                              rs.GetInt16("TotalCost"),      rs.GetInt16("HerbCost"),   rs.GetInt16("HerbAI"),
                              rs.GetInt16("PercentYieldLoss"), rs.GetInt16("NetGain"),  rs.GetInt16("Escapes"),
                              rs.GetInt16("EscapesName"),    rs.GetInt16("WeedMap"),    {}};
            for (int j = 0; j < species; ++j) {
                const db::Value& value = rs.Field(first + j);
                row.Species.push_back(value.IsNull() ? int16_t(-1) : value.AsInt16(names[j]));
            }
            rows.push_back(std::move(row));
        }
        s.SpeciesMapNames = std::move(names);
        s.WeedIdCount = static_cast<int16_t>(species);
        s.CaseLegendRows = std::move(rows);
        s.CaseLegendCount = static_cast<int32_t>(s.CaseLegendRows.size());
        return true;
    });
}

StepOutcome Load_OptimalCaseTactics(modWorkspace::WorkspaceState& s) {
    return ReadList(s, "Could not Read ResOptimalCaseTactics", "SELECT * FROM ResOptimalCaseTactics;", s.CaseTacticRows,
                    s.CaseTacticCount, [](const db::Recordset& rs) {
                        return CaseTacticRow{rs.GetText("StrategyId"), rs.GetText("WeedPopId"),
                                             rs.IsNull("TacticId") ? std::string() : rs.GetText("TacticId"),
                                             rs.GetInt16("MUid"), rs.GetInt16("Cell_Type")};
                    });
}

StepOutcome Load_OptimalStrategyEsc(modWorkspace::WorkspaceState& s) {
    return RunReader(s, "Could not Read ResOptimalStrategyEsc", [&](db::Connection& c) {
        db::Recordset rs = c.OpenRecordset("SELECT * FROM ResOptimalStrategyEsc;");
        if (rs.IsEOF()) return false;
        // The first column is StrategyId, one column per species follows.
        const int species = rs.FieldCount() - 1;
        std::vector<std::string> ids;
        for (int i = 0; i < species; ++i) ids.push_back(rs.FieldName(i + 1));
        ids.emplace_back();
        std::vector<StrategyEscapeRow> rows;
        for (; !rs.IsEOF(); rs.MoveNext()) {
            StrategyEscapeRow row{rs.GetText("StrategyId"), std::vector<double>(static_cast<size_t>(species) + 1)};
            for (int i = 0; i < species; ++i) row.Escapes[i] = rs.Field(i + 1).AsDouble(ids[i]);
            rows.push_back(std::move(row));
        }
        s.ScenarioWeedIds = std::move(ids);
        s.ScenarioWeedIdCount = static_cast<int16_t>(species);
        s.StrategyEscapeRows = std::move(rows);
        s.StrategyEscapeCount = static_cast<int32_t>(s.StrategyEscapeRows.size());
        return true;
    });
}

StepOutcome Load_PatchCellId(modWorkspace::WorkspaceState& s) {
    return ReadList(s, "Could not Read PatchCellId",
                    "SELECT UserWeedPolygons.Cellid, UserWeedPolygons.Cell_type, UserWeedPolygons.WeedPopId "
                    "From UserWeedPolygons WHERE (((UserWeedPolygons.Strategyid)='PA')) "
                    "ORDER BY UserWeedPolygons.Cellid;",
                    s.PatchCellRows, s.PatchCellCount, [](const db::Recordset& rs) {
                        return PatchCellRow{rs.GetInt16("Cellid"), rs.GetInt16("Cell_type"), rs.GetText("WeedPopId")};
                    });
}

StepOutcome Load_Legends(modWorkspace::WorkspaceState& s) {
    return ReadList(s, "Could not Read Legends", "SELECT * FROM Legends;", s.LegendRows, s.LegendCount,
                    [](const db::Recordset& rs) {
                        return LegendRow{rs.GetInt16("Id"),          rs.GetText("Map"),
                                         rs.GetText("ClassId"),      rs.GetDouble("Class_Lower"),
                                         rs.GetDouble("Class_Upper"), rs.GetText("Class_Label"),
                                         rs.GetDouble("Class_Value"), rs.GetInt16("Class_LegColorNo")};
                    });
}

StepOutcome Load_LegendColors(modWorkspace::WorkspaceState& s) {
    return ReadList(s, "Could not Read LegendColors", "SELECT * FROM LegendColors ORDER BY LegNo;", s.LegendColorRows,
                    s.LegendColorCount, [](const db::Recordset& rs) {
                        return LegendColorRow{rs.GetInt16("Id"), rs.GetText("LegNo"), rs.GetInt16("Red"),
                                              rs.GetInt16("Blue"), rs.GetInt16("Green")};
                    });
}

int16_t GetPatchCellType(const modWorkspace::WorkspaceState& s, int16_t CellId, const std::string& WeedPopId) {
    for (size_t i = 0; i < modWorkspace::CountedEntries(s.PatchCellRows, s.PatchCellCount); ++i)
        if (s.PatchCellRows[i].WeedPopId == WeedPopId && s.PatchCellRows[i].CellId == CellId)
            return s.PatchCellRows[i].Cell_type;
    return 0;
}

}  // namespace modScenario
