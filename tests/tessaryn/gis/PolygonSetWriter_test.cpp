#include "tessaryn/gis/PolygonSetWriter.h"

#include <gtest/gtest.h>

#include <QStandardPaths>
#include <cerrno>
#include <csignal>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "FaultInjection.h"
#include "GisTestSupport.h"
#include "TestSupport.h"
#include "platform/files/StagingNames.h"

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

// A companion written beside a set ("Records.txt", staged as "Records.txt~staged"), as the
// workspace file is beside an entity's set.
SetCompanion Records(const fs::path& dir, const std::string& text) {
    return {dir / "Records.txt", [dir, text](std::string& fault) {
                auto staged = std::make_unique<files::StagedFile>(dir / "Records.txt~staged");
                if (staged->Write(text) && staged->Close()) return staged;
                fault = "could not stage the records: " + staged->Reason();
                return std::unique_ptr<files::StagedFile>();
            }};
}

bool IsRecordsRename(const files::JournalEntry& rename) {
    return rename.from == "Records.txt~staged" && rename.to == "Records.txt";
}

// Two squares written as the set Weed_0_1 of the folder, with the companion when one is given;
// the writer's fault, empty when written.
std::string WriteTwoSquares(const fs::path& dir, const files::JournalHook& hook, const SetCompanion* with = nullptr) {
    PolygonSetWriter writer(dir / "Weed_0_1");
    bool ok = writer.Table().AddField("Id", 'N', 8, 0) && writer.Create();
    for (int k = 0; ok && k < 2; ++k) {
        ShapeFileTools::PolygonRecord square;
        square.Parts = {0};
        square.Points = {{0, 0}, {0, 5.0 + k}, {5, 5}, {5, 0}, {0, 0}};
        writer.Polygons().push_back(square);
        ok = writer.Table().AddNew(true) && writer.Table().FieldValue("Id", int32_t(k + 7)) && writer.Table().Update();
    }
    if (!ok) return writer.Table().LastError();
    return writer.Commit(hook, with) ? std::string() : writer.Error();
}

// A program killed before any step of a set's write (the journal's own steps, each rename) and
// started again: once the journals met are completed, the set is the older one whole or the
// newer one whole, never a mix, and a set beside it is untouched. The same for a set's copy, and
// for a write whose companion file lands with the set: it is always of the set's writing.
TEST(PolygonSetWriter, AProcessKilledAtAnyStepOfAWriteLeavesOneWholeSet) {
    struct Writing {
        const char* name;
        std::function<bool(const fs::path& dir, const files::JournalHook& hook)> write;
    };
    const Writing writings[] = {
        {"a write", [](const fs::path& dir, const files::JournalHook& hook) { return WriteTwoSquares(dir, hook).empty(); }},
        {"a copy", [](const fs::path& dir, const files::JournalHook& hook) {
             return CopyPolygonSet(dir / "Newer", dir / "Weed_0_1", hook).empty();
         }},
        {"a write with a companion", [](const fs::path& dir, const files::JournalHook& hook) {
             const SetCompanion records = Records(dir, "two squares");
             return WriteTwoSquares(dir, hook, &records).empty();
         }},
    };
    for (const Writing& writing : writings) {
        std::map<std::string, std::string> older, newer, other;
        size_t steps = 0;
        {
            testsupport::TempDir dir;
            WriteSet(dir / "Newer", {"four", "five"});
            WriteSet(dir / "Weed_0_1", {"one", "two", "three"});
            WriteFile(dir / "Records.txt", "three squares");
            for (const char* extension : {".dbf", ".shp", ".shx", ".cpg"}) older[extension] = ReadFile(With(dir / "Weed_0_1", extension));
            ASSERT_TRUE(writing.write(dir.path(), [&](const fs::path&) {
                ++steps;
                return 0;
            }));
            for (const char* extension : {".dbf", ".shp", ".shx", ".cpg"}) newer[extension] = ReadFile(With(dir / "Weed_0_1", extension));
        }
        ASSERT_GE(steps, 6u) << "the journal's two steps, four renames and its removal";
        const bool companion = std::string(writing.name).ends_with("companion");
        for (size_t killed = 1; killed <= steps + 1; ++killed) {
            SCOPED_TRACE(std::string(writing.name) + ", killed before step " + std::to_string(killed));
            testsupport::TempDir dir;
            WriteSet(dir / "Newer", {"four", "five"});
            WriteSet(dir / "Weed_0_1", {"one", "two", "three"});
            WriteSet(dir / "Other", {"six"});
            WriteFile(dir / "Records.txt", "three squares");
            const std::map<std::string, std::string> before = testsupport::Snapshot(dir.path());
            const testsupport::ChildOutcome outcome = testsupport::RunInChild({}, [&] {
                size_t step = 0;
                const bool ok = writing.write(dir.path(), [&](const fs::path&) {
                    if (++step == killed) ::raise(SIGKILL);
                    return 0;
                });
                ::raise(SIGKILL);
                return testsupport::StepOutcome{ok, ""};
            });
            EXPECT_FALSE(outcome.finished);
            const SetJournals found = CompleteCutShortCommits(dir.path(), {}, IsRecordsRename);
            EXPECT_TRUE(found.faults.empty() && found.setAside.empty());
            std::map<std::string, std::string> now;
            for (const char* extension : {".dbf", ".shp", ".shx", ".cpg"}) now[extension] = ReadFile(With(dir / "Weed_0_1", extension));
            EXPECT_TRUE(now == older || now == newer) << "a mix of two writings";
            // The companion's staging is a step of its own before the journal's.
            const size_t journalPlaced = companion ? 3 : 2;
            EXPECT_EQ(now == newer, killed > journalPlaced) << "completed once the journal took its name";
            EXPECT_EQ(ReadFile(dir / "Records.txt"), companion && now == newer ? "two squares" : "three squares")
                << "the companion of the set's writing";
            if (killed > journalPlaced && killed <= steps) {
                ASSERT_EQ(found.completed.size(), 1u);
                EXPECT_EQ(found.completed[0].companion, companion);
            }
            for (const char* extension : {".dbf", ".shp", ".shx", ".cpg"})
                EXPECT_EQ(ReadFile(With(dir / "Other", extension)), before.at("Other" + std::string(extension)));
            EXPECT_FALSE(fs::exists(SetJournalPath(dir / "Weed_0_1")));
        }
    }
}

// A staged file of the set gone before its journal is written (another program's sweep, a
// cleaner) fails the write with the file named: nothing is renamed or removed, the old set (its
// code page file included) and the companion's file stay as they were, and no journal is left
// for a start to complete.
TEST(PolygonSetWriter, AStagedFileGoneBeforeTheJournalFailsTheWriteAndMovesNothing) {
    for (const char* extension : {".shp", ".shx", ".dbf"}) {
        SCOPED_TRACE(std::string(extension) + " gone");
        testsupport::TempDir dir;
        WriteSet(dir / "Weed_0_1", {"one", "two", "three"});
        WriteFile(dir / "Records.txt", "three squares");
        const std::map<std::string, std::string> before = testsupport::Snapshot(dir.path());
        const fs::path gone = With(PolygonSetWriter::TemporaryBase(dir / "Weed_0_1"), extension);
        SetCompanion records = Records(dir.path(), "two squares");
        const auto stage = records.Stage;
        records.Stage = [&](std::string& fault) {
            fs::remove(gone);
            return stage(fault);
        };
        EXPECT_EQ(WriteTwoSquares(dir.path(), {}, &records), "Could not put " + gone.string() + " in place of " + With(dir / "Weed_0_1", extension).string() +
                                      ": " + testsupport::SystemErrorText(ENOENT) + ".");
        EXPECT_EQ(testsupport::Snapshot(dir.path()), before) << "nothing moved, nothing left";
    }
}

// Files at a set's temporary names that no journal vouches for (another set of the same count,
// a link) are never renamed over the set; a journal that is damaged, or names a file that is not
// the one written, is kept aside and nothing moves.
TEST(PolygonSetWriter, OnlyWhatAWholeJournalVouchesForIsCompleted) {
    testsupport::TempDir dir;
    WriteSet(dir / "Weed_0_1", {"one", "two"});
    WriteSet(dir / "Other", {"three", "four"});
    const std::map<std::string, std::string> set = testsupport::Snapshot(dir.path());
    const fs::path staging = PolygonSetWriter::TemporaryBase(dir / "Weed_0_1");
    for (const char* extension : {".shp", ".shx"}) fs::copy_file(With(dir / "Other", extension), With(staging, extension));
    fs::create_symlink(With(dir / "Other", ".dbf"), With(staging, ".dbf"));
    SetJournals found = CompleteCutShortCommits(dir.path());
    EXPECT_TRUE(found.faults.empty() && found.setAside.empty() && found.held.empty());
    EXPECT_EQ(ReadFile(With(dir / "Weed_0_1", ".shp")), set.at("Weed_0_1.shp"));

    WriteFile(SetJournalPath(dir / "Weed_0_1"), "not a journal");
    found = CompleteCutShortCommits(dir.path());
    ASSERT_EQ(found.setAside.size(), 1u);
    EXPECT_EQ(found.setAside[0].journal, SetJournalPath(dir / "Weed_0_1"));
    EXPECT_EQ(found.setAside[0].why, "is damaged");
    EXPECT_EQ(ReadFile(found.setAside[0].aside), "not a journal");
    EXPECT_EQ(found.held, std::vector<fs::path>{dir / "Weed_0_1"});
    for (const auto& [name, bytes] : set) EXPECT_TRUE(ReadFile(dir / name) == bytes) << name;
    EXPECT_TRUE(fs::is_symlink(With(staging, ".dbf"))) << "left for the start-up's sweep";
}

// A folder (holding a file, so that nothing may remove it) at a name the write stages a file
// under fails the write with that very name and the reason, so that the user can remove it: the
// set, the companion's file and the folder stay as they were.
TEST(PolygonSetWriter, AFolderAtAStagingNameIsNamedInTheFault) {
    testsupport::TempDir dir;
    const fs::path set = dir / "Weed_0_1", staging = PolygonSetWriter::TemporaryBase(set);
    const auto cannot = [](const std::string& what, const fs::path& file, int error) {
        return "Could not " + what + " " + file.string() + ": " + testsupport::SystemErrorText(error) + ".";
    };
    struct Case {
        fs::path blocked;
        std::string fault;
    };
    std::vector<Case> cases;
    for (const char* extension : {".dbf", ".cpg", ".shp", ".shx"})
        cases.push_back({With(staging, extension), cannot("delete", With(staging, extension), ENOTEMPTY)});
    for (const char* extension : {".shp", ".shx"}) {
        const fs::path part = files::StagingName(files::Staging::Part, With(staging, extension));
        cases.push_back({part, cannot("create", part, EISDIR)});
    }
    const fs::path journal = files::FileJournal::StagingPath(SetJournalPath(set));
    cases.push_back({journal, cannot("write", journal, EISDIR)});
    WriteSet(set, {"one", "two", "three"});
    WriteFile(dir / "Records.txt", "three squares");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.blocked.filename().string());
        fs::create_directory(c.blocked);
        WriteFile(c.blocked / "kept.txt", "the user's");
        const std::map<std::string, std::string> before = testsupport::Snapshot(dir.path());
        const SetCompanion records = Records(dir.path(), "two squares");
        EXPECT_EQ(WriteTwoSquares(dir.path(), {}, &records), c.fault);
        EXPECT_EQ(testsupport::Snapshot(dir.path()), before) << "nothing moved, nothing left";
        fs::remove_all(c.blocked);
    }
}

// A set's stamp tells any change of its files: a byte of any of them, the bytes of two swapped, a
// code page file gone, another set's files; the same bytes, at whatever name, give the same stamp.
// A file that cannot be read (a link) gives none and is named.
TEST(SetStamp, ChangesWithAnyChangeOfTheSetsFiles) {
    auto flipLastByte = [](const fs::path& file) {
        std::string bytes = ReadFile(file);
        bytes.back() = static_cast<char>(bytes.back() ^ 1);
        WriteFile(file, bytes);
    };
    struct Case {
        const char* name;
        std::function<void(const fs::path& dir, const fs::path& base)> change;
        bool same;
    };
    const Case cases[] = {
        {"the same bytes written again",
         [](const fs::path&, const fs::path& base) { WriteFile(With(base, ".shp"), ReadFile(With(base, ".shp"))); }, true},
        {"a byte of the .shp changed", [&](const fs::path&, const fs::path& base) { flipLastByte(With(base, ".shp")); },
         false},
        {"a byte of the .dbf changed", [&](const fs::path&, const fs::path& base) { flipLastByte(With(base, ".dbf")); },
         false},
        {"the bytes of the .shp and .shx swapped",
         [](const fs::path&, const fs::path& base) {
             const std::string shp = ReadFile(With(base, ".shp"));
             WriteFile(With(base, ".shp"), ReadFile(With(base, ".shx")));
             WriteFile(With(base, ".shx"), shp);
         },
         false},
        {"the .cpg gone", [](const fs::path&, const fs::path& base) { fs::remove(With(base, ".cpg")); }, false},
        {"another set's files",
         [](const fs::path& dir, const fs::path& base) {
             for (const char* extension : {".shp", ".shx", ".dbf", ".cpg"})
                 fs::copy_file(With(dir / "Other", extension), With(base, extension), fs::copy_options::overwrite_existing);
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::TempDir dir;
        const fs::path base = dir / "Weed_0_1";
        WriteSet(base, {"one", "two"});
        WriteSet(dir / "Other", {"three", "four"});
        const std::string stamp = SetStamp(base);
        ASSERT_EQ(stamp.size(), 32u);
        c.change(dir.path(), base);
        EXPECT_EQ(SetStamp(base) == stamp, c.same);
        EXPECT_FALSE(SetStamp(base).empty());
    }

    testsupport::TempDir dir;
    const fs::path base = dir / "Weed_0_1";
    WriteSet(base, {"one"});
    WriteSet(dir / "Other", {"three"});
    fs::remove(With(base, ".dbf"));
    fs::create_symlink(With(dir / "Other", ".dbf"), With(base, ".dbf"));
    std::string fault;
    EXPECT_EQ(SetStamp(base, &fault), "");
    EXPECT_EQ(fault, "Could not read " + With(base, ".dbf").string() + ": " + testsupport::SystemErrorText(ELOOP) + ".");
}

// The stamp a set's journal promises is the stamp the set holds once the journal's renames are
// made, with the code page file renamed over the set's or removed; before, it is not.
TEST(SetStamp, OfAJournalIsTheSetsOnceItsRenamesAreMade) {
    for (const bool codePage : {true, false}) {
        SCOPED_TRACE(codePage ? "a code page file renamed" : "the code page file removed");
        testsupport::TempDir dir;
        const fs::path base = dir / "Weed_0_1", staging = PolygonSetWriter::TemporaryBase(base);
        WriteSet(base, {"one", "two"});
        WriteSet(dir / "Other", {"three"});
        files::FileJournal journal(dir.path(), SetJournalPath(base));
        for (const char* extension : {".shp", ".shx", ".dbf", ".cpg"}) {
            if (std::string(extension) == ".cpg" && !codePage) {
                journal.Remove(With(base, extension).filename());
                continue;
            }
            fs::copy_file(With(dir / "Other", extension), With(staging, extension));
            journal.Rename(With(staging, extension).filename(), With(base, extension).filename());
        }
        ASSERT_TRUE(journal.Write().ok);
        const std::string promised = StampOfJournalSet(journal.Entries(), base);
        EXPECT_NE(SetStamp(base), promised);
        ASSERT_TRUE(journal.Carry(false).ok);
        EXPECT_EQ(SetStamp(base), promised);
        EXPECT_EQ(SetStamp(dir / "Other") == promised, codePage) << "the same files under another name";
    }
}
