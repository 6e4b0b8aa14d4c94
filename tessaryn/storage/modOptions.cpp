/*
 * Checks and stores the two grid settings, and runs Delete Data from its question to its failure
 * box. DeleteData works through its stages in a fixed order, and each helper that fails records
 * the fault in the shared DeleteOutcome and returns false, which ends the run at once. The
 * outcome's two flags are raised as stages finish, and FailureBox reads them to tell the user what
 * is left. The state object is emptied only between the deletion of the workspace file and that of
 * the sets.
 */
#include "tessaryn/storage/modOptions.h"

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/db/Connection.h"
#include "platform/forms/Numbers.h"
#include "platform/files/FileJournal.h"
#include "platform/files/StagingNames.h"
#include "tessaryn/storage/modINI.h"
#include "tessaryn/storage/modKeptAside.h"
#include "tessaryn/storage/modScenario.h"
#include "tessaryn/workspace/modProgramFolder.h"
#include "tessaryn/workspace/modWorkspace.h"

namespace modOptions {
namespace fs = std::filesystem;
namespace {

// The dot is part of the prefix test, so "blank" and "blank.shp" count as the canvas's while
// "blank2.shp" does not and is deleted with the rest.
bool IsCanvasFile(const std::string& name) {
    return name == CanvasBaseName || name.rfind(std::string(CanvasBaseName) + ".", 0) == 0;
}

// The outcome stopped on the fault, what was deleted before it kept.
void Stopped(DeleteOutcome& outcome, const std::string& fault) {
    // Only the verdict and the message change here; workspaceEmptied and setsDeleted keep what
    // earlier stages set, since FailureBox chooses its text by them.
    outcome.ok = false;
    outcome.message = fault;
}

// Deletes one file; a file that is not there (nor the folder it would lie in) counts as deleted.
bool DeleteFile(const fs::path& file, DeleteOutcome& outcome) {
    std::error_code ec;
    // fs::remove would take an empty directory too, so directories are passed over here. That also
    // leaves the kept folder in Shape, whose name the filter there accepts, for RemoveKeptFolders
    // at the end.
    if (fs::is_directory(file, ec)) return true;
    fs::remove(file, ec);
    if (!ec || ec == std::errc::no_such_file_or_directory || ec == std::errc::not_a_directory) return true;
    Stopped(outcome, "Could not delete " + file.string() + ": " + ec.message() + ".");
    return false;
}

// Deletes the files of a folder whose names `take` accepts; a folder that is not there holds none.
// The folder is read whole first: deleting while it is being read may skip entries.
bool DeleteFilesIn(const fs::path& folder, const std::function<bool(const std::string&)>& take,
                   DeleteOutcome& outcome) {
    std::vector<fs::path> files;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        if (take(it->path().filename().string())) files.push_back(it->path());
    // A failure to open the folder or to step through it ends the loop with ec set. The list may
    // then be incomplete, so nothing from it is deleted.
    if (ec && ec != std::errc::no_such_file_or_directory) {
        Stopped(outcome, "Could not read " + folder.string() + ": " + ec.message() + ".");
        return false;
    }
    for (const fs::path& file : files)
        if (!DeleteFile(file, outcome)) return false;
    return true;
}

}  // namespace

GridSettingsOutcome StoreGridSettings(modWorkspace::WorkspaceState& state, double CellSize, double MaxRes) {
    // Rounding comes before the range test: 0.5 rounds to 0 and is refused, while 1.5 is stored as
    // 2. An empty optional means the rounded value does not fit the type.
    const std::optional<int16_t> cellSize = forms::RoundToInteger(CellSize);
    if (!cellSize || *cellSize < 1) return {false, "The cell size must be a whole number from 1 to 32767 ft.", true};
    const std::optional<int32_t> maxRes = forms::RoundToLong(MaxRes);
    if (!maxRes || *maxRes < 1)
        return {false, "The maximum resolution must be a whole number from 1 to 2147483647 cells.", false};
    // Both values have passed by now, so a bad maximum never leaves a new cell size stored beside
    // the old maximum.
    ScenarioParams& scenario = state.CurrentScenario;
    scenario.GridDivide = *cellSize;
    scenario.PatchGridMax = *maxRes;
    return {};
}

forms::MessageBoxCall DeleteQuestion() {
    std::string text = "Are you sure you want to delete all your data?";
    const std::vector<std::string> kept = modKeptAside::KeptFolderNames();
    if (!kept.empty())
        text += "\n\nThe folders of files Tessaryn kept aside for you to copy back go too, from " +
                modKeptAside::KeptFolder().string() + ":\n" + forms::ShortList(kept, 8);
    return {text, "Delete Data confirm", forms::Buttons::YesNo, forms::Icon::Exclamation, forms::Answer::No};
}

DeleteOutcome DeleteData(modWorkspace::WorkspaceState& state) {
    DeleteOutcome outcome;
    // Both databases are tested before the first deletion, so one in use stops the run with all
    // data still in place.
    for (const fs::path& database : {modScenario::ScenarioDatabasePath(), modScenario::RunDatabasePath()})
        if (db::IsHeldOpen(database)) return {false, database.string() + " is in use."};
    if (std::string fault = modKeptAside::CheckKeptFoldersRemovable(); !fault.empty()) return {false, fault};
    std::vector<fs::path> runFiles = modScenario::RunFiles();
    runFiles.push_back(modScenario::ScenarioDatabasePath());
    runFiles.push_back(files::StagingName(files::Staging::DatabaseJournal, modScenario::ScenarioDatabasePath()));
    // Only files lying directly in the data folder are deleted; a path that leads anywhere else is
    // skipped without a fault.
    for (const fs::path& file : runFiles)
        if (file.parent_path() == modProgramFolder::DataFolder() && !DeleteFile(file, outcome)) return outcome;
    // The run's journals kept aside as damaged; a user's file whose name merely begins alike stays.
    const fs::path journal = modScenario::PlacingMarkPath();
    const std::string journalName = journal.filename().string();
    // The name is resolved to the journal it was kept aside from and must equal this run's journal
    // name in full; a shared prefix is not enough.
    const auto keptAside = [&](const std::string& name) {
        return files::FileJournal::KeptAsideJournal(name) == journalName;
    };
    if (!DeleteFilesIn(journal.parent_path(), keptAside, outcome)) return outcome;
    // The workspace file names the sets: it goes before them, and the state that the next writing
    // of it takes with it.
    if (!DeleteFile(modINI::WorkspaceIniFile(), outcome)) return outcome;
    // Must follow the successful deletion above: if the file could not be removed, the state still
    // holds the fields that the file names.
    modINI::ClearData(state);
    outcome.workspaceEmptied = true;
    if (!DeleteFilesIn(modProgramFolder::ShapeFolderPath(), [](const std::string& name) { return !IsCanvasFile(name); },
                       outcome))
        return outcome;
    outcome.setsDeleted = true;
    // setsDeleted is already true here, so a failure at this last stage is reported as concerning
    // the kept folders alone.
    if (std::string fault = modKeptAside::RemoveKeptFolders(); !fault.empty()) Stopped(outcome, fault);
    return outcome;
}

forms::MessageBoxCall FailureBox(const DeleteOutcome& outcome) {
    const std::string shape = modProgramFolder::ShapeFolderPath().string(), kept = modKeptAside::KeptFolder().string();
    // The flags are tested in the order DeleteData raises them. workspaceEmptied still false
    // covers every stop up to and including a failed deletion of the workspace file, so
    // setsDeleted matters only once it is true.
    std::string left;
    if (!outcome.workspaceEmptied)
        left = "Nothing in " + shape + " was deleted: your fields, weed maps, sprayer grids and management units are as "
               "they were.";
    else if (!outcome.setsDeleted)
        left = "The workspace file was deleted first, so Tessaryn now holds no field. The files it could not delete "
               "stay in " + shape + " and belong to nothing: a Save under the name of their set keeps them aside "
               "first. The folders of files kept aside in " + kept + " are as they were.";
    else
        left = "Your fields, weed maps, sprayer grids and management units were deleted. What is left of the folders "
               "of files kept aside lies in " + kept + ".";
    return {"Error occurred\n\n" + outcome.message + "\n\n" + left, "Tessaryn", forms::Buttons::OK, forms::Icon::Critical};
}

}  // namespace modOptions
