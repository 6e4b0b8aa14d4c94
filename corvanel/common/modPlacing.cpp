/*
 * Puts a step's staged files over their targets through one journal of renames, and finishes at a
 * later start what a journal still holds. PlaceTogether enters the renames and lands them;
 * CompleteCutShortPlacings finds the journals left behind, hands each to Complete and collects the
 * message boxes. Both must be given the same scratch folder, since the journal lying there is what
 * passes from one run to the next.
 */
#include "corvanel/common/modPlacing.h"

#include <algorithm>
#include <optional>
#include <system_error>

#include "platform/files/FileJournal.h"
#include "platform/files/SaveFiles.h"
#include "platform/files/StagingNames.h"

namespace modPlacing {
namespace {

namespace fs = std::filesystem;

// The journal's paths start from the root folder, so one journal in the scratch folder can name
// outputs in any folder.
const fs::path kRoot = "/";

// CompleteCutShortPlacings finds journals by this ending, so it has to stay the one
// files::StagingName gives a Journal; otherwise journals left behind would be passed over.
constexpr const char* kJournalEnding = ".placing";

// Turns "/data/a/../b.xls" into "data/b.xls", which `kRoot / entry.to` makes absolute again. A
// relative path is taken from the current folder. The ".." is folded by text alone, without
// following links.
fs::path InRoot(const fs::path& path) {
    std::error_code ec;
    return fs::absolute(path, ec).lexically_normal().relative_path();
}

fs::path JournalPath(const fs::path& scratch, const std::string& step) {
    return files::StagingName(files::Staging::Journal, scratch / step);
}

// Names the targets in the journal's order, absolute again, and passes over entries that are not
// renames.
std::vector<std::string> Targets(const files::FileJournal& journal) {
    std::vector<std::string> names;
    for (const files::JournalEntry& entry : journal.Entries())
        if (entry.kind == files::JournalEntry::Kind::Rename) names.push_back((kRoot / entry.to).string());
    return names;
}

// Which of a step's outputs hold what it wrote, once a journal could not complete it.
std::string Ages(const files::FileJournal& journal, const files::JournalStep& step) {
    std::vector<std::string> parts;
    for (const files::JournalEntry& entry : journal.Entries()) {
        if (entry.kind != files::JournalEntry::Kind::Rename) continue;
        const fs::path target = kRoot / entry.to;
        std::error_code ec;
        // The list of placed files is asked first, so a target is called missing or older only
        // when the step did not place it. symlink_status does not follow links, so a link that
        // points nowhere still counts as present.
        if (std::find(step.placed.begin(), step.placed.end(), target) != step.placed.end())
            parts.push_back(target.string() + " holds what that step wrote");
        else if (!fs::exists(fs::symlink_status(target, ec)))
            parts.push_back(target.string() + " is missing");
        else
            parts.push_back(target.string() + " is older than that step");
    }
    return forms::InSentence(parts) + ".";
}

forms::MessageBoxCall Box(std::string text, forms::Icon icon = forms::Icon::Exclamation) {
    return {std::move(text), "", forms::Buttons::OK, icon};
}

// Keeps a journal that cannot be completed out of the way of the next start; the sentence that
// says where it is.
std::string KeptAside(const fs::path& file) {
    // Both sentences begin with a space because Complete appends them to a finished one. `error`
    // is read only when PutAside gives no path.
    int error = 0;
    if (const std::optional<fs::path> aside = files::FileJournal::PutAside(file, error))
        return " The journal is kept as " + aside->string() + ".";
    return " The journal " + file.string() + " could not be kept aside: " + files::DescribeWriteError(error) + ".";
}

// There are four ends: unreadable, completed, stopped by a stranger, or failed for another reason.
// The unreadable journal and the one with a stranger are put aside, as trying again would not help
// them; after any other failure the journal is not put aside, so the next start can find it and
// try again.
std::optional<forms::MessageBoxCall> Complete(const fs::path& file) {
    const std::optional<files::FileJournal> journal = files::FileJournal::Read(kRoot, file);
    if (!journal)
        return Box("The journal " + file.string() +
                   ", by which Corvanel puts the outputs of one step in place together, cannot be read, so the "
                   "outputs of the step it was written for may be partly older than the others." +
                   KeptAside(file));
    const std::string outputs = forms::InSentence(Targets(*journal));
    const files::JournalStep step = journal->Carry(true);
    if (step.ok)
        return Box("Corvanel ended before it had put the outputs of one step in place together; they are in place "
                   "now: " + outputs + ".",
                   forms::Icon::Information);
    if (step.stranger)
        return Box("Corvanel ended while it put " + outputs + " in place together, and the rest cannot be done: the "
                   "journal " + file.string() + " " + step.StrangerClause() + ". " + Ages(*journal, step) +
                   KeptAside(file));
    return Box("Corvanel ended before it had put " + outputs + " in place together, and they cannot be put in "
               "place now: " + step.file.string() + ": " + step.reason + ". Corvanel tries again at its next start.");
}

}  // namespace

Outcome PlaceTogether(const fs::path& scratch, const std::string& step, const std::vector<StagedFile>& staged,
                      const files::JournalHook& hook) {
    std::vector<std::string> targets;
    for (const StagedFile& file : staged) targets.push_back(file.target.string());
    // A staged file that cannot be removed is passed over, so the message stays about the placing
    // itself.
    auto removeStaged = [&staged] {
        for (const StagedFile& file : staged) {
            std::error_code ec;
            fs::remove(file.staged, ec);
        }
    };
    // Without a scratch folder there is no place for a journal, so no rename is tried and the
    // targets stay as they were.
    if (scratch.empty()) {
        removeStaged();
        return {false, forms::InSentence(targets) + " could not be put in place: the scratch folder cannot be created."};
    }
    files::FileJournal journal(kRoot, JournalPath(scratch, step));
    // All the renames are entered before Land is called, so the journal names the whole set when
    // the first one is made.
    for (const StagedFile& file : staged) journal.Rename(InRoot(file.staged), InRoot(file.target));
    const files::JournalStep landed = journal.Land(hook);
    if (landed.ok) return {};
    // Once a rename is made the journal vouches for the staged files: the next start completes it.
    if (!landed.written) removeStaged();
    // The flag that spared the staged files also picks the ending: completion at the next start is
    // promised only when the journal was written.
    return {false, forms::InSentence(targets) + " could not be put in place: " + landed.file.string() + ": " + landed.reason +
                       (landed.written ? ". Corvanel completes this at its next start." : ".")};
}

std::vector<forms::MessageBoxCall> CompleteCutShortPlacings(const fs::path& scratch) {
    std::vector<forms::MessageBoxCall> boxes;
    if (scratch.empty()) return boxes;
    std::vector<fs::path> journals, staging;
    std::error_code ec;
    // The names are collected first and handled after the loop, because completing or putting
    // aside a journal changes the folder being walked. A folder that cannot be opened gives no
    // entries, and an error on the way ends the walk with the names found so far.
    for (fs::directory_iterator it(scratch, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        // StagingPath applied to the bare ending gives the tail of a journal's staging name, so
        // that tail is not spelled out here.
        if (name.ends_with(kJournalEnding))
            journals.push_back(it->path());
        else if (name.ends_with(files::FileJournal::StagingPath(kJournalEnding).string()))
            staging.push_back(it->path());
    }
    // A folder lists its entries in no fixed order; sorting fixes the order of the completions and
    // of their boxes.
    std::sort(journals.begin(), journals.end());
    for (const fs::path& journal : journals)
        if (std::optional<forms::MessageBoxCall> box = Complete(journal)) boxes.push_back(std::move(*box));
    // A journal still under its staging name was never in place: nothing was renamed by it.
    for (const fs::path& unfinished : staging) fs::remove(unfinished, ec);
    // This comes after the journals, because a staged file that one of them has yet to rename may
    // lie in this folder.
    files::RemoveAbandonedOutputs(scratch);
    return boxes;
}

}  // namespace modPlacing
