#include "tessaryn/storage/modScenarioControls.h"

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>

#include "tessaryn/storage/modDatabase.h"
#include "tessaryn/storage/modScenario.h"
#include "tessaryn/workspace/modProgramFolder.h"
#include "tessaryn/workspace/modWorkspace.h"

namespace modScenarioControls {

namespace {

void MarkSelected(modWorkspace::WorkspaceState& s, const std::vector<int16_t>& used) {
    std::vector<TacticRecord>& tactics = s.CurrentScenario.ScenarioTactics;
    const size_t known = modWorkspace::CountedEntries(tactics, s.CurrentScenario.TacticCount);
    for (const int16_t tactic : used)
        if (tactic >= 0 && static_cast<size_t>(tactic) < known) tactics[static_cast<size_t>(tactic)].Selected = true;
}

// A file as the system shows it: new bytes give it a new change time, a new file at its name a
// new inode.
struct Seen {
    std::string path;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    std::int64_t changed = 0;
    bool operator==(const Seen&) const = default;
};

std::int64_t Nanoseconds(const timespec& time) { return std::int64_t(time.tv_sec) * 1'000'000'000 + time.tv_nsec; }

std::vector<Seen> Look(const std::vector<std::filesystem::path>& files) {
    std::vector<Seen> seen;
    for (const std::filesystem::path& file : files) {
        struct stat there {};
        if (::lstat(file.c_str(), &there) != 0) {
            seen.push_back({file.string()});
            continue;
        }
        seen.push_back({file.string(), there.st_dev, there.st_ino, there.st_size, Nanoseconds(there.st_ctim)});
    }
    return seen;
}

// modScenario::WorkingSetsNotAsPlaced, which reads the database and every set file, is asked
// again only once one of them changed: the scenario window asks at every refresh.
std::string RememberedNotAsPlaced() {
    static std::vector<Seen> seen;
    static std::string answer;
    static bool remembered = false;
    std::vector<std::filesystem::path> files = modScenario::WorkingSetFiles();
    files.push_back(modScenario::ScenarioDatabasePath());
    const std::vector<Seen> now = Look(files);
    if (remembered && now == seen) return answer;
    const std::int64_t checked = std::chrono::duration_cast<std::chrono::nanoseconds>(
                                     std::chrono::system_clock::now().time_since_epoch())
                                     .count();
    answer = modScenario::WorkingSetsNotAsPlaced();
    seen = now;
    // A file's times move in the system's ticks: one changed again within the tick of its last
    // change looks the same, so the answer is kept only for files changed well before it.
    constexpr std::int64_t kSettled = 2'000'000'000;
    remembered = std::all_of(now.begin(), now.end(), [&](const Seen& file) { return file.changed < checked - kSettled; });
    return answer;
}

}  // namespace

void SelectUnitTactics(modWorkspace::WorkspaceState& state) { MarkSelected(state, modWorkspace::UnitTactics(state)); }

void SelectUnitTactics(modWorkspace::WorkspaceState& state, const FieldRecord& field) {
    MarkSelected(state, modWorkspace::UnitTactics(field));
}

bool PreCostsApply(const modWorkspace::WorkspaceState& s) {
    if (s.SelectedModel < 0 || static_cast<size_t>(s.SelectedModel) >= modWorkspace::CountedEntries(s.ModelRows, s.ModelCount))
        return false;
    return modDatabase::DisplayText(s.ModelRows[static_cast<size_t>(s.SelectedModel)].PopTypeID) == "S";
}

std::string LastResultsNotWhole() {
    namespace fs = std::filesystem;
    std::error_code ec;
    if (!fs::is_regular_file(modScenario::ScenarioDatabasePath(), ec)) return {};
    // While a placing is pending the sets may be half of another run.
    if (modScenario::PlacingPending())
        return "The last results are being put in place; they are offered once that is completed at the next start "
               "or Evaluate.";
    if (const std::string notAsPlaced = RememberedNotAsPlaced(); !notAsPlaced.empty())
        return notAsPlaced + ". Run Evaluate again.";
    // A run from before the record: the files every run has must be there.
    const fs::path shape = modProgramFolder::ShapeFolderPath();
    for (const std::string& name : modScenario::WholeRunSetFiles()) {
        const fs::path file = shape / name;
        if (!fs::is_regular_file(fs::symlink_status(file, ec)))
            return "The last results are not whole: " + file.string() + " is missing. Run Evaluate again.";
    }
    return {};
}

bool ScenarioDatabaseExists() {
    std::error_code ec;
    return std::filesystem::is_regular_file(modScenario::ScenarioDatabasePath(), ec) && LastResultsNotWhole().empty();
}

std::string ModelDatabaseHoldsBackResults(const modWorkspace::WorkspaceState& s) {
    if (s.ModelDatabaseFault.empty() || modWorkspace::CountedEntries(s.DecisionTypeList, s.DecisionTypeCount) > 0)
        return {};
    return "The last results are kept, but cannot be shown while the model's database cannot be opened.\n" +
           s.ModelDatabaseFault;
}

}  // namespace modScenarioControls
