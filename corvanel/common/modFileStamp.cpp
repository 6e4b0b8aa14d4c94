/*
 * Reads a file's size and then its last write time without throwing, and fills both fields or
 * neither, so a failure halfway leaves just the name.
 */
#include "corvanel/common/modFileStamp.h"

namespace modFileStamp {

FileStamp StampOf(const std::string& path) {
    FileStamp stamp{path};
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(path, ec);
    if (ec) return stamp;
    const std::filesystem::file_time_type written = std::filesystem::last_write_time(path, ec);
    if (ec) return stamp;
    stamp.size = size;
    stamp.written = written;
    return stamp;
}

}  // namespace modFileStamp
