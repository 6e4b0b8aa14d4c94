#include "platform/files/FileJournal.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <xxhash.h>

#include <algorithm>
#include <cstdio>
#include <cerrno>
#include <set>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/files/SaveFiles.h"
#include "platform/files/StagingNames.h"

namespace files {
namespace {

namespace fs = std::filesystem;

constexpr const char* kHeader = "files put in place together, version 3";
// A journal an older build wrote, read for a program stopped before an update: its renames do not
// say what their new names held.
constexpr const char* kOlderHeader = "files put in place together, version 2";
constexpr std::size_t kLargest = std::size_t(1) << 20;

// XXH3's 128-bit hash as 32 hex digits: it tells a file written apart from any other found at its
// name at memory speed, which a run's database of some megabytes wants.
std::string Hex(const XXH128_hash_t& hash) {
    char text[33];
    std::snprintf(text, sizeof text, "%016llx%016llx", static_cast<unsigned long long>(hash.high64),
                  static_cast<unsigned long long>(hash.low64));
    return text;
}

// A path a journal may name: relative, each part a plain name, nothing a line or a field could
// be confused by.
bool SafePath(const fs::path& path) {
    if (path.empty() || path.is_absolute() || path.has_root_name()) return false;
    for (const fs::path& part : path) {
        const std::string name = part.string();
        if (name.empty() || name == "." || name == "..") return false;
        if (name.find_first_of(std::string("\t\n\r\0", 4)) != std::string::npos) return false;
    }
    return true;
}

std::vector<std::string> Fields(const std::string& line) {
    std::vector<std::string> fields;
    std::size_t at = 0;
    for (std::size_t tab; (tab = line.find('\t', at)) != std::string::npos; at = tab + 1)
        fields.push_back(line.substr(at, tab - at));
    fields.push_back(line.substr(at));
    return fields;
}

std::optional<std::uint64_t> Number(const std::string& text) {
    if (text.empty() || text.size() > 19 || text.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    return std::stoull(text);
}

// Reads a plain file of its own chunk by chunk, without following a link or waiting on a pipe;
// with single, a second name of another file is refused too. The error number, or 0.
template <class Chunk>
int ReadPlainFile(const fs::path& file, bool single, Chunk chunk) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return errno;
    struct stat st {};
    int error = ::fstat(fd, &st) != 0 ? errno : !S_ISREG(st.st_mode) || (single && st.st_nlink != 1) ? EINVAL : 0;
    char buffer[65536];
    while (error == 0) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) error = errno;
        if (n <= 0 || (error == 0 && !chunk(buffer, static_cast<std::size_t>(n)))) break;
    }
    ::close(fd);
    return error;
}

int StepHook(const JournalHook& hook, const fs::path& file) { return hook ? hook(file) : 0; }

// What a rename's new name held, as a journal line ends: "-" for nothing, "?" for unknown, else
// the size and digest of the file there.
std::string BeforeText(const JournalEntry& entry) {
    switch (entry.before) {
        case JournalEntry::Before::Nothing: return "-";
        case JournalEntry::Before::File: return std::to_string(entry.beforeSize) + "\t" + entry.beforeDigest;
        case JournalEntry::Before::Unknown: break;
    }
    return "?";
}

// The end of a rename's line as BeforeText writes it.
bool ReadBefore(const std::vector<std::string>& fields, JournalEntry& entry) {
    if (fields.size() == 6) {
        entry.before = fields[5] == "-" ? JournalEntry::Before::Nothing : JournalEntry::Before::Unknown;
        return fields[5] == "-" || fields[5] == "?";
    }
    const std::optional<std::uint64_t> size = Number(fields[5]);
    if (!size || fields[6].size() != 32) return false;
    entry.before = JournalEntry::Before::File;
    entry.beforeSize = *size;
    entry.beforeDigest = fields[6];
    return true;
}

// The new name's file as Write finds it before the journal is written.
void TakeBefore(const fs::path& to, JournalEntry& entry) {
    int error = 0;
    if (DigestFile(to, entry.beforeSize, entry.beforeDigest, error))
        entry.before = JournalEntry::Before::File;
    else
        entry.before = error == ENOENT ? JournalEntry::Before::Nothing : JournalEntry::Before::Unknown;
}

constexpr const char* kAside = ".damaged";
constexpr int kLastAside = 999;

// What AsidePath adds to a journal's name for the n-th kept aside under it: ".damaged", then
// ".damaged-2" and on.
std::string AsideEnding(int n) { return n == 1 ? kAside : kAside + ("-" + std::to_string(n)); }

JournalStep Failed(const fs::path& file, int error, const fs::path& to = {}) {
    return {false, false, false, file, to, DescribeWriteError(error)};
}

}  // namespace

NameHolds WhatNameHolds(const fs::path& to, const JournalEntry& entry) {
    std::uint64_t size = 0;
    std::string digest;
    int error = 0;
    if (!DigestFile(to, size, digest, error))
        return error == ENOENT && entry.before == JournalEntry::Before::Nothing ? NameHolds::Before : NameHolds::Other;
    if (size == entry.size && digest == entry.digest) return NameHolds::Written;
    const bool before =
        entry.before == JournalEntry::Before::File && size == entry.beforeSize && digest == entry.beforeDigest;
    return before ? NameHolds::Before : NameHolds::Other;
}

std::string DigestText(std::string_view bytes) { return Hex(XXH3_128bits(bytes.data(), bytes.size())); }

bool DigestFile(const fs::path& file, std::uint64_t& size, std::string& digest, int& error) {
    XXH3_state_t* hash = XXH3_createState();
    if (!hash || XXH3_128bits_reset(hash) != XXH_OK) {
        XXH3_freeState(hash);
        error = ENOMEM;
        return false;
    }
    size = 0;
    error = ReadPlainFile(file, true, [&](const char* bytes, std::size_t n) {
        XXH3_128bits_update(hash, bytes, n);
        size += n;
        return true;
    });
    if (error == 0) digest = Hex(XXH3_128bits_digest(hash));
    XXH3_freeState(hash);
    return error == 0;
}

bool SameBytes(const fs::path& a, const fs::path& b) {
    std::uint64_t size = 0, otherSize = 0;
    std::string digest, otherDigest;
    int error = 0;
    return DigestFile(a, size, digest, error) && DigestFile(b, otherSize, otherDigest, error) && size == otherSize &&
           digest == otherDigest;
}

FileJournal::FileJournal(fs::path root, fs::path file) : root_(std::move(root)), file_(std::move(file)) {}

void FileJournal::Rename(const fs::path& from, const fs::path& to) {
    JournalEntry entry;
    entry.from = from;
    entry.to = to;
    entries_.push_back(std::move(entry));
}

void FileJournal::Remove(const fs::path& file) {
    JournalEntry entry;
    entry.kind = JournalEntry::Kind::Remove;
    entry.from = file;
    entries_.push_back(std::move(entry));
}

fs::path FileJournal::StagingPath(const fs::path& file) { return StagingName(Staging::NewSet, file); }

fs::path FileJournal::AsidePath(const fs::path& file) {
    fs::path aside = file;
    aside += AsideEnding(1);
    struct stat there {};
    for (int n = 2; ::lstat(aside.c_str(), &there) == 0 && n <= kLastAside; ++n) {
        aside = file;
        aside += AsideEnding(n);
    }
    return aside;
}

std::optional<fs::path> FileJournal::PutAside(const fs::path& file, int& error) {
    for (int n = 1; n <= kLastAside; ++n) {
        fs::path aside = file;
        aside += AsideEnding(n);
        // A plain rename would replace an older journal kept aside under a name found free a moment
        // before: the kernel's refusal to replace settles it.
        if (::renameat2(AT_FDCWD, file.c_str(), AT_FDCWD, aside.c_str(), RENAME_NOREPLACE) == 0) return aside;
        // A file system without that refusal (EINVAL), or a system without the call (ENOSYS; EPERM
        // where a sandbox forbids it), gives the journal its second name the old way, which fails
        // where the name is taken as well; where the file system has no second names either, the
        // name is found free and the journal renamed to it.
        if (errno == EINVAL || errno == ENOSYS || errno == EPERM) {
            if (::link(file.c_str(), aside.c_str()) == 0) {
                if (::unlink(file.c_str()) == 0) return aside;
                error = errno;
                ::unlink(aside.c_str());
                return std::nullopt;
            }
            if (errno == EPERM || errno == ENOSYS || errno == EOPNOTSUPP) {
                struct stat there {};
                if (::lstat(aside.c_str(), &there) == 0) continue;
                if (errno == ENOENT && ::rename(file.c_str(), aside.c_str()) == 0) return aside;
            }
        }
        if (errno != EEXIST) {
            error = errno;
            return std::nullopt;
        }
    }
    error = EEXIST;
    return std::nullopt;
}

std::string FileJournal::NotPutAside(const std::string& shown, int error) {
    if (error == EEXIST)
        return "it could not be kept aside, as " + shown + AsideEnding(1) + " and every name up to " + shown +
               AsideEnding(kLastAside) + " is taken by a list kept aside before";
    return "it could not be kept aside: " + DescribeWriteError(error);
}

std::string FileJournal::KeptAsideJournal(const std::string& name) {
    const std::size_t at = name.rfind(kAside);
    if (at == std::string::npos || at == 0) return {};
    const std::string ending = name.substr(at), number = ending.substr(std::string_view(kAside).size());
    int n = 1;
    if (!number.empty()) {
        if (number.size() < 2 || number.size() > 4 || number[0] != '-' ||
            number.find_first_not_of("0123456789", 1) != std::string::npos)
            return {};
        n = std::stoi(number.substr(1));
    }
    // Only the very ending AsidePath gives: no "-1", no leading zero, nothing past the last.
    return n >= 1 && n <= kLastAside && AsideEnding(n) == ending ? name.substr(0, at) : std::string();
}

std::string FileJournal::Text() const {
    std::string lines;
    for (const JournalEntry& entry : entries_) {
        if (entry.kind == JournalEntry::Kind::Rename)
            lines += "rename\t" + entry.from.generic_string() + "\t" + entry.to.generic_string() + "\t" +
                     std::to_string(entry.size) + "\t" + entry.digest + "\t" + BeforeText(entry) + "\n";
        else
            lines += "remove\t" + entry.from.generic_string() + "\n";
    }
    const std::string body = std::string(kHeader) + "\n" + lines;
    return body + "end\t" + std::to_string(entries_.size()) + "\t" + DigestText(body) + "\n";
}

JournalStep FileJournal::Write(const JournalHook& hook) {
    for (JournalEntry& entry : entries_) {
        if (!SafePath(entry.from) || (entry.kind == JournalEntry::Kind::Rename && !SafePath(entry.to)))
            return Failed(root_ / entry.from, EINVAL);
        if (entry.kind != JournalEntry::Kind::Rename) continue;
        int error = 0;
        if (!DigestFile(root_ / entry.from, entry.size, entry.digest, error))
            return Failed(root_ / entry.from, error, root_ / entry.to);
        // A folder at a new name would stop the renames halfway: refused before anything moves.
        struct stat there {};
        if (::lstat((root_ / entry.to).c_str(), &there) == 0 && S_ISDIR(there.st_mode))
            return Failed(root_ / entry.from, EISDIR, root_ / entry.to);
        TakeBefore(root_ / entry.to, entry);
    }
    // A fault at the staging name names it: what lies there (a folder, say) is the user's to remove.
    const fs::path staging = StagingPath(file_);
    if (const int error = StepHook(hook, staging)) return Failed(staging, error);
    StagedFile staged(staging);
    if (!staged.Write(Text()) || !staged.Close()) return Failed(staging, staged.error());
    int error = StepHook(hook, file_);
    if (error == 0 && !staged.Rename(file_)) error = staged.error();
    if (error == 0) error = SyncFolder(file_.parent_path());
    if (error != 0) return Failed(file_, error);
    return {};
}

JournalStep FileJournal::Carry(bool verify, const JournalHook& hook) const {
    // Nothing changes unless each file still to be renamed is the one written (with verify) and
    // each one that has gone is found under its new name (it was renamed before). So a journal
    // naming a file that is not the one written, or one removed by anyone else, changes nothing.
    // The renames are made in order, so only the files gone before the first one still at its
    // staging name can have been renamed: one gone after it was removed. And a new name holding
    // the bytes it held before (a code page file, a set two writings share) tells nothing of a
    // rename, so only a file the rename changed counts as placed.
    struct Found {
        const JournalEntry* entry;
        bool gone = false, arrived = false, inOrder = false;
    };
    std::vector<Found> found;
    bool inOrder = true;
    for (const JournalEntry& entry : entries_) {
        if (entry.kind != JournalEntry::Kind::Rename) continue;
        const fs::path from = root_ / entry.from, to = root_ / entry.to;
        struct stat there {};
        const bool gone = ::lstat(from.c_str(), &there) != 0 && errno == ENOENT;
        inOrder = inOrder && gone;
        bool arrived = !gone && !verify;
        if (gone || verify) {
            std::uint64_t size = 0;
            std::string digest;
            int error = 0;
            arrived = DigestFile(gone ? to : from, size, digest, error) && size == entry.size && digest == entry.digest;
        }
        found.push_back({&entry, gone, arrived, inOrder});
    }
    std::vector<fs::path> placed;
    const Found* stranger = nullptr;
    for (const Found& file : found) {
        if (file.gone && file.arrived && file.inOrder && file.entry->Changes()) placed.push_back(root_ / file.entry->to);
        if (!file.arrived && !stranger) stranger = &file;
    }
    if (stranger) {
        const JournalEntry& entry = *stranger->entry;
        const fs::path from = root_ / entry.from, to = root_ / entry.to;
        JournalStep step{false, false, true, from, to, "is not the file that was written there"};
        if (stranger->gone) {
            // A later file found at its new name, which the rename changed, was renamed after this
            // one: this one had taken its new name, and what lies there now came since.
            const bool renamed = std::any_of(stranger + 1, std::as_const(found).data() + found.size(), [](const Found& later) {
                return later.gone && later.arrived && later.entry->Changes();
            });
            struct stat there {};
            const bool missing = ::lstat(to.c_str(), &there) != 0 && errno == ENOENT;
            if (renamed) {
                step.reason = "had become " + to.string() + ", which has been " + (missing ? "removed" : "changed") + " since";
                if (entry.Changes()) placed.push_back(to);
            } else if (!missing && WhatNameHolds(to, entry) == NameHolds::Before) {
                step.reason = "is gone without having become " + to.string();
            } else {
                // Gone from both names, it may have been removed before its rename or after it.
                step.reason = "is gone, and " + to.string() + ", the name it was to take, " +
                              (missing ? "is missing as well" : "holds another file");
            }
        }
        step.placed = std::move(placed);
        return step;
    }
    std::set<fs::path> folders;
    bool changed = false;
    auto failed = [&changed](const fs::path& file, int error, const fs::path& to = {}) {
        JournalStep step = Failed(file, error, to);
        step.changed = changed;
        return step;
    };
    for (const JournalEntry& entry : entries_) {
        const fs::path from = root_ / entry.from;
        struct stat there {};
        if (::lstat(from.c_str(), &there) != 0) {
            if (errno == ENOENT) continue;
            return failed(from, errno);
        }
        folders.insert(from.parent_path());
        if (entry.kind == JournalEntry::Kind::Remove) {
            int error = StepHook(hook, from);
            if (error == 0 && ::unlink(from.c_str()) != 0 && errno != ENOENT) error = errno;
            changed = changed || error == 0;
            // What the later changes bring must not come back beside a file the disk still holds.
            if (error == 0) error = SyncFolder(from.parent_path());
            if (error != 0) return failed(from, error);
            continue;
        }
        const fs::path to = root_ / entry.to;
        folders.insert(to.parent_path());
        int error = StepHook(hook, from);
        if (error == 0 && ::rename(from.c_str(), to.c_str()) != 0) error = errno;
        if (error != 0) return failed(from, error, to);
        changed = true;
    }
    for (const fs::path& folder : folders)
        if (const int error = SyncFolder(folder)) return failed(folder, error);
    // A removal the disk loses in a power cut leaves a journal whose changes are all made: found
    // again, it completes nothing and goes. So it is not synced.
    int error = StepHook(hook, file_);
    if (error == 0 && ::unlink(file_.c_str()) != 0 && errno != ENOENT) error = errno;
    if (error != 0) return failed(file_, error);
    return {};
}

JournalStep FileJournal::Land(const JournalHook& hook) {
    const JournalStep written = Write(hook);
    if (!written.ok) return written;
    JournalStep step = Carry(false, hook);
    // Unverified, the only stranger is a file gone since Write took it.
    if (step.stranger) step.reason = DescribeWriteError(ENOENT);
    // Refused before anything moved, the write is abandoned whole: nothing completes it later
    // behind a failure the user was told of.
    if (!step.ok && !step.changed && ::unlink(file_.c_str()) == 0) SyncFolder(file_.parent_path());
    step.written = step.ok || step.changed;
    return step;
}

std::optional<FileJournal> FileJournal::Read(const fs::path& root, const fs::path& file) {
    std::string text;
    bool whole = true;
    const int error = ReadPlainFile(file, false, [&](const char* bytes, std::size_t n) {
        text.append(bytes, n);
        return whole = text.size() <= kLargest;
    });
    if (error != 0 || !whole) return std::nullopt;
    const bool older = text.starts_with(std::string(kOlderHeader) + "\n");
    const std::string header = std::string(older ? kOlderHeader : kHeader) + "\n";
    if (!text.starts_with(header) || !text.ends_with("\n")) return std::nullopt;
    const std::size_t renameFields = older ? 5 : 7;
    FileJournal journal(root, file);
    for (std::size_t at = header.size(), end; at < text.size(); at = end + 1) {
        end = text.find('\n', at);
        const std::vector<std::string> fields = Fields(text.substr(at, end - at));
        if (fields[0] == "end") {
            const std::optional<std::uint64_t> count = fields.size() == 3 ? Number(fields[1]) : std::nullopt;
            if (end + 1 != text.size() || !count || *count != journal.entries_.size() ||
                fields[2] != DigestText(text.substr(0, at)))
                return std::nullopt;
            return journal;
        }
        JournalEntry entry;
        if (fields[0] == "rename" && (fields.size() == renameFields || (!older && fields.size() == 6))) {
            const std::optional<std::uint64_t> size = Number(fields[3]);
            if (!size || fields[4].size() != 32) return std::nullopt;
            entry.from = fields[1];
            entry.to = fields[2];
            entry.size = *size;
            entry.digest = fields[4];
            if (!older && !ReadBefore(fields, entry)) return std::nullopt;
        } else if (fields[0] == "remove" && fields.size() == 2) {
            entry.kind = JournalEntry::Kind::Remove;
            entry.from = fields[1];
        } else {
            return std::nullopt;
        }
        if (!SafePath(entry.from) || (entry.kind == JournalEntry::Kind::Rename && !SafePath(entry.to)))
            return std::nullopt;
        journal.entries_.push_back(std::move(entry));
    }
    return std::nullopt;
}

}  // namespace files
