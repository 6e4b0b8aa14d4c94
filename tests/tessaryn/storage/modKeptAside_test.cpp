#include "tessaryn/storage/modKeptAside.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "FaultInjection.h"
#include "TestSupport.h"
#include "tests/tessaryn/shell/TessarynHome.h"

namespace {

namespace fs = std::filesystem;
using testsupport::ReadFile;
using testsupport::Snapshot;
using testsupport::WriteFile;

class KeptAside : public ::testing::Test {
protected:
    fs::path Shape(const std::string& name) const { return home.shape() / name; }
    shelltest::TessarynHome home;
};

// Each file as it lies, under its own name, in a folder of its own; a name already taken gets
// the next number, and a file that is not there is passed over.
TEST_F(KeptAside, CopiesLieUnderTheirOwnNamesInANewFolderEachTime) {
    WriteFile(Shape("Weed_0_1.shp"), std::string("shapes\0\x01", 8));
    WriteFile(Shape("Weed_0_1.dbf"), "table");
    const std::vector<fs::path> files = {Shape("Weed_0_1.shp"), Shape("Weed_0_1.shx"), Shape("Weed_0_1.dbf")};
    const std::map<std::string, std::string> expected = {{"Weed_0_1.shp", std::string("shapes\0\x01", 8)},
                                                         {"Weed_0_1.dbf", "table"}};
    for (const char* folder : {"Weed_0_1", "Weed_0_1-2", "Weed_0_1-3"}) {
        SCOPED_TRACE(folder);
        const fs::path next = modKeptAside::NextFolder("Weed_0_1");
        EXPECT_EQ(next, modKeptAside::KeptFolder() / folder);
        EXPECT_EQ(modKeptAside::KeepFiles(next, files), "");
        EXPECT_EQ(Snapshot(next), expected);
    }
    EXPECT_EQ(modKeptAside::KeptFolder(), Shape("Kept"));
    EXPECT_EQ(ReadFile(Shape("Weed_0_1.dbf")), "table") << "the files themselves stay";
}

// Nothing is written through a link or a file left at the name of the folder of kept folders,
// and a file that cannot be copied leaves no folder behind: the sentence names it.
TEST_F(KeptAside, AKeptFolderIsNeverMadeThroughALinkAndAFailureLeavesNone) {
    const testsupport::TempDir elsewhere;
    WriteFile(Shape("Field_0.shp"), "shapes");
    fs::create_directories(Shape("Field_0.dbf"));  // a folder at a file's name cannot be read as one
    struct Case {
        const char* name;
        std::function<void()> arrange;
        std::vector<fs::path> files;
        std::string fault;
        bool keptFolderLeft;  // Shape/Kept itself stays, a folder
    };
    const Case cases[] = {
        {"a link at Shape/Kept", [&] { fs::create_directory_symlink(elsewhere.path(), Shape("Kept")); },
         {Shape("Field_0.shp")}, "Could not keep files in " + Shape("Kept").string() + ": it is not a folder.", false},
        {"a file at Shape/Kept", [&] { WriteFile(Shape("Kept"), "x"); }, {Shape("Field_0.shp")},
         "Could not keep files in " + Shape("Kept").string() + ": it is not a folder.", false},
        {"a file that cannot be read", [] {}, {Shape("Field_0.shp"), Shape("Field_0.dbf")},
         "Could not keep " + Shape("Field_0.dbf").string() + " in " + Shape("Kept/Field_0").string() + ": " +
             testsupport::SystemErrorText(EISDIR) + ".",
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(Shape("Kept"));
        c.arrange();
        const auto before = Snapshot(home.shape());
        EXPECT_EQ(modKeptAside::KeepFiles(Shape("Kept") / "Field_0", c.files), c.fault);
        EXPECT_EQ(Snapshot(home.shape()), before);
        EXPECT_TRUE(fs::is_empty(elsewhere.path()));
        EXPECT_EQ(fs::is_directory(fs::symlink_status(Shape("Kept"))), c.keptFolderLeft);
        EXPECT_FALSE(fs::exists(Shape("Kept/Field_0")));
    }
}

// Delete Data's part: the folder of kept folders goes whole; a link in its place goes, never
// what it points to.
TEST_F(KeptAside, RemovingTheKeptFoldersNeverFollowsALink) {
    const testsupport::TempDir elsewhere;
    WriteFile(elsewhere.path() / "theirs", "x");
    WriteFile(Shape("Unit_0_0.shp"), "shapes");
    ASSERT_EQ(modKeptAside::KeepFiles(modKeptAside::NextFolder("Unit_0_0"), {Shape("Unit_0_0.shp")}), "");
    fs::create_directory_symlink(elsewhere.path(), Shape("Kept") / "link");
    EXPECT_EQ(modKeptAside::RemoveKeptFolders(), "");
    EXPECT_FALSE(fs::exists(fs::symlink_status(Shape("Kept"))));
    EXPECT_EQ(ReadFile(elsewhere.path() / "theirs"), "x");

    fs::create_directory_symlink(elsewhere.path(), Shape("Kept"));
    EXPECT_EQ(modKeptAside::RemoveKeptFolders(), "");
    EXPECT_FALSE(fs::exists(fs::symlink_status(Shape("Kept"))));
    EXPECT_EQ(ReadFile(elsewhere.path() / "theirs"), "x");
    EXPECT_EQ(modKeptAside::RemoveKeptFolders(), "") << "none there";
}

}  // namespace
