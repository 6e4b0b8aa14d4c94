/*
 * Checks where the program folder and its Shape folder are found, using a temporary folder named
 * by an environment variable. ShapeFolderPath only composes the path, while ShapeFolder also
 * creates the folder.
 */
#include "tessaryn/workspace/modProgramFolder.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include "TestSupport.h"

namespace {

TEST(modProgramFolder, TessarynHomeNamesTheProgramFolderAndShapeIsMadeThere) {
    testsupport::TempDir dir;
    testsupport::ScopedEnv home("TESSARYN_HOME", dir.path().string());
    EXPECT_EQ(modProgramFolder::ProgramFolder(), dir.path());
    EXPECT_EQ(modProgramFolder::ShapeFolderPath(), dir / "Shape");
    EXPECT_FALSE(std::filesystem::exists(dir / "Shape")) << "the path alone makes nothing";
    EXPECT_EQ(modProgramFolder::ShapeFolder(), dir / "Shape");
    EXPECT_TRUE(std::filesystem::is_directory(dir / "Shape"));

    // A file put there first shows that a second call accepts the existing folder and keeps its
    // contents.
    testsupport::WriteFile(dir / "Shape" / "Field_0.shp", "kept");
    EXPECT_EQ(modProgramFolder::ShapeFolder(), dir / "Shape");
    EXPECT_EQ(testsupport::ReadFile(dir / "Shape" / "Field_0.shp"), "kept");
}

TEST(modProgramFolder, WithoutTessarynHomeTheExecutablesFolderIsUsed) {
    // An empty value counts as not set.
    testsupport::ScopedEnv home("TESSARYN_HOME", "");
    EXPECT_EQ(modProgramFolder::ProgramFolder(),
              std::filesystem::path(QCoreApplication::applicationDirPath().toStdString()));
}

// The home is a plain file, so no folder can be made beneath it; the failure comes back as an
// empty path, not an exception.
TEST(modProgramFolder, AShapeFolderThatCannotBeMadeGivesAnEmptyPath) {
    testsupport::TempDir dir;
    testsupport::WriteFile(dir / "file", "not a folder");
    testsupport::ScopedEnv home("TESSARYN_HOME", (dir / "file").string());
    EXPECT_TRUE(modProgramFolder::ShapeFolder().empty());
}

}  // namespace
