#include "platform/files/FolderLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

#include "platform/files/SaveFiles.h"

namespace files {

FolderLock::FolderLock(const std::filesystem::path& folder, const std::string& fileName)
    : folder_(folder), file_(folder / fileName) {
    // Never written, the file may be opened for reading alone where the folder or the file no
    // longer lets the user write; a link is not followed, and a pipe at the name does not stall.
    constexpr int flags = O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK;
    int fd = ::open(file_.c_str(), O_RDWR | O_CREAT | flags, 0666);
    if (fd < 0 && (errno == EACCES || errno == EROFS)) {
        const int refused = errno;
        fd = ::open(file_.c_str(), O_RDONLY | flags);
        if (fd < 0) errno = refused;
    }
    if (fd < 0) {
        error_ = errno;
        return;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        error_ = errno;
        ::close(fd);
        return;
    }
    fd_ = fd;
}

FolderLock::~FolderLock() {
    if (fd_ >= 0) ::close(fd_);
}

bool FolderLock::HeldElsewhere() const { return error_ == EWOULDBLOCK; }

std::string FolderLock::Refusal(const std::string& program, const std::string& kind,
                                const std::string& variable) const {
    if (HeldElsewhere())
        return program + " is already running with the " + kind + " " + folder_.string() +
               ". Close that copy first, or set " + variable + " to start " + program + " with another folder.";
    return "Could not write " + file_.string() + ": " + DescribeWriteError(error_) + ". " + program +
           " does not start without it, as it keeps a second copy from running with the " + kind + " " +
           folder_.string() + ".";
}

}  // namespace files
