#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <cerrno>
#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "../shell/DamagedFiles.h"
#include "../shell/ScenarioWindowFixture.h"
#include "../shell/ScenarioWorkspace.h"
#include "FaultInjection.h"
#include "NewFieldThroughTheProgram.h"
#include "TestSupport.h"
#include "platform/files/SaveFiles.h"
#include "platform/forms/forms.h"
#include "tessaryn/gis/modMapLayers.h"
#include "tessaryn/mapedit/frmField.h"
#include "tessaryn/mapedit/frmMap.h"

namespace {

namespace fs = std::filesystem;
using Files = std::map<std::string, std::string>;
using testsupport::ReadFile;
using testsupport::Snapshot;

// The small workspace of the scenario tests with a second field, South, and its weed map
// Pigweed: every entity's set in Shape, the workspace file as the program writes it. The
// program draws a new field through the field dialog and the map window.
class UnreadWorkspace : public shelltest::ScenarioWindow {
protected:
    void SetUp() override {
        ScenarioWindow::SetUp();
        modWorkspace::WorkspaceState built;
        scenariotest::BuildWorkspace(built);
        ASSERT_TRUE(modWorkspace::AddNewField(built));
        FieldRecord& south = built.Fields[1];
        south.Name = "South";
        south.Size = 0.05;
        south.Shapes.Add(scenariotest::Box(100.5, 0.5, 159.5, 39.5));
        ASSERT_TRUE(ShowOutcome(modModel::WritePolygonShapes(built, "Field_1", south.Shapes, modModel::EditTypeField)));
        ASSERT_TRUE(modWorkspace::AddWeedMap(built));
        south.Weeds[0].Name = "Pigweed";
        south.Weeds[0].Shapes.Add(scenariotest::Box(101, 1, 119, 19));
        south.Weeds[0].Patches.resize(2);
        south.Weeds[0].WeedPatchesCount = 2;
        ASSERT_TRUE(
            ShowOutcome(modModel::WritePolygonShapes(built, "Weed_1_0", south.Weeds[0].Shapes, modModel::EditTypeWeedMap)));
        built.CurrentField = 0;
        ASSERT_TRUE(modINI::WriteINI(built, false).ok);
        written_ = ReadFile(Ini());

        forms::SetModalHandler([this](QWidget& shown) {
            if (auto* field = dynamic_cast<frmField*>(&shown)) {
                field->FieldNameText->setText("New");
                field->SizeText->setText("40");
                field->CommandOK->click();
            } else if (auto* map = dynamic_cast<frmMap*>(&shown)) {
                mapwindowtest::DrawBoundaryAndSave(*map);
            } else {
                Answer(shown);
            }
            return 0;
        });
    }
    void TearDown() override {
        ScenarioWindow::TearDown();
        forms::UnloadAll();
    }

    // The workspace's own files in Shape: the workspace file and every entity's set.
    Files Workspace(const Files& shape) const {
        Files files;
        for (const auto& [name, bytes] : shape)
            if (name == Ini().filename() || modMapLayers::EntityOfSetName(name.substr(0, name.find('.'))))
                files[name] = bytes;
        return files;
    }

    // Shape as the files give it, the workspace file of these bytes, the program not running.
    void LayDown(const Files& shape, const std::string& workspaceFile) {
        window.reset();
        fs::remove_all(home.shape());
        fs::create_directories(home.shape());
        for (const auto& [name, bytes] : shape) testsupport::WriteFile(home.shape() / name, bytes);
        testsupport::WriteFile(Ini(), workspaceFile);
    }

    std::string written_;
};

// The number of the line of the text that holds the needle first.
std::string LineNumber(const std::string& text, const std::string& needle) {
    const size_t at = text.find(needle);
    EXPECT_NE(at, std::string::npos) << needle;
    return std::to_string(std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(std::min(at, text.size())), '\n') + 1);
}

// A workspace file that could not be read whole started an empty or partly empty workspace
// without a word; the first field drawn then was saved as Field_0 over the old workspace's field,
// and the copy of the old file kept at the next writing named a set that was gone. The start
// now says what was not read and where the old workspace was kept, the sets of what was not read
// leave Shape, and copying the kept files back gives the old workspace whole.
TEST_F(UnreadWorkspace, AFileNotReadWholeIsToldAndKeptAndNothingItNamedIsWrittenOver) {
    auto replaced = [this](const std::string& from, const std::string& to) {
        std::string text = written_;
        return text.replace(text.find(from), from.size(), to);
    };
    const std::string noNames = "the field of the set Field_0\nthe weed map of the set Weed_0_0\nthe weed map of the "
                                "set Weed_0_1\nthe sprayer grid of the set Sprayer_0_0\nthe management unit set of the "
                                "set Unit_0_0\nthe field of the set Field_1\nthe weed map of the set Weed_1_0";
    const std::string south = "the field \"South\"\nthe weed map \"Pigweed\" of the field \"South\"";
    struct Case {
        const char* name;
        std::string bytes;
        std::string why;
        std::string notRead;  // the lines under "Tessaryn did not read:"
        std::vector<std::string> removed;
        int newField;  // the index the field drawn then takes
    };
    const std::vector<std::string> every = {"Field_0", "Weed_0_0", "Weed_0_1", "Sprayer_0_0", "Unit_0_0", "Field_1", "Weed_1_0"};
    const size_t cut = written_.find("WeedPatchesCount=4") + 8;
    const Case cases[] = {
        {"bytes of another kind", scenariotest::OtherBytes(), "It holds no section Main.", noNames, every, 0},
        {"saved as UTF-16", scenariotest::AsUtf16(written_), "It holds no section Main.", noNames, every, 0},
        {"a carriage return inside a section", replaced("Name=Sprayer Grid\n", "Name=Sprayer\rGrid\n"),
         "Sprayer_0_0 Name holds a line break.",
         "the management unit set \"Management Units\" of the field \"Field\"\n" + south,
         {"Unit_0_0", "Field_1", "Weed_1_0"}, 1},
        {"cut inside a line", written_.substr(0, cut),
         "It lacks the section Sprayer_0_0 that its counts promise.\nIt holds what Tessaryn did not take:\nLine " +
             std::to_string(std::count(written_.begin(), written_.begin() + static_cast<std::ptrdiff_t>(cut), '\n') + 1) +
             ", [Weed_0_1] WeedPatc: not a key line, as it holds no \"=\"",
         "the weed map of the set Weed_1_0", {"Weed_1_0"}, 2},
        {"read in part, its reading stopped by a fault", replaced("Units_Selected=0\n", "Units_Selected=7\n"),
         "Field_0 Units_Selected = 7 names no entry of its list.", south, {"Field_1", "Weed_1_0"}, 1},
    };
    const Files whole = Snapshot(home.shape());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LayDown(whole, c.bytes);
        const Files old = Workspace(Snapshot(home.shape()));
        recorder.clear();
        Start();

        const fs::path kept = home.shape() / "Kept" / "Workspace";
        ASSERT_EQ(recorder.calls().size(), 1u);
        const std::string told = recorder.last();
        EXPECT_TRUE(told.starts_with("The workspace file " + Ini().string() + " could not be read whole. " + c.why +
                                     "\n\nTessaryn did not read:\n" + c.notRead + "\n\n"))
            << told;
        EXPECT_NE(told.find("\n" + kept.string() + "\n"), std::string::npos) << told;
        EXPECT_TRUE(told.ends_with("close Tessaryn and copy the files of that folder into " + home.shape().string() + "."))
            << told;
        EXPECT_EQ(Snapshot(kept), old) << "the workspace file and every set as they lay";
        for (const std::string& set : c.removed) EXPECT_FALSE(fs::exists(home.shape() / (set + ".shp"))) << set;

        // A field drawn now takes a set of its own; the kept files stay as they were.
        recorder.clear();
        List("FieldCombo")->setCurrentIndex(0);
        Command("EditFieldCommand")->click();
        QApplication::processEvents();
        EXPECT_TRUE(recorder.calls().empty()) << recorder.last();
        EXPECT_EQ(List("FieldCombo")->currentText(), "New");
        EXPECT_TRUE(fs::exists(home.shape() / (modMapLayers::FieldFileName(c.newField) + ".shp")));
        EXPECT_EQ(Snapshot(kept), old);

        // Put back as the box says: Tessaryn closed, the kept files copied into Shape.
        window.reset();
        for (const auto& [name, bytes] : Snapshot(kept)) testsupport::WriteFile(home.shape() / name, bytes);
        const Files now = Snapshot(home.shape());
        for (const auto& [name, bytes] : old)
            EXPECT_TRUE(now.count(name) && now.at(name) == bytes) << name << ": the old workspace whole";
    }
}

// A start that ended before the workspace file was written again (killed, a full disk) left the
// damaged file in place: the next start names the folder kept then, which alone holds the sets
// removed from Shape, and keeps nothing twice. A set changed since is kept anew.
TEST_F(UnreadWorkspace, AStartAfterOneKilledNamesTheFolderKeptThen) {
    struct Case {
        const char* name;
        std::string bytes;
        std::function<void()> between;
        const char* folder;  // where the second start's box says the old workspace is
        const char* verb;
    };
    std::string readInPart = written_;
    readInPart.replace(readInPart.find("Units_Selected=0\n"), 17, "Units_Selected=7\n");
    const Case cases[] = {
        {"bytes of another kind", scenariotest::OtherBytes(), [] {}, "Workspace", "had kept"},
        {"read in part", readInPart, [] {}, "Workspace", "had kept"},
        {"read in part, a set held changed between the starts", readInPart,
         [this] { testsupport::WriteFile(home.shape() / "Field_0.dbf", "changed"); }, "Workspace-2", "kept"},
    };
    const Files whole = Snapshot(home.shape());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LayDown(whole, c.bytes);
        const Files old = Workspace(Snapshot(home.shape()));
        Start();
        const fs::path first = home.shape() / "Kept" / "Workspace";
        const Files keptFirst = Snapshot(first);
        ASSERT_EQ(keptFirst, old);

        // Killed before its first writing: the damaged file still in place, no copy of it beside.
        window.reset();
        testsupport::WriteFile(Ini(), c.bytes);
        fs::remove(Ini().string() + ".bak");
        c.between();
        recorder.clear();
        Start();
        ASSERT_EQ(recorder.calls().size(), 1u);
        const fs::path named = home.shape() / "Kept" / c.folder;
        EXPECT_NE(recorder.last().find(std::string("\n\nTessaryn ") + c.verb + " the workspace file and the shape files"),
                  std::string::npos)
            << recorder.last();
        EXPECT_NE(recorder.last().find("\n" + named.string() + "\n"), std::string::npos) << recorder.last();
        EXPECT_EQ(fs::exists(home.shape() / "Kept" / "Workspace-2"), named != first);
        EXPECT_EQ(Snapshot(first), keptFirst) << "the folder kept at the first start stays as it was";
    }
}

// A workspace file gone (or emptied) leaves its sets in Shape, which nothing now names: the start
// said nothing, and the first field drawn wrote its set over the old Field_0 without a word. The
// start now names the sets it found, and the Save keeps those files aside first.
TEST_F(UnreadWorkspace, AFieldDrawnWhereTheWorkspaceFileIsGoneKeepsTheOldSetAside) {
    const Files whole = Snapshot(home.shape());
    for (const bool emptied : {false, true}) {
        SCOPED_TRACE(emptied ? "emptied" : "removed");
        LayDown(whole, "");
        if (!emptied) fs::remove(Ini());
        const Files old = Workspace(Snapshot(home.shape()));
        Files field;
        for (const auto& [name, bytes] : old)
            if (name.starts_with("Field_0.")) field[name] = bytes;
        ASSERT_EQ(field.size(), 4u);
        recorder.clear();
        Start();
        ASSERT_EQ(recorder.calls().size(), 1u);
        EXPECT_EQ(recorder.last(),
                  "The workspace file Shape/" + Ini().filename().string() + (emptied ? " is empty" : " is missing") +
                      ", but the folder Shape holds shape files that no workspace file now names:\nthe field of the set "
                      "Field_0\nthe weed map of the set Weed_0_0\nthe weed map of the set Weed_0_1\nthe sprayer grid of "
                      "the set Sprayer_0_0\nthe management unit set of the set Unit_0_0\nthe field of the set "
                      "Field_1\nthe weed map of the set Weed_1_0\n\nTessaryn leaves them in Shape as they are. A field, "
                      "weed map, sprayer grid or management unit set made now whose set takes one of their names first "
                      "keeps the files lying there in\nShape/Kept" +
                      "\n\nTo go back to the workspace they belong to, close Tessaryn and put a copy of its workspace "
                      "file in place of Shape/" + Ini().filename().string() + ".");
        EXPECT_EQ(Workspace(Snapshot(home.shape())), old) << "every set stays in Shape";
        EXPECT_FALSE(fs::exists(home.shape() / "Kept"));
        recorder.clear();

        List("FieldCombo")->setCurrentIndex(0);
        Command("EditFieldCommand")->click();
        QApplication::processEvents();
        ASSERT_EQ(recorder.calls().size(), 1u);
        EXPECT_TRUE(recorder.last().starts_with("Shape holds files of the set Field_0, which belong to nothing in the "
                                                "workspace"))
            << recorder.last();
        EXPECT_EQ(List("FieldCombo")->currentText(), "New");
        EXPECT_EQ(Snapshot(home.shape() / "Kept" / "Field_0"), field);
        const Files now = Snapshot(home.shape());
        for (const auto& [name, bytes] : old)
            if (!field.count(name) && name != Ini().filename()) {
                EXPECT_TRUE(now.count(name) && now.at(name) == bytes) << name;
            }
    }
}

// A workspace file holding what the reading did not take (a count that disagrees with its set, a
// density with its unit, a section of notes) was written over at the next Quit, Save or Evaluate,
// which dropped it without a word; and Evaluate wrote the file before it refused the weed map
// whose count disagreed with its set, leaving no copy of the records that went with it. The start
// now tells what it did not take and keeps the file aside, and Evaluate's refusal leaves the file
// as it was.
TEST_F(UnreadWorkspace, WhatTheReadingDidNotTakeIsToldAndEvaluatesRefusalLeavesTheFile) {
    std::string text = written_;
    text.replace(text.find("WeedPatchesCount=4"), 18, "WeedPatchesCount=3");
    text.replace(text.find("Weed1_Value=25\n"), 15, "Weed1_Value=25 kg\n");
    text += "[Notes]\nsprayed in May\n";
    const Files whole = Snapshot(home.shape());
    LayDown(whole, text);
    const Files old = Workspace(Snapshot(home.shape()));
    auto lineOf = [&text](const std::string& needle) { return LineNumber(text, needle); };
    recorder.clear();
    Start();
    ASSERT_EQ(recorder.calls().size(), 1u);
    EXPECT_TRUE(recorder.last().starts_with(
        "The workspace file " + Ini().string() + " could not be read whole. It holds what Tessaryn did not take:\nLine " +
        lineOf("WeedPatchesCount=3") + ", [Weed_0_1] WeedPatchesCount=3: counts 2 drawn weed patches, but its set "
        "Weed_0_1 holds 3 shapes\nLine " + lineOf("Weed1_Value=25 kg") + ", [Patch_0_1_0] Weed1_Value=25 kg: not a "
        "number, taken as 0\nLine " + lineOf("[Notes]") + ", [Notes]: a section Tessaryn does not know, with its one line\n\n"
        "Tessaryn kept the workspace file and the shape files"))
        << recorder.last();
    EXPECT_EQ(Snapshot(home.shape() / "Kept" / "Workspace"), old);
    EXPECT_EQ(Workspace(Snapshot(home.shape())), old) << "every entity was read: no set leaves Shape";

    recorder.clear();
    ASSERT_TRUE(Enabled("RunCommand"));
    Command("RunCommand")->click();
    ASSERT_EQ(recorder.calls().size(), 1u) << recorder.last();
    EXPECT_TRUE(recorder.last().starts_with("The shape file does not hold the weed patches the workspace file counts."))
        << recorder.last();
    EXPECT_EQ(ReadFile(Ini()), text) << "the records the check refused stay beside their set";
    EXPECT_FALSE(fs::exists(Ini().string() + ".bak"));
}

// Each kind of line a user's editing leaves in the workspace file that the reading does not take
// (a density the next writing would drop or write as 0, a section name it would not read, notes)
// was dropped at the next writing without a word, Evaluate then running on what was left. The
// start now tells each with its line and what it was taken as, and keeps the file aside; the
// writing at Quit keeps it beside as .bak too, and what it writes reads back whole at the next
// start, which says nothing; a count that disagrees with its set is told again until the set is
// saved in the map window.
TEST_F(UnreadWorkspace, EachLineTheReadingDoesNotTakeIsToldAtTheStartAndTheFileKept) {
    auto replaced = [this](const std::string& from, const std::string& to) {
        std::string text = written_;
        const size_t at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        return at == std::string::npos ? text : text.replace(at, from.size(), to);
    };
    // The line of the key in the section, its value given.
    auto valued = [this](const std::string& section, const std::string& key, const std::string& value) {
        std::string text = written_;
        const size_t at = text.find("\n" + key + "=", text.find("[" + section + "]\n")) + 1;
        return text.replace(at, text.find('\n', at) - at, key + "=" + value);
    };
    const std::string appended = std::to_string(std::count(written_.begin(), written_.end(), '\n') + 1);
    struct Case {
        const char* name;
        std::string text;
        std::string told;  // the box's line of it, after "Line "
        bool again = false;  // still so after the writing, and told at the next start
    };
    auto at = [](const std::string& text, const std::string& needle) { return LineNumber(text, needle) + ", "; };
    std::vector<Case> cases;
    auto add = [&](const char* name, const std::string& text, const std::string& needle, const std::string& told,
                   bool again = false) { cases.push_back({name, text, at(text, needle) + told, again}); };
    add("a density that is no number", valued("Patch_0_1_0", "Weed1_Value", "abc"), "Weed1_Value=abc",
        "[Patch_0_1_0] Weed1_Value=abc: not a number, taken as 0");
    add("a density with its unit", valued("Patch_0_1_0", "Weed1_Value", "25 kg"), "Weed1_Value=25 kg",
        "[Patch_0_1_0] Weed1_Value=25 kg: not a number, taken as 0");
    add("a key line without an equals sign", replaced("Weed1_Value=25\n", "Weed1_Value 25\n"), "Weed1_Value 25",
        "[Patch_0_1_0] Weed1_Value 25: not a key line, as it holds no \"=\"");
    add("organic matter with a decimal comma", valued("Field_0", "PctOM", "2,5"), "PctOM=2,5",
        "[Field_0] PctOM=2,5: not a number, taken as 0");
    add("a species index with a fraction", valued("Patch_0_1_0", "Weed1_WeedIndex", "1.7"), "Weed1_WeedIndex=1.7",
        "[Patch_0_1_0] Weed1_WeedIndex=1.7: not a whole number, taken as 0");
    add("a species index below 0", valued("Patch_0_1_0", "Weed1_WeedIndex", "-2"), "Weed1_WeedIndex=-2",
        "[Patch_0_1_0] Weed1_WeedIndex=-2: below 0, taken as 0, a slot without a species");
    add("control bytes inside a key", replaced("Weed1_Value=25\n", "Weed1_\x01\x1bValue=25\n"), "Weed1_\x01",
        "[Patch_0_1_0] Weed1_\\x01\\x1BValue=25: a key Tessaryn does not read");
    add("a control byte in a patch's section name", replaced("[Patch_0_1_2]\n", "[Patch_0_1_2\x01]\n"), "[Patch_0_1_2",
        "[Patch_0_1_2\\x01]: a section Tessaryn does not know, with its ");
    add("a control byte in the tactics' section name", replaced("[Tactics]\n", "[Tactics\x01]\n"), "[Tactics",
        "[Tactics\\x01]: a section Tessaryn does not know, with its ");
    add("a section of notes", written_ + "[Notes]\nsprayed in May\n", "[Notes]",
        "[Notes]: a section Tessaryn does not know, with its one line");
    add("a comment", replaced("[Main]\n", "[Main]\n; checked in May\n"), "; checked", "[Main] ; checked in May: a comment");
    add("a key given twice", replaced("Name=Pigweed\n", "Name=Pigweed\nName=Amaranth\n"), "Name=Amaranth",
        "[Weed_1_0] Name=Amaranth: a second Name, never read");
    add("a count that disagrees with its set", replaced("WeedPatchesCount=4", "WeedPatchesCount=3"), "WeedPatchesCount=3",
        "[Weed_0_1] WeedPatchesCount=3: counts 2 drawn weed patches, but its set Weed_0_1 holds 3 shapes", true);
    cases.push_back({"a patch's section given twice", written_ + "[Patch_0_1_0]\nWeed1_WeedIndex=2\n",
                     appended + ", [Patch_0_1_0]: a second section of this name, never read, with its one line"});

    const Files whole = Snapshot(home.shape());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LayDown(whole, c.text);
        const Files old = Workspace(Snapshot(home.shape()));
        recorder.clear();
        Start();
        ASSERT_EQ(recorder.calls().size(), 1u);
        EXPECT_NE(recorder.last().find("It holds what Tessaryn did not take:\nLine " + c.told), std::string::npos)
            << recorder.last();
        EXPECT_EQ(Snapshot(home.shape() / "Kept" / "Workspace"), old);

        recorder.clear();
        Command("QuitCommand")->click();
        EXPECT_TRUE(recorder.calls().empty()) << recorder.last();
        EXPECT_EQ(ReadFile(Ini().string() + ".bak"), c.text);
        window.reset();
        Start();
        if (c.again)
            EXPECT_NE(recorder.last().find(c.told.substr(c.told.find(", "))), std::string::npos) << recorder.last();
        else
            EXPECT_TRUE(recorder.calls().empty()) << "what Quit wrote reads whole: " << recorder.last();
    }
}

// Where the old workspace cannot be kept aside, none of its sets leaves Shape, and the box says
// to mend what stopped the copy and start again before saving anything.
TEST_F(UnreadWorkspace, AWorkspaceThatCannotBeKeptAsideLeavesEverySetInShape) {
    testsupport::WriteFile(Ini(), scenariotest::OtherBytes());
    testsupport::WriteFile(home.shape() / "Kept", "not a folder");
    const Files before = Snapshot(home.shape());
    Start();
    ASSERT_EQ(recorder.calls().size(), 1u);
    EXPECT_NE(recorder.last().find("\n\nTessaryn could not keep the workspace file and the shape files aside, so it left "
                                   "them all in Shape:\nCould not keep files in " + (home.shape() / "Kept").string() +
                                   ": it is not a folder.\n\nClose Tessaryn, mend what kept them from being copied "
                                   "and start it again: until then Tessaryn writes nothing over the workspace file"),
              std::string::npos)
        << recorder.last();
    EXPECT_EQ(Snapshot(home.shape()), before);
}

// The start that could not keep the old workspace aside said to mend the fault and start again
// before saving; but Quit then wrote a new workspace file over the damaged one (left only as its
// .bak), and the start the box advised said nothing and began with what the writing held. Nothing
// writes over the file in such a session now (Evaluate, the map window's Save, Quit), so the start
// after the mending tells of it and keeps it. A link at Shape/Kept is never taken for a folder kept
// at an earlier start, even one that leads to the very files.
TEST_F(UnreadWorkspace, AWorkspaceThatCouldNotBeKeptAsideIsWrittenOverByNothingUntilAStartKeepsIt) {
    const testsupport::TempDir elsewhere;
    std::string readInPart = written_;
    readInPart.replace(readInPart.find("Units_Selected=0\n"), 17, "Units_Selected=7\n");
    const fs::path kept = home.shape() / "Kept";
    const std::string held = "Tessaryn left " + Ini().string() +
                             " as it is, since it could not read it whole and could not keep it aside at the start. "
                             "Close Tessaryn, mend what kept it from being copied (the start's box said what) and start "
                             "Tessaryn again.";
    const std::string notSaved = " Could not save this information as Last Results.\n" + held;
    auto toldNotKept = [&](const std::string& fault) {
        return "\n\nTessaryn could not keep the workspace file and the shape files aside, so it left them all in Shape:\n" +
               fault + "\n\nClose Tessaryn, mend what kept them from being copied and start it again: until then "
                       "Tessaryn writes nothing over the workspace file";
    };
    auto startTellsNotKept = [&] {
        recorder.clear();
        Start();
        ASSERT_EQ(recorder.calls().size(), 1u);
        EXPECT_NE(recorder.last().find(toldNotKept("Could not keep files in " + kept.string() + ": it is not a folder.")),
                  std::string::npos)
            << recorder.last();
    };
    // After the mending, the start keeps the damaged file with every set as they lay.
    auto startKeeps = [&](const Files& old) {
        recorder.clear();
        Start();
        ASSERT_EQ(recorder.calls().size(), 1u);
        EXPECT_NE(recorder.last().find("\n\nTessaryn kept the workspace file and the shape files of every field, weed map, "
                                       "sprayer grid and management unit set in\n" + (kept / "Workspace").string() + "\n"),
                  std::string::npos)
            << recorder.last();
        EXPECT_EQ(Snapshot(kept / "Workspace"), old);
    };
    struct Case {
        const char* name;
        std::function<void()> arrange;
    };
    const Case cases[] = {
        {"a file at Shape/Kept", [&] { testsupport::WriteFile(kept, "not a folder"); }},
        {"a link at Shape/Kept to a folder elsewhere that holds the same files",
         [&] {
             for (const auto& [name, bytes] : Workspace(Snapshot(home.shape())))
                 testsupport::WriteFile(elsewhere.path() / "Workspace" / name, bytes);
             fs::create_directory_symlink(elsewhere.path(), kept);
         }},
    };
    const Files whole = Snapshot(home.shape());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LayDown(whole, readInPart);
        const Files old = Workspace(Snapshot(home.shape()));
        c.arrange();
        const Files before = Snapshot(home.shape()), outside = Snapshot(elsewhere.path());
        startTellsNotKept();

        // Evaluate goes on without writing the file, and is stopped here by its grid check.
        ASSERT_TRUE(Enabled("RunCommand"));
        S().CurrentScenario.GridDivide = 0;
        recorder.clear();
        Command("RunCommand")->click();
        ASSERT_EQ(recorder.calls().size(), 2u) << recorder.last();
        EXPECT_EQ(recorder.calls()[0].text, notSaved);
        EXPECT_EQ(recorder.calls()[1].text, "Grid cell size must be at least 1 ft");

        // The map window's Save of the chosen weed map saves nothing and leaves the window open.
        forms::SetModalHandler([this](QWidget& shown) {
            if (auto* map = dynamic_cast<frmMap*>(&shown)) {
                map->show();
                map->Button("Save")->trigger();
                EXPECT_TRUE(map->isVisible());
                EXPECT_FALSE(map->frmResultOk);
                map->Button("Cancel")->trigger();
                return 0;
            }
            return Answer(shown);
        });
        recorder.clear();
        Command("EditWeedCommand")->click();
        QApplication::processEvents();
        ASSERT_EQ(recorder.calls().size(), 1u) << recorder.last();
        EXPECT_EQ(recorder.last(), "Nothing was saved. " + held);
        EXPECT_EQ(recorder.calls()[0].title, "Save");

        recorder.clear();
        Command("QuitCommand")->click();
        ASSERT_EQ(recorder.calls().size(), 1u);
        EXPECT_EQ(recorder.last(), notSaved);
        EXPECT_EQ(Snapshot(home.shape()), before) << "no byte written: the file as it was, every set, no .bak";
        EXPECT_EQ(Snapshot(elsewhere.path()), outside);

        // The start the box advised, before the mending, tells again; after it, keeps.
        window.reset();
        startTellsNotKept();
        window.reset();
        EXPECT_EQ(Snapshot(home.shape()), before);
        fs::remove(kept);
        startKeeps(old);
        EXPECT_EQ(Snapshot(elsewhere.path()), outside);
    }

    // A disk that fills as the files are copied, on a small file system at Shape/Kept.
    LayDown(whole, readInPart);
    const Files old = Workspace(Snapshot(home.shape()));
    fs::create_directory(kept);
    const Files before = Snapshot(home.shape());
    const testsupport::ChildOutcome outcome = testsupport::RunOnSmallDisk({kept, 8 * 1024}, [&] {
        recorder.clear();
        Start();
        const std::string told = recorder.last();
        recorder.clear();
        Command("QuitCommand")->click();
        const bool refused = recorder.calls().size() == 1 && recorder.last() == notSaved;
        return testsupport::StepOutcome{refused, told};
    });
    if (outcome.unavailable) GTEST_SKIP() << "no small file system can be mounted here";
    ASSERT_TRUE(outcome.finished);
    EXPECT_TRUE(outcome.step.ok) << "Quit wrote nothing and said so";
    const std::string& told = outcome.step.message;
    const size_t fault = told.find("so it left them all in Shape:\nCould not keep ");
    EXPECT_NE(fault, std::string::npos) << told;
    EXPECT_NE(told.find(" in " + (kept / "Workspace").string() + ": " + files::DescribeWriteError(ENOSPC) + ".", fault),
              std::string::npos)
        << told;
    EXPECT_EQ(Snapshot(home.shape()), before);
    startKeeps(old);
}

}  // namespace
