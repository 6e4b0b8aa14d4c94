#pragma once
#include <filesystem>
#include <string>
#include <vector>

#include "tessaryn/gis/CDBaseRecordSet.h"
#include "tessaryn/gis/ShapeFileTools.h"

// Writes one polygon shapefile set (.dbf with its .cpg, .shp, .shx) under temporary names beside
// its target and renames the four over the target's files once all are complete, so that a
// failed or abandoned write leaves the old set as it was.
//
// Use: add the fields to Table(), Create(), then per polygon a table record (AddNew,
// FieldValue, Update) and an entry of Polygons(); Commit() at the end.
class PolygonSetWriter {
public:
    // target: the set's path without extension.
    explicit PolygonSetWriter(std::filesystem::path target);
    // Removes whatever was written under the temporary names unless the set was committed.
    ~PolygonSetWriter();
    PolygonSetWriter(const PolygonSetWriter&) = delete;
    PolygonSetWriter& operator=(const PolygonSetWriter&) = delete;

    CDBaseRecordSet& Table() { return table_; }
    std::vector<ShapeFileTools::PolygonRecord>& Polygons() { return polygons_; }

    // Makes the empty attribute table under the temporary name; nothing reads it before the
    // commit, so its records are written in blocks (HoldAppends).
    bool Create();
    // Closes the table, writes the .shp and .shx from Polygons() and puts the three files in
    // place of the target's.
    bool Commit();
    // One sentence naming the file and the fault of the last step that failed.
    const std::string& Error() const { return error_; }
    // The sentence with the temporary names replaced by the target's, for the table's faults.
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
    bool committed_ = false;
    std::string error_;
};

// Ends what a program stopped inside a Commit left in the folder: a set whose .dbf has already
// taken its place gets the rest of its temporary files renamed over its own; temporary files
// whose renames had not begun are removed, the set keeping its old files. (Copies go only to a
// run's sets, which the next Evaluate discards.) Returns the sentence naming a file that could
// not be moved; empty when done.
std::string CompleteCutShortCommits(const std::filesystem::path& folder);

// Copies the set fromBase (.shp, .shx, .dbf and the .cpg when there is one, in this order) over
// the set toBase: each file goes beside its target under the temporary name first, created new
// (a file or link left there is removed, never written through), and they are renamed over the
// target's files once all are copied, so a failed copy leaves the target set as it was. A .cpg
// of the target that the source lacks goes. Returns the sentence naming the file and the fault;
// empty when the set was copied.
std::string CopyPolygonSet(const std::filesystem::path& fromBase, const std::filesystem::path& toBase);
