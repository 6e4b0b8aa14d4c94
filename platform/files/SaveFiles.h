#pragma once
#include <QSaveFile>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

// Writing a file so that a failed write leaves the file it replaces as it was: the bytes go to a
// staging file beside the target, which is renamed over the target once it is whole.
namespace files {

// Puts a finished QSaveFile in place only when every byte reached the disk. Qt's commit can drop
// the failure of flushing its last buffer (a full disk) and then rename a cut file over the old.
inline bool CommitWhole(QSaveFile& file) { return file.flush() && file.commit(); }

// Why a write failed, for the end of a sentence: "the disk is full" for a full disk, otherwise
// the system's text for the error number.
std::string DescribeWriteError(int error);

// Creates the file new and opens it with the access given (O_WRONLY or O_RDWR): a file or a
// symbolic link left under the name is removed first, and the name is then created exclusively,
// so nothing is ever written through a link put in its place. -1 with errno when it fails.
int CreateNewFile(const std::filesystem::path& path, int access);
// The same for a writer that opens the file by its name itself: the new file is left empty.
bool CreateEmptyFile(const std::filesystem::path& path, int& error);
// Creates the file new as CreateNewFile does and writes the bytes to the disk; a file that could
// not be written whole is removed. False with the error number when it fails.
bool WriteNewFile(const std::filesystem::path& path, std::string_view bytes, int& error);
// Flushes a folder's entries to the disk, so that the files renamed, made or removed in it stay
// so after a power cut. The error number when it fails, else 0.
int SyncFolder(const std::filesystem::path& folder);

// The name Corvanel stages the target under (its Output staging name for this process), once what
// ended copies of the program left at the target's Output staging names is removed: a file there
// whose process has ended, or is this one, is such a leftover (removed without following a link);
// one a running copy writes stays, and so does a folder, which no copy makes.
std::filesystem::path StagedOutput(const std::filesystem::path& target);
// The same sweep over every Output staging name in the folder (the scratch folder at the start);
// the names removed.
std::vector<std::filesystem::path> RemoveAbandonedOutputs(const std::filesystem::path& folder);

// A staging file, created new by CreateNewFile. It is removed when the object goes unless it was
// renamed over its target.
class StagedFile {
public:
    explicit StagedFile(std::filesystem::path staging);
    ~StagedFile();
    StagedFile(const StagedFile&) = delete;
    StagedFile& operator=(const StagedFile&) = delete;

    const std::filesystem::path& path() const { return path_; }
    // The error number of the first step that failed; 0 while every step went well.
    int error() const { return error_; }
    // DescribeWriteError of error().
    std::string Reason() const { return DescribeWriteError(error_); }

    // Gives the file the permissions of the file it is to replace, when that exists.
    void TakeModeOf(const std::filesystem::path& target);
    bool Write(std::string_view bytes);
    // Appends the whole of the source file.
    bool CopyFrom(const std::filesystem::path& source);
    // Flushes the bytes to the disk and closes the file: a file system may report a full disk
    // only here.
    bool Close();
    // Closes the file and renames it over the target.
    bool Rename(const std::filesystem::path& target);
    // Leaves the closed file where it is when the object goes: a journal now vouches for it.
    void Keep() { renamed_ = true; }

private:
    bool Failed(int error);

    std::filesystem::path path_;
    int fd_ = -1;
    int error_ = 0;
    bool created_ = false;
    bool renamed_ = false;
};

}  // namespace files
