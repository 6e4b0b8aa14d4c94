#pragma once
#include <cstdint>
#include <filesystem>
#include <string>

// What a tool's window knows of the input file it read: a file whose stamp differs from the one
// taken when it was read is read again before the window uses what the reading found.
namespace modFileStamp {

// A file as its reading found it: the name it was read by, its size and the time it was last written.
struct FileStamp {
    std::string path;
    std::uintmax_t size = 0;
    std::filesystem::file_time_type written{};
    bool operator==(const FileStamp&) const = default;
};

// The stamp of the file by that name now; size and time stay 0 where it cannot be read.
FileStamp StampOf(const std::string& path);

}  // namespace modFileStamp
