/*
 * Copies files out of Shape into folders under Shape/Kept before they are written over or removed,
 * and words the boxes that tell the user so. The copying goes through KeepFiles: a Save calls it
 * for one set, by KeepSetAside or KeepStrayFiles, and a start calls it for the whole workspace, by
 * KeepUnreadWorkspace. A fault travels as a finished sentence, the empty string meaning success,
 * and the callers go on to remove or replace originals only after that. Nothing is remembered
 * between calls: which folders exist, and which already hold the same bytes, is looked up on disk
 * each time.
 */
#include "tessaryn/storage/modKeptAside.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <map>
#include <optional>
#include <set>
#include <tuple>

#include "platform/files/FileJournal.h"
#include "platform/files/SaveFiles.h"
#include "platform/files/StagingNames.h"
#include "tessaryn/gis/PolygonSetWriter.h"
#include "tessaryn/gis/modMapLayers.h"
#include "tessaryn/storage/modINI.h"
#include "tessaryn/storage/modSetStamps.h"
#include "tessaryn/workspace/modProgramFolder.h"

namespace modKeptAside {
namespace {

namespace fs = std::filesystem;
using modMapLayers::EntitySet;

// `what` is the verb phrase that leads up to the path: "keep the files in" gives "Could not keep
// the files in <folder>: <reason>.".
std::string Failed(const std::string& what, const fs::path& file, int error) {
    return "Could not " + what + " " + file.string() + ": " + files::DescribeWriteError(error) + ".";
}

// Shape/Kept as a folder of its own: made when missing, and never a link or a file left there.
std::string MakeKeptFolder() {
    const fs::path kept = KeptFolder();
    // EEXIST is no fault yet: the name is taken, and the lstat below decides whether by a folder.
    // Making first and looking afterwards also covers a folder that appears in between.
    const bool made = ::mkdir(kept.c_str(), 0777) == 0;
    if (!made && errno != EEXIST) return Failed("make", kept, errno);
    struct stat there {};
    // lstat describes a link itself, not its target, so a link named Kept fails S_ISDIR even when
    // it leads to a folder.
    if (::lstat(kept.c_str(), &there) != 0) return Failed("read", kept, errno);
    if (!S_ISDIR(there.st_mode)) return "Could not keep files in " + kept.string() + ": it is not a folder.";
    // The entry of a new folder is stored in its parent, so the parent is what must reach the
    // disk; a folder found in place added no entry.
    if (made) files::SyncFolder(kept.parent_path());
    return {};
}

// Copies one file into the folder under its own name; a fault's sentence, empty when kept.
std::string KeepFile(const fs::path& folder, const fs::path& file) {
    const fs::path copy = folder / file.filename();
    // The bytes are written under a staging name and get the final name by the rename, which runs
    // only when the copying succeeded. A file under its own name in a kept folder is thus a
    // finished copy.
    files::StagedFile staged(files::StagingName(files::Staging::Part, copy));
    staged.TakeModeOf(file);
    if (staged.CopyFrom(file) && staged.Rename(copy)) return {};
    return "Could not keep " + file.string() + " in " + folder.string() + ": " + staged.Reason() + ".";
}

using StoredNames = std::map<std::string, std::optional<std::string>>;

// Nothing comes back both for a set without a section and for a section without a usable Name; the
// callers treat the two alike and fall back on the set's name.
std::optional<std::string> Named(const StoredNames& names, const std::string& set) {
    const auto found = names.find(set);
    return found == names.end() ? std::nullopt : found->second;
}

// The entity's words as the workspace file names it where it gives its name, else by its set.
std::string StoredWords(const EntitySet& entity, const std::string& set, const StoredNames& stored) {
    // The field's name is looked up under the field's own set: for Weed_0_1 the second lookup is
    // Field_0. Where only that one is missing, EntityWords still gets the entity's name and no
    // field name.
    const std::optional<std::string> name = Named(stored, set);
    if (!name) return "the " + modMapLayers::KindWords(entity.kind) + " of the set " + set;
    return modMapLayers::EntityWords(entity.kind, name, Named(stored, modMapLayers::FieldFileName(entity.field)));
}

// The names of every entity's set in Shape: of a shapefile, index, table or code page file of its
// own (a journal kept aside is none).
std::set<std::string> EntitySetsInShape() {
    std::set<std::string> sets;
    std::error_code ec;
    for (fs::directory_iterator it(modProgramFolder::ShapeFolderPath(), ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        // A name without one of the set extensions loses nothing here, so base equals name and it
        // is passed over. Weed_0_1.shp and Weed_0_1.dbf both give Weed_0_1, which the set holds
        // once.
        const std::string base = name.substr(0, name.size() - SetFileExtension(name).size());
        if (base != name && modMapLayers::EntityOfSetName(base)) sets.insert(base);
    }
    return sets;
}

// The sets of every entity the workspace holds.
std::vector<std::string> EntitySetsOf(const modWorkspace::WorkspaceState& state) {
    std::vector<std::string> sets;
    for (const modSetStamps::Entity& entity : modSetStamps::Entities(state)) sets.push_back(entity.set);
    return sets;
}

// Fields first, each followed by its weed maps, sprayer grids and unit sets, as the workspace file
// orders them.
bool InFileOrder(const std::string& a, const std::string& b) {
    // Both names must be entity set names, as the parsed value is used without a test. Comparing
    // numbers puts Weed_0_2 before Weed_0_10, which comparing text would turn round; among the
    // kinds of one field the order is that of the enum's values.
    auto key = [](const std::string& set) {
        const EntitySet entity = *modMapLayers::EntityOfSetName(set);
        return std::tuple(entity.field, static_cast<int>(entity.kind), entity.entity);
    };
    return key(a) < key(b);
}

// The lines as a box lists them: the first few, then how many more there are.
std::string Listed(const std::vector<std::string>& lines) {
    // The line break comes with the list, so a text that ends in a heading or colon gets no blank
    // line when there is nothing to list.
    return lines.empty() ? std::string() : "\n" + forms::ShortList(lines);
}

// Removes the set's files from Shape, a link never followed; the sentences of those left.
std::string RemoveSet(const std::string& set) {
    // A file already gone counts as removed. Each sentence starts with its own line break, so the
    // results of several sets can be joined and put at the end of a text.
    std::string left;
    for (const fs::path& file : SetFiles(modProgramFolder::ShapeFolderPath(), set))
        if (::unlink(file.c_str()) != 0 && errno != ENOENT) left += "\n" + Failed("remove", file, errno);
    return left;
}

// The entities a reading did not take in whole: those the workspace file names or whose sets lie
// in Shape that the state does not hold, and those the state holds from the file's counts alone;
// with the lines that list them, named as the file names them where it can.
struct NotRead {
    std::vector<std::string> unread, countedOnly;
    std::string lines;
};

// Joins the names from Shape, from the workspace file and from the state, then sorts each into at
// most one list. If the file holds Weed_0_1 but the reading stopped before it, the state lacks it
// and it is unread. If the file counts two fields but has only Field_0, the state holds Field_1
// without a section and it is countedOnly. A name both held and stored is in neither.
NotRead NotReadOf(const modWorkspace::WorkspaceState& state, const std::set<std::string>& sets) {
    const StoredNames stored = modINI::StoredEntities();
    std::set<std::string> named(sets);
    for (const auto& [set, name] : stored) named.insert(set);
    for (const std::string& set : EntitySetsOf(state)) named.insert(set);
    NotRead notRead;
    for (const std::string& set : named) {
        if (!modMapLayers::HoldsEntity(state, *modMapLayers::EntityOfSetName(set)))
            notRead.unread.push_back(set);
        else if (!stored.count(set))
            notRead.countedOnly.push_back(set);
    }
    // Sorts the caller's vector in place, so the removal that later goes through `unread` follows
    // the file's order too. An empty list adds no heading.
    auto list = [&](const char* heading, std::vector<std::string>& entities) {
        std::sort(entities.begin(), entities.end(), InFileOrder);
        if (entities.empty()) return;
        std::vector<std::string> words;
        for (const std::string& set : entities) words.push_back(StoredWords(*modMapLayers::EntityOfSetName(set), set, stored));
        notRead.lines += std::string("\n\n") + heading + Listed(words);
    };
    list("Tessaryn did not read:", notRead.unread);
    list("The file counts these but holds no values for them:", notRead.countedOnly);
    return notRead;
}

// Whether the file has a copy of the same bytes in the folder.
bool KeptIn(const fs::path& folder, const fs::path& file) { return files::SameBytes(file, folder / file.filename()); }

// The last of the folders Kept/<name>[-N] that holds each of the files as it lies now: what was
// kept before and has not changed since is not kept twice. Only a folder of its own in Shape/Kept,
// itself a folder of its own, counts: a link there may lead anywhere, and what it leads to may go.
std::optional<fs::path> KeptBefore(const std::string& name, const std::vector<fs::path>& files) {
    std::optional<fs::path> found;
    fs::path folder = KeptFolder() / name;
    struct stat there {};
    // Without a real folder Kept there is nothing to reuse, and the walk below would otherwise
    // pass through a link.
    if (::lstat(KeptFolder().c_str(), &there) != 0 || !S_ISDIR(there.st_mode)) return found;
    // Tries <name>, <name>-2, <name>-3 and on to the first free name, the same walk as
    // NextFolder's. It does not stop at a match, so a later folder replaces an earlier one; a gap
    // in the numbers ends it.
    for (int n = 2; ::lstat(folder.c_str(), &there) == 0; ++n) {
        if (S_ISDIR(there.st_mode) &&
            std::all_of(files.begin(), files.end(), [&](const fs::path& file) { return KeptIn(folder, file); }))
            found = folder;
        folder = KeptFolder() / (name + "-" + std::to_string(n));
    }
    return found;
}

}  // namespace

fs::path KeptFolder() { return modProgramFolder::ShapeFolderPath() / "Kept"; }

// With Weed_0_1 and Weed_0_1-2 taken the answer is Weed_0_1-3. A file or a dangling link also
// takes a name, since lstat finds it. The name is only chosen, not reserved: KeepFiles makes the
// folder and fails if it has been taken meanwhile.
fs::path NextFolder(const std::string& name) {
    fs::path folder = KeptFolder() / name;
    struct stat there {};
    for (int n = 2; ::lstat(folder.c_str(), &there) == 0; ++n) folder = KeptFolder() / (name + "-" + std::to_string(n));
    return folder;
}

std::string KeepFiles(const fs::path& folder, const std::vector<fs::path>& kept) {
    if (std::string fault = MakeKeptFolder(); !fault.empty()) return fault;
    // The folder must be new, so here an existing one is a fault. That is what lets the clean-up
    // below delete it whole: it holds only what this call put there.
    if (::mkdir(folder.c_str(), 0777) != 0) return Failed("make", folder, errno);
    std::string fault;
    for (const fs::path& file : kept) {
        struct stat there {};
        // A file that is not there has nothing to keep, such as a workspace file not yet written.
        // Other lstat failures go on to KeepFile, which gives the reason.
        if (::lstat(file.c_str(), &there) != 0 && errno == ENOENT) continue;
        if (fault = KeepFile(folder, file); !fault.empty()) break;
    }
    // The copies' entries are made durable first, then the new folder's entry in Kept. Both must
    // hold before success is reported, because the callers then let the originals be replaced or
    // removed.
    if (fault.empty())
        if (const int error = files::SyncFolder(folder); error != 0) fault = Failed("keep the files in", folder, error);
    if (fault.empty())
        if (const int error = files::SyncFolder(KeptFolder()); error != 0) fault = Failed("keep", folder, error);
    // A half-filled folder would look like a full copy to the user, so it goes. The sentence
    // returned stays that of the first fault, whatever becomes of the removal.
    if (!fault.empty()) {
        std::error_code ec;
        fs::remove_all(folder, ec);
    }
    return fault;
}

// Names every entry, whatever its type; a missing Kept, or one that is no real folder, gives none.
// Directory order is unspecified, hence the sort, which is by text: Workspace-10 comes before
// Workspace-2.
std::vector<std::string> KeptFolderNames() {
    std::vector<std::string> names;
    struct stat there {};
    if (::lstat(KeptFolder().c_str(), &there) != 0 || !S_ISDIR(there.st_mode)) return names;
    std::error_code ec;
    for (fs::directory_iterator it(KeptFolder(), ec), end; !ec && it != end; it.increment(ec))
        names.push_back(it->path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

namespace {

// Worded like the failure in RemoveKeptFolders, so the check made beforehand and the removal
// itself speak alike.
std::string CannotDelete(const fs::path& file, int error) {
    return "Could not delete " + file.string() + ": " + std::strerror(error) + ".";
}

// Marked immutable or append-only: the system keeps such a file from being removed, and such a
// folder from losing what it holds, whatever the permissions say. A link is never followed.
bool MarkedFixed(const fs::path& path) {
    // O_NONBLOCK keeps the open from waiting on a named pipe. What cannot be opened, a link among
    // it, counts as not marked, which leaves the answer to the permission checks.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    int flags = 0;
    // A file system that does not know these flags fails the call; such a file counts as not
    // marked.
    const bool read = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    ::close(fd);
    return read && (flags & (FS_IMMUTABLE_FL | FS_APPEND_FL)) != 0;
}

// The first entry below the folder (itself a real folder) that could not be removed.
std::string CheckRemovableIn(const fs::path& folder) {
    // The entries are gathered before any is examined, so the recursion holds no directory open at
    // each level, and one test of ec covers both the opening and the stepping.
    std::vector<fs::path> entries;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) entries.push_back(it->path());
    if (ec) return CannotDelete(folder, ec.value());
    // Removing an entry needs write and search rights on the folder that holds it, not on the
    // entry. AT_EACCESS asks for the effective user, by whom the removal will be judged. The errno
    // is saved at once, as the calls in MarkedFixed can change it.
    const bool open = ::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) == 0;
    const int refused = errno;
    const bool fixed = MarkedFixed(folder);
    for (const fs::path& entry : entries) {
        // Tested inside the loop, so an empty folder passes even without write permission: nothing
        // has to be taken out of it, and its own removal depends on its parent.
        if (!open) return CannotDelete(entry, refused);
        if (fixed || MarkedFixed(entry)) return CannotDelete(entry, EPERM);
        struct stat there {};
        // A link to a folder is not entered, since removing it takes away only the link.
        if (::lstat(entry.c_str(), &there) == 0 && S_ISDIR(there.st_mode))
            if (std::string fault = CheckRemovableIn(entry); !fault.empty()) return fault;
    }
    return {};
}

}  // namespace

// Removes nothing, so a refusal is found while the kept folders are still complete. It goes from
// the outside in: first whether Shape lets the entry Kept go, then what lies below it.
std::string CheckKeptFoldersRemovable() {
    const fs::path kept = KeptFolder();
    struct stat there {};
    if (::lstat(kept.c_str(), &there) != 0) return {};
    if (::faccessat(AT_FDCWD, kept.parent_path().c_str(), W_OK | X_OK, AT_EACCESS) != 0) return CannotDelete(kept, errno);
    if (MarkedFixed(kept.parent_path()) || MarkedFixed(kept)) return CannotDelete(kept, EPERM);
    // A link or plain file named Kept has no contents to check; the tests on Shape above settle
    // it.
    return S_ISDIR(there.st_mode) ? CheckRemovableIn(kept) : std::string();
}

std::string RemoveKeptFolders() {
    std::error_code ec;
    fs::remove_all(KeptFolder(), ec);
    // A folder already gone is the result wanted, so it is no failure.
    if (ec && ec != std::errc::no_such_file_or_directory)
        return "Could not delete " + KeptFolder().string() + ": " + ec.message() + ".";
    return {};
}

// Takes the count of drawn records from the state as it is now, for ReplaceQuestion to name later.
// A name that is no entity's set, or one beyond the counts, comes back with only its set and
// reason.
UnreadSet NoteUnreadSet(const modWorkspace::WorkspaceState& state, const std::string& set, const std::string& why) {
    UnreadSet unread{set, why};
    const std::optional<EntitySet> entity = modMapLayers::EntityOfSetName(set);
    const FieldRecord* field =
        entity ? modWorkspace::CountedEntry(state.Fields, state.Fields_Count, entity->field) : nullptr;
    if (!field) return unread;
    // Entry 0 is the whole field, which a Save keeps whatever the map shows.
    auto drawn = [](int16_t count) { return std::max(count - 1, 0); };
    // A WeedPatchesCount of 4 gives 3 drawn patches, and a count of 0 gives 0 rather than -1.
    // Fields and sprayer grids have no such records, so their number stays as it was initialised.
    if (entity->kind == EntitySet::Kind::Weed)
        if (const auto* weeds = modWorkspace::CountedEntry(field->Weeds, field->Weeds_Count, entity->entity))
            unread.drawnRecords = drawn(weeds->WeedPatchesCount);
    if (entity->kind == EntitySet::Kind::Unit)
        if (const auto* units = modWorkspace::CountedEntry(field->Units, field->Units_Count, entity->entity))
            unread.drawnRecords = drawn(units->UnitsPolysCount);
    return unread;
}

forms::MessageBoxCall ReplaceQuestion(const modWorkspace::WorkspaceState& state, const UnreadSet& unread,
                                      const fs::path& folder) {
    const std::optional<EntitySet> entity = modMapLayers::EntityOfSetName(unread.set);
    std::string words = "the set " + unread.set, records;
    if (entity) {
        const modMapLayers::EntityNames names = modMapLayers::NamesInWorkspace(state, *entity);
        words = modMapLayers::EntityWords(entity->kind, names.name, names.fieldName);
        // The second wording is also picked for fields and sprayer grids, but NoteUnreadSet gives
        // those no drawn records, so the test below keeps it out of their text.
        const char* drawn = entity->kind == EntitySet::Kind::Weed ? "drawn weed patches, their weed species included"
                                                                   : "drawn management units, their tactics included";
        if (unread.drawnRecords > 0)
            records = ", and puts what the map shows in the workspace file in place of the records of its " +
                      std::to_string(unread.drawnRecords) + " " + drawn;
    }
    // The words open the sentence. The cast to unsigned char is needed because toupper is
    // undefined for a negative char, which a non-ASCII byte can be.
    words[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(words[0])));
    // Shape is looked at again here, as the set may be unreadable because its files are gone; the
    // text then speaks of writing the set anew and of keeping the workspace file alone.
    const bool files = !SetFiles(modProgramFolder::ShapeFolderPath(), unread.set).empty();
    const std::string text =
        words + " opened without its shapes, as its set could not be read:\n" + unread.why + "\n\nSaving it writes " +
        (files ? "its set " + unread.set + " over the files that lie there" : "its set " + unread.set + " anew") +
        records + ".\n\nFirst Tessaryn keeps " +
        (files ? "the set's files and the workspace file as they are" : "the workspace file as it is") + " now in\n" +
        folder.string() + "\n\nTo go back to them, close Tessaryn, delete the files of " + unread.set +
        " from the folder Shape and copy the kept files there.\n\nSave anyway?";
    // No is the preset answer, so confirming the box without choosing writes nothing. The folder
    // named in the text has to be the one then given to KeepSetAside.
    return {text, "Save", forms::Buttons::YesNo, forms::Icon::Exclamation, forms::Answer::No};
}

// The workspace file is kept with the set because the Save changes both, and going back needs the
// pair. No earlier folder is searched for: the copies go to the folder the caller passes.
StepOutcome KeepSetAside(const UnreadSet& unread, const fs::path& folder) {
    std::vector<fs::path> kept = SetFiles(modProgramFolder::ShapeFolderPath(), unread.set);
    kept.push_back(modINI::WorkspaceIniFile());
    const std::string fault = KeepFiles(folder, kept);
    if (fault.empty()) return {};
    return StepFailure("Tessaryn could not keep the files of the set " + unread.set +
                           " and the workspace file aside, so nothing was saved.\n\n" + fault,
                       forms::Icon::Exclamation, "Save");
}

StepOutcome KeepStrayFiles(const modWorkspace::WorkspaceState& state, const std::string& set) {
    const std::vector<fs::path> stray = SetFiles(modProgramFolder::ShapeFolderPath(), set);
    if (stray.empty()) return {};
    const std::optional<EntitySet> entity = modMapLayers::EntityOfSetName(set);
    std::string words = "the set " + set;
    if (entity) {
        const modMapLayers::EntityNames names = modMapLayers::NamesInWorkspace(state, *entity);
        words = modMapLayers::EntityWords(entity->kind, names.name, names.fieldName);
    }
    // When the same bytes were kept earlier, that folder is named and nothing is copied; otherwise
    // a new numbered one is made. The list is not empty here, which matters as an empty one would
    // match any folder.
    const std::optional<fs::path> before = KeptBefore(set, stray);
    const fs::path folder = before ? *before : NextFolder(set);
    if (const std::string fault = before ? std::string() : KeepFiles(folder, stray); !fault.empty())
        return StepFailure("Tessaryn could not keep aside the files of the set " + set +
                               " that lie in Shape, so nothing was saved.\n\n" + fault,
                           forms::Icon::Exclamation, "Save");
    // Told in both cases, copied now or found from earlier, since `folder` is where the files are
    // either way.
    StepOutcome told;
    told.Tell("Shape holds files of the set " + set +
                  ", which belong to nothing in the workspace (a workspace file gone, or files copied there). "
                  "Saving " + words + " writes its set over them, so Tessaryn kept them as they are in\n" +
                  folder.string(),
              forms::Icon::Information, "Save");
    return told;
}

// Only tells; nothing is copied or removed here. Files whose names are taken later are kept at
// that moment by KeepStrayFiles.
StepOutcome TellSetsWithoutWorkspace() {
    const std::set<std::string> sets = EntitySetsInShape();
    if (sets.empty()) return {};
    std::vector<std::string> ordered(sets.begin(), sets.end()), words;
    std::sort(ordered.begin(), ordered.end(), InFileOrder);
    // With no workspace file to give names, the empty map makes StoredWords describe each entity
    // by its kind and set.
    for (const std::string& set : ordered) words.push_back(StoredWords(*modMapLayers::EntityOfSetName(set), set, {}));
    const fs::path ini = modINI::WorkspaceIniFile();
    std::error_code ec;
    // Only existence is tested: a file that is there is called empty without being opened, so this
    // belongs after a reading whose outcome says `empty`.
    const bool there = fs::exists(fs::symlink_status(ini, ec));
    StepOutcome told;
    told.Tell(modProgramFolder::ShownPaths(
                  "The workspace file " + ini.string() + (there ? " is empty" : " is missing") +
                  ", but the folder Shape holds shape files that no workspace file now names:" + Listed(words) +
                  "\n\nTessaryn leaves them in Shape as they are. A field, weed map, sprayer grid or management unit "
                  "set made now whose set takes one of their names first keeps the files lying there in\n" +
                  KeptFolder().string() +
                  "\n\nTo go back to the workspace they belong to, close Tessaryn and put a copy of its workspace file "
                  "in place of " + ini.string() + "."),
              forms::Icon::Exclamation, "Tessaryn");
    return told;
}

KeptWorkspace KeepUnreadWorkspace(const modWorkspace::WorkspaceState& state, const modINI::ReadOutcome& read) {
    const fs::path shape = modProgramFolder::ShapeFolderPath(), ini = modINI::WorkspaceIniFile();
    // Listed once, before anything is removed, so that the report and the copying speak of the
    // same sets.
    const std::set<std::string> sets = EntitySetsInShape();
    const NotRead notRead = NotReadOf(state, sets);
    std::string text = "The workspace file " + ini.string() + " could not be read whole. " + read.message;
    if (!read.notTaken.empty())
        text += std::string(read.message.empty() ? "" : "\n") + "It holds what Tessaryn did not take:" + Listed(read.notTaken);
    text += notRead.lines;

    // The sets of Shape are all copied, not just the unread ones, because a later Save can also
    // write over those that were read. KeptBefore asks only that a folder hold at least these
    // files: once Weed_0_2 has been removed from Shape, the fuller folder that still has it
    // matches, and no poorer copy is made.
    std::vector<fs::path> kept = {ini};
    for (const std::string& set : sets)
        for (const fs::path& file : SetFiles(shape, set)) kept.push_back(file);
    // A start after one that ended before the workspace file was written again (killed, a full
    // disk) names the folder kept then, which alone holds the sets removed from Shape then.
    const std::optional<fs::path> before = KeptBefore("Workspace", kept);
    const fs::path folder = before ? *before : NextFolder("Workspace");
    const std::string fault = before ? std::string() : KeepFiles(folder, kept);
    // Nothing has been removed at this point, so after a failed copy the originals in Shape are
    // still the complete workspace.
    if (!fault.empty()) {
        text += "\n\nTessaryn could not keep the workspace file and the shape files aside, so it left them all in "
                "Shape:\n" + fault +
                "\n\nClose Tessaryn, mend what kept them from being copied and start it again: until then Tessaryn "
                "writes nothing over the workspace file, so that nothing saved now takes the place of what it did not "
                "read: changes made to the workspace now are not saved.";
    } else {
        std::string left;
        // Runs only once the copies are on disk or were found there. Sets the state holds stay in
        // Shape, those known from counts alone included; an unread name without files there
        // removes nothing.
        for (const std::string& set : notRead.unread) left += RemoveSet(set);
        files::SyncFolder(shape);
        text += std::string("\n\nTessaryn ") + (before ? "had kept" : "kept") +
                " the workspace file and the shape files of every field, weed map, sprayer grid and management unit "
                "set" + (before ? " at an earlier start" : "") + " in\n" + folder.string() + "\n\n";
        if (!notRead.unread.empty())
            text += "The shape files of what it did not read were removed from Shape, so that nothing saved now "
                    "writes over them. ";
        // The sentences about files that could not be removed come last, each on its own line.
        // They do not make the keeping fail, as the copies exist.
        text += "To go back to that workspace, close Tessaryn and copy the files of that folder into " +
                shape.string() + "." + left;
    }
    KeptWorkspace outcome;
    // False means the workspace file must not be written over, as the text has just told the user.
    outcome.kept = fault.empty();
    outcome.told.Tell(text, forms::Icon::Exclamation, "Tessaryn");
    return outcome;
}

}  // namespace modKeptAside
