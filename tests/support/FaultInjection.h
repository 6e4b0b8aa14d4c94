#pragma once
// Faults a test cannot make by itself as root: a step run in a forked child that writes under a
// file-size limit (writes past it fail with EFBIG instead of killing the child), as an
// unprivileged user (folder permissions then hold) or on a small file system of its own that
// fills (writes fail with ENOSPC). The child hands its outcome back through a pipe; the parent
// then checks what the step left on disk.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QThreadPool>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "platform/files/FileJournal.h"
#include "platform/files/SaveFiles.h"

namespace testsupport {

struct ChildLimits {
    std::optional<rlim_t> fileSizeBytes;  // RLIMIT_FSIZE, SIGXFSZ ignored
    bool unprivileged = false;            // runs as the user and group nobody (65534)
};

// A file system of the given size, empty, mounted over an existing folder for the child alone.
struct SmallDisk {
    std::filesystem::path folder;
    size_t bytes = 0;
};

// The two faults of a write that a child meets: a folder it may not write, a disk that fills.
struct WriteFault {
    const char* name;
    ChildLimits limits;
};
inline const WriteFault kWriteFaults[] = {
    {"folder the user cannot write", {std::nullopt, true}},
    {"disk full halfway (file-size limit)", {4096, false}},
};

struct StepOutcome {
    bool ok = false;
    std::string message;
};

struct ChildOutcome {
    bool finished = false;  // the child ran the step and reported back
    bool unavailable = false;  // the child could not be prepared (no small disk allowed here)
    StepOutcome step;
};

// In a new mount namespace (and a user namespace where mounting needs one), a tmpfs of the
// given size over the folder; false when the system allows neither.
inline bool MountSmallDisk(const SmallDisk& disk) {
    auto writeFile = [](const char* path, const std::string& text) {
        const int fd = ::open(path, O_WRONLY | O_CLOEXEC);
        const bool written = fd >= 0 && ::write(fd, text.data(), text.size()) == ssize_t(text.size());
        if (fd >= 0) ::close(fd);
        return written;
    };
    if (::unshare(CLONE_NEWNS) != 0) {
        const std::string uid = std::to_string(::getuid()), gid = std::to_string(::getgid());
        if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0 || !writeFile("/proc/self/setgroups", "deny") ||
            !writeFile("/proc/self/uid_map", "0 " + uid + " 1") || !writeFile("/proc/self/gid_map", "0 " + gid + " 1"))
            return false;
    }
    const std::string options = "size=" + std::to_string(disk.bytes);
    return ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
           ::mount("tmpfs", disk.folder.c_str(), "tmpfs", 0, options.c_str()) == 0;
}

// Whether every other thread of this process is asleep. A thread that runs at the fork may hold a
// lock of the allocator, which then stays held in the child for ever.
inline bool OtherThreadsAsleep() {
    const std::string self = std::to_string(::gettid());
    std::error_code error;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", error)) {
        if (task.path().filename() == self) continue;
        std::ifstream stat(task.path() / "stat");
        std::string line;
        if (!std::getline(stat, line)) continue;  // the thread has ended
        const size_t name = line.rfind(')');
        const char state = name != std::string::npos && name + 2 < line.size() ? line[name + 2] : 'R';
        if (state != 'S' && state != 'Z' && state != 'X') return false;
    }
    return true;
}

// Waits, up to ten seconds, until the other threads (the painter's thread pool among them, which
// no public call can empty) have been asleep for two looks in a row.
inline void WaitForSleepingThreads() {
    int asleep = 0;
    for (int look = 0; look < 1000 && asleep < 2; ++look) {
        asleep = OtherThreadsAsleep() ? asleep + 1 : 0;
        if (asleep < 2) ::usleep(10000);
    }
}

// Forks the process once its other threads are idle; fork's result.
inline pid_t ForkQuietly() {
    std::fflush(nullptr);
    // Only this thread lives on in the child: Qt's thread pools (the painter's among them) must
    // hold no thread at the fork, or the child waits for work that no thread will do.
    QThreadPool::globalInstance()->waitForDone();
    if (QCoreApplication* app = QCoreApplication::instance())
        for (QThreadPool* pool : app->findChildren<QThreadPool*>()) pool->waitForDone();
    WaitForSleepingThreads();
    return ::fork();
}

// RunInChild, with `prepare` run in the child before the step: when it fails, the outcome is
// unavailable and the step does not run.
inline ChildOutcome RunInPreparedChild(const ChildLimits& limits, const std::function<bool()>& prepare,
                                       const std::function<StepOutcome()>& step) {
    int fds[2];
    if (::pipe(fds) != 0) return {};
    const pid_t pid = ForkQuietly();
    if (pid < 0) return {};
    if (pid == 0) {
        ::close(fds[0]);
        bool ready = true;
        if (limits.fileSizeBytes) {
            std::signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{*limits.fileSizeBytes, *limits.fileSizeBytes};
            ready = ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
        }
        if (ready && limits.unprivileged) ready = ::setgid(65534) == 0 && ::setuid(65534) == 0;
        std::string report = "X";
        if (ready && prepare && !prepare()) {
            ready = false;
            report = "U";
        }
        if (ready) {
            const StepOutcome outcome = step();
            report = (outcome.ok ? "1" : "0") + outcome.message;
        }
        for (size_t done = 0; done < report.size();) {
            const ssize_t n = ::write(fds[1], report.data() + done, report.size() - done);
            if (n <= 0) break;
            done += size_t(n);
        }
        ::_exit(0);
    }
    ::close(fds[1]);
    // A child that hangs fails its test after five minutes instead of stopping the whole run.
    std::string report;
    char buffer[4096];
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(5);
    bool hung = false;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd ready{fds[0], POLLIN, 0};
        const int polled = left.count() > 0 ? ::poll(&ready, 1, int(left.count())) : 0;
        if (polled < 0 && errno == EINTR) continue;
        if (polled <= 0) {
            hung = true;
            break;
        }
        const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
        if (n <= 0) break;
        report.append(buffer, size_t(n));
    }
    ::close(fds[0]);
    if (hung) ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_FALSE(hung) << "the child did not finish within five minutes";
    ChildOutcome outcome;
    outcome.unavailable = report == "U";
    outcome.finished = WIFEXITED(status) && WEXITSTATUS(status) == 0 && !report.empty() && report[0] != 'X' &&
                       !outcome.unavailable;
    if (outcome.finished) outcome.step = {report[0] == '1', report.substr(1)};
    return outcome;
}

inline ChildOutcome RunInChild(const ChildLimits& limits, const std::function<StepOutcome()>& step) {
    return RunInPreparedChild(limits, nullptr, step);
}

// Runs the step in a child that the system ends, as a kill does, at its first write that takes a
// file past `bytes` (SIGXFSZ at its default action, no core file): a save killed midway.
inline ChildOutcome RunKilledAtWrite(rlim_t bytes, const std::function<StepOutcome()>& step) {
    return RunInChild({}, [&] {
        const rlimit noCore{0, 0}, size{bytes, bytes};
        ::setrlimit(RLIMIT_CORE, &noCore);
        std::signal(SIGXFSZ, SIG_DFL);
        ::setrlimit(RLIMIT_FSIZE, &size);
        return step();
    });
}

// Runs the step in a child whose folder disk.folder is a small file system of its own, empty at
// the start: writes that fill it fail as on a full disk. Unavailable where no mount is allowed.
inline ChildOutcome RunOnSmallDisk(const SmallDisk& disk, const std::function<StepOutcome()>& step) {
    return RunInPreparedChild({}, [&] { return MountSmallDisk(disk); }, step);
}

// Runs the step in a child as RunInChild does, with every message box recorded and answered
// with its first button; the outcome's message holds the boxes, "title: text" each, one a line.
inline ChildOutcome RunRecordingBoxes(const ChildLimits& limits, const std::function<bool()>& step) {
    return RunInChild(limits, [&] {
        MessageRecorder boxes;
        const bool ok = step();
        std::string told;
        for (const forms::MessageBoxCall& call : boxes.calls()) told += call.title + ": " + call.text + "\n";
        return StepOutcome{ok, told};
    });
}

// Opens a folder tree to the unprivileged child: folders can be entered and files read, and the
// folders named writable may be written. Everything stays owned by root, so a folder left out of
// `writable` refuses the child whatever its mode.
inline void OpenToOthers(const std::filesystem::path& root, const std::vector<std::filesystem::path>& writable = {}) {
    namespace fs = std::filesystem;
    fs::permissions(root, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                              fs::perms::others_read | fs::perms::others_exec);
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        if (entry.is_directory())
            fs::permissions(entry.path(), fs::perms::others_read | fs::perms::others_exec, fs::perm_options::add);
        else
            fs::permissions(entry.path(), fs::perms::others_read, fs::perm_options::add);
    }
    for (const auto& folder : writable) fs::permissions(folder, fs::perms::all, fs::perm_options::add);
}

// The files this process holds open that have been removed, one a line: a step that failed must
// leave none, or their space comes back only when the program ends.
inline std::string HeldRemovedFiles() {
    std::string held;
    std::error_code ec;
    for (std::filesystem::directory_iterator it("/proc/self/fd", ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code link;
        const std::string target = std::filesystem::read_symlink(it->path(), link).string();
        if (!link && target.ends_with(" (deleted)")) held += target + "\n";
    }
    return held;
}

// Fills the disk the file lies on with the file, until a write finds no room; false when the disk
// never filled (within 64 MiB).
inline bool FillDisk(const std::filesystem::path& file) {
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    const std::string block(4096, 'x');
    bool full = false;
    for (int i = 0; i < 16384 && !full; ++i) full = ::write(fd, block.data(), block.size()) != ssize_t(block.size());
    // The last few bytes of a page may still be free.
    while (full && ::write(fd, "x", 1) == 1) {
    }
    ::close(fd);
    return full;
}

// What a step did on a full disk and once room was made.
struct FullDiskRun {
    bool unavailable = false, finished = false;
    StepOutcome full, retried;
    std::string held;  // the removed files the process held open after the first run
};

// Runs the step in a child on a small disk of its own mounted over the folder: `prepare` lays down
// the step's inputs there, the disk is then filled, the step runs, the filler goes and the step runs
// again.
inline FullDiskRun RunOnFullDisk(const std::filesystem::path& folder, size_t bytes, const std::function<void()>& prepare,
                                 const std::function<StepOutcome()>& step) {
    const std::string separator(1, '\x1f');
    const ChildOutcome outcome = RunOnSmallDisk({folder, bytes}, [&] {
        prepare();
        if (!FillDisk(folder / "filler")) return StepOutcome{false, "the disk did not fill"};
        const StepOutcome full = step();
        const std::string held = HeldRemovedFiles();
        std::filesystem::remove(folder / "filler");
        const StepOutcome retried = step();
        return StepOutcome{true, std::string(full.ok ? "1" : "0") + full.message + separator + held + separator +
                                     (retried.ok ? "1" : "0") + retried.message};
    });
    FullDiskRun run;
    run.unavailable = outcome.unavailable;
    run.finished = outcome.finished && outcome.step.ok;
    if (!run.finished) {
        run.full.message = outcome.step.message;
        return run;
    }
    const std::string& report = outcome.step.message;
    const size_t one = report.find(separator), two = report.find(separator, one + 1);
    const std::string full = report.substr(0, one), retried = report.substr(two + 1);
    run.full = {full[0] == '1', full.substr(1)};
    run.held = report.substr(one + 1, two - one - 1);
    run.retried = {retried[0] == '1', retried.substr(1)};
    return run;
}

// What each save must do on a full disk: refuse, naming its file and saying the disk is full in
// the system's words, hold no removed file open, and succeed once room is made.
inline void ExpectFullDiskToldThenRetried(const FullDiskRun& run, const std::string& file) {
    ASSERT_TRUE(run.finished) << run.full.message;
    EXPECT_FALSE(run.full.ok);
    EXPECT_NE(run.full.message.find(file), std::string::npos) << run.full.message;
    EXPECT_NE(run.full.message.find(": " + files::DescribeWriteError(ENOSPC) + "."), std::string::npos)
        << run.full.message;
    EXPECT_EQ(run.held, "");
    EXPECT_TRUE(run.retried.ok) << run.retried.message;
}

// A journal's hook that ends the process at once, as a kill does, before the n-th change it is told
// of to a file whose name holds `marker`: with the staging mark of the files a journal renames, a
// step's outputs killed between two renames.
inline files::JournalHook KillBeforeChange(int n, std::string marker) {
    auto seen = std::make_shared<int>(0);
    return [=](const std::filesystem::path& file) {
        if (file.filename().string().find(marker) != std::string::npos && ++*seen == n) ::_exit(0);
        return 0;
    };
}

// Every file below a folder with its bytes, so a test can tell that nothing changed.
inline std::map<std::string, std::string> Snapshot(const std::filesystem::path& folder) {
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        if (entry.is_regular_file())
            files[std::filesystem::relative(entry.path(), folder).string()] = ReadFile(entry.path());
    return files;
}

// The names of the files whose bytes differ between two snapshots, or that only one holds.
inline std::vector<std::string> Changed(const std::map<std::string, std::string>& before,
                                        const std::map<std::string, std::string>& after) {
    std::vector<std::string> names;
    for (const auto& [name, bytes] : before) {
        const auto found = after.find(name);
        if (found == after.end() || found->second != bytes) names.push_back(name);
    }
    for (const auto& [name, bytes] : after)
        if (!before.count(name)) names.push_back(name);
    return names;
}

// The names of the files below a folder, relative to it.
inline std::vector<std::string> FileNames(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& [name, bytes] : Snapshot(folder)) names.push_back(name);
    return names;
}

// A database a step wrote to: whole by the engine's own check, read by the sqlite3 shell, and
// no journal left beside it once its connections are closed.
inline void ExpectSoundDatabase(const std::filesystem::path& database) {
    SCOPED_TRACE(database.string());
    EXPECT_FALSE(std::filesystem::exists(database.string() + "-journal"));
    EXPECT_EQ(Sqlite3(database, "PRAGMA integrity_check"), "ok\n");
}

// Runs the step in a child under the fault and expects it to fail with a message naming
// `named`, leaving every file below `folder` as it was: no half-written target, no temporary file.
inline void ExpectFailureLeavesFiles(const std::filesystem::path& folder, const ChildLimits& limits,
                                     const std::string& named, const std::function<StepOutcome()>& step) {
    const auto before = Snapshot(folder);
    const ChildOutcome outcome = RunInChild(limits, step);
    ASSERT_TRUE(outcome.finished);
    EXPECT_FALSE(outcome.step.ok);
    EXPECT_FALSE(outcome.step.message.empty());
    EXPECT_NE(outcome.step.message.find(named), std::string::npos) << outcome.step.message;
    // The message gives the reason in the system's words, never a library's own.
    if (limits.fileSizeBytes) {
        EXPECT_NE(outcome.step.message.find(files::DescribeWriteError(EFBIG)), std::string::npos) << outcome.step.message;
    }
    EXPECT_EQ(Snapshot(folder), before);
}

}  // namespace testsupport
