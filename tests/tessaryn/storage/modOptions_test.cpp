/*
 * Checks how the grid settings are stored, what the Delete Data question says and what the
 * deletion removes, using the data and Shape folders of a TessarynHome. Together the deletion
 * tests pin an order: a kept folder that cannot go stops everything first, then the scenario
 * database goes, then the workspace file, then the layer files, with the kept folders still whole
 * if a layer file is refused. The workspace state in memory has to follow the workspace file, so
 * both are checked after a success and after a stop. Outcomes carry a flag and a message, and the
 * tests compare these as well as the files left on disk.
 */
#include "tessaryn/storage/modOptions.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <set>

#include "FaultInjection.h"
#include "tests/tessaryn/shell/ScenarioWorkspace.h"
#include "tests/tessaryn/shell/TessarynHome.h"
#include "TestSupport.h"
#include "platform/db/db.h"
#include "platform/files/FileJournal.h"
#include "tessaryn/storage/modINI.h"
#include "tessaryn/storage/modKeptAside.h"
#include "tessaryn/storage/modScenario.h"
#include "tessaryn/workspace/modWorkspace.h"

namespace fs = std::filesystem;

namespace {

// Lists one level only, and a subfolder counts by its name just like a file, which is why "kept
// folder" can appear in the expected sets. Returning a set makes comparisons independent of the
// order in which the file system gives its entries. The iterator throws if the folder is missing.
std::set<std::string> FilesIn(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
    return names;
}

// The four layer files that Delete Data must spare in Shape. The match is on the exact name,
// including case: the test below also writes Blank.shp, blanket.shp and blank_1.shp, and expects
// them gone.
const std::set<std::string> kCanvas = {"blank.cpg", "blank.dbf", "blank.shp", "blank.shx"};

// Rounding comes before the range check, and ties go to the even number. So 12.5 becomes 12 and
// 13.5 becomes 14, while 0.5 becomes 0 and is refused and 0.6 becomes 1 and is taken. At the top,
// 32767.4 still fits as 32767, but 32767.5 would round to 32768, which an int16_t cannot hold. The
// value 1e300 shows that the range must be judged before converting to an integer type.
TEST(modOptions, GridSettingsAreRoundedHalfToEvenAndRefusedOutsideTheirRanges) {
    modWorkspace::WorkspaceState state;
    shelltest::TessarynHome home;
    const std::string cellFault = "The cell size must be a whole number from 1 to 32767 ft.";
    const std::string maxFault = "The maximum resolution must be a whole number from 1 to 2147483647 cells.";
    struct Case { double cell; double max; int16_t gridDivide; int32_t patchGridMax; std::string fault; };
    const Case cases[] = {
        {12.5, 3000, 12, 3000, ""}, {13.5, 3000, 14, 3000, ""}, {1.5, 2.5, 2, 2, ""}, {0.6, 0.6, 1, 1, ""},
        {32767.4, 2147483647.4, 32767, 2147483647, ""},
        {0.5, 3000, 0, 0, cellFault}, {0, 3000, 0, 0, cellFault}, {-4, 3000, 0, 0, cellFault},
        {32767.5, 3000, 0, 0, cellFault}, {1e300, 3000, 0, 0, cellFault},
        {10, 0.5, 0, 0, maxFault}, {10, -1, 0, 0, maxFault}, {10, 2147483647.5, 0, 0, maxFault},
        {0, 0, 0, 0, cellFault},  // the first box is named first
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("cell size " + std::to_string(c.cell) + ", maximum " + std::to_string(c.max));
        ScenarioParams& scenario = state.CurrentScenario;
        // No case expects 7 or 700, so a refused call that stores anything is noticed. This
        // matters most for a good cell size with a bad maximum, such as 10 and 0.5: both numbers
        // must pass before either one is stored, or the scenario would keep a new cell size beside
        // an old maximum.
        scenario.GridDivide = 7;
        scenario.PatchGridMax = 700;
        const modOptions::GridSettingsOutcome outcome = modOptions::StoreGridSettings(state, c.cell, c.max);
        EXPECT_EQ(outcome.ok, c.fault.empty());
        EXPECT_EQ(outcome.message, c.fault);
        if (outcome.ok) {
            EXPECT_EQ(scenario.GridDivide, c.gridDivide);
            EXPECT_EQ(scenario.PatchGridMax, c.patchGridMax);
        } else {
            // The flag tells a caller which of the two boxes the message is about. With 0 and 0
            // both are wrong, and the flag must agree with the message in naming the cell size.
            EXPECT_EQ(outcome.cellSizeAtFault, c.fault == cellFault);
            EXPECT_EQ(scenario.GridDivide, 7) << "nothing stored";
            EXPECT_EQ(scenario.PatchGridMax, 700) << "nothing stored";
        }
    }
}

TEST(modOptions, DeleteDataLeavesOnlyTheCanvasInShapeAndNoScenarioDatabase) {
    for (const bool withScenario : {true, false}) {
        SCOPED_TRACE(withScenario ? "with a scenario database" : "without one");
        shelltest::TessarynHome home;
        // Taken before the test adds anything to the data folder. The comparison at the end
        // therefore catches both a leftover file and a shipped file, such as the scenario
        // template, deleted by mistake.
        const std::set<std::string> shipped = FilesIn(home.data());
        const fs::path scenario = home.data() / "TessarynScenario.mdb";
        // With it, what a run cut short left: its database with a journal, its sets, and journals
        // of its placings kept aside as damaged.
        const fs::path run = home.data() / "TessarynScenarioRun.mdb";
        if (withScenario) {
            fs::copy_file(home.data() / "TessarynScenarioTemplate.mdb", scenario);
            testsupport::WriteFile(home.data() / "TessarynScenario.mdb-journal", "stale");
            fs::copy_file(home.data() / "TessarynScenarioTemplate.mdb", run);
            testsupport::WriteFile(home.data() / "TessarynScenarioRun.mdb-journal", "stale");
            // AsidePath gives the next free name, so each file has to be written before the next
            // call. The three passes produce the endings .damaged, .damaged-2 and .damaged-3, and
            // the assertion after the loop confirms that the numbering really advanced.
            for (int aside = 0; aside < 3; ++aside)
                testsupport::WriteFile(files::FileJournal::AsidePath(modScenario::PlacingMarkPath()), "damaged");
            ASSERT_TRUE(fs::exists(modScenario::PlacingMarkPath().string() + ".damaged-3"));
        }
        // Apart from the canvas look-alikes, these stand for the workspace file, stored layers,
        // temporary layers, run layers and a damaged placing journal. Delete Data is expected to
        // clear all of them, because in Shape a file stays only if it is one of the canvas files.
        for (const char* name : {"tessaryn.ini", "Field_0.shp", "Field_0.shx", "Field_0.dbf", "Weed_0_1_Temp.dbf",
                                 "Grid.shp", "GridTmp.dbf", "RunGrid.shp", "RunField.dbf", "blanket.shp", "Blank.shp",
                                 "blank_1.shp", "Weed_0_1.placing.damaged"})
            testsupport::WriteFile(home.shape() / name, "x");
        // Folders in Shape are treated differently from files: a folder that is not the one for
        // kept files stays with its contents. Its name begins like Kept apart from case, so a
        // loose comparison of names would remove it.
        fs::create_directories(home.shape() / "kept folder");
        testsupport::WriteFile(home.shape() / "kept folder" / "inside.txt", "x");
        // What a Save over a set it could not read, and a start on a damaged workspace file, kept.
        for (const char* kept : {"Field_0", "Workspace", "Workspace"})
            ASSERT_EQ(modKeptAside::KeepFiles(modKeptAside::NextFolder(kept), {home.shape() / "tessaryn.ini",
                                                                               home.shape() / "Field_0.shp"}),
                      "");
        modWorkspace::WorkspaceState state;
        // The count is set by hand, so there is something in memory to empty. If it stayed at 1
        // after the deletion, the state would still count a field whose files are gone.
        state.Fields_Count = 1;
        const modOptions::DeleteOutcome outcome = modOptions::DeleteData(state);
        EXPECT_TRUE(outcome.ok) << outcome.message;
        EXPECT_EQ(state.Fields_Count, 0) << "the workspace emptied with its file";
        std::set<std::string> left = kCanvas;
        left.insert("kept folder");
        EXPECT_EQ(FilesIn(home.shape()), left);
        EXPECT_TRUE(fs::exists(home.shape() / "kept folder" / "inside.txt"));
        EXPECT_FALSE(fs::exists(home.shape() / "Kept")) << "the kept folders go";
        EXPECT_FALSE(fs::exists(scenario));
        EXPECT_FALSE(fs::exists(home.data() / "TessarynScenario.mdb-journal"));
        EXPECT_FALSE(fs::exists(run));
        EXPECT_FALSE(fs::exists(home.data() / "TessarynScenarioRun.mdb-journal"));
        EXPECT_EQ(FilesIn(home.data()), shipped);
    }
}

// Of the names in data that begin with the run's journal, only those the start keeps a damaged
// journal aside under go; a user's notes or a look-alike stay.
TEST(modOptions, DeleteDataRemovesOnlyTheRunsJournalsKeptAsideFromData) {
    // The home is made before the journal's path is asked for, since the names built from that
    // path are then written into this home's data folder.
    shelltest::TessarynHome home;
    const std::string journal = modScenario::PlacingMarkPath().filename().string();
    struct Case {
        std::string ending;
        bool removed;
    };
    // The accepted endings are .damaged alone, or .damaged- with a number from 2 to 999 and no
    // leading zero. The number 1 is refused because the first journal kept aside has no number and
    // the second one gets 2. Anything after the number, as in .damaged-2b or .damaged-2.bak, makes
    // it a user's file that must stay.
    const Case cases[] = {
        {".damaged", true},          {".damaged-2", true},      {".damaged-17", true},
        {".damaged-999", true},      {"NOTES.txt", false},      {".damagedX", false},
        {".damaged-", false},        {".damaged-2b", false},    {".damaged-02", false},
        {".damaged-1", false},       {".damaged-0", false},     {".damaged-1000", false},
        {".damaged.txt", false},     {".old", false},           {".damaged-2.bak", false},
    };
    for (const Case& c : cases) testsupport::WriteFile(home.data() / (journal + c.ending), "x");
    testsupport::WriteFile(home.data() / ("Other.placing.damaged"), "x");
    modWorkspace::WorkspaceState state;
    ASSERT_TRUE(modOptions::DeleteData(state).ok);
    for (const Case& c : cases) {
        SCOPED_TRACE(journal + c.ending);
        EXPECT_EQ(fs::exists(home.data() / (journal + c.ending)), !c.removed);
    }
    EXPECT_TRUE(fs::exists(home.data() / "Other.placing.damaged")) << "another journal's";
}

// A missing Shape folder means there is nothing to delete there, so the call succeeds. That is
// unlike a Shape that exists but is not a folder, which is reported as unreadable in the next
// test.
TEST(modOptions, DeleteDataWithoutAHookOrAShapeFolderStillSucceeds) {
    shelltest::TessarynHome home;
    fs::remove_all(home.shape());
    modWorkspace::WorkspaceState state;
    EXPECT_TRUE(modOptions::DeleteData(state).ok);
}

TEST(modOptions, DeleteDataStopsWhereAFileCannotBeDeleted) {
    shelltest::TessarynHome home;
    const fs::path scenario = home.data() / "TessarynScenario.mdb";
    fs::copy_file(home.data() / "TessarynScenarioTemplate.mdb", scenario);
    testsupport::WriteFile(home.shape() / "Field_0.shp", "x");
    modWorkspace::WorkspaceState state;
    {
        // The open connection is what makes the database count as in use. It lives only in this
        // block, so it is gone before the second deletion below, which is then able to remove the
        // same database and reach Shape.
        db::Connection held;
        held.Open(scenario);
        const modOptions::DeleteOutcome outcome = modOptions::DeleteData(state);
        EXPECT_FALSE(outcome.ok);
        EXPECT_EQ(outcome.message, scenario.string() + " is in use.");
        EXPECT_TRUE(fs::exists(scenario));
        EXPECT_TRUE(fs::exists(home.shape() / "Field_0.shp")) << "stopped before the layer files";
    }

    // A Shape that is not a folder cannot be read.
    fs::remove_all(home.shape());
    testsupport::WriteFile(home.shape(), "not a folder");
    const modOptions::DeleteOutcome outcome = modOptions::DeleteData(state);
    EXPECT_FALSE(outcome.ok);
    EXPECT_NE(outcome.message.find("Could not read " + home.shape().string()), std::string::npos) << outcome.message;
    EXPECT_FALSE(fs::exists(scenario)) << "the scenario database went first";
}

// Enter keeps the data: No is the default. Folders of files kept aside, which the user was told
// could be copied back, are named as going too, a long list cut to its first lines.
TEST(modOptions, TheQuestionHasNoForItsDefaultAndNamesTheKeptFoldersThatGo) {
    shelltest::TessarynHome home;
    const std::string question = "Are you sure you want to delete all your data?";
    const std::string kept = "\n\nThe folders of files Tessaryn kept aside for you to copy back go too, from " +
                             modKeptAside::KeptFolder().string() + ":";
    // Builds the names NextFolder gives for repeated keeps: Workspace, Workspace-2, Workspace-3
    // and so on. They are sorted as text, as the question lists them, so with 30 folders
    // Workspace-10 comes before Workspace-2.
    auto folders = [](int count) {
        std::vector<std::string> names;
        for (int k = 1; k <= count; ++k) names.push_back(k == 1 ? "Workspace" : "Workspace-" + std::to_string(k));
        std::sort(names.begin(), names.end());
        return names;
    };
    auto lines = [](const std::vector<std::string>& names, size_t count) {
        std::string text;
        for (size_t k = 0; k < count; ++k) text += "\n" + names[k];
        return text;
    };
    struct Case {
        const char* name;
        int folders;
        std::function<std::string(const std::vector<std::string>&)> expected;
    };
    // The list takes at most eight lines, counting the closing one. Eight folders are all named,
    // but nine give seven names and "and 2 more", since the closing line uses up the eighth place.
    // Thirty give seven names and 30 - 7 = 23 more. With no folders the paragraph about them is
    // left out altogether.
    const Case cases[] = {
        {"nothing kept", 0, [&](const auto&) { return question; }},
        {"one folder", 1, [&](const auto& n) { return question + kept + lines(n, 1); }},
        {"as many as the lines", 8, [&](const auto& n) { return question + kept + lines(n, 8); }},
        {"one more than the lines", 9, [&](const auto& n) { return question + kept + lines(n, 7) + "\nand 2 more"; }},
        {"many", 30, [&](const auto& n) { return question + kept + lines(n, 7) + "\nand 23 more"; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clearing the folder restarts the numbering at plain Workspace, which the expected names
        // rely on. In the case with no folders it also means that the Kept folder does not exist
        // when the question is built.
        fs::remove_all(modKeptAside::KeptFolder());
        for (int k = 0; k < c.folders; ++k)
            ASSERT_EQ(modKeptAside::KeepFiles(modKeptAside::NextFolder("Workspace"), {home.shape() / "blank.shp"}), "");
        const forms::MessageBoxCall call = modOptions::DeleteQuestion();
        EXPECT_EQ(call.text, c.expected(folders(c.folders)));
        EXPECT_EQ(call.title, "Delete Data confirm");
        EXPECT_EQ(call.buttons, forms::Buttons::YesNo);
        EXPECT_EQ(call.icon, forms::Icon::Exclamation);
        EXPECT_EQ(call.defaultAnswer, forms::Answer::No);
    }
}

// A file Delete Data may not delete, met as the user nobody: the outcome names it with the
// system's reason, and wherever it stopped, the workspace file and the state (which Quit writes)
// name only sets that exist. A kept folder that cannot go whole stops it before anything goes;
// Shape refusing stops it at the workspace file, the sets all there; a set's file refused (Shape
// removes only the user's own files) stops it after the workspace file went with the state's
// fields, the kept folders left whole.
TEST(modOptions, DeleteDataThatStopsOnAFileLeavesOnlySetsThatExistNamed) {
    using testsupport::Snapshot;
    struct Case {
        const char* name;
        bool kept;                // a folder of files kept aside
        const char* deny;         // "kept folder", "Shape" or "set file"
        std::string atFault;      // the path the message begins with, from the program folder; empty: the workspace file
        int error;
        bool emptied;
    };
    const Case cases[] = {
        {"a kept folder the user cannot write", true, "kept folder", "Shape/Kept/Field_0/", EACCES, false},
        {"Shape the user cannot write", false, "Shape", "", EACCES, false},
        {"a set's file the user may not delete", true, "set file", "Shape/", EPERM, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        shelltest::TessarynHome home;
        modWorkspace::WorkspaceState state;
        scenariotest::BuildWorkspace(state);
        // The workspace file has to be on disk before the deletion, because it is the file at
        // fault in one case and the one file removed from Shape in another.
        ASSERT_TRUE(modINI::WriteINI(state, false).ok);
        fs::copy_file(home.data() / "TessarynScenarioTemplate.mdb", home.data() / "TessarynScenario.mdb");
        const fs::path kept = modKeptAside::KeptFolder(), keptField = kept / "Field_0";
        if (c.kept) {
            ASSERT_EQ(modKeptAside::KeepFiles(keptField, SetFiles(home.shape(), "Field_0")), "");
        }
        const std::string deny = c.deny;
        // Each case opens just enough for the deletion to reach the intended obstacle. Here Kept
        // itself is open but Kept/Field_0 is not, so the files inside that folder cannot be
        // removed. In the Shape case only the data folder is opened, so the first removal in Shape
        // fails.
        if (deny == "kept folder") testsupport::OpenToOthers(home.path(), {home.data(), home.shape(), kept});
        if (deny == "Shape") testsupport::OpenToOthers(home.path(), {home.data()});
        if (deny == "set file") {
            testsupport::OpenToOthers(home.path(), {home.data(), keptField});
            // In a sticky folder, a user who owns neither the folder nor the file may not delete
            // the file, and the system answers EPERM rather than EACCES. The workspace file and
            // Kept are handed to user 65534 so that they could be deleted. The layer files keep
            // their owner and become the obstacle. Changing owners needs the test to run with
            // root's rights.
            fs::permissions(home.shape(), fs::perms::all | fs::perms::sticky_bit);
            for (const fs::path& own : {modINI::WorkspaceIniFile(), kept}) ASSERT_EQ(::chown(own.c_str(), 65534, 65534), 0);
        }
        // Taken after the permissions are arranged and before the child runs, so any difference
        // found later comes from the deletion.
        const auto shapeBefore = Snapshot(home.shape());

        // The child works on its own copy of the memory, so changes to the state there never reach
        // this process. The flag and the field count are therefore sent back as text, on a last
        // line after the message.
        const testsupport::ChildOutcome outcome = testsupport::RunInChild({std::nullopt, true}, [&] {
            const modOptions::DeleteOutcome deleted = modOptions::DeleteData(state);
            return testsupport::StepOutcome{deleted.ok, deleted.message + "\n" + std::to_string(deleted.workspaceEmptied) +
                                                            std::to_string(state.Fields_Count)};
        });
        ASSERT_TRUE(outcome.finished);
        EXPECT_FALSE(outcome.step.ok);
        // Splitting at the last newline keeps the message intact even if it has newlines of its
        // own. The remainder is two digits: "10" means emptied with no fields left, "01" means not
        // emptied with the one field still counted.
        const std::string message = outcome.step.message.substr(0, outcome.step.message.rfind('\n'));
        const fs::path atFault = c.atFault.empty() ? modINI::WorkspaceIniFile() : home.path() / c.atFault;
        EXPECT_TRUE(message.starts_with("Could not delete " + atFault.string())) << message;
        EXPECT_TRUE(message.ends_with(std::string(": ") + std::strerror(c.error) + ".")) << message;
        EXPECT_EQ(outcome.step.message.substr(outcome.step.message.rfind('\n') + 1), c.emptied ? "10" : "01")
            << "emptied, then the fields the state counts";

        // What is left: a workspace file names sets that are all there; the kept folder whole.
        for (const auto& [set, name] : modINI::StoredEntities())
            EXPECT_TRUE(fs::exists(home.shape() / (set + ".shp"))) << set;
        EXPECT_EQ(fs::exists(modINI::WorkspaceIniFile()), !c.emptied);
        auto expected = shapeBefore;
        if (c.emptied) expected.erase(modINI::WorkspaceIniFile().filename().string());
        EXPECT_EQ(Snapshot(home.shape()), expected) << "only the workspace file went";
        // The database survives only when a kept folder is refused, because that is found before
        // anything is deleted. In the other two cases it has already gone by the time Shape is
        // reached.
        EXPECT_EQ(fs::exists(home.data() / "TessarynScenario.mdb"), std::string(c.deny) == "kept folder");
        fs::permissions(home.shape(), fs::perms::sticky_bit, fs::perm_options::remove);
    }
}

}  // namespace
