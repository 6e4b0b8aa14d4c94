#pragma once
#include <filesystem>
#include <string>
#include <vector>

#include "platform/forms/Message.h"
#include "tessaryn/storage/modINI.h"
#include "tessaryn/workspace/StepOutcome.h"
#include "tessaryn/workspace/modWorkspace.h"

// What Tessaryn could not read is kept aside before anything writes over it: copies of the files
// as they lie, in a folder of their own under Shape/Kept, so that copying them back into Shape
// gives them again byte for byte. Two writers need it: the map window's Save of an entity whose
// set could not be read when the window opened, and the start on a workspace file that could
// not be read whole. Delete Data removes the kept folders.
namespace modKeptAside {

// Shape/Kept, which holds every kept folder. It has no dot in its name, so that no set's files
// and no name Tessaryn stages its files under in Shape is ever taken for it.
std::filesystem::path KeptFolder();

// Shape/Kept/<name>, or the first of <name>-2, <name>-3, ... that is free.
std::filesystem::path NextFolder(const std::string& name);

// Makes the folder (and Shape/Kept when missing, which must be a folder, not a link) and copies
// into it each of the files that lies there, under its own name: staged, synced and renamed, the
// folders synced after. A file that is not there is passed over. Empty when all were kept, else
// the sentence naming the file and why, the new folder then removed with what it held.
std::string KeepFiles(const std::filesystem::path& folder, const std::vector<std::filesystem::path>& files);

// Removes Shape/Kept with every folder in it (a link is removed, never followed). Empty when it
// is gone, else the sentence naming it and why.
std::string RemoveKeptFolders();

// The names of what Shape/Kept holds (the kept folders), in name order; none without it.
std::vector<std::string> KeptFolderNames();

// Whether RemoveKeptFolders can remove all it would: each folder in Shape/Kept (and Shape, which
// holds it) open to this user to write and search, and none of them, nor what they hold, marked
// immutable or append-only. Empty when so, else the sentence naming the first file that could not
// be deleted and why; asked before anything is deleted, so that a kept folder is not left half
// removed.
std::string CheckKeptFoldersRemovable();

// A set the map window could not read when it opened for its entity: the set's name, why (the
// reader's sentence, which names the file) and how many drawn patches or units the workspace
// then held records of.
struct UnreadSet {
    std::string set;
    std::string why;
    int drawnRecords = 0;
};

// The set of the entity the map window opens, read by it with the sentence why.
UnreadSet NoteUnreadSet(const modWorkspace::WorkspaceState& state, const std::string& set, const std::string& why);

// The Save's question before it writes over such a set: what it replaces (the set's files, the
// records of the drawn patches or units with their count) and the folder they are first kept in.
// Yes or No, No the default.
forms::MessageBoxCall ReplaceQuestion(const modWorkspace::WorkspaceState& state, const UnreadSet& unread,
                                      const std::filesystem::path& folder);

// Keeps the set's files and the workspace file as they lie in the new folder; a failure is not
// ok and carries the box that says nothing was saved.
StepOutcome KeepSetAside(const UnreadSet& unread, const std::filesystem::path& folder);

// Before the map window's Save of an entity it creates: files at the entity's set name belong to
// nothing the workspace holds, and are kept in Shape/Kept/<set>[-N] (or found kept there
// already) before the Save writes over them, with a box that says where. Nothing there: ok
// without a word. Files that cannot be kept stop the Save.
StepOutcome KeepStrayFiles(const modWorkspace::WorkspaceState& state, const std::string& set);

// At the start, after a reading that found the workspace file missing or empty: where Shape
// holds entity sets, one box that names them (the first few) and says that they stay where they
// are and that an entity made now whose set takes one of their names keeps those files aside
// first (KeepStrayFiles). Nothing where Shape holds none.
StepOutcome TellSetsWithoutWorkspace();

// The start's keeping of a workspace file not read whole: its box, and whether the files were
// kept.
struct KeptWorkspace {
    StepOutcome told;
    bool kept = false;
};

// At the start, after a reading of the workspace file that did not take it in whole and before
// anything writes: keeps the workspace file and every entity's set in Shape (each set whose name
// modMapLayers::EntityOfSetName reads) aside in Shape/Kept/Workspace[-N], then removes from Shape
// the sets of the entities the state does not hold, so that an entity made now writes a new set
// and never over one of the old workspace. One box: the file, why it was not read whole (the
// reading's sentence and the first few of the lines it did not take), the entities not read,
// where it was kept and how to put it back. When the files could not be kept nothing is removed,
// and the box says why. A folder kept at an earlier start that holds the same workspace file and
// each set file as it lies now serves again.
KeptWorkspace KeepUnreadWorkspace(const modWorkspace::WorkspaceState& state, const modINI::ReadOutcome& read);

}  // namespace modKeptAside
