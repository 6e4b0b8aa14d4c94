#include "tessaryn/storage/modSavesCutShort.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <iterator>
#include <list>

#include "platform/files/FileJournal.h"
#include "platform/files/SaveFiles.h"
#include "platform/files/StagingNames.h"
#include "tessaryn/gis/modMapEdit.h"
#include "tessaryn/gis/modMapLayers.h"
#include "tessaryn/storage/modINI.h"
#include "tessaryn/storage/modKeptAside.h"
#include "tessaryn/storage/modSetStamps.h"
#include "tessaryn/workspace/modProgramFolder.h"

namespace modSavesCutShort {
namespace {

namespace fs = std::filesystem;
using files::JournalEntry;

bool IsPlainFile(const fs::path& file) {
    struct stat there {};
    return ::lstat(file.c_str(), &there) == 0 && S_ISREG(there.st_mode);
}

bool Holds(const fs::path& file, std::uint64_t size, const std::string& digest) {
    std::uint64_t found = 0;
    std::string bytes;
    int error = 0;
    return files::DigestFile(file, found, bytes, error) && found == size && bytes == digest;
}

std::string Capitalised(std::string text) {
    if (!text.empty() && text[0] >= 'a' && text[0] <= 'z') text[0] = static_cast<char>(text[0] - 'a' + 'A');
    return text;
}

fs::path Workspace() { return modINI::WorkspaceIniFile(); }

// The stamp a workspace file records for the set; nothing when it records none.
std::optional<std::string> StampIn(const fs::path& file, const std::string& set) {
    const std::map<std::string, std::string> stamps = modINI::StoredSetStamps(file);
    const auto found = stamps.find(set);
    if (found == stamps.end()) return std::nullopt;
    return found->second;
}

// One Save as the start found it, and what it holds of that Save.
struct Save {
    std::string set;
    fs::path base;  // Shape/<set>
    const Found* found = nullptr;
    // The renames and removals of its journal, kept aside or staged whole.
    std::vector<JournalEntry> entries = {};
    // The workspace files it staged.
    std::vector<fs::path> workspace = {};
    // The stamp of the set that Save wrote, by its journal or the workspace file it staged.
    std::optional<std::string> written = {};
};

// The journal a Save staged beside its set and never put in place, when it is whole.
std::vector<JournalEntry> StagedJournal(const Save& save) {
    const fs::path staged = files::FileJournal::StagingPath(SetJournalPath(save.base));
    for (const fs::path& file : save.found->staged)
        if (file == staged)
            if (const std::optional<files::FileJournal> journal = files::FileJournal::Read(save.base.parent_path(), file))
                return journal->Entries();
    return {};
}

// Whether the workspace file lies there with something in it: else a copy staged beside it may
// be all that is left of the workspace.
bool WorkspaceThere() {
    std::error_code ec;
    return IsPlainFile(Workspace()) && fs::file_size(Workspace(), ec) > 0 && !ec;
}

// Whether the workspace file staged at that name is the one the Save staged beside its set: its
// journal names it with these bytes; or it records for the set the stamp of the set's files as
// the Save staged them, or another stamp than the workspace file records (only a Save of the set
// writes it a new one).
bool StagedBy(const Save& save, const fs::path& staged, bool exactly) {
    if (!save.entries.empty()) {
        const JournalEntry& last = save.entries.back();
        if (last.kind == JournalEntry::Kind::Rename && last.from == staged.filename() &&
            last.to == Workspace().filename())
            return Holds(staged, last.size, last.digest);
    }
    const std::optional<std::string> stamp = StampIn(staged, save.set);
    if (!stamp) return false;
    return exactly ? *stamp == StagedSetStamp(save.base) : WorkspaceThere() && stamp != StampIn(Workspace(), save.set);
}

// Whether the Save changed no file: its journal shows each name holding what it held before; or,
// without one, its shapefile is still staged or cut short (its renames begin with the shapefile,
// once every file is whole); or the set holds the stamp the workspace file records for it; or it
// has no file and the workspace file does not name its entity.
bool ChangedNothing(const Save& save) {
    const fs::path folder = save.base.parent_path();
    const std::string shapefile = PolygonSetWriter::TemporaryBase(save.set).string() + ".shp";
    const bool stillWriting = std::any_of(save.found->staged.begin(), save.found->staged.end(), [&](const fs::path& file) {
        const std::string name = file.filename().string();
        return name == shapefile || name.ends_with(files::StagingName(files::Staging::Part, "").string());
    });
    if (save.entries.empty() && stillWriting) return true;
    const bool asBefore =
        !save.entries.empty() && std::all_of(save.entries.begin(), save.entries.end(), [&](const JournalEntry& entry) {
            if (entry.kind == JournalEntry::Kind::Remove) return IsPlainFile(folder / entry.from);
            return !entry.Changes() || files::WhatNameHolds(folder / entry.to, entry) == files::NameHolds::Before;
        });
    if (asBefore) return true;
    const std::optional<std::string> recorded = StampIn(Workspace(), save.set);
    if (recorded && SetStamp(save.base) == *recorded) return true;
    return SetFiles(folder, save.set).empty() && !modINI::StoredEntityName(save.set);
}

// The name a staged file of the Save is to take; nothing for a file cut short or the journal's.
std::optional<fs::path> Target(const Save& save, const fs::path& staged) {
    if (std::find(save.workspace.begin(), save.workspace.end(), staged) != save.workspace.end()) return Workspace();
    const std::string name = staged.filename().string(), extension = SetFileExtension(name);
    if (!extension.empty() && name == PolygonSetWriter::TemporaryBase(save.set).string() + extension)
        return fs::path(save.base.string() + extension);
    return std::nullopt;
}

// Where the files kept aside went, and those that could not be moved or removed.
struct Moved {
    fs::path folder;
    std::vector<std::string> kept = {};
    std::string faults = {};
};

// Moves the plain files into a new folder Shape/Kept/<name>[-N], by rename, so that no link is
// followed; a file that cannot be moved stays where it is, and the fault says so.
Moved MoveAside(const std::string& name, const std::vector<fs::path>& moved) {
    Moved result{modKeptAside::NextFolder(name)};
    if (moved.empty()) return result;
    if (const std::string fault = modKeptAside::KeepFiles(result.folder, {}); !fault.empty()) {
        result.folder.clear();
        result.faults = "\n\n" + fault + " The files stay where they are until the next start.";
        return result;
    }
    for (const fs::path& file : moved) {
        if (::rename(file.c_str(), (result.folder / file.filename()).c_str()) == 0)
            result.kept.push_back(file.filename().string());
        else
            result.faults += "\n\n" + file.string() + " could not be kept aside: " + files::DescribeWriteError(errno) +
                             ". It stays where it is until the next start.";
    }
    files::SyncFolder(result.folder);
    files::SyncFolder(modKeptAside::KeptFolder());
    files::SyncFolder(modProgramFolder::ShapeFolderPath());
    return result;
}

std::string Removed(const std::vector<fs::path>& files, std::string& faults) {
    std::vector<std::string> removed;
    for (const fs::path& file : files) {
        if (::unlink(file.c_str()) == 0 || errno == ENOENT)
            removed.push_back(file.string());
        else
            faults += "\n\n" + file.string() + " could not be removed: " + files::DescribeWriteError(errno) + ".";
    }
    return forms::InSentence(removed);
}

// What the set holds now, told from what is known of that Save; ends without a full stop.
std::string WhatTheSetHolds(const Save& save, const std::optional<std::string>& recorded, bool changedNothing) {
    const std::string shown = "its set " + save.base.string();
    const std::string now = SetStamp(save.base);
    if (SetFiles(save.base.parent_path(), save.set).empty()) return Capitalised(shown) + " has no files";
    if (changedNothing) return "The Save had changed no file: " + shown + " holds what the Save before wrote";
    if (save.written && now == *save.written) return "All of its files had taken their places, so " + shown + " holds what that Save wrote";
    if (save.found->journal && save.found->journal->begun)
        return "Some of its files had already taken their places, so " + shown + " holds files of two Saves and may not open";
    if (recorded)
        return Capitalised(shown) + " is no longer as the Save before left it" +
               (save.written ? ", nor as that Save wrote it" : "");
    return "Tessaryn cannot tell of which Save the files of " + shown + " are";
}

// What the workspace file holds beside the set, when anything is known of it; begins with ", ".
std::string WhatTheRecordsAre(const Save& save, const std::optional<std::string>& recorded) {
    if (!IsPlainFile(Workspace()))
        return ", and the workspace file " + Workspace().string() + " is missing, with the records of every entity";
    if (!WorkspaceThere()) return ", and the workspace file " + Workspace().string() + " is empty";
    const bool companion = save.found->journal && save.found->journal->companion && !save.entries.empty();
    if (companion) {
        switch (files::WhatNameHolds(Workspace(), save.entries.back())) {
            case files::NameHolds::Written: return ", and the workspace file the records that Save wrote";
            case files::NameHolds::Before: return ", but the workspace file still holds the records of the Save before";
            case files::NameHolds::Other: return ", but the workspace file holds other records than that Save wrote";
        }
    }
    if (!save.written) return {};
    if (recorded && *recorded == *save.written) return ", and the workspace file the records that Save wrote";
    return ", but the workspace file does not hold the records that Save wrote";
}

// What to do with the entity, by what Evaluate would make of it.
std::string WhatToDo(const Save& save, modMapLayers::EntitySet::Kind kind, bool marked,
                     const std::optional<std::string>& recorded) {
    if (!WorkspaceThere())
        return std::string("Tessaryn starts without it, as the workspace file is ") +
               (IsPlainFile(Workspace()) ? "empty." : "missing.");
    if (!modINI::StoredEntityName(save.set))
        return "The workspace file does not name it, so it was not saved. Add it again with <New> and Edit: its Save "
               "keeps the files lying at its set's name aside first.";
    const std::string unread = modMapEdit::SetUnreadable(save.set);
    if (!unread.empty())
        return "Its set cannot be read: " + unread +
               "\nEvaluate refuses it until it is drawn again: open it with Edit (the map window opens it without its "
               "shapes, and its Save asks first and keeps the set's files and the workspace file aside), draw it and "
               "save it.";
    if (marked || (recorded && SetStamp(save.base) != *recorded))
        return "Its records may not belong to its shapes, so Evaluate refuses it until it is saved again: open it with "
               "Edit, check " + modSetStamps::WhatToCheck(kind) + ", and save it.";
    return "If it does not show your last changes, or Evaluate refuses it, open it with Edit and save it again.";
}

// The files Save's kept files make whole once copied back under the names they were to take: the
// renames to name in the box, or nothing where they do not give that Save whole.
std::vector<std::string> CopiesBack(const Save& save, const std::vector<fs::path>& kept) {
    if (!save.written || StagedSetStamp(save.base) != *save.written) return {};
    bool records = false;
    std::vector<std::string> copies;
    for (const fs::path& file : kept) {
        const std::optional<fs::path> target = Target(save, file);
        if (!target) continue;
        records = records || *target == Workspace();
        copies.push_back(file.filename().string() + " as " + target->filename().string());
    }
    const bool recordsThere = !save.entries.empty() && save.found->journal && save.found->journal->companion &&
                              files::WhatNameHolds(Workspace(), save.entries.back()) == files::NameHolds::Written;
    if (copies.empty() || !(records || recordsThere)) return {};
    return copies;
}

StepOutcome Settle(const Save& save, bool& marked) {
    const SetJournals::Aside* journal = save.found->journal ? &*save.found->journal : nullptr;
    const std::optional<modMapLayers::EntitySet> named = modMapLayers::EntityOfSetName(save.set);
    const std::optional<std::string> name = modINI::StoredEntityName(save.set);
    const std::optional<std::string> owner =
        named->kind == modMapLayers::EntitySet::Kind::Field
            ? std::nullopt
            : modINI::StoredEntityName(modMapLayers::FieldFileName(named->field));
    const bool workspaceThere = WorkspaceThere();
    // Without the workspace file nothing says whether the entity is a new one.
    const std::string words = name || workspaceThere
                                  ? modMapLayers::EntityWords(named->kind, name, owner)
                                  : "the " + modMapLayers::KindWords(named->kind) + " of the set " + save.set;
    const std::string kind = modMapLayers::KindWords(named->kind);
    const std::optional<std::string> recorded = StampIn(Workspace(), save.set);
    // Without the workspace file the copy of it the Save staged may be all that is left of it,
    // and with the set's files it staged it gives that Save whole: nothing goes but a file whose
    // bytes lie at its name.
    const bool nothingChanged = ChangedNothing(save) && (workspaceThere || save.workspace.empty());

    std::vector<fs::path> keep, remove;
    for (const std::vector<fs::path>* files : {&save.found->staged, &save.workspace})
        for (const fs::path& file : *files) {
            const std::optional<fs::path> target = Target(save, file);
            (nothingChanged || (target && files::SameBytes(file, *target)) ? remove : keep).push_back(file);
        }
    // Read before anything moves: whether the kept files would give that Save whole.
    const std::vector<std::string> copies = nothingChanged ? std::vector<std::string>() : CopiesBack(save, keep);
    const std::string holds = nothingChanged ? std::string()
                                             : WhatTheSetHolds(save, recorded, ChangedNothing(save)) +
                                                   WhatTheRecordsAre(save, recorded) + ".";
    // Its records are not those of its set: Evaluate refuses the entity until it is saved again,
    // so that no record is taken with a shape of the other writing.
    const bool paired = recorded && SetStamp(save.base) == *recorded;
    if (!nothingChanged && name && !paired && !SetFiles(save.base.parent_path(), save.set).empty() &&
        ((journal && journal->begun && journal->companion) || !save.workspace.empty()))
        marked = modINI::MarkSaveCutShort(save.set);

    std::vector<fs::path> moved = keep;
    if (journal && !keep.empty()) moved.push_back(journal->aside);
    const Moved kept = MoveAside(save.set, moved);
    std::string faults;
    const std::string removed = Removed(remove, faults);
    faults = kept.faults + faults;

    std::string text = "Tessaryn was stopped while it saved " + words;
    if (journal) {
        text += ". The list " + journal->journal.string() + " of the files that Save was putting in place " + journal->why +
                ", so nothing was done from it.";
        if (keep.empty() || kept.folder.empty()) text += " It was kept as " + journal->aside.string() + ".";
    }
    if (nothingChanged) {
        text += journal ? " The Save had changed no file" : ", before the Save had changed a file";
        text += name             ? ". The " + kind + " holds what its previous Save wrote: open it with Edit and draw your last change again."
                : workspaceThere ? ", so it was not saved. Add it again with <New> and Edit."
                                 : ": its set " + save.base.string() + " holds what its previous Save wrote. The workspace file " +
                                       Workspace().string() + ", which held its records, is " +
                                       (IsPlainFile(Workspace()) ? "empty." : "missing.");
        if (!removed.empty()) text += " What it had staged was removed.";
    } else {
        text += std::string(journal ? "" : ".") + "\n\n" + holds;
        if (!kept.kept.empty())
            text += "\n\nThe files it had staged and not put in place were kept in " + kept.folder.string() +
                    (journal && !kept.folder.empty() ? ", with the list" : "") + ": " + forms::InSentence(kept.kept) + ".";
        if (!removed.empty())
            text += " " + Capitalised(removed) +
                    (remove.size() == 1 ? " was removed, as the name it was to take holds the same bytes."
                                        : " were removed, as the names they were to take hold the same bytes.");
        text += "\n\n" + WhatToDo(save, named->kind, marked, recorded);
        if (!copies.empty())
            text += "\n\nTo have that Save whole instead, close Tessaryn and copy the kept files into " +
                    save.base.parent_path().string() + " under the names they were to take: " + forms::InSentence(copies) + ".";
    }
    StepOutcome told;
    told.Tell(modProgramFolder::ShownPaths(text + faults), forms::Icon::Exclamation, journal ? "GIS Error" : "Tessaryn");
    return told;
}

// Workspace files staged by no Save found: one whose bytes the workspace file holds is removed,
// every other kept aside, and one box says so.
StepOutcome SettleWorkspaceFiles(const std::vector<fs::path>& staged) {
    StepOutcome told;
    std::vector<fs::path> keep, remove;
    for (const fs::path& file : staged) (files::SameBytes(file, Workspace()) ? remove : keep).push_back(file);
    std::string faults;
    Removed(remove, faults);
    if (keep.empty() && faults.empty()) return told;
    const Moved kept = MoveAside("WorkspaceStaged", keep);
    std::string text;
    if (!kept.kept.empty())
        text = "A writing of the workspace file was stopped before its new copy took the place of " +
               Workspace().string() + ". The copy was kept in " + kept.folder.string() + ": " + forms::InSentence(kept.kept) +
               ".\n\nTessaryn reads the workspace file as it is. The kept copy may hold changes made since, or be cut "
               "short: look at it, and where it holds what you want, close Tessaryn and copy it over the workspace "
               "file.";
    told.Tell(modProgramFolder::ShownPaths(text + kept.faults + faults), forms::Icon::Exclamation, "Tessaryn");
    return told;
}

}  // namespace

Settled Settle(const std::map<std::string, Found>& saves, const std::vector<fs::path>& workspaceStaged) {
    const fs::path shape = modProgramFolder::ShapeFolderPath();
    // A Save killed once every file of its set was in place left the workspace file alone staged:
    // its Save is found by the stamp that file records anew.
    std::map<std::string, Found> all = saves;
    std::list<Save> found;
    auto add = [&](const std::string& set) {
        Save save{set, shape / set, &all[set]};
        save.entries = save.found->journal ? save.found->journal->entries : StagedJournal(save);
        if (!save.entries.empty()) save.written = StampOfJournalSet(save.entries, save.base);
        found.push_back(std::move(save));
        return std::prev(found.end());
    };
    for (const auto& [set, what] : saves)
        if (modMapLayers::EntityOfSetName(set)) add(set);
    std::vector<fs::path> unclaimed;
    const std::map<std::string, std::string> recorded = modINI::StoredSetStamps(Workspace());
    for (const fs::path& file : workspaceStaged) {
        auto by = std::find_if(found.begin(), found.end(), [&](const Save& save) { return StagedBy(save, file, true); });
        if (by == found.end())
            by = std::find_if(found.begin(), found.end(), [&](const Save& save) { return StagedBy(save, file, false); });
        if (by == found.end() && WorkspaceThere()) {
            for (const auto& [set, stamp] : modINI::StoredSetStamps(file)) {
                const auto was = recorded.find(set);
                if ((was == recorded.end() || was->second != stamp) && !all.count(set)) {
                    by = add(set);
                    break;
                }
            }
        }
        if (by == found.end()) {
            unclaimed.push_back(file);
            continue;
        }
        by->workspace.push_back(file);
        if (!by->written) by->written = StampIn(file, by->set);
    }
    Settled settled;
    for (const Save& save : found) {
        bool marked = false;
        settled.ok = settled.Take(Settle(save, marked)) && settled.ok;
        settled.told.insert(save.set);
    }
    settled.Take(SettleWorkspaceFiles(unclaimed));
    return settled;
}

std::optional<LeftJournal> JournalLeftAt(const fs::path& base) {
    if (base.empty()) return std::nullopt;
    LeftJournal left{SetJournalPath(base)};
    int error = 0;
    if (!files::DigestFile(left.journal, left.size, left.digest, error)) return std::nullopt;
    return left;
}

StepOutcome TellJournalReplaced(const std::optional<LeftJournal>& left) {
    StepOutcome told;
    if (!left || Holds(left->journal, left->size, left->digest)) return told;
    told.Tell(modProgramFolder::ShownPaths(
                  left->journal.string() +
                  ", the list of the files an earlier Save was putting in place, which Tessaryn could not keep aside, "
                  "lay where this Save writes its own list: this Save wrote over it, and it is gone."),
              forms::Icon::Information, "Save");
    return told;
}

}  // namespace modSavesCutShort
