#pragma once
#include <filesystem>
#include <string>

#include "tessaryn/storage/modSavesCutShort.h"
#include "tessaryn/workspace/StepOutcome.h"

// What a program stopped while it wrote leaves in the program folder, ended at start-up before
// anything reads the sets or the last results. Only a whole journal's changes are completed
// (the run's placing, then each set's write); a damaged journal is kept aside with a message
// and nothing is done from it. The plain files staged for an entity's set or for the workspace
// file, whose Save may be cut short with its journal gone, are settled by modSavesCutShort.
// Everything else found at a name Tessaryn stages its files under in Shape or data is a stranger:
// a file, link or pipe there is removed (a link never followed), an empty folder removed, a
// folder holding anything kept aside under a name of its own. The plain files of a write whose
// journal stays at this start (not completed, or not kept aside), or of a set no entity's whose
// journal was kept aside, stay until the next.
namespace modScenario {
class LastResultsReads;
}

namespace modCutShortWrites {

// The start's boxes, and the entities' sets whose Saves cut short they told of, which the box of
// the entities of two writings then leaves out.
using Outcome = modSavesCutShort::Settled;
Outcome CompleteCutShortWrites();
// reads keeps what the check of the last results read, for the scenario window's checks after.
Outcome CompleteCutShortWrites(modScenario::LastResultsReads& reads);

// Which folder of the program a name lies in.
enum class Folder { Shape, Data };

// Whether a file of that name in the folder lies at a name Tessaryn stages its files under
// there; base gets the set or database whose write it belongs to.
bool IsStagingName(Folder folder, const std::string& name, std::string& base);

}  // namespace modCutShortWrites
