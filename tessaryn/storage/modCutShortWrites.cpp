#include "tessaryn/storage/modCutShortWrites.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <set>
#include <vector>

#include "platform/files/FileJournal.h"
#include "platform/files/SaveFiles.h"
#include "platform/files/StagingNames.h"
#include "tessaryn/gis/PolygonSetWriter.h"
#include "tessaryn/gis/modMapLayers.h"
#include "tessaryn/storage/modINI.h"
#include "tessaryn/storage/modScenario.h"
#include "tessaryn/storage/modSetStamps.h"
#include "tessaryn/workspace/modProgramFolder.h"

namespace modCutShortWrites {
namespace {

namespace fs = std::filesystem;
using files::Staging;

bool Strip(std::string& name, const std::string& tail) {
    if (name.size() <= tail.size() || !name.ends_with(tail)) return false;
    name.resize(name.size() - tail.size());
    return true;
}

std::string WithoutSetExtension(std::string name) {
    Strip(name, SetFileExtension(name));
    return name;
}

// Whether the name is one a writing of the workspace file stages it under ("tessaryn.ini.~1234").
bool IsWorkspaceStaging(const std::string& name) {
    const std::string ini = modINI::WorkspaceIniFile().filename().string();
    const std::string prefix = files::StagingName(Staging::Settings, ini).string();
    const std::string stem = prefix.substr(0, prefix.find_last_of('~') + 1);
    return name.size() > stem.size() && name.starts_with(stem) &&
           name.find_first_not_of("0123456789", stem.size()) == std::string::npos;
}

// A set's journal may put the workspace file in place with the set: the map window's Save.
bool IsWorkspaceRename(const files::JournalEntry& rename) {
    return rename.to == modINI::WorkspaceIniFile().filename() && IsWorkspaceStaging(rename.from.string());
}

// The entity of a set the map window's Save writes, in words, as the workspace file names it.
struct SavedEntity {
    std::string words;  // 'the weed map "Weed 1" of the field "North"', 'a new weed map of ...'
    std::string kind;   // "weed map"
    std::string check;  // what of it to check against its shapes
    bool stored = false;
};

// Nothing for a set that is no entity's (a working "_Temp" set, a run's).
std::optional<SavedEntity> EntityOfSet(const std::string& set) {
    const std::optional<modMapLayers::EntitySet> named = modMapLayers::EntityOfSetName(set);
    if (!named) return std::nullopt;
    const bool field = named->kind == modMapLayers::EntitySet::Kind::Field;
    const std::optional<std::string> name = modINI::StoredEntityName(set);
    const std::optional<std::string> owner =
        field ? std::nullopt : modINI::StoredEntityName(modMapLayers::FieldFileName(named->field));
    return SavedEntity{modMapLayers::EntityWords(named->kind, name, owner), modMapLayers::KindWords(named->kind),
                       modSetStamps::WhatToCheck(named->kind), name.has_value()};
}

// The start's words on a Save of the set that a stop cut short: completed at this start, or
// stopped before it changed anything.
std::string SaveCutShort(const std::string& set, bool completed) {
    const std::optional<SavedEntity> entity = EntityOfSet(set);
    const std::string what = entity ? entity->words : "the set " + set;
    if (completed)
        return "Tessaryn was stopped while it saved " + what + ". The Save was completed at this start: " +
               (entity ? "the " + entity->kind : std::string("the set")) + " holds what that Save wrote.";
    if (entity && !entity->stored)
        return "Tessaryn was stopped while it saved " + what + ", before the Save had changed a file, so it was not "
               "saved. Add it again with <New> and Edit.";
    return "Tessaryn was stopped while it saved " + what + ", before the Save had changed a file. " +
           (entity ? "The " + entity->kind : std::string("The set")) +
           " holds what its previous Save wrote: open it with Edit and draw your last change again.";
}

// Which of a journal's files its new name holds: the one the journal renames there, the one it
// held before, or another.
enum class Holds { Written, Before, Other };
Holds WhatNameHolds(const fs::path& root, const files::JournalEntry& entry) {
    std::uint64_t size = 0;
    std::string digest;
    int error = 0;
    if (!files::DigestFile(root / entry.to, size, digest, error)) return Holds::Other;
    if (size == entry.size && digest == entry.digest) return Holds::Written;
    const bool before = entry.before == files::JournalEntry::Before::File && size == entry.beforeSize &&
                        digest == entry.beforeDigest;
    return before ? Holds::Before : Holds::Other;
}

// What a Save whose journal was kept aside after its renames had begun left, told from its
// journal: the set holding all it wrote or files of two Saves, and whose records the workspace
// file holds beside it; and what to do.
std::string WhatTheSaveLeft(const SetJournals::Aside& kept, const std::string& set,
                            const std::optional<SavedEntity>& entity) {
    const fs::path folder = kept.journal.parent_path();
    const bool whole = SetStamp(folder / set) == StampOfJournalSet(kept.entries, folder / set);
    std::string text = whole ? "All of its set's files had taken their places, so the set " + set +
                                   " holds what that Save wrote"
                             : "Some of its files had already taken their places, so the set " + set +
                                   " holds files of two Saves and may not open";
    Holds records = Holds::Written;
    if (kept.companion && !kept.entries.empty()) {
        records = WhatNameHolds(folder, kept.entries.back());
        text += records == Holds::Written  ? ", and the workspace file the records that Save wrote."
                : records == Holds::Before ? ", but the workspace file still holds the records of the Save before."
                                           : ", but the workspace file holds other records than that Save wrote.";
    } else {
        text += ".";
    }
    const bool paired = records == Holds::Written || !entity;
    if (whole && paired) return text;
    return text + " Open it with Edit" + (whole ? "" : ", draw again what it does not show") +
           (paired ? "" : ", check " + entity->check) + " and save it." +
           (whole ? "" : " Where the set does not open, the Save asks first and keeps its files and the workspace file "
                         "aside.");
}

// The set of a set's journal kept aside ("Weed_0_1.placing.damaged-2" gives "Weed_0_1"); empty
// for any other name.
std::string SetOfKeptAsideJournal(const std::string& name) {
    return SetOfJournal(files::FileJournal::KeptAsideJournal(name));
}

const std::string& NewSuffix() {
    static const std::string suffix = files::StagingName(Staging::NewSet, "x").string().substr(1);
    return suffix;
}

// The base of a set's temporary name ("Weed_0_1~new.shp", or the journal's "Weed_0_1.placing~new").
bool NewSetBase(const std::string& name, std::string& base) {
    base = WithoutSetExtension(name);
    if (!Strip(base, NewSuffix())) return false;
    if (const std::string set = SetOfJournal(base); !set.empty()) base = set;
    return true;
}

// Whether the name lies at a name of the kind in Shape: the base of the set (or file) written.
bool InShape(Staging kind, const std::string& name, std::string& base) {
    switch (kind) {
        case Staging::Part: {
            std::string staged = name;
            if (!Strip(staged, files::StagingName(Staging::Part, "x").string().substr(1))) return false;
            if (!NewSetBase(staged, base)) base = WithoutSetExtension(staged);
            return true;
        }
        case Staging::NewSet:
        case Staging::KeptCopyStaging: return NewSetBase(name, base);
        case Staging::Settings:
            base = modINI::WorkspaceIniFile().filename().string();
            return IsWorkspaceStaging(name);
        case Staging::RunSet:
            base = WithoutSetExtension(name);
            for (const char* working : modScenario::WorkingSetNames)
                if (base == modScenario::RunSetName(working) && base != name) return true;
            return false;
        case Staging::IntersectionSet:
            base = WithoutSetExtension(name);
            return base != name && Strip(base, files::StagingName(Staging::IntersectionSet, "").string());
        case Staging::Journal:
            base = SetOfJournal(name);
            return !base.empty();
        default: return false;
    }
}

// Whether the name lies at a name of the kind in data: the base of the database written.
bool InData(Staging kind, const std::string& name, std::string& base) {
    const fs::path run = modScenario::RunDatabasePath(), mark = modScenario::PlacingMarkPath();
    base = run.filename().string();
    switch (kind) {
        case Staging::RunDatabase: return name == base;
        case Staging::DatabaseJournal:
            // The last results' database is never written once in place: a journal beside it is
            // stale, and rolled back into it would damage it.
            if (name == files::StagingName(Staging::DatabaseJournal, modScenario::ScenarioDatabasePath()).filename())
                return true;
            return name == files::StagingName(Staging::DatabaseJournal, run).filename();
        case Staging::Journal: return name == mark.filename();
        case Staging::NewSet: return name == files::FileJournal::StagingPath(mark).filename();
        case Staging::DatabaseCopy: {
            std::string copied = name;
            base = "";
            return Strip(copied, files::StagingName(Staging::DatabaseCopy, "x").string().substr(1));
        }
        default: return false;
    }
}

// The folders each kind of the list is written in by Tessaryn. The kept copy of the workspace
// file is the user's, and a print is never written in the program's folders: neither is swept.
// A kind added to the list without a place here is warned of when this is built.
constexpr bool SweptIn(Staging kind, Folder folder) {
    switch (kind) {
        case Staging::Part:
        case Staging::Settings:
        case Staging::KeptCopyStaging:
        case Staging::RunSet:
        case Staging::IntersectionSet: return folder == Folder::Shape;
        case Staging::RunDatabase:
        case Staging::DatabaseJournal:
        case Staging::DatabaseCopy: return folder == Folder::Data;
        case Staging::NewSet:
        case Staging::Journal: return true;
        case Staging::KeptCopy:
        case Staging::PrintFile:
        case Staging::Output:
        case Staging::GridAppending:
        case Staging::NewWorkingFile: return false;
    }
    return false;
}

bool IsRunSet(const std::string& base) {
    for (const char* working : modScenario::WorkingSetNames) {
        const std::string set = modScenario::RunSetName(working);
        if (base == set || base == files::StagingName(Staging::IntersectionSet, set).string()) return true;
    }
    return false;
}

// Removes a stranger without following it; a folder with anything in it is kept aside. A
// sentence for the message when it was kept aside or could not be cleared.
std::string Clear(const fs::path& file) {
    struct stat there {};
    if (::lstat(file.c_str(), &there) != 0) return {};
    if (!S_ISDIR(there.st_mode)) {
        if (::unlink(file.c_str()) == 0 || errno == ENOENT) return {};
    } else if (::rmdir(file.c_str()) == 0) {
        return {};
    } else if (errno == ENOTEMPTY || errno == EEXIST) {
        fs::path aside = file;
        aside += ".stray";
        for (int n = 2; ::lstat(aside.c_str(), &there) == 0 && n < 1000; ++n) {
            aside = file;
            aside += ".stray-" + std::to_string(n);
        }
        if (::rename(file.c_str(), aside.c_str()) == 0) return file.string() + " was kept as " + aside.string() + ".";
    }
    return file.string() + " could not be cleared: " + files::DescribeWriteError(errno) + ".";
}

}  // namespace

bool IsStagingName(Folder folder, const std::string& name, std::string& base) {
    for (const files::StagingEntry& entry : files::StagingNames()) {
        if (entry.writer != files::StagingWriter::Tessaryn) continue;
        if (!SweptIn(entry.name, folder)) continue;
        if (folder == Folder::Shape ? InShape(entry.name, name, base) : InData(entry.name, name, base)) return true;
    }
    return false;
}

StepOutcome CompleteCutShortWrites() {
    StepOutcome outcome;
    // A placing the last run could not finish is finished before anything looks at the files.
    const bool markThere = modScenario::PlacingPending();
    StepOutcome placing = modScenario::CompletePlacing();
    // The run's files stay beside a placing that could not be completed, or whose journal was
    // kept aside, for the user's eyes at this start.
    const bool runHeld = markThere && (!placing.ok || !placing.messages.empty());
    const bool placingTold = !placing.messages.empty();
    outcome.ok = outcome.Take(std::move(placing));
    // Last Results is offered only on the sets their run placed; a placing kept aside has said
    // what its box found of them.
    if (!placingTold && !modScenario::PlacingPending())
        if (const std::string notAsPlaced = modScenario::WorkingSetsNotAsPlaced(); !notAsPlaced.empty())
            outcome.Tell(notAsPlaced + ".\n\nLast Results is offered again once Evaluate has run.", forms::Icon::Exclamation,
                         "Tessaryn");

    std::set<std::string> held;
    const fs::path shape = modProgramFolder::ShapeFolder();
    if (!shape.empty()) {
        // A run's sets are written before its placing: a journal of one is a run never placed,
        // whose files all go below.
        const SetJournals sets = CompleteCutShortCommits(shape, IsRunSet, IsWorkspaceRename);
        outcome.ok = outcome.ok && sets.faults.empty();
        for (const std::string& fault : sets.faults)
            outcome.Tell("A shape file left half written could not be completed.\n\nError = " + fault,
                         forms::Icon::Exclamation, "GIS Error");
        for (const auto& [base, companion] : sets.completed)
            if (companion) outcome.Tell(SaveCutShort(base.filename().string(), true), forms::Icon::Information, "Tessaryn");
        for (const SetJournals::Aside& kept : sets.setAside) {
            const std::string set = kept.journal.stem().string();
            const std::optional<SavedEntity> entity = EntityOfSet(set);
            const std::string whose = entity ? "It was the Save of " + entity->words + ". " : "";
            // Read before the mark changes the workspace file.
            const std::string left = kept.begun ? WhatTheSaveLeft(kept, set, entity)
                                                : "The set " + set +
                                                      " was left as it is. If it does not show your last changes, or "
                                                      "Evaluate refuses it, open it with Edit and save it again.";
            // Its records are not those of its set: Evaluate refuses the entity until it is saved
            // again, so that no record is taken with a shape of the other writing.
            if (kept.begun && kept.companion) modINI::MarkSaveCutShort(set);
            if (kept.companion) held.insert(modINI::WorkspaceIniFile().filename().string());
            outcome.Tell("The list " + kept.journal.string() + " of the files a Save was putting in place " + kept.why +
                             ", so nothing was done from it. It was kept as " + kept.aside.string() + ".\n\n" + whose + left,
                         forms::Icon::Exclamation, "GIS Error");
        }
        for (const fs::path& base : sets.held) held.insert(base.filename().string());
    }

    // The entities' sets found staged with no journal, and those told of at an earlier start (a
    // journal of theirs was kept aside, and what it had staged stayed for that start).
    std::set<std::string> savesCutShort, toldBefore;
    std::vector<std::string> notCleared;
    const std::string run = modScenario::RunDatabasePath().filename().string();
    auto sweep = [&](const fs::path& folder, Folder which) {
        std::vector<fs::path> strangers;
        std::error_code ec;
        for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
            std::string base;
            const std::string name = it->path().filename().string();
            if (const std::string set = SetOfKeptAsideJournal(name); !set.empty()) toldBefore.insert(set);
            if (!IsStagingName(which, name, base)) continue;
            const bool ofRun = base == run || IsRunSet(base);
            // Only a plain file can be a write's own; a link, pipe or folder goes at once, so that
            // it cannot stop this session's writes under the name.
            std::error_code kind;
            const bool plain = it->is_regular_file(kind) && !it->is_symlink(kind);
            if (plain && (held.count(base) || (ofRun && runHeld))) continue;
            // An entity's set staged with no journal: its Save was stopped before it changed a file.
            if (plain && which == Folder::Shape && modMapLayers::EntityOfSetName(base)) savesCutShort.insert(base);
            strangers.push_back(it->path());
        }
        std::sort(strangers.begin(), strangers.end());
        for (const fs::path& file : strangers)
            if (std::string told = Clear(file); !told.empty()) notCleared.push_back(told);
    };
    if (!shape.empty()) sweep(shape, Folder::Shape);
    sweep(modProgramFolder::DataFolder(), Folder::Data);
    for (const std::string& set : savesCutShort)
        if (!toldBefore.count(set)) outcome.Tell(SaveCutShort(set, false), forms::Icon::Exclamation, "Tessaryn");
    if (!notCleared.empty()) {
        std::string text = "What lay at a name Tessaryn writes its files under was not its own:";
        for (const std::string& line : notCleared) text += "\n" + line;
        text += "\n\nLook through what was kept aside, and delete it when you no longer need it.";
        outcome.Tell(text, forms::Icon::Exclamation, "Tessaryn");
    }
    return outcome;
}

}  // namespace modCutShortWrites
