#pragma once
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>
#include "tessaryn/gis/PolygonSetWriter.h"
#include "tessaryn/workspace/StepOutcome.h"
#include "tessaryn/workspace/modWorkspace.h"

// The workspace file: the chosen model, the scenario's parameters and tactic choices, and every
// field with its weed maps (patches and their species slots), sprayer grids and unit sets, with
// the entity chosen in each list. The drawn shapes live in the layers' shapefiles beside it.
namespace modINI {

// Shape/<executable name>.ini under the program folder ("tessaryn.ini" for our program); the
// folder Shape is created when missing.
std::filesystem::path WorkspaceIniFile();

struct Outcome {
    bool ok = true;
    std::string message;  // what went wrong, naming the file, the section or the key
};

// A reading's outcome. `whole` is false when the reading stopped on a fault, and when the file
// holds less than every written file holds (see ReadINI): the workspace then lacks some of what
// the file held, and the file should be kept before it is written over. The message then says
// why, also where the reading went on (ok).
struct ReadOutcome : Outcome {
    bool whole = true;
    // Where the reading went to the end: what it did not take, one line each in file order
    // (see ReadINI). Such a file is not read whole.
    std::vector<std::string> notTaken;
    // The file is missing or holds nothing.
    bool empty = false;
};

// Writes the whole workspace of the state as a new file in place of the old: Main, Params,
// Tactics, then per field its section, each weed map's section followed by its patches', the
// sprayer grids' and each unit set's followed by its units'. Doubles in their general form, the
// planting date as yyyy-MM-dd. The file is written once, to a temporary file renamed over the
// old one, so a failure (a count beyond its array, a disk that refuses) leaves the old file.
// With keepOldCopy the old file is first copied beside it as <name>.bak; when that copy fails
// nothing is written.
Outcome WriteINI(const modWorkspace::WorkspaceState& state, bool keepOldCopy);

// Writes the workspace as WriteINI does, keeping the old file first while state.KeepIniCopy
// asks for it (the last reading did not take the file in whole); a writing that succeeds
// clears it. While state.IniNotKept it writes nothing and fails, saying why.
Outcome WriteWorkspaceFile(modWorkspace::WorkspaceState& state);

// The map window's Save's box while state.IniNotKept: the workspace file may not be written, so
// nothing is saved. Ok otherwise.
StepOutcome CheckWritable(const modWorkspace::WorkspaceState& state);

// The box of a workspace file that could not be written: the program's sentence, then the
// writer's, which names the file and the reason, so that the user can make room or mend it.
StepOutcome SaveFailure(const Outcome& written);

// The entity whose set a map window Save writes: its SetStamp in the state and its set's path
// without extension.
struct StampedSet {
    SetStampValue* stamp = nullptr;
    std::filesystem::path set;
};

// The map window's Save's companion of the set it writes: the whole workspace of the state
// (read at the moment the set's files are whole) staged beside the workspace file, for the set's
// journal to put in place with the set. With a stamped set, its stamp in the state is first
// taken from the set's staged files; a staged file that cannot be read fails the staging. Keeps
// the old file first while state.KeepIniCopy asks it, and fails as WriteWorkspaceFile does while
// state.IniNotKept. The state must outlive the Save.
SetCompanion WorkspaceCompanion(modWorkspace::WorkspaceState& state, const StampedSet& saved = {});

// The Name the workspace file gives the entity whose section is named as its set ("Weed_0_1");
// nothing when the file holds no such section or cannot be read.
std::optional<std::string> StoredEntityName(const std::string& set);
// The sections of the workspace file named as an entity's set ("Field_0", "Weed_0_1"), each with
// the Name it gives (nothing when it gives none, or one holding a line break); none when the file
// cannot be read.
std::map<std::string, std::optional<std::string>> StoredEntities();
// The SetStamp that a workspace file (the workspace file, or a copy of it staged by a writing
// cut short) records for each entity whose section is named as its set, by set; none for a file
// that cannot be read.
std::map<std::string, std::string> StoredSetStamps(const std::filesystem::path& file);
// Marks that entity in the workspace file with SavePendingMark, so that Evaluate refuses it until
// it is saved again; false when the file holds no such section or could not be written.
bool MarkSaveCutShort(const std::string& set);

// Empties the workspace: one blank field, none counted, CurrentField 0.
void ClearData(modWorkspace::WorkspaceState& state);

// What reading asks of the scenario window, in the order it reads.
struct ReadINIWindow {
    // Shows model `index` in the model list; when the list moves, its handler selects the model.
    std::function<void(int16_t index)> SelectModelItem;
    // Shows crop hybrid `position` in the hybrid list.
    std::function<void(int position)> SelectHybridItem;
    // Shows CurrentScenario in the economics controls.
    std::function<void()> DisplayModelDefaults;
};

// Rebuilds the workspace from the file after ClearData: the model stored (its defaults applied
// through the window when it changes), the parameters and tactic choices, every field with the
// adders and the stored values, its drawn shapes from its shapefiles, the chosen entities, and
// the current field. Every unit's tactic comes back selected. Missing keys take their
// defaults; a missing file reads as an empty workspace. Reading stops at the first fault (an
// integer beyond 16 bits, an index outside its list, a date that is none, a file that cannot
// be read), keeping what was read before. Counts that ask for more than 1,000,000 records
// (fields, weed maps, patches, sprayer grids, unit sets, units) are such a fault, found before
// anything is read into the workspace.
//
// PatchGridMax and GridDivide start from row 0 of SetupRows and keep it unless the file gives
// them a number. While the chosen model's database could not be opened (ModelDatabaseFault),
// the Tactics section is kept as it stands (UncheckedTactics) and WriteINI writes it back so.
//
// The file is read whole when it is missing or empty, or when it ends with a line end, holds
// the sections Main and Params, and every section that its own counts promise: Field_<i> for
// each of Fields_Count fields, Weed_<i>_<j>, Sprayer_<i>_<j> and Unit_<i>_<j> for each of a
// field's counted weed maps, sprayer grids and unit sets, UnitPoly_<i>_<j>_<k> for each of a
// unit set's counted units (a section without keys counts as missing). A file in another
// encoding, one of other bytes and one cut short fail this (but for a cut on a line end that
// leaves Params and every promised section begun); reading them goes on all the same.
//
// Nor is a file read whole that holds what the reading does not take, each told in notTaken with
// its line number where the reading went to the end in a file with Main and Params: a line or
// section it does not read (a key or section it does not know, a line without "=", a comment, a
// line before the first section, a second section or key of one name, a section no count reaches);
// a value not what its key holds (a number that is none, as "2,5" or "25 kg"; a whole number
// with a fraction; a boolean other than 1 or 0; a text longer than 255 characters or holding a
// NUL; an integer beyond 32 bits; a species index below 0), which reads as its key's default
// (told with the value taken), a text as cut; a weed map's or unit set's count that disagrees
// with the shapes of its set (a set whose shapefile is gone, or that the start names among the
// entities of two writings, apart).
// Blank lines are nothing. What WriteINI writes is read whole.
ReadOutcome ReadINI(modWorkspace::WorkspaceState& state, const ReadINIWindow& window);

}  // namespace modINI
