#pragma once
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/files/FileJournal.h"
#include "platform/files/SaveFiles.h"
#include "tessaryn/gis/CDBaseRecordSet.h"
#include "tessaryn/gis/ShapeFileTools.h"

// A file written beside a set by another writer that must land with it: the set's journal puts
// it in place after the set's own files, so that after a stop anywhere both hold the new writing
// or both the old. Stage writes it under its staging name once the set's files are whole (the
// file closed), or gives the sentence naming the file and the fault.
struct SetCompanion {
    std::filesystem::path target;
    std::function<std::unique_ptr<files::StagedFile>(std::string& fault)> Stage;
};

// Writes one polygon shapefile set (.dbf with its .cpg, .shp, .shx) under temporary names beside
// its target and, once all are complete, renames the four over the target's files through the
// set's journal (SetJournalPath), so that a failed or abandoned write leaves the old set as it
// was and a program stopped among the renames has them completed at the next start.
//
// Use: add the fields to Table(), Create(), then per polygon a table record (AddNew,
// FieldValue, Update) and an entry of Polygons(); Commit() at the end.
class PolygonSetWriter {
public:
    // target: the set's path without extension.
    explicit PolygonSetWriter(std::filesystem::path target);
    // Removes whatever was written under the temporary names unless a journal vouches for it.
    ~PolygonSetWriter();
    PolygonSetWriter(const PolygonSetWriter&) = delete;
    PolygonSetWriter& operator=(const PolygonSetWriter&) = delete;

    CDBaseRecordSet& Table() { return table_; }
    std::vector<ShapeFileTools::PolygonRecord>& Polygons() { return polygons_; }

    // Makes the empty attribute table under the temporary name; nothing reads it before the
    // commit, so its records are written in blocks (HoldAppends).
    bool Create();
    // Closes the table, writes the .shp and .shx from Polygons() and puts the files in place of
    // the target's, with the companion's file when one is given (in the set's folder). The hook
    // is the journal's, called also with the companion's target before it is staged (a test
    // stops the write anywhere with it).
    bool Commit(const files::JournalHook& hook = {}, const SetCompanion* with = nullptr);
    // One sentence naming the file and the fault of the last step that failed: the temporary
    // file's own name where a step failed at it.
    const std::string& Error() const { return error_; }
    // The sentence with the temporary names replaced by the target's, for the faults of the
    // table's records.
    std::string Named(std::string sentence) const;

    // The temporary base path used for a target.
    static std::filesystem::path TemporaryBase(const std::filesystem::path& target);

private:
    bool Fail(std::string message);
    void RemoveTemporary();

    std::filesystem::path target_;
    std::filesystem::path temporary_;
    CDBaseRecordSet table_;
    std::vector<ShapeFileTools::PolygonRecord> polygons_;
    bool journaled_ = false;
    std::string error_;
};

// The journal of a write of the set base: "<base>.placing" beside it.
std::filesystem::path SetJournalPath(const std::filesystem::path& base);
// The set whose journal a file of that name is ("Weed_0_1.placing" gives "Weed_0_1"); empty for
// a name that is no set journal's.
std::string SetOfJournal(const std::string& name);

// What the completion of the sets' journals in a folder met.
struct SetJournals {
    // Sets whose journals were completed; companion, when the journal put a companion's file in
    // place with the set.
    struct Completed {
        std::filesystem::path base;
        bool companion = false;
    };
    std::vector<Completed> completed;
    // One sentence per set whose files could not be moved; its journal stays for the next try.
    std::vector<std::string> faults;
    // Journals that were no whole journal, or named a file that was not the one written (or that
    // had gone without reaching its new name): each kept aside, nothing done from it.
    struct Aside {
        std::filesystem::path journal, aside;
        // Why, reading on from the journal's name: "is damaged", "names ..., which ...".
        std::string why;
        // Some of its files had already taken their places: the set holds files of two writings.
        bool begun = false;
        // It would have put a companion's file in place with the set.
        bool companion = false;
        // Its renames and removals, when it was a whole journal.
        std::vector<files::JournalEntry> entries = {};
    };
    std::vector<Aside> setAside;
    // Journals that were to be kept aside and could not be (every name taken, say): each stays
    // where it is, the files it names with it, and is met again at the next start.
    struct NotKept {
        std::filesystem::path journal;
        std::string why;
        int error = 0;
    };
    std::vector<NotKept> notKept;
    // The bases of the sets whose journals were met, pending or kept aside: their temporary
    // files are left for the user's eyes at this start.
    std::vector<std::filesystem::path> held;
};

// Ends what a program stopped inside a Commit or a copy left in the folder: every set journal
// that is whole has its renames completed, each file checked to be the one written; a damaged
// journal is kept aside and nothing is moved. Temporary files no journal vouches for are not
// touched here (the start-up clears them), nor the journals of the sets skip names (the
// start-up clears a run never placed whole, its sets' journals with it). A journal may end with
// the rename of a companion's file that companion accepts (its staging name and its name).
SetJournals CompleteCutShortCommits(const std::filesystem::path& folder,
                                    const std::function<bool(const std::string& set)>& skip = {},
                                    const std::function<bool(const files::JournalEntry& rename)>& companion = {});

// The extension of a set's file (".shp", ".shx", ".dbf", ".cpg") that ends the name; empty when
// it has none of them.
std::string SetFileExtension(const std::string& name);

// The stamp of what a set holds: one digest over the extension, size and digest of each of its
// files (.shp, .shx, .dbf, .cpg) that is there, so that a file changed, added or gone gives
// another stamp. Empty when a file there cannot be read; fault then names it and the reason.
std::string SetStamp(const std::filesystem::path& base, std::string* fault = nullptr);
// The stamp the set base would hold with each of its files taken from the set's temporary name
// where one lies there: what a write's staged files and the files it had renamed already make
// together. Empty when a file cannot be read.
std::string StagedSetStamp(const std::filesystem::path& base);
// The stamp the set base holds once every rename of the journal's entries is made: the files
// they rename over its files (a .cpg they remove, or do not name, is not there).
std::string StampOfJournalSet(const std::vector<files::JournalEntry>& entries, const std::filesystem::path& base);
// The files of the set base in the folder: every file named base & "." & an extension, so that a
// file a writer adds beside the four goes with them; the set's journal is none of them.
std::vector<std::filesystem::path> SetFiles(const std::filesystem::path& folder, const std::string& base);

// Copies the set fromBase (.shp, .shx, .dbf and the .cpg when there is one) over the set toBase:
// each file goes beside its target under the temporary name first, created new (a file or link
// left there is removed, never written through), and once all are copied the set's journal puts
// them in place of the target's files, so a failed copy leaves the target set as it was. A .cpg
// of the target that the source lacks goes. Returns the sentence naming the file and the fault;
// empty when the set was copied.
std::string CopyPolygonSet(const std::filesystem::path& fromBase, const std::filesystem::path& toBase,
                           const files::JournalHook& hook = {});
