#include "tessaryn/gis/PolygonSetWriter.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "TestSupport.h"

namespace {

namespace fs = std::filesystem;
using testsupport::ReadFile;
using testsupport::WriteFile;

fs::path With(const fs::path& base, const std::string& extension) { return base.string() + extension; }

// A set of one square per name, its table holding the name.
void WriteSet(const fs::path& base, const std::vector<std::string>& names) {
    PolygonSetWriter writer(base);
    ASSERT_TRUE(writer.Table().AddField("Id", 'N', 8, 0) && writer.Table().AddField("Name", 'C', 50, 0));
    ASSERT_TRUE(writer.Create()) << writer.Error();
    for (size_t k = 0; k < names.size(); ++k) {
        const double x = 10.0 * k;
        ShapeFileTools::PolygonRecord square;
        square.Parts = {0};
        square.Points = {{x, 0}, {x, 5}, {x + 5, 5}, {x + 5, 0}, {x, 0}};
        writer.Polygons().push_back(square);
        CDBaseRecordSet& table = writer.Table();
        ASSERT_TRUE(table.AddNew(true) && table.FieldValue("Id", int32_t(k + 1)) && table.FieldValue("Name", names[k]) &&
                    table.Update())
            << table.LastError();
    }
    ASSERT_TRUE(writer.Commit()) << writer.Error();
}

}  // namespace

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
    const std::vector<std::string> extensions = {".shp", ".shx", ".dbf"};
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
