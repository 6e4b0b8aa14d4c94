/*
 * Checks that two outputs of a step are put in place together and that a placing cut short is
 * finished or reported at the next start. The fixture writes earlier versions at the targets and
 * stages new ones; PlaceTogether renames them, and a journal in the scratch folder remains if it
 * is killed on the way. CompleteCutShortPlacings then works from that folder alone. The tests
 * compare file contents, the exact message texts and what is left in both folders.
 */
#include "corvanel/common/modPlacing.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "FaultInjection.h"
#include "TestSupport.h"
#include "platform/files/SaveFiles.h"
#include "platform/files/StagingNames.h"

namespace {

namespace fs = std::filesystem;
using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;

// Two outputs of one step with their earlier versions, and the new ones staged beside them.
struct Pair : ::testing::Test {
    Pair() {
        fs::create_directories(out / "maps");
        WriteFile(first, "the earlier nine columns");
        WriteFile(second, "the earlier three columns");
        files = {Stage(first, "the new nine columns"), Stage(second, "the new three columns")};
    }

    // Writes the bytes under the staging name for the target and leaves the target alone, so the
    // constructor ends with four files: two earlier versions and two staged ones.
    static modPlacing::StagedFile Stage(const fs::path& target, const std::string& bytes) {
        const fs::path staged = files::StagingName(files::Staging::Output, target);
        WriteFile(staged, bytes);
        return {staged, target};
    }

    // Runs the placing in a child that ends, as a kill does, before the second rename.
    void KillBetweenTheRenames() {
        // Only what the child did on disk reaches the parent. It ends before its second change to
        // a name with this marker, so the first target is new, the second is still old and the
        // journal remains. The "not killed" result is reached only if the kill did not happen, and
        // then shows in the assertion below.
        const testsupport::ChildOutcome killed = testsupport::RunInChild({}, [&] {
            modPlacing::PlaceTogether(scratch.path(), "Workbooks", files, testsupport::KillBeforeChange(2, ".corvanel-"));
            return testsupport::StepOutcome{true, "not killed"};
        });
        ASSERT_FALSE(killed.finished) << killed.step.message;
        ASSERT_EQ(ReadFile(first), "the new nine columns");
        ASSERT_EQ(ReadFile(second), "the earlier three columns");
        ASSERT_TRUE(fs::exists(journal));
    }

    // Members are initialised in the order they are declared, and the paths below are built from
    // these two folders, so the folders must stay first.
    TempDir scratch, out;
    const fs::path first = out / "maps" / "field.xlsx", second = out / "maps" / "field_3col.xlsx";
    const fs::path journal = scratch / "Workbooks.placing";
    std::vector<modPlacing::StagedFile> files;
};

}  // namespace

TEST_F(Pair, PutsBothInPlaceAndLeavesNothingBehind) {
    const modPlacing::Outcome placed = modPlacing::PlaceTogether(scratch.path(), "Workbooks", files);
    ASSERT_TRUE(placed.ok) << placed.message;
    EXPECT_EQ(ReadFile(first), "the new nine columns");
    EXPECT_EQ(ReadFile(second), "the new three columns");
    // The list holds exactly the two targets, so a staged file left beside them would fail the
    // comparison.
    EXPECT_EQ(testsupport::FileNames(out.path()), (std::vector<std::string>{"maps/field.xlsx", "maps/field_3col.xlsx"}));
    EXPECT_TRUE(fs::is_empty(scratch.path()));
}

// A folder at the second name stops the placing before the first rename: nothing moves, and the
// staged files go.
TEST_F(Pair, AFailureBeforeAnyRenameLeavesBothAsTheyWere) {
    fs::remove(second);
    // A file cannot be renamed onto a folder, which is where the EISDIR in the expected message
    // comes from.
    fs::create_directory(second);
    const modPlacing::Outcome placed = modPlacing::PlaceTogether(scratch.path(), "Workbooks", files);
    EXPECT_FALSE(placed.ok);
    // Although first would be renamed first, the message names the staged file of the second
    // target, files[1], because the obstacle is found before a rename is tried.
    EXPECT_EQ(placed.message, first.string() + " and " + second.string() + " could not be put in place: " +
                                  files[1].staged.string() + ": " + files::DescribeWriteError(EISDIR) + ".");
    EXPECT_EQ(ReadFile(first), "the earlier nine columns");
    // The folder now standing at second does not appear, since FileNames lists files and not
    // folders; a staged file left behind would.
    EXPECT_EQ(testsupport::FileNames(out.path()), std::vector<std::string>{"maps/field.xlsx"});
    EXPECT_TRUE(fs::is_empty(scratch.path()));
}

TEST_F(Pair, AKillBetweenTheRenamesIsCompletedByTheNextStart) {
    KillBetweenTheRenames();
    // The call gets only the scratch folder, so the names of both outputs have to come from the
    // journal the killed child left.
    const std::vector<forms::MessageBoxCall> boxes = modPlacing::CompleteCutShortPlacings(scratch.path());
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Corvanel ended before it had put the outputs of one step in place together; they are "
                             "in place now: " + first.string() + " and " + second.string() + ".");
    EXPECT_EQ(boxes[0].icon, forms::Icon::Information);
    EXPECT_EQ(ReadFile(first), "the new nine columns");
    EXPECT_EQ(ReadFile(second), "the new three columns");
    EXPECT_TRUE(fs::is_empty(scratch.path()));
    // The first call used up the journal, so a second start finds nothing to complete and nothing
    // to tell.
    EXPECT_TRUE(modPlacing::CompleteCutShortPlacings(scratch.path()).empty()) << "told once";
}

// What the user did between the kill and the start leaves the journal nothing it can complete: the
// start says which output holds the new writing and which the earlier one, and keeps the journal
// aside so that it is told once.
TEST_F(Pair, AStartThatCannotCompleteTellsWhichOutputIsOlder) {
    // The expected texts are built once, from the names the constructor staged, while the loop
    // stages the files again. They match because StagingName gives the same name for the same
    // target within this process.
    const struct {
        const char* name;
        std::function<void(Pair&)> change;
        std::string said;
    } cases[] = {
        {"the staged three columns removed", [](Pair& p) { fs::remove(p.files[1].staged); },
         "names " + files[1].staged.string() + ", which is gone without having become " + second.string() + ". " +
             first.string() + " holds what that step wrote and " + second.string() + " is older than that step."},
        {"the staged three columns written over", [](Pair& p) { WriteFile(p.files[1].staged, "someone's edit"); },
         "names " + files[1].staged.string() + ", which is not the file that was written there. " + first.string() +
             " holds what that step wrote and " + second.string() + " is older than that step."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case ends with first already new, so both earlier versions and both staged files
        // are written again before the next kill.
        WriteFile(first, "the earlier nine columns");
        WriteFile(second, "the earlier three columns");
        files = {Stage(first, "the new nine columns"), Stage(second, "the new three columns")};
        KillBetweenTheRenames();
        c.change(*this);
        const std::vector<forms::MessageBoxCall> boxes = modPlacing::CompleteCutShortPlacings(scratch.path());
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, "Corvanel ended while it put " + first.string() + " and " + second.string() +
                                     " in place together, and the rest cannot be done: the journal " +
                                     journal.string() + " " + c.said + " The journal is kept as " + journal.string() +
                                     ".damaged.");
        EXPECT_EQ(ReadFile(first), "the new nine columns");
        EXPECT_EQ(ReadFile(second), "the earlier three columns");
        EXPECT_TRUE(modPlacing::CompleteCutShortPlacings(scratch.path()).empty()) << "told once";
        // Takes away the journal kept aside, so that the next case does not meet the one from this
        // round.
        fs::remove(journal.string() + ".damaged");
    }
}

TEST_F(Pair, ADamagedJournalIsKeptAsideAndTold) {
    // The rename line breaks off before it gives a usable pair of names, so the message can speak
    // only of the step's outputs in general and names the journal, not the targets.
    WriteFile(journal, "files put in place together, version 3\nrename\tcut short");
    const std::vector<forms::MessageBoxCall> boxes = modPlacing::CompleteCutShortPlacings(scratch.path());
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "The journal " + journal.string() +
                                 ", by which Corvanel puts the outputs of one step in place together, cannot be read, "
                                 "so the outputs of the step it was written for may be partly older than the others. "
                                 "The journal is kept as " + journal.string() + ".damaged.");
    EXPECT_EQ(testsupport::FileNames(scratch.path()), std::vector<std::string>{"Workbooks.placing.damaged"});
}

// What a copy of the program that ended was writing in the scratch folder goes at the start; a file
// whose name only looks like such a staging name is the user's and stays.
TEST(CompleteCutShortPlacings, RemovesWhatAnEndedCopyLeftInTheScratchFolder) {
    TempDir scratch;
    // The child ends at once and waitpid collects it, so its number stands for a process that has
    // ended. _exit leaves without running the exit handlers the child inherited from the test
    // program.
    const pid_t ended = ::fork();
    if (ended == 0) ::_exit(0);
    ::waitpid(ended, nullptr, 0);
    const std::string ofEnded = ".combYield.csv.corvanel-" + std::to_string(ended);
    WriteFile(scratch / ofEnded, "a record file cut short");
    // This name is made by the running test process, not by the ended child, and the file has to
    // go as well.
    WriteFile(files::StagingName(files::Staging::Output, scratch / "SummaryFile.xlsx"), "a save cut short");
    WriteFile(scratch / "PixelDataFiles.placing~new", "a journal cut short");
    // Each name misses the form of a staging name: the first has no marker, then come a letter
    // after the digits, a leading zero, no dot in front, and no file name between the dot and the
    // marker.
    const std::vector<std::string> users = {"combYield.csv", ".notes.corvanel-12a", ".notes.corvanel-012",
                                            "notes.corvanel-5", ".corvanel-5"};
    for (const std::string& name : users) WriteFile(scratch / name, "the user's");
    EXPECT_TRUE(modPlacing::CompleteCutShortPlacings(scratch.path()).empty());
    EXPECT_EQ(testsupport::FileNames(scratch.path()),
              (std::vector<std::string>{".corvanel-5", ".notes.corvanel-012", ".notes.corvanel-12a", "combYield.csv",
                                        "notes.corvanel-5"}));
}
