#pragma once
#include <filesystem>
#include <string>

// One running copy of a program per folder it works in. The lock is the system's lock on an open
// file of the folder (flock), which the system drops when the process ends however it ends: the
// file stays, but a copy that crashed or was killed never keeps the next one out. Nothing is read
// from the file, so no process id of an ended copy, given since to another process, can make the
// lock look held.
namespace files {

class FolderLock {
public:
    // Takes the lock on the file of the folder, made empty when missing.
    FolderLock(const std::filesystem::path& folder, const std::string& fileName);
    ~FolderLock();
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    bool Held() const { return fd_ >= 0; }
    // Another running copy holds the lock.
    bool HeldElsewhere() const;
    // Why the lock was not taken; 0 while it is held.
    int error() const { return error_; }
    const std::filesystem::path& file() const { return file_; }

    // What a program that did not get the lock tells before it ends: that it already runs with
    // the folder (kind: "program folder"; variable: the environment variable that names another),
    // or why the file could not be made.
    std::string Refusal(const std::string& program, const std::string& kind, const std::string& variable) const;

private:
    std::filesystem::path folder_, file_;
    int fd_ = -1;
    int error_ = 0;
};

}  // namespace files
