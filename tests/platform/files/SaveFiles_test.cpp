/*
 * Exercises writing a file under a staging name and renaming it over its target, in real temporary
 * folders. The first two tests take a StagedFile through write or copy and, in the first, a
 * rename, then look at the target, the staging name and any bystander file once the object is out
 * of scope. The last test forks real processes, so that StagedOutput meets staging names carrying
 * the id of an ended process and of a running one.
 */
#include "platform/files/SaveFiles.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <string>

#include "TestSupport.h"
#include "platform/files/StagingNames.h"

namespace {

namespace fs = std::filesystem;
using testsupport::ReadFile;
using testsupport::WriteFile;

// What an earlier writer, or someone else, may have left under a staging name.
struct Leftover {
    const char* name;
    std::function<void(const fs::path& staging, const fs::path& outside)> leave;
};

// Each entry expects the staging path to be free when it is called, since create_symlink fails on
// a name that exists. The rename at the end of a round frees it for the next.
const Leftover kLeftovers[] = {
    {"nothing", [](const fs::path&, const fs::path&) {}},
    {"an older, longer file", [](const fs::path& staging, const fs::path&) { WriteFile(staging, std::string(5000, 'x')); }},
    {"a link to a file outside the folder",
     [](const fs::path& staging, const fs::path& outside) { fs::create_symlink(outside, staging); }},
    {"a link to nowhere",
     [](const fs::path& staging, const fs::path& outside) { fs::create_symlink(outside.parent_path() / "nowhere", staging); }},
    {"a link to a folder outside",
     [](const fs::path& staging, const fs::path& outside) { fs::create_symlink(outside.parent_path(), staging); }},
};

}  // namespace

TEST(StagedFile, IsMadeNewWhateverLiesUnderItsNameAndNeverWritesThroughALink) {
    testsupport::TempDir dir;
    const fs::path folder = dir / "folder", outside = dir / "outside.txt";
    const fs::path source = dir / "source.bin", target = folder / "target.bin", staging = folder / "target.bin~new";
    fs::create_directories(folder);
    // The length of 12 keeps the zero byte in the middle: 6 letters, the zero, 5 letters. Without
    // it the string would end after "copied", and a copy that stops at a zero byte would pass.
    WriteFile(source, std::string("copied\0bytes", 12));
    for (const bool copying : {false, true}) {
        for (const Leftover& leftover : kLeftovers) {
            SCOPED_TRACE(std::string(copying ? "copy, " : "write, ") + leftover.name);
            // Both files are written afresh in each round, so no round can pass on what the one
            // before it left.
            WriteFile(outside, "someone else's file");
            WriteFile(target, "the old target");
            leftover.leave(staging, outside);
            {
                // The object has a block of its own so that its destructor has run before the
                // checks on the folder below.
                files::StagedFile staged(staging);
                ASSERT_EQ(staged.error(), 0) << staged.Reason();
                EXPECT_TRUE(copying ? staged.CopyFrom(source) : staged.Write("written"));
                EXPECT_TRUE(staged.Rename(target)) << staged.Reason();
            }
            EXPECT_TRUE(ReadFile(outside) == "someone else's file") << "written through the link";
            // The link to nowhere points at this path, because outside lies directly in dir.
            // Opening that link for writing with creation would make the file here.
            EXPECT_FALSE(fs::exists(dir / "nowhere"));
            EXPECT_FALSE(fs::is_symlink(target));
            EXPECT_EQ(ReadFile(target), copying ? ReadFile(source) : "written");
            // symlink_status looks at the name itself. Plain exists would follow a dangling link
            // and report false although the link was still there.
            EXPECT_FALSE(fs::exists(fs::symlink_status(staging)));
        }
    }
}

TEST(StagedFile, AFailedOrAbandonedWriteLeavesTheTargetAndNoStagingFile) {
    testsupport::TempDir dir;
    const fs::path target = dir / "target.bin", staging = dir / "target.bin~new";
    struct Case {
        const char* name;
        std::function<void()> arrange;
        std::function<bool(files::StagedFile&)> write;  // false: the write failed
        int error;                                       // error() after the failure; 0 for none
        bool stagingStays;                               // what lies under the staging name is not the writer's
    };
    // The folder case has to come last: the check after the loop reads inside.txt, which the
    // remove_all at the start of a further round would delete.
    const Case cases[] = {
        {"abandoned before its rename", [] {}, [](files::StagedFile& f) { return f.Write("half"); }, 0, false},
        {"a source that is not there", [] {},
         [&](files::StagedFile& f) { return f.CopyFrom(dir / "missing.bin"); }, ENOENT, false},
        {"a folder of files under the staging name",
         [&] {
             fs::create_directories(staging);
             WriteFile(staging / "inside.txt", "kept");
         },
         [](files::StagedFile& f) { return f.Write("never"); }, EISDIR, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(staging);
        WriteFile(target, "the old target");
        c.arrange();
        {
            files::StagedFile staged(staging);
            // Rename is never called here, so the target must keep its text in the first case too,
            // where the write succeeds and the staging file goes when the object does.
            const bool written = c.write(staged);
            EXPECT_EQ(written, c.error == 0);
            EXPECT_EQ(staged.error(), c.error);
            EXPECT_EQ(staged.Reason(), testsupport::SystemErrorText(c.error));
        }
        EXPECT_EQ(ReadFile(target), "the old target");
        EXPECT_EQ(fs::exists(staging), c.stagingStays);
    }
    EXPECT_EQ(ReadFile(staging / "inside.txt"), "kept");
}

TEST(DescribeWriteError, SaysTheDiskIsFullAndGivesTheSystemsTextOtherwise) {
    EXPECT_EQ(files::DescribeWriteError(ENOSPC), "the disk is full");
    for (const int error : {EACCES, EIO, EFBIG}) EXPECT_EQ(files::DescribeWriteError(error), testsupport::SystemErrorText(error));
}

// What a copy that ended left at a target's staging names goes when the target is written again;
// what a running copy is writing stays, and so does a user's file whose name is no staging name
// of that target.
TEST(StagedOutput, RemovesWhatAnEndedCopyLeftAtTheTargetsStagingNames) {
    testsupport::TempDir dir, elsewhere;
    const fs::path target = dir / "grid.xlsx";
    const pid_t ended = ::fork();
    // _exit skips the exit handlers and stream buffers inherited from the test program. The parent
    // then reaps the child, because an unreaped one still holds its process id and would look
    // alive.
    if (ended == 0) ::_exit(0);
    ::waitpid(ended, nullptr, 0);
    // A copy of this program still running: it waits until its pipe closes.
    int wait[2];
    ASSERT_EQ(::pipe(wait), 0);
    const pid_t running = ::fork();
    if (running == 0) {
        ::close(wait[1]);
        char byte;
        // The child has closed its own copy of the write end, or the pipe would never reach its
        // end for it. read returns 0 once the parent closes the other copy; a signal's EINTR just
        // repeats the wait.
        while (::read(wait[0], &byte, 1) < 0 && errno == EINTR) {
        }
        ::_exit(0);
    }
    ::close(wait[0]);
    auto at = [&](pid_t pid) { return dir / (".grid.xlsx.corvanel-" + std::to_string(pid)); };
    WriteFile(at(ended), "a save cut short");
    WriteFile(elsewhere / "notes.txt", "someone else's file");
    // A number this far above a real id is beyond what Linux hands out, so no process answers to
    // it. The link must go while the file it points to keeps its text.
    fs::create_symlink(elsewhere / "notes.txt", dir / (".grid.xlsx.corvanel-" + std::to_string(ended + 100000000)));
    WriteFile(at(running), "a save going on");
    fs::create_directory(dir / (".grid.xlsx.corvanel-" + std::to_string(ended + 200000000)));
    // Near misses of the pattern: no number, a leading zero, another target's name, no leading
    // dot, and text after the number.
    const std::vector<std::string> users = {".grid.xlsx.corvanel-", ".grid.xlsx.corvanel-07", ".grid.xls.corvanel-1",
                                            "grid.xlsx.corvanel-1", ".grid.xlsx.corvanel-1.bak"};
    for (const std::string& name : users) WriteFile(dir / name, "the user's");

    // This must run while the second child still waits on its pipe; once that child is reaped, its
    // id no longer belongs to a live process.
    EXPECT_EQ(files::StagedOutput(target), files::StagingName(files::Staging::Output, target));
    ::close(wait[1]);
    ::waitpid(running, nullptr, 0);
    EXPECT_FALSE(fs::exists(fs::symlink_status(at(ended))));
    EXPECT_EQ(ReadFile(elsewhere / "notes.txt"), "someone else's file");
    EXPECT_EQ(ReadFile(at(running)), "a save going on");
    EXPECT_TRUE(fs::is_directory(dir / (".grid.xlsx.corvanel-" + std::to_string(ended + 200000000))));
    for (const std::string& name : users) EXPECT_EQ(ReadFile(dir / name), "the user's") << name;
    size_t left = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(dir.path())) ++left;
    // Seven entries remain: the five user files, the running copy's file and the directory. The
    // count also shows that asking for the name creates nothing.
    EXPECT_EQ(left, users.size() + 2);
}
