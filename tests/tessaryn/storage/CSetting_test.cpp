/*
 * Checks CSetting in its two storage modes, an INI file when the mode is 1 and the user's
 * QSettings when it is 0, by calling its methods and comparing returned values, raised errors and
 * the exact bytes on disk. The fixture gives a test a temporary folder, also named by
 * TESSARYN_HOME, so that files appearing there can be counted. INI objects normally work straight
 * on the file; after LoadDocument or StartDocument they work on a document in memory, which
 * reaches the disk through WriteDocument. Error cases run through Raised, which turns an exception
 * into a value that can be compared.
 */
#include "tessaryn/storage/CSetting.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QSettings>
#include <cerrno>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "TestSupport.h"

namespace {

namespace fs = std::filesystem;
using testsupport::ReadFile;
using testsupport::WriteFile;

// A program folder of its own (the default place of the INI file) and a settings file there.
class Settings : public ::testing::Test {
protected:
    fs::path File() const { return home_.path() / "work.ini"; }
    // An object on work.ini in INI mode.
    CSetting Opened() {
        // Init must come before the first read or save: an object used without it settles on the
        // program's own INI name instead of work.ini.
        CSetting settings;
        settings.Init(home_.path(), "work", 1);
        return settings;
    }
    // Lists the top level only, folders included, in whatever order the system gives. The tests
    // expect no more than one name, so they need no sorting; a test expecting two would.
    std::vector<std::string> FilesInHome() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(home_.path())) names.push_back(entry.path().filename());
        return names;
    }

    // Must stay declared before env_, whose initializer reads home_.path(); members are
    // constructed in declaration order.
    testsupport::TempDir home_;
    testsupport::ScopedEnv env_{"TESSARYN_HOME", home_.path().string()};
};

// The error an action raises; number 0 when it raises none.
CSettingError Raised(const std::function<void()>& action) {
    // Only CSettingError is caught; another exception type escapes and fails the test. An action
    // that raises nothing yields number 0, so a comparison with an expected error number fails as
    // it should.
    try {
        action();
    } catch (const CSettingError& e) {
        return e;
    }
    return CSettingError(0, {}, {});
}

TEST_F(Settings, AMissingFileGivesEveryDefaultAndCreatesNothing) {
    CSetting settings = Opened();
    EXPECT_EQ(settings.GetSettingStr("Main", "Name", "My Scenario"), "My Scenario");
    // The limit of 255 characters applies to the caller's default too, not just to stored text.
    EXPECT_EQ(settings.GetSettingStr("Main", "Name", std::string(300, 'x')), std::string(255, 'x'));
    EXPECT_EQ(settings.GetSettingInt("Main", "Fields_Count", -2), -2);
    EXPECT_EQ(settings.GetSettingDouble("Params", "PRECost", 12.5), 12.5);
    EXPECT_TRUE(settings.GetSettingBoolean("Tactics", "Selected_0", true));
    EXPECT_FALSE(settings.GetSettingBoolean("Tactics", "Selected_0", false));
    // With no file, a listing converts to false, which tells "nothing there" from a list of rows.
    EXPECT_FALSE(settings.GetSettingAll("Main"));
    EXPECT_FALSE(settings.GetSectionNames());
    // Deleting from a file that does not exist neither raises nor creates it, as the folder
    // listing below confirms.
    settings.DeleteKey("Main", "Name");
    EXPECT_TRUE(FilesInHome().empty());
}

TEST_F(Settings, StoredTextsReadAsTheirTypes) {
    // Line endings are mixed, and the section is written [S] but read as "s", so the reads below
    // also depend on both endings being accepted and on section names ignoring case.
    WriteFile(File(), "[S]\r\n"
                      "one=1\r\n"
                      "padded one=  1  \r\n"
                      "yes=yes\n"
                      "true=true\n"
                      "minus one=-1\n"
                      "empty=\n"
                      "half=0.5\n"
                      "comma half=0,5\n"
                      "huge=1e999\n"
                      "lead=12abc\n"
                      "long=" + std::string(300, 'a') + "\n");
    struct Case {
        const char* key;
        std::string text;  // GetSettingStr with the default "d"
        int32_t whole;     // GetSettingInt with the default 77
        double number;     // GetSettingDouble with the default 9.5
        bool truth;        // GetSettingBoolean with the default True
    };
    // A key that is present never falls back to the default, even when empty: "empty" gives 0, not
    // 77. Whole numbers take the leading digits, so "12abc" gives 12 and "1e999" gives 1. Doubles
    // need the entire text to be a representable number, so "12abc", "0,5" and "1e999" all give 0.
    // A boolean is true here for 1 alone; -1, "yes" and "true" read as false.
    const std::vector<Case> cases = {
        {"one", "1", 1, 1, true},
        {"padded one", "1", 1, 1, true},
        {"yes", "yes", 0, 0, false},
        {"true", "true", 0, 0, false},
        {"minus one", "-1", -1, -1, false},
        {"empty", "", 0, 0, false},
        {"half", "0.5", 0, 0.5, false},
        {"comma half", "0,5", 0, 0, false},
        {"huge", "1e999", 1, 0, false},
        {"lead", "12abc", 12, 0, false},
        {"long", std::string(255, 'a'), 0, 0, false},
        {"missing", "d", 77, 9.5, true},
    };
    // The second pass repeats the table under a decimal-comma locale, where "0.5" must still be
    // 0.5 and "0,5" still 0. The optional is declared inside the loop so that the locale object
    // lasts for one pass. A skip happens only after the first pass has already run.
    for (bool comma : {false, true}) {
        std::optional<testsupport::ScopedDecimalCommaLocale> locale;
        if (comma && !locale.emplace().ok()) GTEST_SKIP() << "no decimal-comma locale on this system";
        CSetting settings = Opened();
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.key) + (comma ? " (decimal comma)" : ""));
            EXPECT_EQ(settings.GetSettingStr("s", c.key, "d"), c.text);
            EXPECT_EQ(settings.GetSettingInt("s", c.key, 77), c.whole);
            EXPECT_EQ(settings.GetSettingDouble("s", c.key, 9.5), c.number);
            EXPECT_EQ(settings.GetSettingBoolean("s", c.key, true), c.truth);
        }
    }
}

TEST_F(Settings, ValuesAreWrittenAsTextsThatReadBackTheSame) {
    for (bool comma : {false, true}) {
        std::optional<testsupport::ScopedDecimalCommaLocale> locale;
        if (comma && !locale.emplace().ok()) GTEST_SKIP() << "no decimal-comma locale on this system";
        SCOPED_TRACE(comma ? "decimal comma" : "C locale");
        // The file from the first pass must go, or its sections and keys would already be there
        // and the text compared below would not show a fresh write.
        fs::remove(File());
        CSetting settings = Opened();
        settings.SaveSettingInt("Main", "Fields_Count", 3000);
        settings.SaveSettingInt("Main", "Fields_Selected", -1);
        settings.SaveSettingDouble("Params", "CropSellingPrice", 2.35);
        // Doubles are stored with 15 significant digits, so 1/3 becomes 0.333333333333333 and
        // loses its last bits. That is why this value is checked as text only and not read back.
        settings.SaveSettingDouble("Params", "Third", 1.0 / 3);
        settings.SaveSettingDouble("Params", "Small", 1e-5);
        settings.SaveSettingDouble("Params", "Whole", -3);
        settings.SaveSettingBoolean("Tactics", "Selected_0", true);
        settings.SaveSettingBoolean("Tactics", "Selected_1", false);
        settings.SaveSettingStr("Params", "ScenarioName", "Nord-Süd Feld");
        // Names match regardless of case, so this replaces the 3000 saved first. The spelling and
        // position of the first write stay: the file shows Fields_Count=2 under [Main], not a
        // second section.
        settings.SaveSettingInt("main", "FIELDS_COUNT", 2);
        EXPECT_EQ(ReadFile(File()), "[Main]\nFields_Count=2\nFields_Selected=-1\n"
                                    "[Params]\nCropSellingPrice=2.35\nThird=0.333333333333333\nSmall=1E-05\nWhole=-3\n"
                                    "ScenarioName=Nord-Süd Feld\n"
                                    "[Tactics]\nSelected_0=1\nSelected_1=0\n");
        EXPECT_EQ(settings.GetSettingInt("Main", "Fields_Selected", 0), -1);
        EXPECT_EQ(settings.GetSettingDouble("Params", "CropSellingPrice", 0), 2.35);
        EXPECT_EQ(settings.GetSettingDouble("Params", "Small", 0), 1e-5);
        EXPECT_TRUE(settings.GetSettingBoolean("Tactics", "Selected_0", false));
        EXPECT_FALSE(settings.GetSettingBoolean("Tactics", "Selected_1", true));
        EXPECT_EQ(settings.GetSettingStr("Params", "ScenarioName", ""), "Nord-Süd Feld");
    }
}

TEST_F(Settings, ListsKeysWithTheirValuesAndSectionsInFileOrder) {
    // B and b are the same key to CSetting, so this section holds a duplicate. The first one wins:
    // the listing shows B with its blanks trimmed to "2" and leaves b=3 out.
    WriteFile(File(), "[Zeta]\nB= 2 \nA=1\nb=3\n[Empty]\n[Alpha]\nX=" + std::string(300, 'x') + "\n");
    CSetting settings = Opened();
    EXPECT_EQ(settings.GetSettingAll("zeta"),
              (CSetting::Rows{{"B", "2"}, {"A", "1"}}));
    EXPECT_EQ(settings.GetSettingAll("Alpha"), (CSetting::Rows{{"X", std::string(255, 'x')}}));
    EXPECT_FALSE(settings.GetSettingAll("Empty")) << "an empty section lists nothing, not an empty list";
    EXPECT_FALSE(settings.GetSettingAll("Missing"));
    EXPECT_EQ(settings.GetSectionNames(), (std::vector<std::string>{"Zeta", "Empty", "Alpha"}));

    // Removes only the first match, B, which brings the duplicate b=3 into view in the listing
    // below. Deleting a key that is not there changes nothing.
    settings.DeleteKey("ZETA", "b");
    settings.DeleteKey("Zeta", "Missing");
    EXPECT_EQ(settings.GetSettingAll("Zeta"), (CSetting::Rows{{"A", "1"}, {"b", "3"}}));
}

TEST_F(Settings, AnObjectUsedWithoutInitWorksOnTheFileNamedAfterTheProgram) {
    // The expected name is the last part of the executable's path; Qt can supply it only once an
    // application object exists.
    const std::string program = QCoreApplication::applicationFilePath().section('/', -1).toStdString();
    struct Case {
        const char* name;
        std::function<void(CSetting&)> prepare;
    };
    // All three must end in the same place. A mode of 0 set before the first call does not survive
    // it, and a blank name makes Init's folder and mode count for nothing.
    const std::vector<Case> cases = {
        {"no Init", [](CSetting&) {}},
        {"SaveMode 0 before the first call", [](CSetting& s) { s.SaveMode(0); }},
        {"Init with a blank application name", [&](CSetting& s) { s.Init(home_.path() / "elsewhere", "   ", 0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(home_.path() / (program + ".ini"));
        CSetting settings;
        c.prepare(settings);
        settings.SaveSettingStr("Main", "Key", "value");
        EXPECT_EQ(settings.SaveMode(), 1);
        EXPECT_EQ(settings.FilePath(), home_.path() / (program + ".ini"));
        EXPECT_EQ(ReadFile(home_.path() / (program + ".ini")), "[Main]\nKey=value\n");
        EXPECT_EQ(FilesInHome(), std::vector<std::string>{program + ".ini"});
    }

    CSetting named;
    // Blanks around a name that is not blank are trimmed before .ini is added.
    named.Init(home_.path(), "  Tessaryn  ", 1);
    EXPECT_EQ(named.FilePath(), home_.path() / "Tessaryn.ini");
}

TEST_F(Settings, AFileThatCannotBeReadRaisesTheOperationsErrors) {
    // A folder in the file's place makes reading fail with EISDIR whatever rights the user has, so
    // the test also works for root.
    fs::create_directory(File());
    const std::string reason = "(75, Could not read " + File().string() + ": " + testsupport::SystemErrorText(EISDIR) + ".)";
    const std::string innerRead = "Error reading Setting " + reason;
    CSetting settings = Opened();
    struct Case {
        const char* source;
        std::function<void()> action;
        int32_t number;
        std::string description;
    };
    // The text and whole number readers wrap the cause once. The double and boolean readers wrap
    // it twice, so their description contains the number and text of an inner reading error, while
    // the source still names the method called. DeleteKey replaces the cause with a fixed text.
    const std::vector<Case> cases = {
        {"CSetting.GetSettingStr", [&] { settings.GetSettingStr("S", "K", ""); }, -2147220989, innerRead},
        {"CSetting.GetSettingInt", [&] { settings.GetSettingInt("S", "K", 0); }, -2147220989, innerRead},
        {"CSetting.GetSettingDouble", [&] { settings.GetSettingDouble("S", "K", 0); }, -2147220989,
         "Error reading Setting (-2147220989, " + innerRead + ")"},
        {"CSetting.GetSettingBoolean", [&] { settings.GetSettingBoolean("S", "K", false); }, -2147220989,
         "Error reading Setting (-2147220989, " + innerRead + ")"},
        {"CSetting.GetSettingAll", [&] { settings.GetSettingAll("S"); }, -2147220988, "Error reading Section " + reason},
        {"CSetting.GetSectionNames", [&] { settings.GetSectionNames(); }, -2147220988, "Error reading Section " + reason},
        {"CSetting.DeleteKey", [&] { settings.DeleteKey("S", "K"); }, -2147220987,
         "Error Deleting Key (-2147220987, Error Deleting Key (check if file is protected))"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        const CSettingError e = Raised(c.action);
        EXPECT_EQ(e.number(), c.number);
        EXPECT_EQ(e.source(), c.source);
        EXPECT_EQ(e.description(), c.description);
    }
    // Writes the file refuses go unreported, and write nothing over it.
    settings.SaveSettingStr("S", "K", "v");
    settings.SaveSettingInt("S", "K", 1);
    EXPECT_TRUE(fs::is_directory(File()));
    CSetting nowhere;
    // Saving does not create the folder it lacks.
    nowhere.Init(home_.path() / "missing folder", "work", 1);
    nowhere.SaveSettingStr("S", "K", "v");
    EXPECT_FALSE(fs::exists(home_.path() / "missing folder"));
}

TEST_F(Settings, AKeptDocumentIsReadOnceAndWrittenOnce) {
    WriteFile(File(), "[Main]\nFields_Count=1\n[Old]\nKey=old\n");
    CSetting reader = Opened();
    ASSERT_TRUE(reader.LoadDocument().ok);
    // Changing the file behind the loaded object shows where its reads come from: the file now
    // says 5 and has no [Old], yet the reader still gives 1 and lists Old.
    WriteFile(File(), "[Main]\nFields_Count=5\n");
    EXPECT_EQ(reader.GetSettingInt("Main", "Fields_Count", 0), 1) << "reads come from the document kept";
    EXPECT_EQ(reader.GetSettingAll("Old"), (CSetting::Rows{{"Key", "old"}}));

    // A whole workspace written anew: nothing reaches the file before WriteDocument.
    CSetting writer = Opened();
    // From here on saves, deletions and reads of this object go to the document in memory. The
    // deleted key Gone therefore never reaches the disk, and PRECost can be read back before the
    // write.
    writer.StartDocument();
    writer.SaveSettingInt("Main", "Fields_Count", 2);
    writer.SaveSettingDouble("Params", "PRECost", 7.25);
    writer.SaveSettingStr("Field_0", "Name", "North");
    writer.SaveSettingStr("Field_0", "Gone", "x");
    writer.DeleteKey("Field_0", "Gone");
    EXPECT_EQ(ReadFile(File()), "[Main]\nFields_Count=5\n");
    EXPECT_EQ(writer.GetSettingDouble("Params", "PRECost", 0), 7.25);
    const profile::Outcome written = writer.WriteDocument();
    ASSERT_TRUE(written.ok) << written.message;
    EXPECT_EQ(ReadFile(File()), "[Main]\nFields_Count=2\n[Params]\nPRECost=7.25\n[Field_0]\nName=North\n");
    EXPECT_EQ(FilesInHome(), std::vector<std::string>{"work.ini"});

    // A failed write is reported and leaves what is in the file's place.
    fs::remove(File());
    fs::create_directory(File());
    // Writing again needs no new StartDocument. This time a folder stands at the path, and the
    // failure comes back as an outcome whose message names the file instead of being raised.
    const profile::Outcome refused = writer.WriteDocument();
    EXPECT_FALSE(refused.ok);
    EXPECT_NE(refused.message.find(File().string()), std::string::npos) << refused.message;
    EXPECT_TRUE(fs::is_directory(File()));
    CSetting unreadable = Opened();
    EXPECT_FALSE(unreadable.LoadDocument().ok);
    // After a failed load, reads give the default. The same read without LoadDocument would raise,
    // as the test of unreadable files shows.
    EXPECT_EQ(unreadable.GetSettingStr("Main", "Fields_Count", "d"), "d");
}

// The user's settings store the same texts through QSettings, in a folder of the test's own.
TEST_F(Settings, SaveModeZeroKeepsTheUsersSettings) {
    // Must run before the QSettings object is created, since setPath does not affect existing
    // ones. It holds for the whole process and is not undone afterwards.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, QString::fromStdString((home_.path() / "config").string()));
    CSetting settings;
    settings.Init(home_.path(), "TessarynSettingsTest", 0);
    settings.SaveSettingStr("Main", "Name", "North");
    settings.SaveSettingInt("Main", "Count", -4);
    settings.SaveSettingDouble("Main", "Price", 2.5);
    settings.SaveSettingBoolean("Main", "All", true);
    settings.SaveSettingStr("Other", "Big", "1e12");
    EXPECT_EQ(settings.GetSettingStr("Main", "Name", ""), "North");
    EXPECT_EQ(settings.GetSettingInt("Main", "Count", 0), -4);
    // As in INI mode, text without leading digits reads as 0 and only a missing key gives the
    // default.
    EXPECT_EQ(settings.GetSettingInt("Main", "Name", 5), 0);
    EXPECT_EQ(settings.GetSettingInt("Main", "Missing", 5), 5);
    EXPECT_EQ(settings.GetSettingDouble("Main", "Price", 0), 2.5);
    EXPECT_TRUE(settings.GetSettingBoolean("Main", "All", false));
    // Keys come back sorted by name here, not in the order saved as in an INI file.
    EXPECT_EQ(settings.GetSettingAll("Main"),
              (CSetting::Rows{{"All", "1"}, {"Count", "-4"}, {"Name", "North"}, {"Price", "2.5"}}));
    EXPECT_EQ(settings.GetSectionNames(), (std::vector<std::string>{"Main", "Other"}));
    // The exponent counts in this mode: "1e12" is taken as 1000000000000, beyond the 32-bit range,
    // and raises. In INI mode the whole number reader stops at the e, so "1e999" gives 1.
    const CSettingError overflow = Raised([&] { settings.GetSettingInt("Other", "Big", 0); });
    EXPECT_EQ(overflow.number(), -2147220989);
    EXPECT_EQ(overflow.source(), "CSetting.GetSettingInt");
    EXPECT_EQ(overflow.description(), "Error reading Setting (6, Overflow)");

    settings.DeleteKey("Main", "Name");
    EXPECT_EQ(settings.GetSettingStr("Main", "Name", "gone"), "gone");
    // An empty key name deletes the section with all that is left in it.
    settings.DeleteKey("Main", "");
    EXPECT_FALSE(settings.GetSettingAll("Main"));
    EXPECT_EQ(FilesInHome(), std::vector<std::string>{"config"}) << "no INI file in registry mode";
}

}  // namespace
