#pragma once
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <sys/types.h>

#include "tessaryn/gis/HiddenMap.h"
#include "tessaryn/workspace/CancelToken.h"
#include "tessaryn/workspace/StepOutcome.h"
#include "tessaryn/workspace/modWorkspace.h"

// The scenario database's two ends of an evaluation. SaveScenario copies the chosen layers to
// their working names, builds and intersects the model grid on the hidden map and writes the
// user tables the model run reads into a fresh copy of the scenario template;
// LoadScenarioResults reads the result and legend tables back into the result lists of the
// state. Each step returns its outcome: a failure is not ok and carries its "Database Error"
// box (and those of the steps it ran before, in order); a cancel (the token's AbortRun) is not ok and
// carries nothing of its own.
//
// The last results are the scenario database and the working sets in Shape ("Field", "Weed",
// "Sprayer", "Unit", "Grid") that Last Results and the results window read. A run writes its
// own under run names (RunDatabasePath, RunSetName) and they take the place of the last results
// only once the run's results were read back (PutRunInPlace), so a run that is cancelled or
// fails leaves the last results as they were (DiscardRun removes what it wrote).
namespace modScenario {

constexpr const char* ScenarioDatabaseName = "TessarynScenario.mdb";
constexpr const char* ScenarioTemplateName = "TessarynScenarioTemplate.mdb";
// The working sets' names in Shape.
namespace WorkingSet {
inline constexpr const char* Field = "Field";
inline constexpr const char* Weed = "Weed";
inline constexpr const char* Sprayer = "Sprayer";
inline constexpr const char* Unit = "Unit";
inline constexpr const char* Grid = "Grid";
}  // namespace WorkingSet
inline constexpr const char* WorkingSetNames[] = {WorkingSet::Field, WorkingSet::Weed, WorkingSet::Sprayer,
                                                  WorkingSet::Unit, WorkingSet::Grid};
// The files every run has of its working sets ("Field.shp", ...; a unit set only with units): the
// last results are whole only with all of them.
std::vector<std::string> WholeRunSetFiles();

// The table of a run's database that records what its placing leaves in Shape: every file of the
// working sets (File, "Grid.dbf"), with its Size and Digest (files::DigestFile). A database
// without it is a run's from before the record was kept; the next placing gives it one of the
// sets as they lie before it changes anything.
constexpr const char* PlacedFilesTable = "PlacedSetFiles";

struct PlacedFile {
    std::uint64_t size = 0;
    std::string digest;
};

// What the scenario database holds for the checks of the last results, read as it lies (a
// journal beside it neither rolled back nor heeded).
struct DatabaseHolds {
    // Why it cannot give the last results, to follow "The last results cannot be read: ": it is
    // missing, empty, opens as no database, is damaged, or lacks a table the result readers read
    // or that table's rows. Empty when it can.
    std::string unreadable;
    // The record of the placed files by name; nothing when it holds none or opens as no database.
    std::optional<std::map<std::string, PlacedFile>> record;
    // Why the record it holds cannot be read; empty when it can.
    std::string recordFault;
};

// What the checks of the last results read, kept by whoever makes them again and again (the
// scenario window, from the start on) so that a file is read again only once it has changed:
// each working set file's digest and what the scenario database holds, with the size, times
// and identity (device and inode) the file had when it was read. What was read within the
// clock tick of the file's last change is read again at the next check, as a change later in
// that tick would leave all of those alike.
class LastResultsReads {
public:
    // The clock that file changes are stamped by, in nanoseconds: the system's coarse real-time
    // clock unless a test gives another.
    using Clock = std::function<std::int64_t()>;
    explicit LastResultsReads(Clock clock = {});

    // The size and digest files::DigestFile gives the file.
    bool Digest(const std::filesystem::path& file, std::uint64_t& size, std::string& digest, int& error);
    // What the database holds.
    const DatabaseHolds& Database(const std::filesystem::path& database);
    // The files read whole since this was made: working set files digested, databases checked.
    int FilesRead() const { return filesRead_; }

private:
    struct Seen {
        dev_t device = 0;
        ino_t inode = 0;
        mode_t mode = 0;
        nlink_t links = 0;
        off_t size = 0;
        std::int64_t modified = 0, changed = 0;  // nanoseconds
        bool operator==(const Seen&) const = default;
    };
    // The file as the system finds it (through a link with follow), with whether what is read of
    // it now may be kept for the next check: its last change lies in an earlier clock tick.
    // Nothing when it cannot be looked at.
    std::optional<Seen> Look(const std::filesystem::path& file, bool follow, bool& keep) const;

    struct Digested {
        Seen seen;
        bool kept = false;
        bool ok = false;
        std::uint64_t size = 0;
        std::string digest;
        int error = 0;
    };
    struct DatabaseRead {
        Seen seen;
        bool kept = false;
        DatabaseHolds holds;
    };
    Clock clock_;
    std::map<std::filesystem::path, Digested> digests_;
    std::map<std::filesystem::path, DatabaseRead> databases_;
    int filesRead_ = 0;
};

// Why the working sets are not the files the last results' run placed, by the record in the
// scenario database, for the first file in name order: "<file> is missing", "<file> is not the
// file their evaluation put in place" or "<file> is not one of the files their evaluation put in
// place". Empty when they are, and when there is no database or it holds no record. The database
// is read as it lies, and nothing is changed; reads keeps what was read for the next check.
std::string WorkingSetsNotAsPlaced();
std::string WorkingSetsNotAsPlaced(LastResultsReads& reads);

// In the program folder's data.
std::filesystem::path ScenarioDatabasePath();
std::filesystem::path ScenarioTemplatePath();
// The scenario database of the run in progress, its staging name of the run's database.
std::filesystem::path RunDatabasePath();
// The name a run writes a working set under: "Run" & name ("RunGrid").
std::string RunSetName(const std::string& workingName);

// Ok when the scenario was written completely into the run's database and sets (what an
// earlier run left under those names goes first). Needs a current field with a weed map and
// a sprayer grid chosen; the layers are those the scenario window's lists choose, loaded on a
// hidden map of its own. A scenario template that is no whole database fails, naming the
// template, before it is copied. Leaves ScenarioDbConnection closed.
StepOutcome SaveScenario(modWorkspace::WorkspaceState& state, const ScenarioListPositions& lists,
                         const CancelToken& cancel);

// The journal of a placing, in data: written and synced before the first of its renames, it
// lists the run's files and the names they take. While it is there the files on disk may be half
// the last results and half the run's, so nothing reads them as results and nothing discards the
// run's files; CompletePlacing ends the placing.
std::filesystem::path PlacingMarkPath();
bool PlacingPending();

// Called before each change a placing makes on disk with the file it changes; an error number it
// gives is taken as the failure of that change. A test stops a placing anywhere with it.
using PlacingHook = std::function<int(const std::filesystem::path&)>;

// Puts the run's database and sets in place of the last results; call it once the run's
// results were read back. A check that fails before anything moved leaves the last results as
// they were. The last results' database, when it gives results but holds no record, first gets
// one of the working sets as they lie; the run's database then gets the record of its sets'
// files (PlacedFilesTable), the journal is written and each file is renamed over its working
// name, so that on disk there is always either the last results whole or the run's files with
// the journal that completes them (CompletePlacing, at the next start or Evaluate), and Last
// Results is never offered on sets of two runs, whatever stops the placing. A failure comes
// back with its "Database Error" box.
StepOutcome PutRunInPlace(const PlacingHook& hook = {});
// Completes a placing that was cut short, from its journal: the files still under their run
// names are renamed, each checked to be the file the run wrote, and the journal goes. Ok at once
// without a journal. A journal that is damaged, lists no whole run or names a file that is not
// the run's is kept aside (FileJournal::PutAside) with a box that says so, nothing done from
// it, and the outcome is ok: the last results stay as they were and Evaluate works. A failure to
// move a file comes back with its box and leaves the journal for the next try.
StepOutcome CompletePlacing(const PlacingHook& hook = {});
// Every file of a run in data and Shape: the run's database and its journal, the placing's
// journal and its staging name, the run's sets (the grid intersection's "Tmp" set included).
std::vector<std::filesystem::path> RunFiles();
// Removes the run's database, its journal and its sets; whatever cannot be removed is left to
// the next run, which starts by removing it. Nothing goes while a placing is pending: the run's
// files are then the last results being put in place.
void DiscardRun();

// The writers of the user tables, on the open ScenarioDbConnection; each writes in one
// transaction and keeps the rows written before a failure or a cancel.
StepOutcome Erase_ScenarioTables(const modWorkspace::WorkspaceState& state);
StepOutcome Write_UserScenario(modWorkspace::WorkspaceState& state);      // also stores the values of the current field it writes in CurrentScenario
StepOutcome Write_UserPtacticList(const modWorkspace::WorkspaceState& state);
StepOutcome Write_UserGrowerMgt(const modWorkspace::WorkspaceState& state, const CancelToken& cancel);
StepOutcome Write_UserWeedsInPatches(const modWorkspace::WorkspaceState& state, const CancelToken& cancel);
// The groups of grid cells (the Grid layer at LayerIndex of the hidden map) of one polygon set:
// "UX" by patch set, "MU" by patch set and unit (only while MgtUnitsPresent), "PA" by patch set
// and sprayer cell; groups in the order their first cell comes.
StepOutcome Write_UserWeedPolygons(const modWorkspace::WorkspaceState& state, HiddenMap& hidden, int16_t LayerIndex,
                                   const std::string& StrategyId,
                                   const CancelToken& cancel);

// The weed population key of a patch mask: the numbers i + 1 of the bits i from 0 to 30 that
// are set, ascending, joined by "," ("1,3" for 5; "" for 0).
std::string PatchMaskToList(int32_t Mask);

// Ok only when every reader read its table. Opens ScenarioDbConnection on the database
// (the last results' when none is given, once a placing cut short is completed and only while
// the working sets are the files their run placed) for the readers and closes it again.
StepOutcome LoadScenarioResults(modWorkspace::WorkspaceState& state);
StepOutcome LoadScenarioResults(modWorkspace::WorkspaceState& state, LastResultsReads& reads);
StepOutcome LoadScenarioResults(modWorkspace::WorkspaceState& state, const std::filesystem::path& database);

// The readers; each is not ok, without a box, when its table has no rows, and replaces
// its list only when every row was read.
StepOutcome Load_UserScenario(modWorkspace::WorkspaceState& state);  // LoadedScenario
StepOutcome Load_OptimalStrategy(modWorkspace::WorkspaceState& state);
StepOutcome Load_OptimalStrategyTactics(modWorkspace::WorkspaceState& state);
StepOutcome Load_OptimalCaseLegend(modWorkspace::WorkspaceState& state);  // also SpeciesMapNames and WeedIdCount
StepOutcome Load_OptimalCaseTactics(modWorkspace::WorkspaceState& state);
StepOutcome Load_OptimalStrategyEsc(modWorkspace::WorkspaceState& state);  // also ScenarioWeedIds and ScenarioWeedIdCount
StepOutcome Load_PatchCellId(modWorkspace::WorkspaceState& state);
StepOutcome Load_Legends(modWorkspace::WorkspaceState& state);
StepOutcome Load_LegendColors(modWorkspace::WorkspaceState& state);

// The Cell_type of the first PatchCellRows element with that CellId and exactly that WeedPopId
// (letter case counts); 0 when none has.
int16_t GetPatchCellType(const modWorkspace::WorkspaceState& state, int16_t CellId, const std::string& WeedPopId);

}  // namespace modScenario
