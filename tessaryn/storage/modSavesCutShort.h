#pragma once
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "tessaryn/gis/PolygonSetWriter.h"
#include "tessaryn/workspace/StepOutcome.h"

// What the start finds of a map window Save that a stop cut short and its journal did not
// complete (the journal kept aside, removed, or never written whole): the files it staged for its
// set and the workspace file it staged beside them. Once its renames had begun they may be the
// only copy of that Save, so a staged file is removed only where the start proves that the user
// lacks nothing it holds:
// - the Save changed no file: its journal shows every name holding what it held before, or the
//   set holds the stamp the workspace file records for it, or the set has no file and the
//   workspace file does not name its entity (a new one);
// - or the file's bytes lie at the name it was to take.
// Every other is moved into Shape/Kept/<set>[-N], with the journal kept aside when there is one,
// and one box per Save says what the entity holds now, where its files went and what to do.
namespace modSavesCutShort {

// One entity's set as the start found it: its journal kept aside at this start, when there is
// one, and the plain files at the names its Save stages under (its "~new" files, their ".part",
// the journal's staging name).
struct Found {
    std::optional<SetJournals::Aside> journal;
    std::vector<std::filesystem::path> staged;
};

// The boxes, one a Save and one for the workspace files staged by no Save, and the entities'
// sets they told of, which the start's box of entities of two writings then leaves out.
struct Settled : StepOutcome {
    std::set<std::string> told;
};

// Settles every Save found (by set name) and the plain files at the workspace file's staging
// names: each such file goes with the Save that staged it where its journal names it or it
// records the stamp of that Save's set; one staged by no Save is removed only where the
// workspace file holds its bytes, and kept aside otherwise.
Settled Settle(const std::map<std::string, Found>& saves, const std::vector<std::filesystem::path>& workspaceStaged);

// A journal lying at the set's journal name before the map window's Save writes the set (one a
// start could not keep aside stays there): its size and digest, for the Save to tell once it has
// written its own list in its place. Nothing for a set base with no journal there.
struct LeftJournal {
    std::filesystem::path journal;
    std::uint64_t size = 0;
    std::string digest = {};
};
std::optional<LeftJournal> JournalLeftAt(const std::filesystem::path& base);
// The Save's box when that journal no longer lies there as it was; nothing otherwise.
StepOutcome TellJournalReplaced(const std::optional<LeftJournal>& left);

}  // namespace modSavesCutShort
