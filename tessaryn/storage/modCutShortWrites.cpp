#include "tessaryn/storage/modCutShortWrites.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <map>
#include <optional>
#include <set>
#include <vector>

#include "platform/files/FileJournal.h"
#include "platform/files/SaveFiles.h"
#include "platform/files/StagingNames.h"
#include "platform/forms/Message.h"
#include "tessaryn/gis/PolygonSetWriter.h"
#include "tessaryn/gis/modMapLayers.h"
#include "tessaryn/storage/modINI.h"
#include "tessaryn/storage/modScenario.h"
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

// The start's words on a Save of the set that a stop cut short and this start completed, naming
// the entity as the workspace file does.
std::string SaveCompleted(const std::string& set) {
    const std::optional<modMapLayers::EntitySet> named = modMapLayers::EntityOfSetName(set);
    if (!named)
        return "Tessaryn was stopped while it saved the set " + set +
               ". The Save was completed at this start: the set holds what that Save wrote.";
    const std::optional<std::string> owner =
        named->kind == modMapLayers::EntitySet::Kind::Field
            ? std::nullopt
            : modINI::StoredEntityName(modMapLayers::FieldFileName(named->field));
    return "Tessaryn was stopped while it saved " +
           modMapLayers::EntityWords(named->kind, modINI::StoredEntityName(set), owner) +
           ". The Save was completed at this start: the " + modMapLayers::KindWords(named->kind) +
           " holds what that Save wrote.";
}

// What a write of a set no entity's, whose journal was kept aside after its renames had begun,
// left, told from its journal.
std::string WhatTheWriteLeft(const SetJournals::Aside& kept, const std::string& set) {
    const fs::path folder = kept.journal.parent_path();
    if (SetStamp(folder / set) == StampOfJournalSet(kept.entries, folder / set))
        return "All of its set's files had taken their places, so the set " + set + " holds what that write wrote.";
    return "Some of its files had already taken their places, so the set " + set + " holds files of two writings and "
           "may not open.";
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

Outcome CompleteCutShortWrites() {
    modScenario::LastResultsReads reads;
    return CompleteCutShortWrites(reads);
}

Outcome CompleteCutShortWrites(modScenario::LastResultsReads& reads) {
    Outcome outcome;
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
        if (const std::string notAsPlaced = modScenario::WorkingSetsNotAsPlaced(reads); !notAsPlaced.empty())
            outcome.Tell(notAsPlaced + ".\n\nLast Results is offered again once Evaluate has run.", forms::Icon::Exclamation,
                         "Tessaryn");

    std::set<std::string> held;
    // The entities' Saves whose journals were kept aside, or whose staged files lie with none.
    std::map<std::string, modSavesCutShort::Found> saves;
    const fs::path shape = modProgramFolder::ShapeFolder();
    if (!shape.empty()) {
        // A run's sets are written before its placing: a journal of one is a run never placed,
        // whose files all go below.
        const SetJournals sets = CompleteCutShortCommits(shape, IsRunSet, IsWorkspaceRename);
        outcome.ok = outcome.ok && sets.faults.empty() && sets.notKept.empty();
        for (const fs::path& base : sets.held) held.insert(base.filename().string());
        for (const std::string& fault : sets.faults)
            outcome.Tell("A shape file left half written could not be completed.\n\nError = " + fault,
                         forms::Icon::Exclamation, "GIS Error");
        for (const auto& [base, companion] : sets.completed)
            if (companion) outcome.Tell(SaveCompleted(base.filename().string()), forms::Icon::Information, "Tessaryn");
        for (const SetJournals::NotKept& left : sets.notKept) {
            // The workspace file it may have staged stays with it.
            held.insert(modINI::WorkspaceIniFile().filename().string());
            outcome.Tell(modProgramFolder::ShownPaths(
                             "The list " + left.journal.string() + " of the files a Save was putting in place " + left.why +
                             ", so nothing was done from it, but " +
                             files::FileJournal::NotPutAside(left.journal.string(), left.error) +
                             ". It stays where it is with the files it names, and is met again at each start: delete the "
                             "lists kept aside beside it that you no longer need (Delete Data in Options removes them "
                             "all). A Save of its set writes its own list in its place."),
                         forms::Icon::Exclamation, "GIS Error");
        }
        for (const SetJournals::Aside& kept : sets.setAside) {
            const std::string set = kept.journal.stem().string();
            if (modMapLayers::EntityOfSetName(set)) {
                saves[set].journal = kept;
                held.erase(set);
                continue;
            }
            const std::string left = kept.begun ? WhatTheWriteLeft(kept, set)
                                                : "The set " + set + " was left as it is.";
            outcome.Tell(modProgramFolder::ShownPaths("The list " + kept.journal.string() +
                                                      " of the files a write was putting in place " + kept.why +
                                                      ", so nothing was done from it. It was kept as " +
                                                      kept.aside.string() + ".\n\n" + left),
                         forms::Icon::Exclamation, "GIS Error");
        }
    }

    std::vector<fs::path> workspaceStaged;
    std::vector<std::string> notCleared;
    const std::string run = modScenario::RunDatabasePath().filename().string();
    auto sweep = [&](const fs::path& folder, Folder which) {
        std::vector<fs::path> strangers;
        std::error_code ec;
        for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
            std::string base;
            const std::string name = it->path().filename().string();
            if (!IsStagingName(which, name, base)) continue;
            const bool ofRun = base == run || IsRunSet(base);
            // Only a plain file can be a write's own; a link, pipe or folder goes at once, so that
            // it cannot stop this session's writes under the name.
            std::error_code kind;
            const bool plain = it->is_regular_file(kind) && !it->is_symlink(kind);
            if (plain && (held.count(base) || (ofRun && runHeld))) continue;
            // What an entity's Save, or a writing of the workspace file, staged may be all that is
            // left of it: settled below, never removed unproven.
            if (plain && which == Folder::Shape && modMapLayers::EntityOfSetName(base)) {
                saves[base].staged.push_back(it->path());
                continue;
            }
            if (plain && which == Folder::Shape && IsWorkspaceStaging(name)) {
                workspaceStaged.push_back(it->path());
                continue;
            }
            strangers.push_back(it->path());
        }
        std::sort(strangers.begin(), strangers.end());
        for (const fs::path& file : strangers)
            if (std::string told = Clear(file); !told.empty()) notCleared.push_back(told);
    };
    if (!shape.empty()) sweep(shape, Folder::Shape);
    sweep(modProgramFolder::DataFolder(), Folder::Data);
    for (auto& [set, found] : saves) std::sort(found.staged.begin(), found.staged.end());
    std::sort(workspaceStaged.begin(), workspaceStaged.end());
    modSavesCutShort::Settled settled = modSavesCutShort::Settle(saves, workspaceStaged);
    outcome.told = std::move(settled.told);
    outcome.ok = outcome.Take(std::move(settled)) && outcome.ok;
    if (!notCleared.empty()) {
        outcome.Tell("What lay at a name Tessaryn writes its files under was not its own:\n" +
                         forms::ShortList(notCleared) +
                         "\n\nLook through what was kept aside, and delete it when you no longer need it.",
                     forms::Icon::Exclamation, "Tessaryn");
    }
    return outcome;
}

}  // namespace modCutShortWrites
