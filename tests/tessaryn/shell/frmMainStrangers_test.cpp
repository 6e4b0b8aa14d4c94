// Strangers at every name Tessaryn stages its files under, beside a user's set and beside the last
// results: random bytes, another valid set, links, a second name of a file outside, folders, a
// pipe. The start-up never renames one over a user's file, follows none, leaves every file it
// found byte-identical and clears them (keeping aside what holds anything); Evaluate then gives
// the results it gave before.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QPushButton>
#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "FaultInjection.h"
#include "ScenarioWindowFixture.h"
#include "ScenarioWorkspace.h"
#include "StagingLinks.h"
#include "TestSupport.h"
#include "platform/files/StagingNames.h"
#include "platform/forms/forms.h"
#include "platform/map/Layer.h"
#include "tessaryn/gis/PolygonSetWriter.h"
#include "tessaryn/mapedit/frmMap.h"
#include "tessaryn/model/SetUp_ScenarioAndTactics.h"
#include "tessaryn/storage/modCutShortWrites.h"
#include "tessaryn/storage/modScenario.h"

namespace {

namespace fs = std::filesystem;
using files::Staging;
using files::StagingName;
using testsupport::ReadFile;
using testsupport::WriteFile;

// Each kind tests a different way of going wrong. A write through LinkToFile or HardLink would
// change a file outside the workspace, one through DanglingLink would create a file there, and a
// reader that opens Pipe can block until someone writes to it.
enum class Stranger { RandomBytes, AnotherSet, LinkToFile, DanglingLink, HardLink, Folder, FolderWithAFile, Pipe };

// The text is used twice: in failure messages through PrintTo, and, stripped to letters and
// digits, as the name of the test instance. Two kinds must therefore still differ once spaces are
// dropped.
const char* Describe(Stranger stranger) {
    switch (stranger) {
        case Stranger::RandomBytes: return "random bytes";
        case Stranger::AnotherSet: return "another valid set of the same count";
        case Stranger::LinkToFile: return "a link to a file";
        case Stranger::DanglingLink: return "a dangling link";
        case Stranger::HardLink: return "a hard link";
        case Stranger::Folder: return "a folder";
        case Stranger::FolderWithAFile: return "a folder holding a file";
        case Stranger::Pipe: return "a pipe";
    }
    // Reached only for a value outside the enumerators, as each enumerator returns above.
    return "";
}

// The path is taken by value and += appends plain text, so "Weed_0_1" with ".shp" gives
// "Weed_0_1.shp". Replacing the extension instead would cut a base name that already holds a dot,
// as staging names may.
fs::path With(fs::path base, const std::string& extension) { return base += extension; }

// Every plain file below the folder with its bytes; links, pipes and folders' own names apart.
std::map<std::string, std::string> PlainFiles(const fs::path& folder) {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        // lstat looks at the entry itself, so a link to a plain file is left out instead of being
        // read as its target, and a pipe is not opened, which could hang the test. A hard link
        // does count as a plain file.
        struct stat there {};
        if (::lstat(entry.path().c_str(), &there) == 0 && S_ISREG(there.st_mode))
            files[fs::relative(entry.path(), folder).string()] = ReadFile(entry.path());
    }
    return files;
}

// GoogleTest finds this overload by argument-dependent lookup, so it has to stay in the namespace
// of Stranger. Without it a failing parameter would be printed as a bare value.
void PrintTo(Stranger stranger, std::ostream* out) { *out << Describe(stranger); }

// The files of `before` that are gone or hold other bytes in `now`.
std::vector<std::string> ChangedOrGone(const std::map<std::string, std::string>& before,
                                       const std::map<std::string, std::string>& now) {
    // The comparison runs one way: files that are only in `now` are ignored, so planted strangers
    // and copies kept aside do not count as changes.
    std::vector<std::string> names;
    for (const auto& [name, bytes] : before)
        if (const auto found = now.find(name); found == now.end() || found->second != bytes) names.push_back(name);
    return names;
}

// SetUp leaves a workspace that was evaluated once, with its result rows and working sets as the
// baseline. The test then plants the kind given by GetParam() and compares against that baseline.
class Strangers : public shelltest::ScenarioWindow, public ::testing::WithParamInterface<Stranger> {
protected:
    void SetUp() override {
        ScenarioWindow::SetUp();
        WriteSmallWorkspace();
        StartProgram();
        // This first Evaluate makes the last results, beside which strangers are planted later.
        // The rows and sets must be read after it.
        Command("RunCommand")->click();
        ASSERT_TRUE(recorder.calls().empty()) << recorder.last();
        rows = LastResultRows();
        sets = WorkingSets();
        // Guards the baseline: with empty rows the comparison at the end of the test would pass
        // without proving anything. At least three lines are required.
        ASSERT_GT(std::count(rows.begin(), rows.end(), '\n'), 2) << "the scenario and its strategies: " << rows;
        // Comes last because it loads the weed map that WriteSmallWorkspace has put in the Shape
        // folder.
        MakeAnotherSet();
    }
    void TearDown() override {
        ScenarioWindow::TearDown();
        forms::UnloadAll();
    }

    // Used by SetUp and again at the end of the test, where the window has been closed. The model
    // run and the results double must be in place before RunCommand is clicked.
    void StartProgram() {
        Start();
        window->SetModelRun(SetUp_ScenarioAndTactics::RunTessaryn);
        InstallResults();
    }

    // A set of as many squares as the user's weed map, elsewhere.
    void MakeAnotherSet() {
        const map::LayerOutcome weeds = map::Layer::Load(home.shape() / "Weed_0_1");
        ASSERT_TRUE(weeds.layer) << weeds.message;
        PolygonSetWriter writer(another.path() / "Another");
        ASSERT_TRUE(writer.Table().AddField("Id", 'N', 8, 0) && writer.Create());
        // One shape per record of the weed map, so the planted set cannot be told from the user's
        // by its count alone.
        for (int k = 0; k < weeds.layer->RecordCount(); ++k) {
            ShapeFileTools::PolygonRecord square;
            square.Parts = {0};
            // A closed ring, its first point repeated at the end, running clockwise as shapefiles
            // want for an outer ring. For k = 1 it goes (5,1), (5,4), (9,4), (9,1), (5,1); the
            // next starts at x = 10, so neighbours do not touch.
            square.Points = {{5.0 * k, 1}, {5.0 * k, 4}, {5.0 * k + 4, 4}, {5.0 * k + 4, 1}, {5.0 * k, 1}};
            writer.Polygons().push_back(square);
            // One table row for each shape keeps both halves of the set at the same number of
            // records. The Ids start at 1.
            ASSERT_TRUE(writer.Table().AddNew(true) && writer.Table().FieldValue("Id", int32_t(k + 1)) &&
                        writer.Table().Update());
        }
        ASSERT_TRUE(writer.Commit()) << writer.Error();
    }

    // The names of every kind the staging list gives Tessaryn, beside the user's weed map and
    // beside the last results (their grid set and database); the kinds planted.
    std::vector<fs::path> Names(std::vector<Staging>& kinds) const {
        const fs::path shape = home.shape(), data = home.data();
        const fs::path user = shape / "Weed_0_1", last = shape / "Grid";
        const fs::path database = modScenario::ScenarioDatabasePath(), run = modScenario::RunDatabasePath();
        const fs::path ini = modINI::WorkspaceIniFile();
        std::vector<fs::path> names;
        for (const files::StagingEntry& entry : files::StagingNames()) {
            // Only Tessaryn's own entries are wanted, which matches the writer given to
            // ExpectEveryNameCovered in the test.
            if (entry.writer == files::StagingWriter::Corvanel) continue;
            // Recorded once for each entry of the list, however many names the entry yields below.
            kinds.push_back(entry.name);
            switch (entry.name) {
                case Staging::Part:
                    // Staging here has two layers: the set gets a temporary base name first, and
                    // the part name is then made from that name with its extension. For two bases
                    // and two extensions this gives four names.
                    for (const fs::path& base : {user, last})
                        for (const char* extension : {".shp", ".shx"})
                            names.push_back(StagingName(Staging::Part, With(PolygonSetWriter::TemporaryBase(base), extension)));
                    names.push_back(StagingName(Staging::Part, database));
                    break;
                case Staging::NewSet:
                    for (const fs::path& base : {user, last})
                        for (const char* extension : {".shp", ".shx", ".dbf", ".cpg"})
                            names.push_back(With(PolygonSetWriter::TemporaryBase(base), extension));
                    // The journal and the placing mark are themselves written under a staging name
                    // first, so those names are taken too.
                    names.push_back(StagingName(Staging::NewSet, SetJournalPath(user)));
                    names.push_back(StagingName(Staging::NewSet, modScenario::PlacingMarkPath()));
                    break;
                case Staging::Journal:
                    for (const fs::path& base : {user, last}) names.push_back(SetJournalPath(base));
                    names.push_back(modScenario::PlacingMarkPath());
                    break;
                case Staging::IntersectionSet:
                    // The third base is the run's own set beside the last results, so an
                    // intersection name built on top of a run name is covered as well.
                    for (const fs::path& base : {user, last, StagingName(Staging::RunSet, last)})
                        names.push_back(With(StagingName(Staging::IntersectionSet, base), ".shp"));
                    break;
                case Staging::RunSet:
                    for (const char* extension : {".shp", ".dbf"}) {
                        names.push_back(With(StagingName(Staging::RunSet, shape / "Weed"), extension));
                        names.push_back(With(StagingName(Staging::RunSet, last), extension));
                    }
                    break;
                case Staging::RunDatabase: names.push_back(run); break;
                case Staging::DatabaseCopy:
                case Staging::DatabaseJournal:
                    for (const fs::path& db : {database, run}) names.push_back(StagingName(entry.name, db));
                    break;
                // Built by hand from the settings file's path, unlike the neighbouring kinds,
                // which go through StagingName.
                case Staging::Settings: names.push_back(ini.string() + ".~4242"); break;
                case Staging::KeptCopy:
                case Staging::KeptCopyStaging: names.push_back(StagingName(entry.name, ini)); break;
                case Staging::PrintFile: names.push_back(StagingName(Staging::PrintFile, database)); break;
                // A kind added to the staging list without a case here fails the test instead of
                // going untested.
                default: ADD_FAILURE() << "no names for a kind of the list";
            }
        }
        return names;
    }

    // The place must be free: copy_file, the link calls and mkfifo all fail on an existing entry.
    // The callers therefore clear up between single plantings and need distinct names when
    // planting all at once.
    void Plant(Stranger stranger, const fs::path& at) const {
        const std::string name = at.filename().string();
        switch (stranger) {
            // The explicit length of 9 is needed because the literal holds a zero byte, at which a
            // plain C string would end. Adding the name makes the content differ from one place to
            // the next.
            case Stranger::RandomBytes: WriteFile(at, std::string("\x8f\x01\xfe\n\t\x00zz\x7f", 9) + name); break;
            case Stranger::AnotherSet: {
                // Cuts the name at its last ".part" before asking for the extension, so a name
                // ending in ".shp.part" is treated as ".shp". Without ".part", rfind gives npos
                // and substr keeps the whole path.
                const std::string extension = SetFileExtension(at.string().substr(0, at.string().rfind(".part")));
                // A name with no set extension, such as a database's, gets a real database from
                // the data folder, so the stranger is still a well-formed file of some kind.
                const fs::path from = extension.empty() ? home.data() / "TessarynGeneral.mdb"
                                                        : another.path() / ("Another" + extension);
                fs::copy_file(from, at);
                break;
            }
            case Stranger::LinkToFile: fs::create_symlink(outside.File(), at); break;
            case Stranger::DanglingLink: fs::create_symlink(outside.Nothing(), at); break;
            // A hard link needs both names on one file system, so the outside folder and the
            // workspace must share one.
            case Stranger::HardLink: fs::create_hard_link(outside.File(), at); break;
            case Stranger::Folder: fs::create_directory(at); break;
            case Stranger::FolderWithAFile:
                fs::create_directory(at);
                WriteFile(at / "someone's.txt", "kept");
                break;
            case Stranger::Pipe: ASSERT_EQ(::mkfifo(at.c_str(), 0600), 0) << at; break;
        }
    }

    // The names at which Tessaryn stages files in Shape and data that something still lies at.
    std::vector<std::string> StagingNamesLeft() const {
        std::vector<std::string> left;
        // The rules for names differ by folder, so each folder is paired with its own enumerator.
        // The listing is not recursive: what was moved into Shape/Kept is not reported.
        for (const auto& [folder, which] : {std::pair{home.shape(), modCutShortWrites::Folder::Shape},
                                            std::pair{home.data(), modCutShortWrites::Folder::Data}})
            for (const auto& entry : fs::directory_iterator(folder)) {
                // Only filled because IsStagingName wants somewhere to put the base name; the
                // answer used is the returned bool.
                std::string base;
                if (modCutShortWrites::IsStagingName(which, entry.path().filename().string(), base))
                    left.push_back(entry.path().filename().string());
            }
        return left;
    }

    // The result rows and working sets after the first Evaluate, to be met again by the last one.
    std::string rows;
    std::map<std::string, std::string> sets;
    testsupport::TempDir another;
    // Holds the targets of the planted links. An empty string from Changed() is what the test
    // takes as untouched, and Reset() readies it for the next name.
    stagingtest::Outside outside;
};

TEST_P(Strangers, AreClearedAtStartUpAndNeverTakeAUsersPlace) {
    window.reset();
    forms::UnloadAll();
    // Taken before anything is planted, so it holds the user's files and the last results but no
    // stranger.
    const std::map<std::string, std::string> before = PlainFiles(home.path());
    std::vector<Staging> kinds;
    const std::vector<fs::path> names = Names(kinds);
    // Ties the test to the staging list, so that a kind for which Names gives nothing is noticed.
    stagingtest::ExpectEveryNameCovered(files::StagingWriter::Tessaryn, kinds);
    // One name at a time: a lone file at a set's temporary name used to be renamed over the set.
    std::set<fs::path> entries;
    // The top-level entries before planting. Whatever else turns up in the two folders is removed
    // after each round.
    for (const fs::path& folder : {home.shape(), home.data()})
        for (const auto& entry : fs::directory_iterator(folder)) entries.insert(entry.path());
    for (const fs::path& name : names) {
        SCOPED_TRACE(name.filename().string() + " alone");
        Plant(GetParam(), name);
        // Calls the start-up's clearing directly, without opening a window. Boxes shown in this
        // loop are not checked, only dropped by recorder.clear() below.
        ShowOutcome(modCutShortWrites::CompleteCutShortWrites());
        EXPECT_EQ(ChangedOrGone(before, PlainFiles(home.path())), std::vector<std::string>{});
        EXPECT_EQ(outside.Changed(), "");
        std::string base;
        const bool shape = name.parent_path() == home.shape();
        // Some planted names are not staging names in the folder they lie in. Those must be left
        // alone, while recognised ones must be gone, hence the negated `ours` in the check below.
        const bool ours = modCutShortWrites::IsStagingName(
            shape ? modCutShortWrites::Folder::Shape : modCutShortWrites::Folder::Data, name.filename().string(), base);
        // symlink_status looks at the link itself. A plain exists(name) follows it and would
        // report a dangling link as absent even when it was still there.
        EXPECT_EQ(fs::exists(fs::symlink_status(name)), !ours);
        // Copies kept aside would otherwise pile up and influence the next name's round. The
        // listing is copied into a vector first, because removing entries while a
        // directory_iterator walks the folder may or may not show in the walk.
        for (const fs::path& folder : {home.shape(), home.data()})
            for (const auto& entry : std::vector<fs::directory_entry>(fs::directory_iterator(folder), {}))
                if (!entries.count(entry.path())) fs::remove_all(entry.path());
        recorder.clear();
        outside.Reset();
    }

    // Now all names are taken together, so that strangers can meet each other, such as a journal
    // lying beside the new set it would belong to.
    for (const fs::path& name : names) Plant(GetParam(), name);

    // Started twice: the first start keeps the files of a write whose journal it kept aside for
    // the user's eyes, the second clears them too. A plain file at a name an entity's Save stages
    // under may be all that is left of a Save cut short: with nothing to prove it holds nothing the
    // user lacks (the workspace file here records no stamps), it is kept in Shape/Kept and named.
    for (int start = 1; start <= 2; ++start) {
        SCOPED_TRACE("start " + std::to_string(start));
        ShowOutcome(modCutShortWrites::CompleteCutShortWrites());
        // Boxes are optional, but any that appear must carry one of these three texts. Another
        // message, such as a failure to clear a file, fails the test.
        for (const forms::MessageBoxCall& box : recorder.calls())
            EXPECT_TRUE(box.text.find("is damaged, so nothing was done from it") != std::string::npos ||
                        box.text.find(" was kept as ") != std::string::npos ||
                        box.text.find(" kept in Shape/Kept/") != std::string::npos)
                << box.title << ": " << box.text;
        EXPECT_EQ(ChangedOrGone(before, PlainFiles(home.path())), std::vector<std::string>{});
        EXPECT_EQ(outside.Changed(), "");
        recorder.clear();
    }
    // Checked only after the second start, since the first may still hold files back.
    EXPECT_EQ(StagingNamesLeft(), std::vector<std::string>{});
    for (const fs::path& name : names) {
        std::string base;
        const bool shape = name.parent_path() == home.shape();
        if (!modCutShortWrites::IsStagingName(shape ? modCutShortWrites::Folder::Shape : modCutShortWrites::Folder::Data,
                                              name.filename().string(), base)) {
            EXPECT_TRUE(fs::exists(fs::symlink_status(name))) << name << " is no name Tessaryn writes there: left alone";
        }
    }

    // The window was closed before planting, so the program is opened afresh on the cleared
    // folders.
    StartProgram();
    Command("RunCommand")->click();
    EXPECT_TRUE(recorder.calls().empty()) << recorder.last();
    EXPECT_EQ(LastResultRows(), rows);
    // What the start-up kept aside stays beside the sets, under names of its own.
    std::map<std::string, std::string> working = WorkingSets();
    // These entries are expected extras. They are dropped so that the comparison with the sets
    // from SetUp covers only the working sets themselves.
    std::erase_if(working, [](const auto& file) {
        return file.first.find(".damaged") != std::string::npos || file.first.find(".stray") != std::string::npos ||
               file.first == "Kept";
    });
    EXPECT_EQ(testsupport::Changed(sets, working), std::vector<std::string>{}) << "the last results' sets";
    const std::map<std::string, std::string> after = PlainFiles(home.path());
    // Only the user's weed map is compared byte for byte here, because Evaluate has just written
    // results of its own. The count() test comes first so that at() does not throw on a missing
    // file.
    for (const char* extension : {".shp", ".shx", ".dbf", ".cpg"}) {
        const std::string file = std::string("Shape/Weed_0_1") + extension;
        EXPECT_TRUE(after.count(file) && after.at(file) == before.at(file)) << file;
    }
    // Checked once more after Evaluate, which also writes under staging names and could have gone
    // through a link left behind.
    EXPECT_EQ(outside.Changed(), "");
}

INSTANTIATE_TEST_SUITE_P(EveryKind, Strangers,
                         ::testing::Values(Stranger::RandomBytes, Stranger::AnotherSet, Stranger::LinkToFile,
                                           Stranger::DanglingLink, Stranger::HardLink, Stranger::Folder,
                                           Stranger::FolderWithAFile, Stranger::Pipe),
                         [](const ::testing::TestParamInfo<Stranger>& info) {
                             // GoogleTest takes only letters, digits and underscores in these
                             // names and wants them unique, so "a link to a file" becomes
                             // "alinktoafile".
                             std::string name;
                             for (const char c : std::string(Describe(info.param)))
                                 if (std::isalnum(static_cast<unsigned char>(c))) name += c;
                             return name;
                         });

}  // namespace
