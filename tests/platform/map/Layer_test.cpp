/*
 * Checks map::Layer by writing small shapefile sets into a temporary folder, loading them and
 * looking at the records, shapes and searches that come back. The tests of refusals first write a
 * whole set, then damage, remove or swap its files, and compare the message that Load gives in
 * place of a layer. That order matters, since the damage is done at byte offsets of files already
 * written. One last test makes layers in memory and expects the same behaviour of them without any
 * file.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cstring>
#include <functional>

#include "FaultInjection.h"
#include "MapFixtures.h"
#include "TestSupport.h"
#include "platform/map/Layer.h"

using mapfixtures::Field;
using mapfixtures::Record;
using mapfixtures::Square;

namespace {

// Both helpers throw std::bad_variant_access when the value is null or of another type, so a
// comparison through them also checks the type a field was read as.
std::string Text(const map::Value& v) { return std::get<std::string>(v); }
double Number(const map::Value& v) { return std::get<double>(v); }

}  // namespace

TEST(Layer, ReadsEveryRecordWithItsValuesNullsAndShapeInFileOrder) {
    testsupport::TempDir dir;
    // One field of each type used here. Integer and double fields are both expected as double,
    // text and dates as std::string, and logical fields as bool.
    const std::vector<Field> fields = {{"Id", FTInteger, 8, 0},   {"Name", FTString, 50, 0},
                                       {"Area", FTDouble, 10, 4}, {"PatchId", FTString, 100, 0},
                                       {"Intersect", FTLogical, 1, 0}, {"Planted", FTDate, 8, 0}};
    // The second record has no shape and several nulls, and the third has text in Windows-1252
    // bytes, so that a record with gaps stands between two with shapes and must not shift them.
    const std::vector<Record> records = {
        {{Square(0, 0, 1)}, {"2", "Weed 1", "1.5", "2", "F", "20240315"}},
        {{}, {"3", std::nullopt, std::nullopt, "", "T", std::nullopt}},
        {{Square(5, 5, 2)}, {"4", "Caf\xE9 \x80", "0", std::nullopt, std::nullopt, "19991231"}},
    };
    mapfixtures::WriteSet(dir / "set", fields, records);

    const auto loaded = map::Layer::Load(dir / "set");
    ASSERT_TRUE(loaded.layer) << loaded.message;
    const map::Layer& layer = *loaded.layer;
    EXPECT_EQ(layer.name, "set");
    EXPECT_EQ(layer.RecordCount(), 3);
    // The squares cover 0 to 1 and 5 to 7 on both axes, so together they reach from 0 to 7. The
    // record without a shape adds nothing to the extent.
    const map::Rectangle extent = layer.Extent();
    EXPECT_EQ(extent.Left(), 0);
    EXPECT_EQ(extent.Bottom(), 0);
    EXPECT_EQ(extent.Right(), 7);
    EXPECT_EQ(extent.Top(), 7);
    // The point lies on the right edge, at x = 7: the border counts as inside.
    EXPECT_TRUE(extent.IsPointIn(7, 3.5));

    map::RecordSet rs = layer.Records();
    ASSERT_EQ(rs.Count(), 3);
    rs.MoveFirst();
    EXPECT_EQ(rs.RecordNumber(), 0);
    // The field was written as Id and is asked for as ID: names are matched without regard to
    // case.
    EXPECT_EQ(Number(rs.FieldValue("ID")), 2);
    EXPECT_EQ(Text(rs.FieldValue("name")), "Weed 1");
    EXPECT_EQ(Number(rs.FieldValue("Area")), 1.5);
    EXPECT_EQ(Text(rs.FieldValue("PatchId")), "2");
    EXPECT_EQ(std::get<bool>(rs.FieldValue("Intersect")), false);
    EXPECT_EQ(Text(rs.FieldValue("Planted")), "20240315");
    // An unknown field name yields null, the same as a field without a value, and is no error.
    EXPECT_TRUE(map::IsNull(rs.FieldValue("NoSuchField")));
    // The shape is reached as one more field beside those of the table, under a name that is
    // matched without regard to case as well.
    const auto shape = std::get<map::ShapePtr>(rs.FieldValue("shape"));
    // The cast below is unchecked, so the kind has to be asserted before it.
    ASSERT_EQ(shape->Kind(), map::ShapeKind::Polygon);
    const auto& polygon = static_cast<const map::Polygon&>(*shape);
    ASSERT_EQ(polygon.Parts().size(), 1u);
    EXPECT_EQ(polygon.Parts()[0], Square(0, 0, 1)) << "the ring comes back without its closing point";
    // The area is signed by the direction of the ring: this square of side 1 gives -1, not 1.
    EXPECT_EQ(polygon.Area(), -1);

    rs.MoveNext();
    EXPECT_EQ(Number(rs.FieldValue("Id")), 3);
    EXPECT_TRUE(map::IsNull(rs.FieldValue("Shape")));
    // A null text comes back as an empty text, while a null number, date or logical value stays
    // null. A caller therefore cannot tell an empty text from a missing one.
    EXPECT_EQ(Text(rs.FieldValue("Name")), "");
    EXPECT_TRUE(map::IsNull(rs.FieldValue("Area")));
    EXPECT_EQ(std::get<bool>(rs.FieldValue("Intersect")), true);
    EXPECT_TRUE(map::IsNull(rs.FieldValue("Planted")));

    rs.MoveNext();
    EXPECT_EQ(Text(rs.FieldValue("Name")), "Caf\u00E9 \u20AC") << "Windows-1252 text comes back as UTF-8";
    EXPECT_EQ(Number(rs.FieldValue("Area")), 0);
    EXPECT_EQ(Text(rs.FieldValue("PatchId")), "");
    EXPECT_TRUE(map::IsNull(rs.FieldValue("Intersect")));

    rs.MoveNext();
    // Past the last record the record number is -1 and fields read as null. A further MoveNext
    // stays at the end, and MoveFirst makes the same record set usable again.
    EXPECT_TRUE(rs.AtEnd());
    EXPECT_EQ(rs.RecordNumber(), -1);
    EXPECT_TRUE(map::IsNull(rs.FieldValue("Id")));
    rs.MoveNext();
    EXPECT_TRUE(rs.AtEnd());
    rs.MoveFirst();
    EXPECT_EQ(Number(rs.FieldValue("Id")), 2);
}

TEST(Layer, TextValuesLoseTheirPadBlanks) {
    testsupport::TempDir dir;
    mapfixtures::WriteSet(dir / "pad", {{"Name", FTString, 12, 0}}, {{{Square(0, 0, 1)}, {"Unit 2"}}});
    const std::string path = (dir / "pad.dbf").string();
    std::string bytes = testsupport::ReadFile(path);
    // Makes sure the file really holds the blanks: the 6 characters of the text are filled up to
    // the field's 12. Without them the expectation at the end would hold even if nothing were
    // trimmed.
    ASSERT_NE(bytes.find("Unit 2      "), std::string::npos) << "the table stores the text padded";
    const auto loaded = map::Layer::Load(dir / "pad");
    ASSERT_TRUE(loaded.layer);
    // Records() already stands at the first record, so no MoveFirst is needed before reading.
    auto rs = loaded.layer->Records();
    EXPECT_EQ(Text(rs.FieldValue("Name")), "Unit 2");
}

TEST(Layer, PolygonWithAHoleReadsAsOuterRingMinusHole) {
    testsupport::TempDir dir;
    std::vector<map::XY> hole = Square(3, 3, 3);
    // The hole has to run against the outer ring, as direction is what tells the two apart. Both
    // come from Square and would otherwise turn the same way.
    std::reverse(hole.begin(), hole.end());
    mapfixtures::WriteSet(dir / "holed", {{"Id", FTInteger, 8, 0}}, {{{Square(0, 0, 10), hole}, {"2"}}});
    const auto loaded = map::Layer::Load(dir / "holed");
    ASSERT_TRUE(loaded.layer) << loaded.message;
    auto rs = loaded.layer->Records();
    const auto& shape = *std::get<map::ShapePtr>(rs.FieldValue("Shape"));
    // The outer ring gives 10 * 10 = 100 and the hole 3 * 3 = 9, so 91 is left, with the negative
    // sign of the outer ring.
    EXPECT_DOUBLE_EQ(static_cast<const map::Polygon&>(shape).Area(), -91);
    EXPECT_FALSE(shape.IsPointIn(4, 4));
    EXPECT_TRUE(shape.IsPointIn(1, 1));

    // The rectangles are given as left, top, right, bottom. The hole spans 3 to 6 on both axes, so
    // a rectangle from 4 to 5 lies wholly within it and finds nothing. The one from 5 to 7 passes
    // the hole's corner and covers part of the polygon itself.
    EXPECT_EQ(loaded.layer->SearchShape(map::Rectangle(4, 5, 5, 4)).Count(), 0);
    EXPECT_EQ(loaded.layer->SearchShape(map::Rectangle(3, 6, 6, 3)).Count(), 0) << "filling the hole only touches";
    EXPECT_EQ(loaded.layer->SearchShape(map::Rectangle(5, 7, 7, 5)).Count(), 1);
    EXPECT_EQ(loaded.layer->SearchShape(map::Point(4, 4)).Count(), 0);
    // A point on the edge of the hole is found, although a rectangle that shares just that edge is
    // not: rectangles need a common area, points do not.
    EXPECT_EQ(loaded.layer->SearchShape(map::Point(3, 4)).Count(), 1);
}

TEST(Layer, EmptySetsLoadEmptyAndBrokenSetsFailWithTheirName) {
    testsupport::TempDir dir;
    const std::vector<Field> fields = {{"Id", FTInteger, 8, 0}};
    // This table has no records, which is why it may load without shapes. A table with records but
    // no shapes is refused, as the next test shows.
    mapfixtures::WriteDbf(dir / "tableonly", fields, {});
    mapfixtures::WriteSet(dir / "norecords", fields, {});
    // A complete set but for its shape type, so that the type is the one reason left to refuse it.
    mapfixtures::WriteShp(dir / "points", {{{{{1, 1}}}, {}}}, SHPT_POINT);
    mapfixtures::WriteDbf(dir / "points", fields, {{{}, {"1"}}});
    mapfixtures::WriteShp(dir / "notable", {{{Square(0, 0, 1)}, {}}});
    mapfixtures::WriteSet(dir / "noindex", fields, {{{Square(0, 0, 1)}, {"1"}}});
    std::filesystem::remove(dir / "noindex.shx");
    mapfixtures::WriteSet(dir / "truncated", fields, {{{Square(0, 0, 1)}, {"1"}}, {{Square(2, 0, 1)}, {"2"}}});
    // The last 40 bytes belong to the points of the second square, at 16 bytes a point. The file's
    // header still gives the old length, and that difference is what the refusal tells.
    std::filesystem::resize_file(dir / "truncated.shp", std::filesystem::file_size(dir / "truncated.shp") - 40);

    struct Case {
        const char* name;
        std::string set;
        std::string failure;  // empty: loads as an empty layer
    };
    const Case cases[] = {
        {"table without shapes", "tableonly", ""},
        {"shapefile of no records", "norecords", ""},
        {"missing set", "missing", "was not found"},
        {"shapes of another type", "points", "holds shapes of type 1, not polygons"},
        {"shapes without a table", "notable", "has no attribute table"},
        {"shapes without their index", "noindex", "has no shapefile index"},
        {"shapes cut short", "truncated", "is damaged: its header gives a length of"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto loaded = map::Layer::Load(dir / c.set);
        if (c.failure.empty()) {
            // An assertion, as the lines after it follow the layer pointer.
            ASSERT_TRUE(loaded.layer) << loaded.message;
            EXPECT_EQ(loaded.layer->name, c.set);
            EXPECT_EQ(loaded.layer->RecordCount(), 0);
            EXPECT_FALSE(loaded.layer->HasShapes());
            EXPECT_TRUE(loaded.layer->Records().AtEnd());
            // With no shape to measure, the extent still has to be usable and has no width; the
            // search must likewise answer with an empty result.
            EXPECT_EQ(loaded.layer->Extent().Width(), 0);
            EXPECT_EQ(loaded.layer->SearchShape(map::Rectangle(-1, 1, 1, -1)).Count(), 0);
        } else {
            EXPECT_FALSE(loaded.layer);
            EXPECT_NE(loaded.message.find(c.failure), std::string::npos) << loaded.message;
            // The message has to name the set's path as well as the reason, so that a user with
            // several maps knows which one failed.
            EXPECT_NE(loaded.message.find((dir / c.set).string()), std::string::npos) << loaded.message;
        }
    }
}

// Each file of a set damaged, cut short or missing, alone and two at once: the refusal names the
// file at fault and why, and no file that is whole. The index's header carries the shape type the
// reader goes by, so a changed byte there must not be told as shapes of another type in the .shp.
TEST(Layer, ADamagedSetIsRefusedNamingEachFileAtFaultAndWhy) {
    namespace fs = std::filesystem;
    testsupport::TempDir dir;
    const fs::path base = dir / "set";
    const std::string set = base.string(), shp = set + ".shp", shx = set + ".shx", dbf = set + ".dbf";
    // Overwrites as many bytes as it is given, so the file keeps its size and all later offsets
    // stay right. A case then shows the effect of the changed value alone, not of a changed
    // length.
    auto patch = [](const std::string& file, size_t at, const std::string& bytes) {
        std::string text = testsupport::ReadFile(file);
        text.replace(at, bytes.size(), bytes);
        testsupport::WriteFile(file, text);
    };
    auto cut = [](const std::string& file, size_t bytes) { fs::resize_file(file, fs::file_size(file) - bytes); };
    auto size = [](const std::string& file) { return std::to_string(fs::file_size(file)); };
    // The highest byte comes first, as in the lengths and offsets changed below. Building the
    // string from a list of characters keeps zero bytes, which a C string would end at.
    auto bigLong = [](uint32_t v) { return std::string{char(v >> 24), char(v >> 16), char(v >> 8), char(v)}; };
    const std::string typeByte250 = "\xFA";  // the low byte of the header's shape type, 5 for polygons
    const std::vector<Field> fields = {{"Id", FTInteger, 8, 0}, {"Name", FTString, 10, 0}};
    const std::vector<Record> three = {{{Square(0, 0, 1)}, {"2", "a"}}, {{Square(2, 0, 1)}, {"3", "b"}},
                                       {{Square(4, 0, 1)}, {"4", "c"}}};
    // Each file's size whole, for the sentences that give it.
    mapfixtures::WriteSet(base, fields, three);
    // Taken now, while the files are whole. The loop writes the same three records again for its
    // cases, so these sizes still hold there.
    const std::string shpSize = size(shp), shxSize = size(shx);
    // Record 2 of the .shp: after the header, record 1's 8-byte header and its content.
    const size_t record2 = 100 + 8 + (44 + 4 + 16 * 5);

    // Three records of 8 + 128 bytes after the header make 508, so the sentence reads 508 against
    // the 496 left once 12 bytes are cut.
    const std::string shpCut = "The shapefile " + shp + " is damaged: its header gives a length of " + shpSize +
                               " bytes where the file holds " + std::to_string(std::stoi(shpSize) - 12) + ".";
    const std::string shxType250 =
        "The shapefile index " + shx + " is damaged: its header gives the shape type 250, which is no shapefile's.";
    // A record takes 1 + 8 + 10 = 19 bytes, three of them 57. Cutting 12 bytes from the end
    // reaches into the third, so the count in the header no longer fits.
    const std::string dbfCut = "The attribute table " + dbf + " is damaged: its header gives 3 records, more than the file holds.";
    struct Case {
        const char* name;
        // Run in the loop, after the set has been written anew. The refusal beside it is put
        // together earlier, from the sizes of the whole files.
        std::function<void()> damage;
        std::string refusal;
    };
    // Some numbers behind the cases. A 1 in the top byte of the index's length adds 2^24 words of
    // 2 bytes, hence the 1 << 25 bytes in the message. The index entry for record 2 is made to
    // give 60 words, byte 120, where the record begins at byte 236. The table's field list ends
    // with the byte at 32 + 2 * 32 = 96, the last of its 97-byte header.
    const Case cases[] = {
        {".shp cut short", [&] { cut(shp, 12); }, shpCut},
        {".shp cut inside its header", [&] { fs::resize_file(shp, 60); },
         "The shapefile " + shp + " is damaged: it holds 60 bytes, fewer than the 100 of its header."},
        {".shp missing", [&] { fs::remove(shp); }, "The shapefile set " + set + " has no shapefile " + shp + "."},
        {"a byte of the .shp header's shape type changed", [&] { patch(shp, 32, typeByte250); },
         "The shapefile " + shp + " is damaged: its header gives the shape type 250, which is no shapefile's."},
        {"the .shp header giving points", [&] { patch(shp, 32, "\x01"); },
         "The shapefile " + shp + " is damaged: its record 1 holds a shape of type 5 where its header gives 1."},
        {"the .shp's file code changed", [&] { patch(shp, 2, "\x28"); },
         "The shapefile " + shp + " is damaged: it does not begin with a shapefile header."},
        {"a .shp record longer in its header than the file", [&] { patch(shp, record2 + 4, bigLong(0x10000)); },
         "The shapefile " + shp + " is damaged: its record 2 runs past its end."},
        {"a byte of the .shx header's shape type changed", [&] { patch(shx, 32, typeByte250); }, shxType250},
        {"the .shx header giving another type of shapes", [&] { patch(shx, 32, "\x03"); },
         "The shapefile index " + shx + " is damaged: its header gives the shape type 3 where set.shp holds shapes of type 5."},
        {"a byte of the .shx header's length changed", [&] { patch(shx, 24, "\x01"); },
         "The shapefile index " + shx + " is damaged: its header gives a length of " +
             std::to_string((1LL << 25) + std::stoll(shxSize)) + " bytes where the file holds " + shxSize + "."},
        {".shx cut short by an entry", [&] { cut(shx, 8); },
         "The shapefile index " + shx + " is damaged: its header gives a length of " + shxSize +
             " bytes where the file holds " + std::to_string(std::stoi(shxSize) - 8) + "."},
        {".shx cut inside its header", [&] { fs::resize_file(shx, 99); },
         "The shapefile index " + shx + " is damaged: it holds 99 bytes, fewer than the 100 of its header."},
        {".shx missing", [&] { fs::remove(shx); }, "The shapefile set " + set + " has no shapefile index " + shx + "."},
        {"an .shx entry pointing elsewhere in the .shp", [&] { patch(shx, 100 + 8, bigLong(60)); },
         "The shapefile index " + shx + " is damaged: its entry for record 2 does not give where set.shp holds that record."},
        {".dbf cut short", [&] { cut(dbf, 12); }, dbfCut},
        {".dbf cut inside its header", [&] { fs::resize_file(dbf, 20); },
         "The attribute table " + dbf + " is damaged: it holds 20 bytes, fewer than the 32 of its header."},
        {".dbf missing", [&] { fs::remove(dbf); }, "The shapefile set " + set + " has no attribute table " + dbf + "."},
        {"the .dbf header's record length changed", [&] { patch(dbf, 10, "\x20"); },
         "The attribute table " + dbf + " is damaged: its fields take 19 bytes of a record where its header gives 32."},
        {"the end of the .dbf field list overwritten", [&] { patch(dbf, 32 + 2 * 32, "X"); },
         "The attribute table " + dbf + " is damaged: its field list does not end within the 97 bytes its header gives it."},
        {"a byte of the .shx header changed and the .dbf cut",
         [&] {
             // Two faults in different files are told as two sentences, the index before the
             // table.
             patch(shx, 32, typeByte250);
             cut(dbf, 12);
         },
         shxType250 + " " + dbfCut},
        {".shp cut and .shx missing",
         [&] {
             // The missing file is told first, before the damage to the one that is there, though
             // the .shp comes first in the other messages.
             cut(shp, 12);
             fs::remove(shx);
         },
         "The shapefile set " + set + " has no shapefile index " + shx + ". " + shpCut},
        {"a table of records alone",
         [&] {
             // The table still counts three records, so it is not taken for an empty layer. Both
             // missing files share one sentence.
             fs::remove(shp);
             fs::remove(shx);
         },
         "The shapefile set " + set + " has no shapefile " + shp + " and no shapefile index " + shx + "."},
        {"an index alone", [&] {
             fs::remove(shp);
             fs::remove(dbf);
         },
         "The shapefile set " + set + " has no shapefile " + shp + " and no attribute table " + dbf + "."},
        {"the .shp and .shx headers each giving another type, no shape drawn",
         [&] {
             // The set is written over with a single record without a shape. No drawn shape can
             // then settle which header is right, so the refusal gives both types and blames
             // neither file. In the earlier case with type 3 in the index, the squares of type 5
             // show that the index is wrong.
             mapfixtures::WriteSet(base, fields, {{{}, {"2", "a"}}});
             patch(shx, 32, "\x03");
         },
         "The shapefile " + shp + " and its index " + shx + " give different shape types, 5 and 3: one of them is damaged."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the folder so that no file damaged by the case before is left; a case that
        // removes files also needs to start from all three.
        fs::remove_all(dir.path());
        fs::create_directories(dir.path());
        mapfixtures::WriteSet(base, fields, three);
        c.damage();
        const auto loaded = map::Layer::Load(base);
        EXPECT_FALSE(loaded.layer);
        // The whole message is compared, not a part of it, so naming a further file that is whole
        // would fail the case.
        EXPECT_EQ(loaded.message, c.refusal);
    }
    fs::remove_all(dir.path());
    fs::create_directories(dir.path());
    mapfixtures::WriteSet(base, fields, three);
    // The counterpart to the cases: the same set without damage loads, so the refusals come from
    // the damage and not from how the set was written.
    EXPECT_TRUE(map::Layer::Load(base).layer) << "the set whole";
}

// A file that is there but cannot be opened is named with the system's reason.
TEST(Layer, AFileThatCannotBeOpenedIsNamedWithTheSystemsReason) {
    namespace fs = std::filesystem;
    testsupport::TempDir dir;
    mapfixtures::WriteSet(dir / "set", {{"Id", FTInteger, 8, 0}}, {{{Square(0, 0, 1)}, {"2"}}});
    testsupport::OpenToOthers(dir.path());
    // Done after OpenToOthers, so that this narrower mode is the one in force. The other two files
    // are left alone, and the refusal names the index by itself.
    fs::permissions(dir / "set.shx", fs::perms::owner_read);
    // A flag and the message are handed back in place of the layer, as they are all that the
    // expectations need.
    const testsupport::ChildOutcome outcome = testsupport::RunInChild({std::nullopt, true}, [&] {
        const auto loaded = map::Layer::Load(dir / "set");
        return testsupport::StepOutcome{loaded.layer != nullptr, loaded.message};
    });
    // The step's result means something only if the child came to its end, so this is asserted
    // before the result is looked at.
    ASSERT_TRUE(outcome.finished);
    EXPECT_FALSE(outcome.step.ok);
    EXPECT_EQ(outcome.step.message,
              "The shapefile index " + (dir / "set.shx").string() + " could not be read: " + std::strerror(EACCES) + ".");
}

TEST(Layer, HeaderCountsThatDoNotFitTheFilesAreRefusedBeforeTheSetIsRead) {
    namespace fs = std::filesystem;
    testsupport::TempDir dir;
    // Patches bytes of a file in place; the index's length is in 16-bit words, big-endian.
    auto patch = [](const fs::path& file, size_t at, const std::string& bytes) {
        std::string text = testsupport::ReadFile(file);
        text.replace(at, bytes.size(), bytes);
        testsupport::WriteFile(file, text);
    };
    // The table's record count is stored lowest byte first, unlike the index's length, so the two
    // files need different helpers.
    auto littleLong = [](uint32_t v) { return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; };
    auto bigLong = [](uint32_t v) { return std::string{char(v >> 24), char(v >> 16), char(v >> 8), char(v)}; };
    const std::vector<Field> fields = {{"Id", FTInteger, 8, 0}};
    const std::vector<Record> two = {{{Square(0, 0, 1)}, {"1"}}, {{Square(2, 0, 1)}, {"2"}}};
    struct Case {
        const char* name;
        // Takes the set's path without an extension. The cases copy it before calling concat,
        // which changes the path it is called on.
        std::function<void(const fs::path&)> damage;
        std::string refusal;
    };
    // The table holds 2 records where 3 are claimed. 0x80000000 read as a signed number is
    // -2147483648, which must not pass as a small count. 0x7FFFFFFF words of 2 bytes are
    // 4294967294 bytes, more than a signed 32-bit number can hold.
    const Case cases[] = {
        {"table counting a record more than it holds", [&](const fs::path& b) { patch(fs::path(b).concat(".dbf"), 4, littleLong(3)); },
         "The attribute table " + (dir / "set.dbf").string() + " is damaged: its header gives 3 records"},
        {"table of a negative count", [&](const fs::path& b) { patch(fs::path(b).concat(".dbf"), 4, littleLong(0x80000000)); },
         "its header gives -2147483648 records"},
        {"table beyond the limit, its records all there (sparse)",
         [&](const fs::path& b) {
             const fs::path dbf = fs::path(b).concat(".dbf");
             patch(dbf, 4, littleLong(10'000'001));
             // Grown to match the count just written: 65 bytes of header, 9 for a record (1 + 8)
             // and 1 at the end, 90,000,075 in all. Without this the file would be refused as too
             // short and the limit would not be reached.
             fs::resize_file(dbf, 65 + 9 * 10'000'001LL + 1);
         },
         "holds 10000001 records, more than the 10000000 a layer may hold"},
        {"index longer in its header than on disk", [&](const fs::path& b) { patch(fs::path(b).concat(".shx"), 24, bigLong(0x7FFFFFFF)); },
         "The shapefile index " + (dir / "set.shx").string() + " is damaged: its header gives a length of 4294967294 bytes"},
        {"index beyond the limit, its records all there (sparse)",
         [&](const fs::path& b) {
             const fs::path shx = fs::path(b).concat(".shx");
             // An index entry takes 8 bytes, so one record beyond the limit needs 80,000,108
             // bytes. The header is given half of that, as it counts words, and then agrees with
             // the file, which leaves the limit as the reason to refuse.
             const uint32_t bytes = 100 + 8 * 10'000'001;
             fs::resize_file(shx, bytes);
             patch(shx, 24, bigLong(bytes / 2));
         },
         "holds 10000001 records, more than the 10000000 a layer may hold"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(dir.path());
        fs::create_directories(dir.path());
        mapfixtures::WriteSet(dir / "set", fields, two);
        c.damage(dir / "set");
        const auto loaded = map::Layer::Load(dir / "set");
        EXPECT_FALSE(loaded.layer);
        EXPECT_NE(loaded.message.find(c.refusal), std::string::npos) << loaded.message;
    }
}

TEST(Layer, NumbersReadTheSameUnderADecimalCommaLocale) {
    testsupport::TempDir dir;
    mapfixtures::WriteSet(dir / "area", {{"Area", FTDouble, 10, 4}}, {{{Square(0, 0, 1)}, {"1.5"}}});
    // Set after the file is written, so that the locale bears on the reading alone. A reader that
    // went by it would stop at the point in 1.5 and give 1.
    ASSERT_NE(std::setlocale(LC_NUMERIC, "de_DE.UTF-8"), nullptr);
    const auto loaded = map::Layer::Load(dir / "area");
    // The locale belongs to the whole process. It is put back before the assertion, which could
    // otherwise leave the test with the comma still in force for those after it.
    std::setlocale(LC_NUMERIC, "C");
    ASSERT_TRUE(loaded.layer);
    EXPECT_EQ(Number(loaded.layer->Records().FieldValue("Area")), 1.5);
}

// Files of different sets put together: a weed map of four patches whose index came from an
// empty map would load with no patch, one with a shorter table would pair shapes with nothing.
TEST(Layer, ASetWhoseFilesCountDifferentRecordsIsRefusedAsDamaged) {
    namespace fs = std::filesystem;
    testsupport::TempDir dir;
    const std::vector<Field> fields = {{"Id", FTInteger, 8, 0}};
    // Squares of side 1 placed 2 apart, so they do not touch, with ids counted from 1: for a count
    // of 4 they begin at x = 0, 2, 4 and 6.
    auto records = [](int count) {
        std::vector<Record> list;
        for (int r = 0; r < count; ++r) list.push_back({{Square(2 * r, 0, 1)}, {std::to_string(r + 1)}});
        return list;
    };
    mapfixtures::WriteSet(dir / "four", fields, records(4));
    mapfixtures::WriteSet(dir / "two", fields, records(2));
    mapfixtures::WriteSet(dir / "none", fields, {});
    const std::string set = (dir / "set").string();
    struct Case {
        const char* name;
        std::string base;                                   // the set the files are put over
        std::vector<std::pair<std::string, std::string>> taken;  // extension, the set it comes from
        std::string refusal;
    };
    // Where two of the files agree on a count, the third is named as damaged. Where all three
    // differ, as with 2, 0 and 4, no file can be singled out and the set as a whole is named.
    const Case cases[] = {
        {"index of an empty set over four shapes", "four", {{".shx", "none"}},
         "The shapefile index " + set + ".shx is damaged: it lists 0 records where set.shp and set.dbf hold 4."},
        {"index of four shapes over an empty set", "none", {{".shx", "four"}},
         "The shapefile index " + set + ".shx is damaged: it lists 4 records where set.shp and set.dbf hold 0."},
        {"table shorter than the shapes", "four", {{".dbf", "two"}},
         "The attribute table " + set + ".dbf is damaged: it holds 2 records where set.shp and set.shx hold 4."},
        {"table longer than the shapes", "two", {{".dbf", "four"}},
         "The attribute table " + set + ".dbf is damaged: it holds 4 records where set.shp and set.shx hold 2."},
        {"shapes of another set", "four", {{".shp", "two"}},
         "The shapefile " + set + ".shp is damaged: it holds 2 records where set.shx and set.dbf list 4."},
        {"all three different", "four", {{".shp", "two"}, {".shx", "none"}},
         "The shapefile set " + set + " is damaged: set.shp holds 2 records, set.shx lists 0 and set.dbf holds 4."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // All three files are first copied from the base, over those of the case before, and then
        // the taken ones are put on top. In the other order the base would undo the swap.
        for (const char* extension : {".shp", ".shx", ".dbf"})
            fs::copy_file(dir / (c.base + extension), set + extension, fs::copy_options::overwrite_existing);
        for (const auto& [extension, from] : c.taken)
            fs::copy_file(dir / (from + extension), set + extension, fs::copy_options::overwrite_existing);
        const auto loaded = map::Layer::Load(dir / "set");
        EXPECT_FALSE(loaded.layer);
        EXPECT_EQ(loaded.message, c.refusal);
    }
    // The sets the files were taken from load by themselves, the empty one included, so it is the
    // mixing that is refused.
    for (const char* whole : {"four", "two", "none"}) {
        SCOPED_TRACE(whole);
        EXPECT_TRUE(map::Layer::Load(dir / whole).layer);
    }
}

TEST(Layer, MadeInMemoryItHoldsItsShapesValuesAndExtentAndCanBeSearched) {
    const auto square = std::make_shared<map::Polygon>(mapfixtures::Rings{Square(0, 0, 2)});
    const auto far = std::make_shared<map::Rectangle>(10, 6, 12, 5);
    // Three shapes but two rows of values, the second of them short, and no shape for the second
    // record. The count follows the longer list, and what is lacking reads as null.
    const auto layer = map::Layer::Make("memory", {"Id", "Name"}, {square, nullptr, far},
                                        {{2.0, std::string("a")}, {3.0}});
    EXPECT_EQ(layer->name, "memory");
    ASSERT_EQ(layer->RecordCount(), 3);
    EXPECT_TRUE(layer->HasShapes());
    // The square spans 0 to 2 and the rectangle 10 to 12 by 5 to 6, so the extent is 0 to 12 by 0
    // to 6; the record without a shape is passed over.
    EXPECT_EQ(layer->Extent().Left(), 0);
    EXPECT_EQ(layer->Extent().Bottom(), 0);
    EXPECT_EQ(layer->Extent().Right(), 12);
    EXPECT_EQ(layer->Extent().Top(), 6);

    auto rs = layer->Records();
    EXPECT_EQ(Number(rs.FieldValue("ID")), 2);
    EXPECT_EQ(Text(rs.FieldValue("name")), "a");
    rs.MoveNext();
    EXPECT_EQ(Number(rs.FieldValue("Id")), 3);
    EXPECT_TRUE(map::IsNull(rs.FieldValue("Name")));
    EXPECT_TRUE(map::IsNull(rs.FieldValue("Shape")));
    rs.MoveNext();
    EXPECT_TRUE(map::IsNull(rs.FieldValue("Id")));

    const auto found = layer->SearchShape(map::Point(11, 5.5));
    // Records are numbered from 0 with those lacking a shape counted in, so the rectangle is
    // record 2.
    EXPECT_EQ(found.Records(), std::vector<int>{2});

    // Made from a name alone, the layer has no fields, shapes or rows, and still has to answer
    // searches and hand out records.
    const auto empty = map::Layer::Make("nothing");
    EXPECT_EQ(empty->RecordCount(), 0);
    EXPECT_FALSE(empty->HasShapes());
    EXPECT_TRUE(empty->Records().AtEnd());
    EXPECT_EQ(empty->SearchShape(map::Point(0, 0)).Count(), 0);
}
