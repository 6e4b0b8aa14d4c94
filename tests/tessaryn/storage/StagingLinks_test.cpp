// A link or a hard link left at a name Tessaryn stages a file under, or at a name of the run's own
// database and sets: the step writes nothing through it, and its output is whole and in place.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "StagingLinks.h"
#include "TestSupport.h"
#include "tessaryn/common/ShowOutcome.h"
#include "tessaryn/storage/modINI.h"
#include "tessaryn/storage/modScenario.h"
#include "tests/tessaryn/shell/ScenarioWorkspace.h"
#include "tests/tessaryn/shell/TessarynHome.h"

namespace {

namespace fs = std::filesystem;
using files::Staging;
using files::StagingName;

// One place at which a link is planted. The path comes from a function because the tables are
// built before any TessarynHome exists, while each pass makes its own home and calls at on that
// one. The staging kind plays no part in planting; it is gathered at the end of the test for the
// coverage check.
struct Case {
    const char* name;
    Staging staging;
    std::function<fs::path(const shelltest::TessarynHome& home)> at;
};

// Adds the extension as plain text, so a dot already in a staging name cuts nothing off, as
// replace_extension would do. The base is taken by value, which leaves the caller's path as it
// was.
fs::path WithExtension(fs::path base, const char* extension) { return base += extension; }

// The set a run writes in place of a working set, as a file of the set.
fs::path RunSetFile(const shelltest::TessarynHome& home, const char* working, const char* extension) {
    // The staging name is formed from the set's path without an extension and the extension is
    // added afterwards, so the .shp, .shx and .dbf of one set share a stem.
    return WithExtension(StagingName(Staging::RunSet, home.shape() / working), extension);
}

// Runs three tables of cases, one for each step that writes: saving the scenario, writing the
// workspace file and putting a run in place. Each case is run once for each planting in a home of
// its own, so what one pass plants or writes is not met by the next.
TEST(StagingLinks, TessarynWritesNothingThroughALinkAtAStagingNameAndPutsItsOutputInPlace) {
    const std::vector<Case> scenarioCases = {
        {"the run's database", Staging::RunDatabase,
         [](const auto& home) { return StagingName(Staging::RunDatabase, home.data() / "TessarynScenario.mdb"); }},
        {"the run's database while it is copied from the template", Staging::DatabaseCopy,
         [](const auto&) { return StagingName(Staging::DatabaseCopy, modScenario::RunDatabasePath()); }},
        {"the run's database's journal", Staging::DatabaseJournal,
         [](const auto&) { return StagingName(Staging::DatabaseJournal, modScenario::RunDatabasePath()); }},
        {"a set of the run", Staging::RunSet, [](const auto& home) { return RunSetFile(home, "Weed", ".shp"); }},
        {"the run's grid", Staging::RunSet, [](const auto& home) { return RunSetFile(home, "Grid", ".dbf"); }},
        {"a set of the run while it is copied", Staging::NewSet,
         [](const auto& home) {
             // Staging names nest here: the inner name is the run's own set, and the outer one is
             // the name used while that set is being copied.
             return WithExtension(StagingName(Staging::NewSet, StagingName(Staging::RunSet, home.shape() / "Weed")), ".shp");
         }},
        {"the run's grid while it is written", Staging::NewSet,
         [](const auto& home) {
             return WithExtension(StagingName(Staging::NewSet, StagingName(Staging::RunSet, home.shape() / "Grid")), ".dbf");
         }},
        {"the grid cells under the field", Staging::IntersectionSet,
         [](const auto& home) {
             return WithExtension(StagingName(Staging::IntersectionSet, StagingName(Staging::RunSet, home.shape() / "Grid")),
                                  ".shp");
         }},
        {"the shapes of the run's grid while they are written", Staging::Part,
         [](const auto& home) {
             // Unlike the cases above, the outermost name is formed from the full .shp file name,
             // so WithExtension has to be applied before the last StagingName and not after it.
             return StagingName(Staging::Part, WithExtension(StagingName(Staging::NewSet, StagingName(Staging::RunSet,
                                                                                                       home.shape() / "Grid")),
                                                             ".shp"));
         }},
    };
    const std::vector<Case> workspaceCases = {
        {"the workspace file", Staging::Settings, [](const auto&) { return StagingName(Staging::Settings, modINI::WorkspaceIniFile()); }},
        {"the workspace file's copy", Staging::KeptCopy, [](const auto&) { return StagingName(Staging::KeptCopy, modINI::WorkspaceIniFile()); }},
        {"the workspace file's copy while it is made", Staging::KeptCopyStaging,
         [](const auto&) { return StagingName(Staging::KeptCopyStaging, modINI::WorkspaceIniFile()); }},
    };

    for (const Case& c : scenarioCases)
        for (const stagingtest::Planted planted : stagingtest::kPlantings) {
            SCOPED_TRACE(std::string(c.name) + ", " + stagingtest::Describe(planted));
            shelltest::TessarynHome home;
            testsupport::MessageRecorder boxes;
            stagingtest::Outside outside;
            modWorkspace::WorkspaceState state;
            scenariotest::BuildWorkspace(state);
            // Planted after the workspace is built and straight before the save, so that the save
            // is the step that meets the link.
            outside.Plant(planted, c.at(home));
            // An EXPECT and not an ASSERT, because an ASSERT would end the whole test and leave
            // the remaining cases and plantings untried.
            EXPECT_TRUE(ShowOutcome(
                modScenario::SaveScenario(state, scenariotest::StoredLists(state), CancelToken{})));
            EXPECT_TRUE(boxes.calls().empty()) << boxes.last();
            EXPECT_EQ(outside.Changed(), "");
            const fs::path database = modScenario::RunDatabasePath();
            // Reading a file follows links, so the checks of content below would also pass through
            // a link to a good file. This one looks at the name itself.
            EXPECT_FALSE(fs::is_symlink(database));
            EXPECT_EQ(testsupport::Sqlite3(database, "SELECT count(*) > 0 FROM UserWeedPolygons"), "1\n");
            for (const char* extension : {".shp", ".shx", ".dbf"}) {
                EXPECT_FALSE(fs::is_symlink(RunSetFile(home, "Weed", extension))) << extension;
                // The run's weed set has to equal the working set Weed_0_1 byte for byte, in each
                // of its three files.
                EXPECT_EQ(testsupport::ReadFile(RunSetFile(home, "Weed", extension)),
                          testsupport::ReadFile(home.shape() / (std::string("Weed_0_1") + extension)))
                    << extension;
                EXPECT_FALSE(fs::is_symlink(RunSetFile(home, "Grid", extension))) << extension;
                // A .shp and a .shx begin with a header of 100 bytes, so a larger file has records
                // after it. For the .dbf this is just a lower bound on the size.
                EXPECT_GT(fs::file_size(RunSetFile(home, "Grid", extension)), 100u) << extension;
            }
        }

    for (const Case& c : workspaceCases)
        for (const stagingtest::Planted planted : stagingtest::kPlantings) {
            SCOPED_TRACE(std::string(c.name) + ", " + stagingtest::Describe(planted));
            shelltest::TessarynHome home;
            stagingtest::Outside outside;
            modWorkspace::WorkspaceState state;
            scenariotest::BuildWorkspace(state);
            const fs::path file = modINI::WorkspaceIniFile();
            // The earlier file says 9 fields while the state is expected to write 1, so the kept
            // copy and the new file can be told apart by this value.
            testsupport::WriteFile(file, "[Main]\nFields_Count=9\n");
            outside.Plant(planted, c.at(home));
            const modINI::Outcome written = modINI::WriteINI(state, true);
            EXPECT_TRUE(written.ok) << written.message;
            EXPECT_EQ(outside.Changed(), "");
            const fs::path copy = StagingName(Staging::KeptCopy, file);
            EXPECT_FALSE(fs::is_symlink(copy));
            EXPECT_EQ(testsupport::ReadFile(copy), "[Main]\nFields_Count=9\n");
            EXPECT_FALSE(fs::is_symlink(file));
            EXPECT_NE(testsupport::ReadFile(file).find("Fields_Count=1"), std::string::npos);
        }

    // The mark a placing writes while the run takes the last results' names, and its staging name.
    const std::vector<Case> placingCases = {
        {"the placing's journal", Staging::Journal, [](const auto&) { return modScenario::PlacingMarkPath(); }},
        {"the placing's mark while it is written", Staging::NewSet,
         [](const auto&) { return StagingName(Staging::NewSet, modScenario::PlacingMarkPath()); }},
    };
    for (const Case& c : placingCases)
        for (const stagingtest::Planted planted : stagingtest::kPlantings) {
            SCOPED_TRACE(std::string(c.name) + ", " + stagingtest::Describe(planted));
            shelltest::TessarynHome home;
            testsupport::MessageRecorder boxes;
            stagingtest::Outside outside;
            modWorkspace::WorkspaceState state;
            scenariotest::BuildWorkspace(state);
            // An ASSERT here, since the placing tested below needs a saved run. The link is
            // planted after this save, so it can affect the placing alone.
            ASSERT_TRUE(ShowOutcome(
                modScenario::SaveScenario(state, scenariotest::StoredLists(state), CancelToken{})));
            // Read before the placing, because afterwards the rows are looked for under the last
            // results' name. The two dumps of the table must then be the same text.
            const std::string run = testsupport::Sqlite3(modScenario::RunDatabasePath(), "SELECT * FROM UserWeedPolygons");
            outside.Plant(planted, c.at(home));
            EXPECT_TRUE(ShowOutcome(modScenario::PutRunInPlace()));
            EXPECT_TRUE(boxes.calls().empty()) << boxes.last();
            EXPECT_EQ(outside.Changed(), "");
            // The mark was the target of the planting, so this also shows that a completed placing
            // leaves nothing pending behind it.
            EXPECT_FALSE(modScenario::PlacingPending());
            const fs::path last = modScenario::ScenarioDatabasePath();
            EXPECT_FALSE(fs::is_symlink(last));
            EXPECT_EQ(testsupport::Sqlite3(last, "SELECT * FROM UserWeedPolygons"), run) << "the run's database";
        }

    // Gathers the staging kinds from the tables themselves, so a case added to one of them counts
    // here without further work. Kinds used by several cases, such as NewSet, are entered more
    // than once.
    std::vector<Staging> covered;
    for (const auto* cases : {&scenarioCases, &workspaceCases, &placingCases})
        for (const Case& c : *cases) covered.push_back(c.staging);
    stagingtest::ExpectEveryNameCovered(files::StagingWriter::Tessaryn, covered);
}

}  // namespace
