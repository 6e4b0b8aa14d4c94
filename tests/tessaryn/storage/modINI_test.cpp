/*
 * Runs the workspace INI writer and reader against a temporary program folder and checks both
 * directions: the exact text written, and the state, messages and line reports that a reading
 * leaves. A fixture opens the general database, chooses model 0 and stands in for the scenario
 * window; most of the writing tests start from one hand-built workspace whose text also lies in a
 * data file. A reading goes through ClearAndRead, which empties the state first, so a test copies
 * beforehand what it wants to compare. The staging tests use the same state through a companion
 * object that writes the file beside its target.
 */
#include "tessaryn/common/ShowOutcome.h"
#include "tessaryn/storage/modINI.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tests/tessaryn/shell/TessarynHome.h"
#include "TestSupport.h"
#include "tessaryn/gis/PolygonSetWriter.h"
#include "tessaryn/gis/modModel.h"
#include "tessaryn/gis/HiddenMap.h"
#include "tessaryn/storage/modDatabase.h"
#include "tessaryn/workspace/modProgramFolder.h"
#include "tessaryn/workspace/modWorkspace.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testsupport::ReadFile;
using testsupport::WriteFile;


// Takes the members in their declared order. The workspace below fills either the density text or
// the pressure of a slot, not both, and leaves the other at "" or 0.
SpeciesEntry Species(int16_t index, double value, const std::string& density, int16_t pressure) {
    return SpeciesEntry{index, value, density, pressure};
}

// Two fields: the first with two weed maps (filled, empty and partly filled species slots), two
// sprayer grids and a unit set with grower tactics; the second with no weed map, one sprayer
// grid and a unit set whose second unit names a tactic the model does not have. Tactic 4 is
// stored unselected but used by a unit.
void BuildRichWorkspace(modWorkspace::WorkspaceState& state) {
    // The scenario already holds the defaults of the model chosen in SetUp; only the members below
    // are overwritten, so a model has to be selected before this function runs.
    ScenarioParams& p = state.CurrentScenario;
    p.CropHybridId = "CN-HR2";
    p.PlantingDate = 2026y / 4 / 20;
    p.WeedFreeYield = 162.5;
    p.CropSellingPrice = 3.85;
    p.POSTSprayRate = 12.5;
    p.POSTCost = 7.25;
    p.PRECost = 5.5;
    p.PPICost = 0;
    p.ScenarioName = "Spring trial";
    p.PatchGridMax = 2500000;
    p.GridDivide = 5;
    p.SiteSpecificCost = 4.5;
    p.Tactics = false;
    // The loop below indexes six tactics, so their number is settled first. ASSERT macros return
    // from the function they stand in, which is why this helper is void; a failure ends the helper
    // alone.
    ASSERT_EQ(p.TacticCount, 6);
    // Gives the stored choices 1, 0, 1, 0, 0, 0 for tactics 0 to 5. Tactic 4 stays 0 here although
    // a unit below uses it, and the read test expects it back as selected.
    for (int t = 0; t < 6; ++t) p.ScenarioTactics[static_cast<size_t>(t)].Selected = t == 0 || t == 2;

    ASSERT_TRUE(modWorkspace::AddNewField(state));
    // A reference into a list is taken only after the Add call that makes its record, and is not
    // used after the next Add call on that same list, which may move the records.
    FieldRecord& north = state.Fields[0];
    north.Name = "North 40";
    north.Size = 40.5;
    // Fifteen significant digits, compared with EXPECT_EQ after the round trip, so a writer that
    // rounds to fewer digits is noticed.
    north.SizeMult = 0.000123456789012345;
    north.PctOM = 3.2;
    north.SoilTexture_Selected = 2;
    ASSERT_TRUE(modWorkspace::AddWeedMap(state));
    WeedMapRecord& foxtail = north.Weeds[0];
    foxtail.Name = "Foxtail";
    foxtail.Density = true;
    // The list holds exactly its count of 3 here, without the blank slot at the end that a reading
    // adds. ExpectSameField has to allow for that difference.
    foxtail.Patches.resize(3);
    foxtail.WeedPatchesCount = 3;
    foxtail.Patches[0].Weed1 = Species(1, 2.5, "2.5", 0);
    foxtail.Patches[1].Area = 1.5;  // not stored
    // A slot with index 0 names no species, yet its density text has to survive the round trip, so
    // the writer may not judge a slot by its index alone.
    foxtail.Patches[2].Weed3 = Species(0, 0, "7 per m", 0);
    foxtail.Patches[2].Weed6 = Species(4, 0.1, "", 3);
    ASSERT_TRUE(modWorkspace::AddWeedMap(state));
    WeedMapRecord& pressure = north.Weeds[1];
    pressure.Name = "Pressure map";
    // A new weed map already has one patch and a count of 1, so neither is set here; the written
    // section carries WeedPatchesCount=1.
    pressure.Patches[0].Weed2 = Species(2, 3, "", 3);
    ASSERT_TRUE(modWorkspace::AddSprayerGrid(state));
    north.Sprayers[0] = SprayerGridRecord{"Boom 60", 60, 120, 15};
    ASSERT_TRUE(modWorkspace::AddSprayerGrid(state));
    north.Sprayers[1] = SprayerGridRecord{"Boom 30", 30, 90, -45};
    north.Sprayers_Selected = 0;
    ASSERT_TRUE(modWorkspace::AddManagementUnits(state));
    UnitSetRecord& zones = north.Units[0];
    zones.Name = "Zones";
    zones.UseTactics = true;
    // Each entry is a size and a tactic number. With UseTactics on, tactics 2 and 4 are in use, of
    // which only 2 was selected above.
    zones.Polys = {{30.5, 2}, {10, 4}};
    zones.UnitsPolysCount = 2;

    // The Add calls work on the field added last, so from here on the sprayer grid and the unit
    // set go to the second field.
    ASSERT_TRUE(modWorkspace::AddNewField(state));
    FieldRecord& south = state.Fields[1];
    south.Name = "South";
    south.Size = 12;
    south.SizeMult = 1;
    ASSERT_TRUE(modWorkspace::AddSprayerGrid(state));
    ASSERT_TRUE(modWorkspace::AddManagementUnits(state));
    UnitSetRecord& plain = south.Units[0];
    plain.Name = "Plain";
    // Tactic 40 lies far beyond the model's six tactics. It must neither mark a tactic as selected
    // nor be altered by the reading.
    plain.Polys = {{12, 0}, {3.25, 40}};
    plain.UnitsPolysCount = 2;
    // Stored as -1, which differs from the -2 that a unit set choice takes when its key is absent,
    // so a writer that dropped it would be noticed.
    south.Units_Selected = -1;
    state.CurrentField = 1;
}

void ExpectSameSlot(const SpeciesEntry& want, const SpeciesEntry& got) {
    EXPECT_EQ(got.WeedIndex, want.WeedIndex);
    EXPECT_EQ(got.Value, want.Value);
    EXPECT_EQ(got.Density, want.Density);
    EXPECT_EQ(got.Pressure, want.Pressure);
}

// Every stored member; the patch areas are not stored and come back 0, and each patch and unit
// list holds one blank slot more than its count.
void ExpectSameField(const FieldRecord& want, const FieldRecord& got) {
    EXPECT_EQ(got.Name, want.Name);
    EXPECT_EQ(got.Size, want.Size);
    EXPECT_EQ(got.SizeMult, want.SizeMult);
    EXPECT_EQ(got.PctOM, want.PctOM);
    EXPECT_EQ(got.SoilTexture_Selected, want.SoilTexture_Selected);
    EXPECT_EQ(got.Weeds_Selected, want.Weeds_Selected);
    EXPECT_EQ(got.Sprayers_Selected, want.Sprayers_Selected);
    EXPECT_EQ(got.Units_Selected, want.Units_Selected);
    // These three are ASSERTs because the loops below index both records by the wanted counts;
    // with fewer entries read they would run past the end of a list.
    ASSERT_EQ(got.Weeds_Count, want.Weeds_Count);
    ASSERT_EQ(got.Sprayers_Count, want.Sprayers_Count);
    ASSERT_EQ(got.Units_Count, want.Units_Count);
    for (int j = 0; j < want.Weeds_Count; ++j) {
        SCOPED_TRACE("weed map " + std::to_string(j));
        const WeedMapRecord& w = want.Weeds[static_cast<size_t>(j)];
        const WeedMapRecord& g = got.Weeds[static_cast<size_t>(j)];
        EXPECT_EQ(g.Name, w.Name);
        EXPECT_EQ(g.Density, w.Density);
        ASSERT_EQ(g.WeedPatchesCount, w.WeedPatchesCount);
        ASSERT_EQ(g.Patches.size(), static_cast<size_t>(w.WeedPatchesCount) + 1);
        for (size_t k = 0; k < g.Patches.size(); ++k) {
            SCOPED_TRACE("patch " + std::to_string(k));
            // Stands for the wanted value of the slot beyond the count. The wanted list may hold
            // no such entry: for three patches k runs from 0 to 3, and w.Patches[3] would lie
            // outside a list of 3.
            const WeedPatchRecord blank;
            const WeedPatchRecord& wp = k < static_cast<size_t>(w.WeedPatchesCount) ? w.Patches[k] : blank;
            const WeedPatchRecord& gp = g.Patches[k];
            EXPECT_EQ(gp.Area, 0);
            // Pointers to members let one loop compare the six slots, which are separate members
            // and not an array.
            for (auto slot : {&WeedPatchRecord::Weed1, &WeedPatchRecord::Weed2, &WeedPatchRecord::Weed3,
                              &WeedPatchRecord::Weed4, &WeedPatchRecord::Weed5, &WeedPatchRecord::Weed6})
                ExpectSameSlot(wp.*slot, gp.*slot);
        }
    }
    for (int j = 0; j < want.Sprayers_Count; ++j) {
        SCOPED_TRACE("sprayer grid " + std::to_string(j));
        const SprayerGridRecord& w = want.Sprayers[static_cast<size_t>(j)];
        const SprayerGridRecord& g = got.Sprayers[static_cast<size_t>(j)];
        EXPECT_EQ(g.Name, w.Name);
        EXPECT_EQ(g.CellWidth, w.CellWidth);
        EXPECT_EQ(g.CellLength, w.CellLength);
        EXPECT_EQ(g.RowDir, w.RowDir);
    }
    for (int j = 0; j < want.Units_Count; ++j) {
        SCOPED_TRACE("unit set " + std::to_string(j));
        const UnitSetRecord& w = want.Units[static_cast<size_t>(j)];
        const UnitSetRecord& g = got.Units[static_cast<size_t>(j)];
        EXPECT_EQ(g.Name, w.Name);
        EXPECT_EQ(g.UseTactics, w.UseTactics);
        ASSERT_EQ(g.UnitsPolysCount, w.UnitsPolysCount);
        ASSERT_EQ(g.Polys.size(), static_cast<size_t>(w.UnitsPolysCount) + 1);
        // Goes up to the count only; the extra blank unit at the end is covered by the size check
        // above and its values are not compared.
        for (int k = 0; k < w.UnitsPolysCount; ++k) {
            EXPECT_EQ(g.Polys[static_cast<size_t>(k)].Size, w.Polys[static_cast<size_t>(k)].Size);
            EXPECT_EQ(g.Polys[static_cast<size_t>(k)].TacticId, w.Polys[static_cast<size_t>(k)].TacticId);
        }
    }
}

// A program folder with the shipped databases, the general database read and the first model
// chosen, as after the start-up windows. Reading runs with a stand-in for the scenario window
// that selects a model when its list moves and records what it was asked to show.
class WorkspaceFile : public ::testing::Test {
protected:
    // A fatal failure here keeps the test body from running, so no test works on a state without
    // its database.
    void SetUp() override {
        ASSERT_TRUE(ShowOutcome(modDatabase::OpenGeneralDatabase(state)));
        Choose(0);
    }

    // Selects a model as a user would before a reading. It sets shownModel directly and leaves
    // modelsApplied alone, so that this counter tells only of models the reading itself applied.
    void Choose(int16_t model) {
        ShowOutcome(modDatabase::SelectModel(state, model));
        shownModel = model;
    }

    // The three callbacks are given by position: the model, the crop hybrid's position in its
    // list, and the final display. They capture this fixture, so the window may not outlive it.
    modINI::ReadINIWindow Window() {
        return {[this](int16_t model) {
                    // A list that already stands on the asked model does not move and so selects
                    // nothing. After Choose(1), a stored model 0 counts as 1 applied; after
                    // Choose(0) it counts as none.
                    if (model == shownModel) return;
                    shownModel = model;
                    ++modelsApplied;
                    ShowOutcome(modDatabase::SelectModel(state, model));
                },
                [this](int position) { shownHybrid = position; }, [this] { ++displays; }};
    }

    // Clears first, so that nothing found afterwards can be left over from the state before. Tests
    // that need only ok and message take the result as a plain Outcome; the others also look at
    // whole and notTaken.
    modINI::ReadOutcome ClearAndRead() {
        modINI::ClearData(state);
        return modINI::ReadINI(state, Window());
    }

    fs::path File() const { return modINI::WorkspaceIniFile(); }
    void WriteIni(const std::string& text) const { WriteFile(File(), text); }

    // Members are made in this order and destroyed in reverse, so the folder is there before the
    // state is made and is still there when the state goes.
    shelltest::TessarynHome home;
    // Collects the messages shown, so that a test can also demand that a reading showed none.
    testsupport::MessageRecorder recorder;
    // Starts at -1, which is no model, so that the first model asked for always counts as a move
    // of the list.
    int16_t shownModel = -1;
    int modelsApplied = 0;
    int shownHybrid = -1;
    int displays = 0;
    modWorkspace::WorkspaceState state;
};

// The running test program gives the file its name, so the expected path is built from
// ExecutableName() and not from a fixed text.
TEST_F(WorkspaceFile, LiesInShapeNamedAfterTheExecutable) {
    EXPECT_EQ(File(), home.shape() / (modProgramFolder::ExecutableName() + ".ini"));
}

// Compares byte for byte, so the order of sections and keys, the number format and the line ends
// are all part of what is held fixed. A change to any of them needs the data file changed with it.
TEST_F(WorkspaceFile, WritesTheRichWorkspaceAsTheExpectedFile) {
    BuildRichWorkspace(state);
    const std::string expected = ReadFile(fs::path(TEST_DATA_DIR) / "tessaryn/shell/rich_workspace.ini");
    for (bool comma : {false, true}) {
        SCOPED_TRACE(comma ? "decimal-comma locale" : "C locale");
        // Holds the locale for one round only: the optional is destroyed at the end of the loop
        // body. The C round has done its checks before a skip in the second round can happen.
        std::optional<testsupport::ScopedDecimalCommaLocale> locale;
        if (comma && !locale.emplace().ok()) GTEST_SKIP() << "no decimal-comma locale on this system";
        const modINI::Outcome outcome = modINI::WriteINI(state, false);
        ASSERT_TRUE(outcome.ok) << outcome.message;
        EXPECT_EQ(ReadFile(File()), expected);
    }
    // Lists the folder after both writings, so a temporary file left behind by either would raise
    // the number above 5.
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(home.shape())) names.push_back(entry.path().filename().string());
    EXPECT_EQ(names.size(), 5u) << "the canvas's four files and the workspace file, no temporary";
}

TEST_F(WorkspaceFile, ReadsTheRichWorkspaceBackMemberByMember) {
    BuildRichWorkspace(state);
    // A copy, as ClearData empties the state that the records come from. Only the first two
    // entries are taken, because the list also holds a blank field beyond its count.
    const std::vector<FieldRecord> fields(state.Fields.begin(), state.Fields.begin() + 2);
    const ScenarioParams written = state.CurrentScenario;
    for (bool comma : {false, true}) {
        SCOPED_TRACE(comma ? "decimal-comma locale" : "C locale");
        std::optional<testsupport::ScopedDecimalCommaLocale> locale;
        if (comma && !locale.emplace().ok()) GTEST_SKIP() << "no decimal-comma locale on this system";
        // The reading of the first round leaves tactic 4 selected, so the scenario is put back to
        // let the second round write the same choices as the first.
        state.CurrentScenario = written;
        ASSERT_TRUE(modINI::WriteINI(state, false).ok);

        // Another model chosen since: the stored one is applied again, then the stored values.
        Choose(1);
        // Reset after Choose and in each round, so that the counts below belong to this one
        // reading.
        modelsApplied = 0;
        displays = 0;
        const modINI::Outcome outcome = ClearAndRead();
        ASSERT_TRUE(outcome.ok) << outcome.message;
        // The list stood on model 1 and the file names model 0, so it moves exactly once; a second
        // selection after the values were read would overwrite them with defaults.
        EXPECT_EQ(modelsApplied, 1);
        EXPECT_EQ(state.SelectedModel, 0);
        EXPECT_EQ(shownHybrid, modDatabase::FindCropHybridIndex(state, "CN-HR2").value());
        EXPECT_EQ(displays, 1);

        const ScenarioParams& p = state.CurrentScenario;
        EXPECT_EQ(p.ModelID, "1") << "the model's own members come from its defaults";
        EXPECT_EQ(p.CropHybridId, "CN-HR2");
        EXPECT_EQ(p.PlantingDate, written.PlantingDate);
        EXPECT_EQ(p.WeedFreeYield, 162.5);
        EXPECT_EQ(p.CropSellingPrice, 3.85);
        EXPECT_EQ(p.POSTSprayRate, 12.5);
        EXPECT_EQ(p.POSTCost, 7.25);
        EXPECT_EQ(p.PRECost, 5.5);
        EXPECT_EQ(p.PPICost, 0);
        EXPECT_EQ(p.ScenarioName, "Spring trial");
        EXPECT_EQ(p.PatchGridMax, 2500000);
        EXPECT_EQ(p.GridDivide, 5);
        EXPECT_EQ(p.SiteSpecificCost, 4.5);
        EXPECT_FALSE(p.Tactics);
        // Stored 1, 0, 1, 0, 0, 0; tactic 4 is used by a unit and comes back selected, the unit's
        // tactic 40 marks nothing and stays.
        std::vector<bool> selected;
        // Collected into a list first, so that a failure prints the whole pattern of choices at
        // once.
        for (const TacticRecord& t : p.ScenarioTactics) selected.push_back(t.Selected);
        EXPECT_EQ(selected, (std::vector<bool>{true, false, true, false, true, false}));

        ASSERT_EQ(state.Fields_Count, 2);
        EXPECT_EQ(state.CurrentField, 1);
        for (size_t i = 0; i < fields.size(); ++i) {
            SCOPED_TRACE("field " + std::to_string(i));
            ExpectSameField(fields[i], state.Fields[i]);
        }
    }
    EXPECT_TRUE(recorder.calls().empty());
}

// The map window's Save marks its entity in the workspace file before it writes the set: the mark
// is written only while set, and read back on the entity it was written for.
TEST_F(WorkspaceFile, TheMarkOfAMapSaveUnderWayIsWrittenOnlyWhileSetAndReadBack) {
    // The first writing has no mark set anywhere, so the key must be absent from the whole file,
    // not present with an empty value.
    BuildRichWorkspace(state);
    ASSERT_TRUE(modINI::WriteINI(state, false).ok);
    EXPECT_EQ(ReadFile(File()).find("SavePending"), std::string::npos);

    FieldRecord& marked = state.Fields[0];
    // The counts are settled first because the lines below index the lists, one of them at
    // Weeds_Count - 1.
    ASSERT_GT(marked.Weeds_Count, 0);
    ASSERT_GT(marked.Sprayers_Count, 0);
    ASSERT_GT(marked.Units_Count, 0);
    marked.SavePending = SavePendingMark;
    // Marks the last of the two weed maps. A reader that put the mark on the first entry, or on
    // all of them, would fail the loop below, which expects it at index 1 only.
    marked.Weeds[static_cast<size_t>(marked.Weeds_Count - 1)].SavePending = SavePendingMark;
    marked.Sprayers[0].SavePending = SavePendingMark;
    marked.Units[0].SavePending = SavePendingMark;
    ASSERT_TRUE(modINI::WriteINI(state, false).ok);
    const modINI::Outcome outcome = ClearAndRead();
    ASSERT_TRUE(outcome.ok) << outcome.message;
    const FieldRecord& read = state.Fields[0];
    EXPECT_EQ(read.SavePending, SavePendingMark);
    for (int16_t j = 0; j < read.Weeds_Count; ++j)
        EXPECT_EQ(read.Weeds[static_cast<size_t>(j)].SavePending,
                  j == read.Weeds_Count - 1 ? SavePendingValue(SavePendingMark) : std::nullopt)
            << "weed map " << j;
    EXPECT_EQ(read.Sprayers[0].SavePending, SavePendingMark);
    EXPECT_EQ(read.Units[0].SavePending, SavePendingMark);
    EXPECT_EQ(state.Fields[1].SavePending, std::nullopt);
}

// A SavePending value typed into the file by hand is none the program writes: it is read as it
// stands (an empty one too, which is not the missing key) and written back so, so that Evaluate
// goes on refusing the entity after the workspace file has been written again.
TEST_F(WorkspaceFile, ASavePendingValueTypedByHandIsReadAndWrittenBackAsItStands) {
    BuildRichWorkspace(state);
    ASSERT_TRUE(modINI::WriteINI(state, false).ok);
    const std::string written = ReadFile(File());
    // Covers words, numbers, the empty text and a text with a space; the reader may neither
    // interpret nor normalise any of them.
    for (const std::string typed : {"garbage", "true", "0", "", "yes please", "-1", "1"}) {
        SCOPED_TRACE("SavePending=" + typed);
        std::string text = written;
        // The key is inserted directly behind the header of the second sprayer grid of field 0, so
        // it surely belongs to that section, whatever keys follow.
        const size_t section = text.find("[Sprayer_0_1]\n");
        ASSERT_NE(section, std::string::npos);
        text.insert(section + std::string("[Sprayer_0_1]\n").size(), "SavePending=" + typed + "\n");
        WriteIni(text);

        // The first round reads the text as typed and writes the file; the second reads what the
        // writer made of it. A value lost or changed in writing shows up only in the second.
        for (int round = 0; round < 2; ++round) {
            SCOPED_TRACE(round == 0 ? "as typed" : "after the workspace file was written again");
            const modINI::Outcome outcome = ClearAndRead();
            ASSERT_TRUE(outcome.ok) << outcome.message;
            // Comparing an optional with a text is false when the optional is empty, so for the
            // typed "" this holds only if the key was found.
            EXPECT_EQ(state.Fields[0].Sprayers[1].SavePending, typed);
            EXPECT_EQ(state.Fields[0].Sprayers[0].SavePending, std::nullopt);
            EXPECT_EQ(state.Fields[0].SavePending, std::nullopt);
            ASSERT_TRUE(modINI::WriteINI(state, false).ok);
            EXPECT_NE(ReadFile(File()).find("[Sprayer_0_1]\n"), std::string::npos);
            // With its line end the search is exact at the tail: for the empty value it looks for
            // "SavePending=" directly followed by a new line.
            EXPECT_NE(ReadFile(File()).find("SavePending=" + typed + "\n"), std::string::npos);
        }
    }
}

// The map window's Save stages the workspace file beside it for the set's journal: the file
// itself stays as it was until the journal puts the staged one in place, which holds what
// WriteINI would write; a staged file no journal took goes with its holder. The old file is
// kept first while the state asks it, once.
TEST_F(WorkspaceFile, TheMapSavesWorkspaceFileIsStagedForItsSetsJournal) {
    fs::path copy = File();
    copy += ".bak";
    for (const bool keep : {false, true}) {
        SCOPED_TRACE(keep ? "the old file to be kept" : "no copy asked");
        fs::remove(copy);
        // An old content that no writing here would produce, so that the old file, its copy and
        // the new text can be told apart.
        WriteIni("[Main]\nFields_Count=9\n");
        // The second round must not add its fields to those of the first: BuildRichWorkspace
        // addresses them as Fields[0] and Fields[1].
        modINI::ClearData(state);
        BuildRichWorkspace(state);
        state.KeepIniCopy = keep;
        const SetCompanion companion = modINI::WorkspaceCompanion(state);
        EXPECT_EQ(companion.target, File());
        std::string fault;
        fs::path staging;
        {
            // The inner block ends the life of the staged file. Its path is copied out first,
            // because the check after the block needs it when the object is gone.
            const std::unique_ptr<files::StagedFile> staged = companion.Stage(fault);
            ASSERT_TRUE(staged) << fault;
            staging = staged->path();
            EXPECT_EQ(staging.parent_path(), File().parent_path());
            EXPECT_EQ(ReadFile(File()), "[Main]\nFields_Count=9\n") << "the file waits for the journal";
            EXPECT_EQ(ReadFile(staging), ReadFile(fs::path(TEST_DATA_DIR) / "tessaryn/shell/rich_workspace.ini"));
            // The copy has to exist as soon as the staging is done, before a journal replaces the
            // file it preserves.
            EXPECT_EQ(fs::exists(copy), keep);
            if (keep) { EXPECT_EQ(ReadFile(copy), "[Main]\nFields_Count=9\n"); }
            EXPECT_FALSE(state.KeepIniCopy) << "kept once";
        }
        EXPECT_FALSE(fs::exists(staging)) << "taken by no journal, it goes";
    }
    // A workspace that cannot be written is the staging's fault, and nothing is staged.
    state.Fields[0].Weeds_Count = 3;
    std::string fault;
    EXPECT_FALSE(modINI::WorkspaceCompanion(state).Stage(fault));
    EXPECT_EQ(fault, "Field_0 weed maps counts 3 entries but holds 2.");
}

// An entity's set stamp is written only where it has one, read back on the entity it was written
// for and written again as read, whatever it holds: a writing other than the map window's Save
// never takes it anew from the sets.
TEST_F(WorkspaceFile, ASetStampIsWrittenOnlyWhereThereIsOneAndCarriedAsRead) {
    BuildRichWorkspace(state);
    ASSERT_TRUE(modINI::WriteINI(state, false).ok);
    EXPECT_EQ(ReadFile(File()).find("SetStamp"), std::string::npos);

    // Stamps one entity of each kind, and not always the first: weed map 1 and the unit set of
    // field 1 show that a stamp goes by both indexes.
    FieldRecord& north = state.Fields[0];
    north.SetStamp = "0123456789abcdef0123456789abcdef";
    north.Weeds[1].SetStamp = "not a stamp Tessaryn writes";
    north.Sprayers[0].SetStamp = "fedcba9876543210fedcba9876543210";
    state.Fields[1].Units[0].SetStamp = "00000000000000000000000000000001";
    // Each fragment ties a stamp to its place, as the last key of its section: either the lines
    // before it begin with the section's header, or the next section's header follows it.
    const char* const stamped[] = {
        "SoilTexture_Selected=2\nSetStamp=0123456789abcdef0123456789abcdef\n[Weed_0_0]",
        "[Weed_0_1]\nDensity=0\nName=Pressure map\nWeedPatchesCount=1\nSetStamp=not a stamp Tessaryn writes\n",
        "RowDir=15\nSetStamp=fedcba9876543210fedcba9876543210\n[Sprayer_0_1]",
        "[Unit_1_0]\nUseTactics=0\nName=Plain\nUnitsPolysCount=2\nSetStamp=00000000000000000000000000000001\n"};
    // Counts the keys as well as finding the lines. Exactly four must be there, so an entity
    // without a stamp may not get an empty "SetStamp=" line either.
    auto expectStamped = [&stamped](const std::string& written) {
        size_t keys = 0;
        for (size_t at = written.find("SetStamp="); at != std::string::npos; at = written.find("SetStamp=", at + 1)) ++keys;
        EXPECT_EQ(keys, std::size(stamped)) << written;
        for (const char* line : stamped) EXPECT_NE(written.find(line), std::string::npos) << line << "\n" << written;
    };
    ASSERT_TRUE(modINI::WriteINI(state, false).ok);
    expectStamped(ReadFile(File()));

    const modINI::Outcome outcome = ClearAndRead();
    ASSERT_TRUE(outcome.ok) << outcome.message;
    const FieldRecord& read = state.Fields[0];
    EXPECT_EQ(read.SetStamp, "0123456789abcdef0123456789abcdef");
    // An entity without the key reads as an empty text. Unlike SavePending, no difference is kept
    // here between an absent and an empty value.
    EXPECT_EQ(read.Weeds[0].SetStamp, "");
    EXPECT_EQ(read.Weeds[1].SetStamp, "not a stamp Tessaryn writes");
    EXPECT_EQ(read.Sprayers[0].SetStamp, "fedcba9876543210fedcba9876543210");
    EXPECT_EQ(read.Sprayers[1].SetStamp, "");
    EXPECT_EQ(read.Units[0].SetStamp, "");
    EXPECT_EQ(state.Fields[1].SetStamp, "");
    EXPECT_EQ(state.Fields[1].Units[0].SetStamp, "00000000000000000000000000000001");
    // Writes the state as read, with no drawn sets behind these entities, so the four stamps can
    // only have been carried over.
    ASSERT_TRUE(modINI::WriteINI(state, false).ok);
    expectStamped(ReadFile(File()));
}

// The map window's Save records with the records the stamp of the set it staged: the stamp of the
// staged files, which become the set. A staged file that cannot be read fails the staging, naming
// it, and the entity keeps its stamp.
TEST_F(WorkspaceFile, TheMapSavesCompanionRecordsTheStampOfTheStagedSet) {
    BuildRichWorkspace(state);
    WeedMapRecord& weeds = state.Fields[0].Weeds[0];
    weeds.SetStamp = "the stamp of the set before";
    // The polygon writer puts a set's files under this temporary base name before they become the
    // set. The test lays copies of the blank set there, as a save under way would.
    const fs::path set = home.shape() / "Weed_0_0", staged = PolygonSetWriter::TemporaryBase(set);
    for (const char* extension : {".shp", ".shx", ".dbf", ".cpg"})
        fs::copy_file(home.shape() / (std::string("blank") + extension), staged.string() + extension);
    {
        std::string fault;
        // The companion gets the address of the record's stamp and the final base name of the set.
        // Staging fills in the stamp before it makes the text, so the record has to stay where it
        // is until then.
        const std::unique_ptr<files::StagedFile> written =
            modINI::WorkspaceCompanion(state, {&weeds.SetStamp, set}).Stage(fault);
        ASSERT_TRUE(written) << fault;
        EXPECT_EQ(weeds.SetStamp, SetStamp(staged));
        // The copies have another name than the blank set but the same content, and both give the
        // same stamp, so the stamp does not depend on the name.
        EXPECT_EQ(weeds.SetStamp, SetStamp(home.shape() / "blank")) << "the staged files' stamp";
        EXPECT_NE(ReadFile(written->path()).find("[Weed_0_0]\nDensity=1\nName=Foxtail\nWeedPatchesCount=3\nSetStamp=" +
                                                 weeds.SetStamp + "\n"),
                  std::string::npos)
            << ReadFile(written->path());
    }

    // Put back to a known text, since the staging above replaced it; otherwise a stamp left alone
    // and one taken again could not be told apart.
    weeds.SetStamp = "the stamp of the set before";
    fs::remove(staged.string() + ".shx");
    // The link points to a readable file, yet reading must fail with ELOOP, the error POSIX gives
    // when a file is opened without following a link. The set's parts are thus read only as plain
    // files.
    fs::create_symlink(home.shape() / "blank.shx", staged.string() + ".shx");
    std::string fault;
    EXPECT_FALSE(modINI::WorkspaceCompanion(state, {&weeds.SetStamp, set}).Stage(fault));
    EXPECT_EQ(fault, "Could not read " + staged.string() + ".shx: " + testsupport::SystemErrorText(ELOOP) + ".");
    EXPECT_EQ(weeds.SetStamp, "the stamp of the set before");
}

// Without a file the reading succeeds and resets the scenario. The lines before it first move the
// state away from each default, so that a value simply left alone would fail.
TEST_F(WorkspaceFile, NoFileGivesAnEmptyWorkspaceWithTheFirstModelsDefaults) {
    Choose(1);
    state.CurrentScenario.GridDivide = 25;
    state.CurrentScenario.PatchGridMax = 99;
    for (auto& tactic : state.CurrentScenario.ScenarioTactics) tactic.Selected = false;

    const modINI::Outcome outcome = ClearAndRead();
    ASSERT_TRUE(outcome.ok) << outcome.message;
    EXPECT_FALSE(fs::exists(File())) << "reading creates nothing";
    EXPECT_EQ(state.SelectedModel, 0);
    EXPECT_EQ(state.Fields_Count, 0);
    // The list keeps one blank field beyond its count, even with a count of 0.
    EXPECT_EQ(state.Fields.size(), 1u);
    EXPECT_EQ(state.CurrentField, -1);

    const ScenarioParams& p = state.CurrentScenario;
    // The expected values come from the rows read from the database, not from numbers in the test,
    // so changed databases do not break it.
    const ScenarioParams& defaults = state.ModelDefaultRows[0];
    EXPECT_EQ(p.CropHybridId, defaults.CropHybridId);
    EXPECT_EQ(p.PlantingDate, defaults.PlantingDate);
    EXPECT_EQ(p.WeedFreeYield, defaults.WeedFreeYield);
    EXPECT_EQ(p.CropSellingPrice, defaults.CropSellingPrice);
    EXPECT_EQ(p.PRECost, defaults.PRECost);
    EXPECT_EQ(p.ScenarioName, "My Scenario");
    EXPECT_EQ(p.PatchGridMax, state.SetupRows[0].PatchGridMax);
    EXPECT_EQ(p.GridDivide, state.SetupRows[0].GridDivide);
    EXPECT_TRUE(p.Tactics);
    ASSERT_EQ(p.TacticCount, 6);
    for (const TacticRecord& t : p.ScenarioTactics) EXPECT_TRUE(t.Selected) << t.Tactic;
}

// Absent keys and whole absent sections are no fault: counted records are made anyway and filled
// with defaults.
TEST_F(WorkspaceFile, MissingNamesAndSectionsTakeTheirDefaults) {
    // Three fields counted, one section; its weed maps, sprayer grids and unit sets have none.
    WriteIni("[Main]\nFields_Count=3\n[Params]\nScenarioName=  " + std::string(300, 'n') +
             "  \n[Field_0]\nWeeds_Count=2\nSprayers_Count=2\nUnits_Count=3\nSize=7\n");
    const modINI::Outcome outcome = ClearAndRead();
    ASSERT_TRUE(outcome.ok) << outcome.message;
    // The name is written with blanks around 300 letters. The blanks are trimmed and the letters
    // cut to 255, so none of the limit is spent on the leading blanks.
    EXPECT_EQ(state.CurrentScenario.ScenarioName, std::string(255, 'n'));
    ASSERT_EQ(state.Fields_Count, 3);
    EXPECT_EQ(state.CurrentField, -1);

    const FieldRecord& first = state.Fields[0];
    EXPECT_EQ(first.Name, "0");
    EXPECT_EQ(first.Size, 7);
    ASSERT_EQ(first.Weeds_Count, 2);
    EXPECT_EQ(first.Weeds[0].Name, "Weed 0");
    EXPECT_EQ(first.Weeds[1].Name, "Weed 1");
    EXPECT_FALSE(first.Weeds[1].Density);
    EXPECT_EQ(first.Weeds[1].WeedPatchesCount, 0);
    // A count of 0 still gives the list its one blank slot, by the same rule of count plus one as
    // for filled lists.
    EXPECT_EQ(first.Weeds[1].Patches.size(), 1u);
    ASSERT_EQ(first.Sprayers_Count, 2);
    EXPECT_EQ(first.Sprayers[1].Name, "Sprayer 1");
    EXPECT_EQ(first.Sprayers[1].CellWidth, 0);
    EXPECT_EQ(first.Sprayers[1].CellLength, 0);
    ASSERT_EQ(first.Units_Count, 3);
    EXPECT_EQ(first.Units[2].Name, "Unit 2");
    EXPECT_TRUE(first.Units[2].UseTactics);
    EXPECT_EQ(first.Units[2].UnitsPolysCount, 0);
    // Absent choices differ by kind: -1 for weed maps and sprayer grids, -2 for unit sets.
    EXPECT_EQ(first.Weeds_Selected, -1);
    EXPECT_EQ(first.Sprayers_Selected, -1);
    EXPECT_EQ(first.Units_Selected, -2);
    // Fields 1 and 2 are counted but have no section. Their default name is the text "0" for both,
    // not their own index, unlike weed maps, sprayer grids and unit sets, whose default names
    // carry theirs.
    for (int i = 1; i < 3; ++i) {
        const FieldRecord& missing = state.Fields[static_cast<size_t>(i)];
        EXPECT_EQ(missing.Name, "0");
        EXPECT_EQ(missing.Size, 0);
        EXPECT_EQ(missing.Weeds_Count + missing.Sprayers_Count + missing.Units_Count, 0);
        EXPECT_EQ(missing.Units_Selected, -2);
    }
}

// A collection of n rectangles side by side.
ShapeCollection Boxes(int n) {
    ShapeCollection shapes;
    // Each rectangle is 8 wide and 5 high, with a gap of 2 to the next: k = 1 goes from x = 10 to
    // 18. Its area of 40 is what the layer test checks.
    for (int k = 0; k < n; ++k) shapes.Add(std::make_shared<map::Rectangle>(10.0 * k, 5, 10.0 * k + 8, 0));
    return shapes;
}

// The drawn shapes are not in the INI file: the reader takes them from the shapefiles named after
// each entity, and a set it does not find leaves an empty layer and shows no message.
TEST_F(WorkspaceFile, DrawnShapesComeBackFromTheLayersShapefilesAndMissingSetsAsEmptyLayers) {
    // Written for a field with a scale; then the sets the file names: Field_1 and Weed_0_1 are
    // missing, Unit_1_0 has only its table, Field_2 has a set but no section.
    ASSERT_TRUE(modWorkspace::AddNewField(state));
    state.Fields[0].SizeMult = 1;
    const std::pair<const char*, int> sets[] = {{"Field_0", 2}, {"Weed_0_0", 3}, {"Unit_0_0", 1}, {"Unit_1_0", 2}, {"Field_2", 1}};
    for (const auto& [name, count] : sets) ASSERT_TRUE(ShowOutcome(modModel::WritePolygonShapes(state, name, Boxes(count), modModel::EditTypeField)));
    // Only the table of this set is left. The reader must take the layer as empty and not stop on
    // the half set.
    fs::remove(home.shape() / "Unit_1_0.shp");
    fs::remove(home.shape() / "Unit_1_0.shx");
    WriteIni("[Main]\nFields_Count=3\n[Field_0]\nWeeds_Count=2\nUnits_Count=1\n[Field_1]\nUnits_Count=1\nName=After\n");

    const modINI::Outcome outcome = ClearAndRead();
    ASSERT_TRUE(outcome.ok) << outcome.message;
    ASSERT_EQ(state.Fields_Count, 3);
    const FieldRecord& first = state.Fields[0];
    EXPECT_EQ(first.Shapes.Count(), 2);
    EXPECT_EQ(first.Weeds[0].Shapes.Count(), 3);
    EXPECT_EQ(first.Weeds[1].Shapes.Count(), 0);
    EXPECT_EQ(first.Units[0].Shapes.Count(), 1);
    EXPECT_EQ(state.Fields[1].Shapes.Count(), 0);
    EXPECT_EQ(state.Fields[1].Name, "After") << "reading went on past the missing sets";
    EXPECT_EQ(state.Fields[1].Units[0].Shapes.Count(), 0);
    EXPECT_EQ(state.Fields[2].Shapes.Count(), 1);
    // Item counts from 1, so this is the second box. It was written as a rectangle and comes back
    // as a polygon with the same area, 8 times 5.
    ASSERT_EQ(first.Shapes.Item(2)->Kind(), map::ShapeKind::Polygon);
    EXPECT_DOUBLE_EQ(modWorkspace::ShapeArea(*first.Shapes.Item(2)), 40);

    EXPECT_TRUE(recorder.calls().empty()) << recorder.last();
}

// Reading stops at the first fault with a message that names section, key and value, and the
// fields reached by then stay in the state.
TEST_F(WorkspaceFile, AFaultStopsReadingAndKeepsWhatWasRead) {
    const std::string goodField = "[Field_0]\nName=Kept\nWeeds_Count=1\n[Weed_0_0]\nWeedPatchesCount=1\n";
    struct Case {
        const char* name;
        std::string text;
        const char* message;
        // How many fields the state holds after the stop, the one with the fault included: a fault
        // inside Field_1 leaves 2, a fault before the fields leaves 0.
        int16_t fieldsRead;
    };
    // Choices count from 0, so with one field or weed map the value 1 already names nothing, as
    // does 2 for the models. The last case keeps its field, which shows that the field choice is
    // judged after the fields are read.
    const Case cases[] = {
        {"count beyond 16 bits", "[Main]\nFields_Count=40000\n", "Main Fields_Count = 40000 lies outside -32768 to 32767.", 0},
        {"model outside its list", "[Main]\nSelected_Model=2\n", "Main Selected_Model = 2 names no entry of its list.", 0},
        {"planting date that is none", "[Params]\nPlantingDate=20.04.2026\n",
         "Params PlantingDate = 20.04.2026 is not a date (yyyy-MM-dd).", 0},
        {"grid size beyond 16 bits", "[Params]\nGridDivide=32768\n", "Params GridDivide = 32768 lies outside -32768 to 32767.", 0},
        {"tactic beyond 16 bits", "[Main]\nFields_Count=2\n" + goodField + "[Field_1]\nUnits_Count=1\n[Unit_1_0]\nUnitsPolysCount=1\n[UnitPoly_1_0_0]\nTacticId=-40000\n",
         "UnitPoly_1_0_0 TacticId = -40000 lies outside -32768 to 32767.", 2},
        {"negative patch count", "[Main]\nFields_Count=2\n" + goodField + "[Field_1]\nWeeds_Count=1\n[Weed_1_0]\nWeedPatchesCount=-1\n",
         "Weed_1_0 WeedPatchesCount = -1 is below 0.", 2},
        {"weed map choice outside its list", "[Main]\nFields_Count=2\n" + goodField + "[Field_1]\nWeeds_Count=1\nWeeds_Selected=1\n",
         "Field_1 Weeds_Selected = 1 names no entry of its list.", 2},
        {"unit set choice below <New>", "[Main]\nFields_Count=1\n[Field_0]\nName=Kept\nWeeds_Count=1\nUnits_Selected=-3\n",
         "Field_0 Units_Selected = -3 names no entry of its list.", 1},
        {"field choice outside its list", "[Main]\nFields_Count=1\nFields_Selected=1\n" + goodField,
         "Main Fields_Selected = 1 names no entry of its list.", 1},
    };
    // All cases share one state; ClearAndRead empties it each time, so the fields of one case
    // cannot satisfy the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteIni(c.text);
        const modINI::Outcome outcome = ClearAndRead();
        EXPECT_FALSE(outcome.ok);
        EXPECT_EQ(outcome.message, c.message);
        EXPECT_EQ(state.Fields_Count, c.fieldsRead);
        if (c.fieldsRead > 0) {
            EXPECT_EQ(state.Fields[0].Name, "Kept");
            EXPECT_EQ(state.Fields[0].Weeds_Count, 1);
        }
    }
}

// Whether a reading took in the whole file, and why not: what the start keeps aside and tells.
TEST_F(WorkspaceFile, AFileIsReadWholeOnlyWithEverySectionItPromisesAndItsLastLineEnded) {
    const std::string rich = ReadFile(fs::path(TEST_DATA_DIR) / "tessaryn/shell/rich_workspace.ini");
    // Cuts from the start of the first text up to the start of the second, which stays; the result
    // is a file that lacks exactly the sections between them.
    auto without = [&](const std::string& from, const std::string& to) {
        std::string text = rich;
        const size_t start = text.find(from);
        return text.erase(start, text.find(to) - start);
    };
    std::string morePolys = rich;
    // Searches from the end to reach the last unit set, that of field 1. The 17 is the length of
    // "UnitsPolysCount=2"; the new count promises a third unit, UnitPoly_1_0_2, that has no
    // section.
    morePolys.replace(morePolys.rfind("UnitsPolysCount=2"), 17, "UnitsPolysCount=3");
    const std::string lastHeader = "[UnitPoly_1_0_1]\n";
    struct Case {
        const char* name;
        std::optional<std::string> text;  // nothing: no file
        std::string why;                  // empty: whole
        bool ok = true;
    };
    // A patch without a section is allowed, as the writer leaves blank patches out, but a counted
    // field, sprayer grid or unit must have its own. Dropping just the final line end is enough to
    // count as cut, even though the last value is complete.
    const Case cases[] = {
        {"no file", std::nullopt, ""},
        {"an empty file", "", ""},
        {"a written file (no section for its blank patch 0_0_1)", rich, ""},
        {"cut on a line end before a counted field", rich.substr(0, rich.find("[Field_1]")),
         "It lacks the section Field_1 that its counts promise."},
        {"cut after the header of a counted unit", rich.substr(0, rich.find(lastHeader) + lastHeader.size()),
         "It lacks the section UnitPoly_1_0_1 that its counts promise."},
        {"cut inside its last line", rich.substr(0, rich.size() - 1), "It ends inside a line."},
        {"a counted sprayer grid missing", without("[Sprayer_0_1]", "[Unit_0_0]"),
         "It lacks the section Sprayer_0_1 that its counts promise."},
        {"a unit counted beyond its sections", morePolys, "It lacks the section UnitPoly_1_0_2 that its counts promise."},
        {"no Params", "[Main]\nFields_Count=0\n", "It holds no section Params."},
        {"blank lines only", "\n\n", "It holds no section Main."},
        {"a reading stopped by a fault", "[Main]\nSelected_Model=7\n[Params]\nGridDivide=5\n",
         "Main Selected_Model = 7 names no entry of its list.", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Removes the file of the case before, so that a case without text really reads without a
        // file.
        fs::remove(File());
        if (c.text) WriteIni(*c.text);
        const modINI::ReadOutcome outcome = ClearAndRead();
        EXPECT_EQ(outcome.ok, c.ok) << outcome.message;
        EXPECT_EQ(outcome.whole, c.why.empty());
        EXPECT_EQ(outcome.message, c.why) << "why it was not read whole";
    }
}

// The number of the line of the text that holds the needle first.
size_t LineOf(const std::string& text, const std::string& needle) {
    const size_t at = text.find(needle);
    EXPECT_NE(at, std::string::npos) << needle;
    return static_cast<size_t>(std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(at), '\n')) + 1;
}

// Each line the reading does not take, or whose value it does not take as its key holds, is told
// with its number, section and text (control bytes as \xNN): such a file is not read whole. A
// value not taken reads as its key's default, so that the next writing writes what was read.
TEST_F(WorkspaceFile, WhatTheReadingDoesNotTakeIsToldLineByLine) {
    const std::string rich = ReadFile(fs::path(TEST_DATA_DIR) / "tessaryn/shell/rich_workspace.ini");
    // Changes the first occurrence only, so each needle has to be one whose first place in the
    // file is the place meant.
    auto replaced = [&](const std::string& from, const std::string& to) {
        std::string text = rich;
        return text.replace(text.find(from), from.size(), to);
    };
    // Looks the number up in the text it is given. The unchanged text serves for most cases,
    // because replacing one line by another leaves the numbers as they were.
    auto line = [](const std::string& text, const std::string& needle) {
        return "Line " + std::to_string(LineOf(text, needle)) + ", ";
    };
    const std::string notes = rich + "[Notes]\nsprayed in May\n";
    // The text ends with a line end, so the appended header stands on the line after the last; its
    // number is therefore the count of line ends plus 1.
    const std::string second = rich + "[Patch_0_1_0]\nWeed2_WeedIndex=3\n";
    const std::string longName = replaced("Name=Foxtail\n", "Name=" + std::string(300, 'x') + "\n");
    struct Case {
        const char* name;
        std::string text;
        std::vector<std::string> told;  // none: read whole
        // Checks the value that was read in place of the refused one; left empty where the message
        // alone matters.
        std::function<void(const modWorkspace::WorkspaceState&)> taken = nullptr;
    };
    // A section that is not taken is told once, with the number of lines under its header. For a
    // key given twice, the added line takes the number that WeedPatchesCount=3 had before. The
    // long name is quoted shortened: "Name=" and 55 letters make 60 characters, then three dots.
    const std::vector<Case> cases = {
        {"a density that is no number", replaced("Weed1_Value=2.5\n", "Weed1_Value=abc\n"),
         {line(rich, "Weed1_Value=") + "[Patch_0_0_0] Weed1_Value=abc: not a number, taken as 0"},
         [](const auto& s) { EXPECT_EQ(s.Fields[0].Weeds[0].Patches[0].Weed1.Value, 0); }},
        {"a density with its unit", replaced("Weed1_Value=2.5\n", "Weed1_Value=25 kg\n"),
         {line(rich, "Weed1_Value=") + "[Patch_0_0_0] Weed1_Value=25 kg: not a number, taken as 0"}},
        {"a key line without an equals sign", replaced("Weed6_Value=0.1\n", "Weed6_Value 0.1\n"),
         {line(rich, "Weed6_Value=") + "[Patch_0_0_2] Weed6_Value 0.1: not a key line, as it holds no \"=\""}},
        {"organic matter with a decimal comma", replaced("PctOM=3.2\n", "PctOM=3,2\n"),
         {line(rich, "PctOM=3.2") + "[Field_0] PctOM=3,2: not a number, taken as 0"},
         [](const auto& s) { EXPECT_EQ(s.Fields[0].PctOM, 0); }},
        {"a species index with a fraction", replaced("Weed1_WeedIndex=1\n", "Weed1_WeedIndex=1.7\n"),
         {line(rich, "Weed1_WeedIndex=") + "[Patch_0_0_0] Weed1_WeedIndex=1.7: not a whole number, taken as 0"},
         [](const auto& s) { EXPECT_EQ(s.Fields[0].Weeds[0].Patches[0].Weed1.WeedIndex, 0); }},
        {"a species index below 0", replaced("Weed2_WeedIndex=2\n", "Weed2_WeedIndex=-2\n"),
         {line(rich, "Weed2_WeedIndex=") + "[Patch_0_1_0] Weed2_WeedIndex=-2: below 0, taken as 0, a slot without a species"},
         [](const auto& s) { EXPECT_EQ(s.Fields[0].Weeds[1].Patches[0].Weed2.WeedIndex, 0); }},
        {"a boolean other than 1 or 0", replaced("Density=1\n", "Density=yes\n"),
         {line(rich, "Density=1") + "[Weed_0_0] Density=yes: neither 1 nor 0, taken as 0"}},
        {"control bytes inside a key", replaced("Weed1_Value=2.5\n", "Weed1_\x01\x1bValue=2.5\n"),
         {line(rich, "Weed1_Value=") + "[Patch_0_0_0] Weed1_\\x01\\x1BValue=2.5: a key Tessaryn does not read"}},
        {"a control byte in a patch's section name", replaced("[Patch_0_0_2]\n", "[Patch_0_0_2\x01]\n"),
         {line(rich, "[Patch_0_0_2]") + "[Patch_0_0_2\\x01]: a section Tessaryn does not know, with its 4 lines"}},
        {"a control byte in the tactics' section name", replaced("[Tactics]\n", "[Tactics\x01]\n"),
         {line(rich, "[Tactics]") + "[Tactics\\x01]: a section Tessaryn does not know, with its 6 lines"}},
        {"a section of notes", notes, {line(notes, "[Notes]") + "[Notes]: a section Tessaryn does not know, with its one line"}},
        {"a comment", replaced("[Main]\n", "[Main]\n; checked in May\n"), {"Line 2, [Main] ; checked in May: a comment"}},
        {"a line before the first section", "Tessaryn workspace\n" + rich,
         {"Line 1, Tessaryn workspace: a line before the first section"}},
        {"a patch's section given twice", second,
         {"Line " + std::to_string(std::count(rich.begin(), rich.end(), '\n') + 1) +
          ", [Patch_0_1_0]: a second section of this name, never read, with its one line"}},
        {"a key given twice", replaced("Name=Foxtail\n", "Name=Foxtail\nName=Green foxtail\n"),
         {line(rich, "WeedPatchesCount=3") + "[Weed_0_0] Name=Green foxtail: a second Name, never read"}},
        {"a patch beyond its weed map's count", replaced("WeedPatchesCount=3\n", "WeedPatchesCount=2\n"),
         {line(rich, "[Patch_0_0_2]") + "[Patch_0_0_2]: a section that no count of the workspace reaches, with its 4 lines"}},
        {"a name longer than 255 characters", longName,
         {line(rich, "Name=Foxtail") + "[Weed_0_0] Name=" + std::string(55, 'x') + "...: longer than 255 characters, cut to them"},
         [](const auto& s) { EXPECT_EQ(s.Fields[0].Weeds[0].Name, std::string(255, 'x')); }},
        {"blank lines and line ends of two kinds", replaced("[Main]\n", "[Main]\r\n\n  \t\n"), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteIni(c.text);
        const modINI::ReadOutcome outcome = ClearAndRead();
        // A line that is not taken is no fault: ok stays true, the message stays empty and the
        // reading goes on to the end. Only whole turns false, and the lists must agree in number
        // and order.
        EXPECT_TRUE(outcome.ok) << outcome.message;
        EXPECT_EQ(outcome.message, "");
        EXPECT_EQ(outcome.notTaken, c.told);
        EXPECT_EQ(outcome.whole, c.told.empty());
        EXPECT_EQ(state.Fields_Count, 2) << "read to its end";
        // Calling an empty std::function throws, so the cases without a check are passed over.
        if (c.taken) c.taken(state);
    }
}

// A weed map or unit set whose count disagrees with the shapes of its set was read without a word,
// its records then paired with shapes by position; it is told with its count and its set's shapes.
// A set whose shapefile is gone, or whose Save the start tells of, is not counted here.
TEST_F(WorkspaceFile, ACountThatDisagreesWithItsSetIsTold) {
    ASSERT_TRUE(modWorkspace::AddNewField(state));
    state.Fields[0].SizeMult = 1;
    // The last patch or unit of a count is not drawn, so a count of n goes with n - 1 shapes. The
    // weed map counts 1, so 0 drawn against 3 shapes; the unit set counts 2, so 1 drawn against 1
    // shape, which agrees.
    ASSERT_TRUE(ShowOutcome(modModel::WritePolygonShapes(state, "Weed_0_1", Boxes(3), modModel::EditTypeWeedMap)));
    ASSERT_TRUE(ShowOutcome(modModel::WritePolygonShapes(state, "Unit_0_0", Boxes(1), modModel::EditTypeUnitSet)));
    const std::string rich = ReadFile(fs::path(TEST_DATA_DIR) / "tessaryn/shell/rich_workspace.ini");
    WriteIni(rich);
    const modINI::ReadOutcome outcome = ClearAndRead();
    EXPECT_EQ(outcome.notTaken,
              (std::vector<std::string>{"Line " + std::to_string(LineOf(rich, "WeedPatchesCount=1")) +
                                        ", [Weed_0_1] WeedPatchesCount=1: counts 0 drawn weed patches, but its set "
                                        "Weed_0_1 holds 3 shapes"}))
        << "the unit set agrees";
    EXPECT_FALSE(outcome.whole);
    std::string units = rich;
    // The needle reaches into the next header to pick the unit set of field 0, as the other one
    // has the same count line. Only its first 17 characters, the count itself, are replaced.
    units.replace(units.find("UnitsPolysCount=2\n[UnitPoly_0_0_0]"), 17, "UnitsPolysCount=3");
    WriteIni(units);
    // The weed map still disagrees and is told first, so the unit set's line is the last one.
    EXPECT_EQ(ClearAndRead().notTaken.back(),
              "Line " + std::to_string(LineOf(rich, "UnitsPolysCount=2")) +
                  ", [Unit_0_0] UnitsPolysCount=3: counts 2 drawn management units, but its set Unit_0_0 holds 1 shape");

    // A Save of the weed map cut short: the start's box of two writings tells of it.
    std::string pending = rich;
    // The 19 characters are the count line with its line end. The first match is the second weed
    // map, since the first one counts 3.
    pending.replace(pending.find("WeedPatchesCount=1\n"), 19, "WeedPatchesCount=1\nSavePending=1\n");
    WriteIni(pending);
    EXPECT_TRUE(ClearAndRead().whole);
    // Its shapefile gone beside its table: its shapes were lost, not none.
    fs::remove(home.shape() / "Weed_0_1.shp");
    // The text without the mark is put back, so that only the absent shapefile can be the reason
    // why the count is not told.
    WriteIni(rich);
    EXPECT_TRUE(ClearAndRead().whole);
}

// What the program's own writer writes is read back whole, every line taken: the marks of a Save
// cut short, set stamps, a text of 255 characters, numbers in the exponent form, and the tactic
// choices kept as they stood while the model's database could not be read.
TEST_F(WorkspaceFile, WhatTheWriterWritesIsReadBackWhole) {
    BuildRichWorkspace(state);
    FieldRecord& north = state.Fields[0];
    north.SavePending = SavePendingMark;
    north.SetStamp = "0123456789abcdef0123456789abcdef";
    north.Weeds[1].SavePending = "typed by hand";
    north.Weeds[0].Name = std::string(255, 'n');
    // Patch 1 was blank and had no section until now; this slot gives it one. The tiny value, like
    // the huge size below, brings the exponent form into the file.
    north.Weeds[0].Patches[1].Weed4 = Species(3, 1e-7, "0.0000001", 0);
    north.Sprayers[1].SetStamp = "fedcba9876543210fedcba9876543210";
    north.Size = 1.5e20;
    north.Units[0].Polys[1].Size = -0.25;
    for (bool comma : {false, true}) {
        SCOPED_TRACE(comma ? "decimal-comma locale" : "C locale");
        std::optional<testsupport::ScopedDecimalCommaLocale> locale;
        if (comma && !locale.emplace().ok()) GTEST_SKIP() << "no decimal-comma locale on this system";
        ASSERT_TRUE(modINI::WriteINI(state, false).ok);
        // Kept because the reading replaces the state, tactic 4 becoming selected among other
        // things; it is put back at the end so that both locales write the same workspace.
        modWorkspace::WorkspaceState written = state;
        const modINI::ReadOutcome outcome = ClearAndRead();
        EXPECT_TRUE(outcome.ok) << outcome.message;
        EXPECT_TRUE(outcome.whole);
        EXPECT_EQ(outcome.notTaken, std::vector<std::string>{});
        // Writes what was just read and reads it once more, so that a text which changes in the
        // first round trip is also held to being taken whole.
        ASSERT_TRUE(modINI::WriteINI(state, false).ok);
        EXPECT_TRUE(ClearAndRead().whole) << "and again";
        state = written;
    }

    // The stored tactic choices, kept while no model's tactics could be read, are all taken.
    ASSERT_TRUE(modINI::WriteINI(state, false).ok);
    std::string text = ReadFile(File());
    // The 13 characters are the line "Selected_5=0" with its end. The added lines name a tactic
    // beyond the model's six and a key of another form, neither of which could be matched to a
    // tactic.
    text.replace(text.find("Selected_5=0\n"), 13, "Selected_5=0\nSelected_9=1\nchosen=yes\n");
    WriteIni(text);
    state.ModelDatabaseFault = "The model's database could not be read.";
    const modINI::ReadOutcome unchecked = ClearAndRead();
    EXPECT_TRUE(unchecked.whole) << testing::PrintToString(unchecked.notTaken);
    ASSERT_TRUE(modINI::WriteINI(state, false).ok);
    EXPECT_NE(ReadFile(File()).find("Selected_5=0\nSelected_9=1\nchosen=yes\n"), std::string::npos) << ReadFile(File());
    EXPECT_TRUE(ClearAndRead().whole);
}

// Start-up state: both grid settings 0 until the workspace file is read.
TEST_F(WorkspaceFile, GridSettingsTheFileDoesNotGiveTakeTheSetupValuesNeverZero) {
    const std::string rich = ReadFile(fs::path(TEST_DATA_DIR) / "tessaryn/shell/rich_workspace.ini");
    const int32_t setupMax = state.SetupRows[0].PatchGridMax;
    const int16_t setupDivide = state.SetupRows[0].GridDivide;
    // If the setup value were 0, a reading that left the start value in place would look the same
    // as one that took the setup value.
    ASSERT_GT(setupDivide, 0);
    struct Case {
        const char* name;
        std::string text;
        int32_t patchGridMax;
        int16_t gridDivide;
    };
    // The setup values step in only where the file gives no number: a stored 0 or a negative
    // number is kept. In the first case the model fault stops the reading before Params, so 4000
    // and 20 are not taken. The 13 is the length of "PatchGridMax=".
    const Case cases[] = {
        {"a reading stopped before them", "[Main]\nSelected_Model=7\n[Params]\nPatchGridMax=4000\nGridDivide=20\n", setupMax,
         setupDivide},
        {"a file cut after PatchGridMax's equals sign", rich.substr(0, rich.find("PatchGridMax=") + 13), setupMax, setupDivide},
        {"values without a number", "[Main]\n[Params]\nPatchGridMax=\nGridDivide=ten\n", setupMax, setupDivide},
        {"stored numbers, 0 among them", "[Main]\n[Params]\nPatchGridMax=4000\nGridDivide=0\n", 4000, 0},
        {"negative numbers", "[Main]\n[Params]\nPatchGridMax=-1\nGridDivide=-5\n", -1, -5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Back to the start-up value in each round, as the case before may have left numbers that
        // would pass here.
        state.CurrentScenario.PatchGridMax = 0;
        state.CurrentScenario.GridDivide = 0;
        WriteIni(c.text);
        // The result is not looked at, because the first case is meant to fail and the grid
        // settings must hold all the same.
        ClearAndRead();
        EXPECT_EQ(state.CurrentScenario.PatchGridMax, c.patchGridMax);
        EXPECT_EQ(state.CurrentScenario.GridDivide, c.gridDivide);
    }
}

// A file of about 100 KB can ask for 3,000 weed maps of 32,767 patches each: its counts are
// added up first, and reading stops once they pass 1,000,000 records, before anything is made.
TEST_F(WorkspaceFile, CountsAskingForTooManyRecordsStopReadingBeforeAnythingIsMade) {
    struct Case {
        const char* name;
        const char* entity;
        const char* countKey;
        const char* entriesKey;
        const char* message;
    };
    // The field and its 3000 maps make 3001 records. Thirty maps of 32767 patches bring them to
    // 986011, still allowed; the thirty-first, index 30, brings them to 1018778, so the message
    // names Weed_0_30. The unit sets add up the same way.
    const Case cases[] = {
        {"3000 weed maps of 32767 patches", "Weed", "Weeds_Count", "WeedPatchesCount",
         "Weed_0_30 WeedPatchesCount brings the records the file asks for (fields, weed maps, weed patches, sprayer "
         "grids, unit sets, units) to 1018778, more than the 1000000 allowed."},
        {"3000 unit sets of 32767 units", "Unit", "Units_Count", "UnitsPolysCount",
         "Unit_0_30 UnitsPolysCount brings the records the file asks for (fields, weed maps, weed patches, sprayer "
         "grids, unit sets, units) to 1018778, more than the 1000000 allowed."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string text = "[Main]\nFields_Count=1\nFields_Selected=0\n[Field_0]\nName=Huge\n" +
                           std::string(c.countKey) + "=3000\n";
        for (int j = 0; j < 3000; ++j)
            text += "[" + std::string(c.entity) + "_0_" + std::to_string(j) + "]\n" + c.entriesKey + "=32767\n";
        // Shows how small a file can ask for so much: about 37 characters for each of the 3000
        // entries.
        ASSERT_LT(text.size(), 120'000u);
        WriteIni(text);
        const modINI::Outcome outcome = ClearAndRead();
        EXPECT_FALSE(outcome.ok);
        EXPECT_EQ(outcome.message, c.message);
        EXPECT_EQ(state.Fields_Count, 0);
        EXPECT_EQ(state.Fields.size(), 1u) << "the blank field of an empty workspace only";
        // One sum checks both, since neither counter can go below 0; the model chosen in SetUp is
        // not counted.
        EXPECT_EQ(modelsApplied + displays, 0) << "nothing shown either";
    }
}

// The count is checked against the records before the old file is touched, so a state that cannot
// be written costs nothing that is already on disk.
TEST_F(WorkspaceFile, AFailedWriteLeavesTheOldFile) {
    WriteIni("[Main]\nFields_Count=0\n");
    BuildRichWorkspace(state);
    state.Fields[0].Weeds_Count = 3;  // one more than the field holds
    const modINI::Outcome outcome = modINI::WriteINI(state, false);
    EXPECT_FALSE(outcome.ok);
    EXPECT_EQ(outcome.message, "Field_0 weed maps counts 3 entries but holds 2.");
    EXPECT_EQ(ReadFile(File()), "[Main]\nFields_Count=0\n");
}

// The copy must hold the old text and the file the new one, so the copying has to come before the
// writing.
TEST_F(WorkspaceFile, KeepingTheOldFileCopiesItBesideFirst) {
    fs::path copy = File();
    copy += ".bak";
    WriteIni("[Main]\nFields_Count=9\n");
    BuildRichWorkspace(state);
    ASSERT_TRUE(modINI::WriteINI(state, true).ok);
    EXPECT_EQ(ReadFile(copy), "[Main]\nFields_Count=9\n");
    EXPECT_EQ(ReadFile(File()), ReadFile(fs::path(TEST_DATA_DIR) / "tessaryn/shell/rich_workspace.ini"));

    // A copy that cannot be made writes nothing: the old file is all that holds what reading missed.
    fs::remove(copy);
    // A folder under the copy's name makes the copying fail. The file of the first part has to be
    // removed before it, as a folder cannot be made over a file.
    fs::create_directory(copy);
    WriteIni("[Main]\nFields_Count=9\n");
    const modINI::Outcome outcome = modINI::WriteINI(state, true);
    EXPECT_FALSE(outcome.ok);
    EXPECT_NE(outcome.message.find("Could not keep"), std::string::npos) << outcome.message;
    EXPECT_EQ(ReadFile(File()), "[Main]\nFields_Count=9\n");
}

// The copy is made in a new file beside its name, never through a link left there.
TEST_F(WorkspaceFile, TheKeptCopyIsMadeNewWhateverLiesUnderItsTemporaryName) {
    testsupport::TempDir elsewhere;
    fs::path copy = File(), staging = File();
    copy += ".bak";
    staging += ".bak~new";
    const fs::path outside = elsewhere / "notes.txt";
    testsupport::WriteFile(outside, "someone else's file");
    // Lays a link under the very name the copy is first written to. A writer that opened this name
    // as it stands would put the old workspace text into notes.txt.
    fs::create_symlink(outside, staging);
    WriteIni("[Main]\nFields_Count=9\n");
    BuildRichWorkspace(state);
    ASSERT_TRUE(modINI::WriteINI(state, true).ok);
    EXPECT_TRUE(ReadFile(outside) == "someone else's file") << "written through the link";
    // Had the link itself been moved to the copy's name, the text read through it could still look
    // right, so the kind of file is checked too.
    EXPECT_FALSE(fs::is_symlink(copy));
    EXPECT_EQ(ReadFile(copy), "[Main]\nFields_Count=9\n");
    // Looks at the name itself and does not follow it: a plain exists() would call a link whose
    // target is gone absent.
    EXPECT_FALSE(fs::exists(fs::symlink_status(staging)));
}

}  // namespace
