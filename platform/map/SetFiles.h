#pragma once
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace map {

// One file of a shapefile set, read whole.
struct SetFile {
    std::optional<std::filesystem::path> path;  // none when the set has no such file
    std::string bytes;
};

// The .shp, .shx and .dbf of a set, each read whole and checked against its own layout and
// against the other two before anything parses them, so that the file at fault is the one named:
// a changed byte of the index's header is the index's fault, not the shapes'.
struct SetFiles {
    SetFile shp, shx, dbf;
    int32_t shapeType = 0;  // the shape type the .shp and its index give; 0 without them
    int64_t records = 0;    // the records all three hold
    // Empty when the set may be read. Else a sentence for each file at fault (missing, unreadable,
    // damaged), each naming the file and why; one sentence names two files that disagree where
    // neither can be told to be the one at fault.
    std::string fault;
};

// Reads the set at basePath (its path without extension); each file's extension in lower case,
// else in upper case. A .dbf of no records alone is a set without shapes; one that holds records
// without a .shp lacks its shapes.
SetFiles ReadSetFiles(const std::filesystem::path& basePath);

}  // namespace map
