#include "tessaryn/gis/PolygonSetWriter.h"

#include <gtest/gtest.h>

#include <QStandardPaths>
#include <filesystem>
#include <functional>
#include <map>
#include <string>

#include "GisTestSupport.h"
#include "TestSupport.h"

namespace {

namespace fs = std::filesystem;
using testsupport::ReadFile;
using testsupport::WriteFile;

fs::path With(const fs::path& base, const std::string& extension) { return base.string() + extension; }

// A set of one square per name, its table holding the name (and a field whose name is not ASCII).
void WriteSet(const fs::path& base, const std::vector<std::string>& names) {
    PolygonSetWriter writer(base);
    ASSERT_TRUE(writer.Table().AddField("Id", 'N', 8, 0) && writer.Table().AddField("Name", 'C', 50, 0) &&
                writer.Table().AddField("S\u00FCd", 'N', 4, 0));
    ASSERT_TRUE(writer.Create()) << writer.Error();
    for (size_t k = 0; k < names.size(); ++k) {
        const double x = 10.0 * k;
        ShapeFileTools::PolygonRecord square;
        square.Parts = {0};
        square.Points = {{x, 0}, {x, 5}, {x + 5, 5}, {x + 5, 0}, {x, 0}};
        writer.Polygons().push_back(square);
        CDBaseRecordSet& table = writer.Table();
        ASSERT_TRUE(table.AddNew(true) && table.FieldValue("Id", int32_t(k + 1)) && table.FieldValue("Name", names[k]) &&
                    table.FieldValue("S\u00FCd", int32_t(k)) && table.Update())
            << table.LastError();
    }
    ASSERT_TRUE(writer.Commit()) << writer.Error();
}

}  // namespace

// The tables keep the code page byte 1 with Windows-1252 texts; the .cpg beside them tells GDAL
// (and desktop GIS programs, which read it first) to read them as such.
TEST(PolygonSetWriter, TextsReadBackAsTypedInGdalThroughTheCodePageFile) {
    if (QStandardPaths::findExecutable("ogrinfo").isEmpty()) GTEST_SKIP() << "GDAL's ogrinfo is not installed";
    testsupport::TempDir dir;
    const fs::path base = dir / "Fields";
    WriteSet(base, {"M\u00FCller S\u00FCd", "Caf\u00E9 \u20AC 5"});
    EXPECT_EQ(ReadFile(With(base, ".cpg")), "1252");
    EXPECT_EQ(ReadFile(With(base, ".dbf")).at(29), '\x01') << "the code page byte stays 1";
    const gistest::OgrLayer ogr = gistest::OgrInfo(With(base, ".shp"));
    EXPECT_NE(ogr.text.find("NAME (String) = M\u00FCller S\u00FCd\n"), std::string::npos) << ogr.text;
    EXPECT_NE(ogr.text.find("NAME (String) = Caf\u00E9 \u20AC 5\n"), std::string::npos) << ogr.text;
    EXPECT_NE(ogr.text.find("S\u00DCD (Integer) = 1\n"), std::string::npos) << "field names alike: " << ogr.text;
}

// Whatever an earlier copy or someone else left under the staging names, the copy is made in
// new files there: a link is never written through, so files outside the folder stay as they were.
TEST(CopyPolygonSet, MakesItsStagingFilesNewWhateverLiesUnderTheirNames) {
    testsupport::TempDir dir;
    const fs::path shape = dir / "Shape", from = shape / "Weed_0_1", to = shape / "RunWeed";
    fs::create_directories(shape);
    WriteSet(from, {"one", "two", "three"});
    WriteSet(to, {"older"});
    struct Case {
        const char* name;
        std::function<void(const fs::path& staging, const fs::path& outside)> leave;
    };
    const Case cases[] = {
        {"older, longer files", [](const fs::path& staging, const fs::path&) { WriteFile(staging, std::string(5000, 'x')); }},
        {"links to files outside the folder",
         [](const fs::path& staging, const fs::path& outside) { fs::create_symlink(outside, staging); }},
        {"links to nowhere",
         [&](const fs::path& staging, const fs::path&) { fs::create_symlink(dir / "nowhere", staging); }},
    };
    const std::vector<std::string> extensions = {".shp", ".shx", ".dbf", ".cpg"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const std::string& extension : extensions) {
            WriteFile(dir / ("outside" + extension), "someone else's file");
            c.leave(With(to, "~new" + extension), dir / ("outside" + extension));
        }
        EXPECT_EQ(CopyPolygonSet(from, to), "");
        for (const std::string& extension : extensions) {
            SCOPED_TRACE(extension);
            EXPECT_TRUE(ReadFile(dir / ("outside" + extension)) == "someone else's file") << "written through the link";
            EXPECT_FALSE(fs::is_symlink(With(to, extension)));
            EXPECT_TRUE(ReadFile(With(to, extension)) == ReadFile(With(from, extension))) << "not the source's copy";
            EXPECT_FALSE(fs::exists(fs::symlink_status(With(to, "~new" + extension))));
        }
        EXPECT_FALSE(fs::exists(dir / "nowhere"));
    }
}

TEST(CopyPolygonSet, CarriesTheCodePageFileAlong) {
    testsupport::TempDir dir;
    const fs::path written = dir / "Written", older = dir / "Older", to = dir / "Copy";
    WriteSet(written, {"one"});
    // A set from before the code page file: the same set without it.
    WriteSet(older, {"one"});
    fs::remove(With(older, ".cpg"));
    struct Case {
        const char* name;
        fs::path from;
        bool codePage;  // the copy has a .cpg
    };
    const Case cases[] = {
        {"a set with its code page file", written, true},
        {"a set without one, over a copy that had one", older, false},
        {"a set with one again", written, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CopyPolygonSet(c.from, to), "");
        EXPECT_EQ(fs::exists(With(to, ".cpg")), c.codePage);
        if (c.codePage) {
            EXPECT_EQ(ReadFile(With(to, ".cpg")), "1252");
        }
        EXPECT_TRUE(ReadFile(With(to, ".dbf")) == ReadFile(With(c.from, ".dbf"))) << "not the source's copy";
    }
}

// A program stopped among the renames of a Commit left the set made of two writings: the next
// start ends the renames once the .dbf, renamed first, has taken its place, and otherwise removes
// the temporary files and keeps the older set whole.
TEST(PolygonSetWriter, RenamesCutShortAreEndedOrUndoneWhole) {
    const char* order[] = {".dbf", ".shp", ".shx", ".cpg"};
    for (size_t renamed = 0; renamed <= 4; ++renamed) {
        SCOPED_TRACE(std::to_string(renamed) + " of the four renamed");
        testsupport::TempDir dir;
        const fs::path base = dir / "Weed_0_1", newer = dir / "Newer";
        WriteSet(base, {"one", "two", "three"});
        WriteSet(newer, {"four", "five"});
        WriteSet(dir / "Other", {"six"});
        std::map<std::string, std::string> older, written, other;
        for (const char* extension : order) {
            older[extension] = ReadFile(With(base, extension));
            written[extension] = ReadFile(With(newer, extension));
            other[extension] = ReadFile(With(dir / "Other", extension));
            fs::rename(With(newer, extension), With(PolygonSetWriter::TemporaryBase(base), extension));
        }
        for (size_t k = 0; k < renamed; ++k)
            fs::rename(With(PolygonSetWriter::TemporaryBase(base), order[k]), With(base, order[k]));

        EXPECT_EQ(CompleteCutShortCommits(dir.path()), "");
        for (const char* extension : order) {
            EXPECT_TRUE(ReadFile(With(base, extension)) == (renamed > 0 ? written : older)[extension]) << extension;
            EXPECT_FALSE(fs::exists(With(PolygonSetWriter::TemporaryBase(base), extension))) << extension;
            EXPECT_TRUE(ReadFile(With(dir / "Other", extension)) == other[extension]) << "another set stays";
        }
    }
}
