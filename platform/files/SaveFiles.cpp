#include "platform/files/SaveFiles.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <system_error>
#include <vector>

#include "platform/files/StagingNames.h"

namespace files {
namespace {

namespace fs = std::filesystem;

// Writes every byte; the error number when a write fails.
int WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return errno;
        // A write that takes nothing without an error number can only mean the disk is full.
        if (n == 0) return ENOSPC;
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    return 0;
}

// Flushes the file to the disk and closes it; the first error number met.
int SyncAndClose(int fd) {
    int error = ::fsync(fd) == 0 ? 0 : errno;
    if (::close(fd) != 0 && error == 0) error = errno;
    return error;
}

// Whether a process of that number runs this very program: a staging file it names may be one it
// is writing now. A process of another program has only come to bear the number of one that ended.
bool RunningCopy(long pid) {
    if (pid == ::getpid()) return false;
    if (::kill(pid_t(pid), 0) != 0 && errno != EPERM) return false;
    std::error_code ec, own;
    const fs::path exe = fs::read_symlink("/proc/" + std::to_string(pid) + "/exe", ec);
    // A process whose program cannot be read (another user's) is taken to be a copy.
    if (ec) return true;
    return exe == fs::read_symlink("/proc/self/exe", own);
}

// Removes an abandoned staging file without following it; a folder stays.
bool RemoveAbandoned(const fs::path& file, long pid) {
    struct stat there {};
    if (RunningCopy(pid) || ::lstat(file.c_str(), &there) != 0 || S_ISDIR(there.st_mode)) return false;
    return ::unlink(file.c_str()) == 0;
}

}  // namespace

fs::path StagedOutput(const fs::path& target) {
    std::error_code ec;
    const fs::path folder = target.parent_path().empty() ? fs::path(".") : target.parent_path();
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (const std::optional<long> pid = OutputStagingProcess(target, name)) RemoveAbandoned(it->path(), *pid);
    }
    return StagingName(Staging::Output, target);
}

std::vector<fs::path> RemoveAbandonedOutputs(const fs::path& folder) {
    std::vector<fs::path> removed;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const auto staged = OutputStagingOf(it->path().filename().string());
        if (staged && RemoveAbandoned(it->path(), staged->second)) removed.push_back(it->path());
    }
    return removed;
}

std::string DescribeWriteError(int error) {
    if (error == ENOSPC) return "the disk is full";
    return std::generic_category().message(error);
}

int CreateNewFile(const std::filesystem::path& path, int access) {
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) return -1;
    return ::open(path.c_str(), access | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
}

bool CreateEmptyFile(const std::filesystem::path& path, int& error) {
    return WriteNewFile(path, {}, error);
}

bool WriteNewFile(const std::filesystem::path& path, std::string_view bytes, int& error) {
    const int fd = CreateNewFile(path, O_WRONLY);
    if (fd < 0) {
        error = errno;
        return false;
    }
    error = WriteAll(fd, bytes);
    const int closed = SyncAndClose(fd);
    if (error == 0) error = closed;
    if (error != 0) ::unlink(path.c_str());
    return error == 0;
}

int SyncFolder(const std::filesystem::path& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return errno;
    return SyncAndClose(fd);
}

StagedFile::StagedFile(std::filesystem::path staging) : path_(std::move(staging)) {
    fd_ = CreateNewFile(path_, O_WRONLY);
    if (fd_ < 0) error_ = errno;
    created_ = fd_ >= 0;
}

StagedFile::~StagedFile() {
    if (fd_ >= 0) ::close(fd_);
    // Only a file this object created goes: one it could not create may be someone else's.
    if (created_ && !renamed_) ::unlink(path_.c_str());
}

bool StagedFile::Failed(int error) {
    if (error_ == 0) error_ = error;
    return false;
}

void StagedFile::TakeModeOf(const std::filesystem::path& target) {
    struct stat old {};
    if (fd_ >= 0 && ::stat(target.c_str(), &old) == 0) ::fchmod(fd_, old.st_mode & 07777);
}

bool StagedFile::Write(std::string_view bytes) {
    if (fd_ < 0) return Failed(EBADF);
    const int error = WriteAll(fd_, bytes);
    return error == 0 || Failed(error);
}

bool StagedFile::CopyFrom(const std::filesystem::path& source) {
    if (fd_ < 0) return Failed(EBADF);
    const int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return Failed(errno);
    std::vector<char> buffer(size_t(1) << 18);
    bool ok = true;
    for (;;) {
        const ssize_t n = ::read(in, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) ok = Failed(errno);
        if (n <= 0 || !Write(std::string_view(buffer.data(), static_cast<size_t>(n)))) break;
    }
    ::close(in);
    return ok && error_ == 0;
}

bool StagedFile::Close() {
    if (fd_ < 0) return error_ == 0 ? Failed(EBADF) : false;
    const int error = SyncAndClose(fd_);
    fd_ = -1;
    return error == 0 ? error_ == 0 : Failed(error);
}

bool StagedFile::Rename(const std::filesystem::path& target) {
    if (fd_ >= 0 && !Close()) return false;
    if (error_ != 0) return false;
    if (::rename(path_.c_str(), target.c_str()) != 0) return Failed(errno);
    renamed_ = true;
    return true;
}

}  // namespace files
