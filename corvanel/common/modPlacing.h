#pragma once
#include <filesystem>
#include <string>
#include <vector>

#include "platform/files/FileJournal.h"
#include "platform/forms/Message.h"

// The outputs of one step put in place together: each is written whole under its staging name
// beside its target, then one journal in the scratch folder renames them all. When the program
// ends between two renames, its next start completes the journal, so a step's outputs are never
// half new and half old without a word.
namespace modPlacing {

struct Outcome {
    bool ok = true;
    std::string message;
};

// A file written whole under `staged`, to take the name `target`.
struct StagedFile {
    std::filesystem::path staged, target;
};

// Renames the staged files over their targets through the journal "<step>.placing" in the scratch
// folder. Fails with a sentence naming the file at fault; a failure before any rename removes the
// staged files, a failure after one leaves the journal for the next start to complete. Tests
// stop the placing anywhere with the hook.
Outcome PlaceTogether(const std::filesystem::path& scratch, const std::string& step,
                      const std::vector<StagedFile>& files, const files::JournalHook& hook = {});

// The start's work in the scratch folder before any tool runs: every journal a step left is
// completed when its files are the ones written, else kept aside (as "<journal>.damaged") with a
// box that says which of the step's outputs hold what it wrote and which are older; and the
// staged files of copies that have ended are removed from the scratch folder. The boxes to show.
std::vector<forms::MessageBoxCall> CompleteCutShortPlacings(const std::filesystem::path& scratch);

}  // namespace modPlacing
