/*
 * Checks, with real processes, that a FolderLock lets one holder at a time have a folder, and that
 * a lock not obtained explains itself. A RunningCopy holds the lock on one side while the test, a
 * second copy or a child with fewer rights tries for it on the other. Each try ends in one of
 * three ways: held, held elsewhere, or the file could not be used, and the last two give different
 * refusal texts. Scopes matter throughout, as a lock lasts as long as its object.
 */
#include "platform/files/FolderLock.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <string>

#include "FaultInjection.h"
#include "RunningCopy.h"
#include "TestSupport.h"

namespace {

namespace fs = std::filesystem;
using testsupport::RunningCopy;

constexpr const char* kFile = "prog.lock";

std::string Refusal(const files::FolderLock& lock) { return lock.Refusal("Prog", "work folder", "PROG_HOME"); }

// The text expected when the lock file itself fails, as opposed to another copy holding it. It
// names the full path, so ENOENT for the folder "gone" starts with "Could not write", then
// gone/prog.lock under the test's folder, then the system's words for the error.
std::string NoLockText(const fs::path& folder, int error) {
    return "Could not write " + (folder / kFile).string() + ": " + testsupport::SystemErrorText(error) +
           ". Prog does not start without it, as it keeps a second copy from running with the work folder " +
           folder.string() + ".";
}

}  // namespace

TEST(FolderLock, KeepsOtherProcessesOutUntilItsHolderEndsHoweverItEnds) {
    testsupport::TempDir folder;
    RunningCopy first([&] { return files::FolderLock(folder.path(), kFile); });
    ASSERT_TRUE(first.Held());
    {
        const files::FolderLock second(folder.path(), kFile);
        EXPECT_FALSE(second.Held());
        EXPECT_TRUE(second.HeldElsewhere());
        EXPECT_EQ(Refusal(second), "Prog is already running with the work folder " + folder.path().string() +
                                       ". Close that copy first, or set PROG_HOME to start Prog with another folder.");
    }
    ASSERT_TRUE(first.Kill());
    EXPECT_TRUE(fs::exists(folder / kFile)) << "the killed holder's file stays";

    {
        // Held in a scope of its own so that it is given up before the last copy below tries;
        // otherwise that copy would be refused.
        const files::FolderLock next(folder.path(), kFile);
        EXPECT_TRUE(next.Held()) << "a lock left by a killed holder keeps no one out";
        // Tried while the lock above is held, which shows that a file left over from a killed
        // holder still keeps others out once it is taken again.
        RunningCopy other([&] { return files::FolderLock(folder.path(), kFile); });
        EXPECT_FALSE(other.Held());
    }
    RunningCopy afterwards([&] { return files::FolderLock(folder.path(), kFile); });
    EXPECT_TRUE(afterwards.Held()) << "a lock given up as its holder ends";
}

TEST(FolderLock, TwoFoldersAreHeldSideBySide) {
    testsupport::TempDir one, two;
    RunningCopy first([&] { return files::FolderLock(one.path(), kFile); });
    ASSERT_TRUE(first.Held());
    // Both folders use the same file name, so only the folder tells the two locks apart.
    const files::FolderLock second(two.path(), kFile);
    EXPECT_TRUE(second.Held());
}

TEST(FolderLock, AFolderWhereTheFileCannotBeMadeIsToldWithTheReason) {
    struct Case {
        const char* name;
        std::function<fs::path(const fs::path& dir)> arrange;  // gives the folder
        int error;
        // Run the attempt in a child without privileges, since root passes permission checks and
        // would never see EACCES.
        bool unprivileged;
    };
    const Case cases[] = {
        {"a folder that is not there", [](const fs::path& dir) { return dir / "gone"; }, ENOENT, false},
        {"a folder the user may not write", [](const fs::path& dir) { return dir / "shared"; }, EACCES, true},
        {"a folder at the file's name",
         [](const fs::path& dir) {
             fs::create_directories(dir / "shared" / kFile);
             return dir / "shared";
         },
         EISDIR, false},
        {"a link at the file's name to a file not there",
         [](const fs::path& dir) {
             // The link's target does not exist, so an open that followed the link could create
             // it; ELOOP is what Linux answers when told not to follow one.
             fs::create_symlink(dir / "elsewhere", dir / "shared" / kFile);
             return dir / "shared";
         },
         ELOOP, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::TempDir dir;
        fs::create_directories(dir / "shared");
        const fs::path folder = c.arrange(dir.path());
        if (c.unprivileged) {
            testsupport::OpenToOthers(dir.path());
            const testsupport::ChildOutcome outcome = testsupport::RunInChild({std::nullopt, true}, [&] {
                const files::FolderLock lock(folder, kFile);
                // The child hands back whether it held the lock and the refusal text, and the
                // parent compares both.
                return testsupport::StepOutcome{lock.Held(), Refusal(lock)};
            });
            ASSERT_TRUE(outcome.finished);
            EXPECT_FALSE(outcome.step.ok);
            EXPECT_EQ(outcome.step.message, NoLockText(folder, c.error));
        } else {
            const files::FolderLock lock(folder, kFile);
            EXPECT_FALSE(lock.Held());
            EXPECT_FALSE(lock.HeldElsewhere());
            EXPECT_EQ(Refusal(lock), NoLockText(folder, c.error));
        }
        EXPECT_FALSE(fs::exists(dir / "elsewhere")) << "nothing made through a link";
    }
}

TEST(FolderLock, AFileLeftInAFolderTheUserMayNoLongerWriteStillLocks) {
    testsupport::TempDir dir;
    const fs::path folder = dir / "shared";
    fs::create_directories(folder);
    { const files::FolderLock made(folder, kFile); }
    testsupport::OpenToOthers(dir.path());
    RunningCopy first([&] { return files::FolderLock(folder, kFile); });
    ASSERT_TRUE(first.Held());
    const testsupport::ChildOutcome outcome = testsupport::RunInChild({std::nullopt, true}, [&] {
        const files::FolderLock lock(folder, kFile);
        // Here success means being refused because another copy holds the lock, unlike the child
        // further down, where it means holding it.
        return testsupport::StepOutcome{lock.HeldElsewhere(), Refusal(lock)};
    });
    ASSERT_TRUE(outcome.finished);
    EXPECT_TRUE(outcome.step.ok) << outcome.step.message;
    // With the holder gone, the same unprivileged attempt has to succeed, which shows the earlier
    // refusal came from the lock and not from the folder's permissions.
    first.Kill();
    const testsupport::ChildOutcome alone = testsupport::RunInChild({std::nullopt, true}, [&] {
        const files::FolderLock lock(folder, kFile);
        return testsupport::StepOutcome{lock.Held(), Refusal(lock)};
    });
    ASSERT_TRUE(alone.finished);
    EXPECT_TRUE(alone.step.ok) << alone.step.message;
}
