#pragma once
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// A journal of the renames and removals that put several files in place together: a shapefile
// set, a run's sets and database. It is written and synced before the first change, lists
// exactly the changes it vouches for, and goes once they are all made, so a program stopped
// anywhere leaves either the old files with no journal or a journal that completes them.
// A file to be renamed is named with its size and digest: completing from a journal found on
// disk renames only the very file that was written, never one left at its name by anyone else.
// What its new name held when the journal was written is named too, so that a file found there
// tells of a rename only where the rename changed it.
namespace files {

struct JournalEntry {
    enum class Kind { Rename, Remove };
    Kind kind = Kind::Rename;
    // Relative to the journal's root folder: the file renamed or removed, and the name it takes.
    std::filesystem::path from, to;
    std::uint64_t size = 0;
    std::string digest;
    // What the new name held when the journal was written: nothing, a file of beforeSize and
    // beforeDigest, or unknown (no plain file of its own, or a journal of the older version).
    enum class Before { Unknown, Nothing, File };
    Before before = Before::Unknown;
    std::uint64_t beforeSize = 0;
    std::string beforeDigest;

    // Whether the rename gives its new name other bytes than it held.
    bool Changes() const { return before != Before::File || beforeSize != size || beforeDigest != digest; }
};

// Called before each change on disk with the file it changes (the journal's own files included);
// an error number it gives is taken as the failure of that change. Tests stop a write anywhere
// with it.
using JournalHook = std::function<int(const std::filesystem::path&)>;

// How a step of a journal ended: the file it failed at and why, in words for a sentence's end.
struct JournalStep {
    bool ok = true;
    // Carry made a change on disk before it stopped: the journal must stay to complete them.
    bool changed = false;
    // The file no longer is the file the journal names, or has gone without reaching its new
    // name: nothing was changed, and it is not a fault of the disk. The reason then reads on from
    // "which" ("is not the file that was written there").
    bool stranger = false;
    std::filesystem::path file, to;
    std::string reason;
    // Land: the journal vouches for its files, which are then no longer the writer's to remove.
    bool written = false;
    // With stranger: the new names that files an earlier Carry renamed already hold, where the
    // rename changed what they held (a file alike in both writings tells nothing).
    std::vector<std::filesystem::path> placed = {};
    bool Begun() const { return !placed.empty(); }

    // With stranger: "names <file>, which <reason>", to follow the journal's own name.
    std::string StrangerClause() const { return "names " + file.string() + ", which " + reason; }
};

class FileJournal {
public:
    // root: the folder the entries' paths start from; file: where the journal lies.
    FileJournal(std::filesystem::path root, std::filesystem::path file);

    void Rename(const std::filesystem::path& from, const std::filesystem::path& to);
    void Remove(const std::filesystem::path& file);

    const std::filesystem::path& Root() const { return root_; }
    const std::filesystem::path& File() const { return file_; }
    const std::vector<JournalEntry>& Entries() const { return entries_; }

    // Takes the size and digest of every file to rename (and of what its new name holds), writes
    // the journal under its staging name, syncs it and renames it into place, then syncs its
    // folder: from then on the changes are completed whatever stops the program. A file to rename
    // that is missing, or whose new name is a folder, fails it, naming the file, before anything
    // is written; a failure of the journal's own writing names the staging name or the journal's
    // name, whichever it met.
    JournalStep Write(const JournalHook& hook = {});
    // Makes the changes in order (a removal is synced before the next change), syncs the folders
    // they touched and removes the journal. A file to rename that has gone counts as renamed
    // before only where its new name holds the very file written (size and digest); with verify,
    // a file still to rename must be a file of its own with the size and digest written. Either
    // check failing changes nothing: the step is a stranger's, naming the file, and the journal
    // stays. A failure tells whether any change was made before it.
    JournalStep Carry(bool verify, const JournalHook& hook = {}) const;

    // The journal at file, when it is one Write made whole: a plain file of at most 1 MiB, every
    // line in order and its closing count and digest matching, each path a relative one that
    // stays inside root. Nothing otherwise.
    static std::optional<FileJournal> Read(const std::filesystem::path& root, const std::filesystem::path& file);

    // The staging name Write uses for a journal.
    static std::filesystem::path StagingPath(const std::filesystem::path& file);
    // Where a damaged journal is kept aside: "<file>.damaged", numbered when that is taken
    // ("<file>.damaged-2" up to "<file>.damaged-999").
    static std::filesystem::path AsidePath(const std::filesystem::path& file);
    // Renames the journal at file to the first of those names that is free, never over a journal
    // kept aside before: the name it took, or nothing with the error number (EEXIST when every
    // name is taken).
    static std::optional<std::filesystem::path> PutAside(const std::filesystem::path& file, int& error);
    // Why PutAside left the journal shown as `shown` where it was, for a sentence's end: "it could
    // not be kept aside, as <shown>.damaged and every name up to ... is taken ..." for EEXIST.
    static std::string NotPutAside(const std::string& shown, int error);
    // The name of the journal that a file of that name keeps aside, as AsidePath names them
    // ("set.placing.damaged-2" gives "set.placing"); empty for any other name.
    static std::string KeptAsideJournal(const std::string& name);
    // Write, then Carry without verifying: the writer's way of putting its files in place. A
    // failure before any change removes the journal again, so the write is abandoned whole; the
    // step then names the file at fault (with the name it was to take, for a rename).
    JournalStep Land(const JournalHook& hook = {});

private:
    std::string Text() const;

    std::filesystem::path root_, file_;
    std::vector<JournalEntry> entries_;
};

// What the new name of a rename holds: the file renamed there, what it held before (nothing, for
// a name that held nothing), or another.
enum class NameHolds { Written, Before, Other };
NameHolds WhatNameHolds(const std::filesystem::path& to, const JournalEntry& entry);

// The size and digest of a plain file of its own (not a link, not a second name of another
// file); false when it is none or cannot be read.
bool DigestFile(const std::filesystem::path& file, std::uint64_t& size, std::string& digest, int& error);
// Whether two plain files of their own hold the same bytes (size and digest).
bool SameBytes(const std::filesystem::path& a, const std::filesystem::path& b);
// The digest DigestFile gives a file of these bytes.
std::string DigestText(std::string_view bytes);

}  // namespace files
