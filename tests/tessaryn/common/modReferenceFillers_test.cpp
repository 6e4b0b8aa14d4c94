/*
 * Fills combo boxes and a list widget from the reference lists of a workspace state and compares
 * entries, item data, current position and change signals with fixed expectations. The fixture
 * builds a fresh state for each test, with outer blanks, an empty weed name and a repeated hybrid
 * id placed so that a filler that trims, skips or searches differently is noticed. Tests then
 * change that state before filling, and the fillers are handed it again at each call. Several
 * controls start with an old entry, which shows that filling replaces rather than appends.
 */
#include "tessaryn/common/modReferenceFillers.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QListWidget>
#include <QSignalSpy>

#include "TestSupport.h"
#include "tessaryn/workspace/modWorkspace.h"

namespace {

class ReferenceFillers : public ::testing::Test {
protected:
    void SetUp() override {
        state = modWorkspace::WorkspaceState();
        auto& s = state;
        s.SoilTextures = {{3, "Sandy loam"}, {7, "Clay"}, {12, "Muck"}};
        // Lists and their counts are separate fields, so a test that changes one has to keep the
        // other in step unless the difference is what it checks.
        s.SoilTextureCount = 3;
        s.PressureClassList = {{"No Weeds", "0", "N", 0, 0}, {" Light ", "1", "L", 0.5, 1}};
        s.PressureClassCount = 2;
        s.WeedSpeciesList = {{"", "NOSP", ""}, {"Bristle grass ", "BRG", "Brg"}};
        s.WeedSpeciesCount = 2;
        s.TacticTable = {{1, "AAAANO", "No Control", false}, {2, "BL", " Broadleaf post  ", false},
                         {3, "GR", "Grass post", false}, {4, "PRE", "Pre then post", false}};
        s.TacticTableCount = 4;
        s.CurrentScenario.ScenarioTactics = s.TacticTable;
        s.CurrentScenario.TacticCount = 4;
        // H2 stands at positions 1 and 3, which lets the hybrid test tell the last match from the
        // first.
        s.CropHybrids = {{"H1", "Alpha"}, {"H2", "Beta"}, {"H3", "Gamma"}, {"H2", "Beta twin"}};
        s.CropHybridCount = 4;
        // The second row names another hybrid, so a filler reading the selected model's row
        // instead of the first would end at Gamma, position 2.
        ScenarioParams first, second;
        first.CropHybridId = "H2";
        second.CropHybridId = "H3";
        s.ModelDefaultRows = {first, second};
        s.ModelDefaultCount = 2;
    }

    static QStringList Texts(const QComboBox& combo) {
        QStringList texts;
        for (int i = 0; i < combo.count(); ++i) texts << combo.itemText(i);
        return texts;
    }
    // Reads the default user data of each entry as a number; an entry without data would read as
    // 0, so nonzero expectations are the telling ones.
    static QList<int> Data(const QComboBox& combo) {
        QList<int> data;
        for (int i = 0; i < combo.count(); ++i) data << combo.itemData(i).toInt();
        return data;
    }

    modWorkspace::WorkspaceState state;
};

TEST_F(ReferenceFillers, CombosShowTheListsAsStoredAtPositionZero) {
    QComboBox soil, pressure, weed;
    for (int pass = 0; pass < 2; ++pass) {  // filling twice gives the same entries
        SCOPED_TRACE(pass);
        modReferenceFillers::FillSoilCombo(state, soil);
        modReferenceFillers::FillPressureCombo(state, pressure);
        modReferenceFillers::FillWeedCombo(state, weed);
        EXPECT_EQ(Texts(soil), (QStringList{"Sandy loam", "Clay", "Muck"}));
        EXPECT_EQ(Data(soil), (QList<int>{3, 7, 12}));
        // Pressure and weed names keep their outer blanks here, unlike the names in the tactic
        // list.
        EXPECT_EQ(Texts(pressure), (QStringList{"No Weeds", " Light "}));
        EXPECT_EQ(Texts(weed), (QStringList{"", "Bristle grass "}));
        for (const QComboBox* combo : {&soil, &pressure, &weed}) EXPECT_EQ(combo->currentIndex(), 0);
    }
}

TEST_F(ReferenceFillers, EmptyListsLeaveTheirControlsEmptyWithoutAPosition) {
    state = modWorkspace::WorkspaceState();
    QComboBox soil, pressure, weed, grower, hybrid;
    QListWidget tactics;
    for (QComboBox* combo : {&soil, &pressure, &weed, &grower, &hybrid}) combo->addItem("old");
    tactics.addItem("old");
    modReferenceFillers::FillSoilCombo(state, soil);
    modReferenceFillers::FillPressureCombo(state, pressure);
    modReferenceFillers::FillWeedCombo(state, weed);
    modReferenceFillers::FillGrowerTacticCombo(state, grower);
    modReferenceFillers::FillHybridCombo(state, hybrid);
    modReferenceFillers::FillTacticList(state, tactics);
    for (const QComboBox* combo : {&soil, &pressure, &weed, &grower, &hybrid}) {
        EXPECT_EQ(combo->count(), 0);
        // -1 is Qt's index for a combo box that has no current entry.
        EXPECT_EQ(combo->currentIndex(), -1);
    }
    EXPECT_EQ(tactics.count(), 0);
}

// Emptying the list and adding its first entry would each report an index change, to -1 and to 0,
// so a handler may hear just the final one.
TEST_F(ReferenceFillers, SettingThePositionRunsTheListsChangeHandlerOnce) {
    QComboBox soil;
    soil.addItem("old");
    QSignalSpy changes(&soil, &QComboBox::currentIndexChanged);
    modReferenceFillers::FillSoilCombo(state, soil);
    ASSERT_EQ(changes.count(), 1);
    EXPECT_EQ(changes[0][0].toInt(), 0) << "the list showed its old entry 0, but was emptied first";
}

// Item data is the position in the tactic table, not the row's own id: with tactics 0 and 3
// selected the data is 0 and 3, while the ids are 1 and 4.
TEST_F(ReferenceFillers, GrowerTacticsOfferedWithTheirTablePositionsAsItemData) {
    struct Case { const char* name; bool all; std::vector<bool> selected; QStringList texts; QList<int> data; };
    const Case cases[] = {
        {"all tactics", true, {false, false, false, false},
         {"No Control", " Broadleaf post  ", "Grass post", "Pre then post"}, {0, 1, 2, 3}},
        {"tactics 0 and 3 selected", false, {true, false, false, true}, {"No Control", "Pre then post"}, {0, 3}},
        {"none selected", false, {false, false, false, false}, {}, {}},
        {"a shorter scenario list", false, {false, true}, {" Broadleaf post  "}, {1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScenarioParams& scenario = state.CurrentScenario;
        scenario.Tactics = c.all;
        // In the last case the scenario holds two flags against four table rows; rows 2 and 3 have
        // no flag and are not offered.
        scenario.ScenarioTactics.resize(c.selected.size());
        for (size_t i = 0; i < c.selected.size(); ++i) scenario.ScenarioTactics[i].Selected = c.selected[i];
        QComboBox combo;
        modReferenceFillers::FillGrowerTacticCombo(state, combo);
        EXPECT_EQ(Texts(combo), c.texts);
        EXPECT_EQ(Data(combo), c.data);
        EXPECT_EQ(combo.currentIndex(), c.texts.isEmpty() ? -1 : 0);
    }
}

TEST_F(ReferenceFillers, TheTacticListChecksTheFirstEntryAndTheSelectedOnesWithTrimmedNames) {
    ScenarioParams& scenario = state.CurrentScenario;
    // Entry 0 is not selected, yet the list must show it checked.
    scenario.ScenarioTactics[0].Selected = false;
    scenario.ScenarioTactics[1].Selected = true;
    scenario.ScenarioTactics[2].Selected = false;
    scenario.ScenarioTactics[3].Selected = true;
    scenario.ScenarioTactics[2].Tactic = "\tGrass post";  // only blanks are trimmed
    scenario.TacticCount = 4;

    // The tactics dialog lays its list out in three columns.
    QListWidget list;
    list.setFlow(QListView::TopToBottom);
    list.setWrapping(true);
    list.addItem("old");
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass);
        modReferenceFillers::FillTacticList(state, list);
        ASSERT_EQ(list.count(), 4);
        const QStringList names = {"No Control", "Broadleaf post", "\tGrass post", "Pre then post"};
        const Qt::CheckState checks[] = {Qt::Checked, Qt::Checked, Qt::Unchecked, Qt::Checked};
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(list.item(i)->text(), names[i]) << i;
            EXPECT_EQ(list.item(i)->checkState(), checks[i]) << i;
            EXPECT_TRUE(list.item(i)->flags() & Qt::ItemIsUserCheckable) << i;
        }
    }
    scenario.TacticCount = 2;  // the count, not the array, says how many entries there are
    modReferenceFillers::FillTacticList(state, list);
    EXPECT_EQ(list.count(), 2);
}

TEST_F(ReferenceFillers, TheHybridListShowsTheFirstModelsDefaultHybridOrTheFirst) {
    struct Case { const char* name; std::string firstDefault; int position; };
    // With H2 as default the ids at 1 and 3 both match and 3 is expected; h3 does not match H3, so
    // the position falls back to 0.
    const Case cases[] = {
        {"the default is listed twice: the last of them", "H2", 3},
        {"the default is listed once", "H3", 2},
        {"the default is not listed", "H9", 0},
        {"the id differs in case", "h3", 0},
    };
    state.SelectedModel = 1;  // the first model's default counts whatever model is chosen
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        state.ModelDefaultRows[0].CropHybridId = c.firstDefault;
        QComboBox combo;
        modReferenceFillers::FillHybridCombo(state, combo);
        EXPECT_EQ(Texts(combo), (QStringList{"Alpha", "Beta", "Gamma", "Beta twin"}));
        EXPECT_EQ(combo.currentIndex(), c.position);
    }
    // With no default rows at all the filler has no id to look for and must still settle on the
    // first hybrid.
    state.ModelDefaultRows.clear();
    state.ModelDefaultCount = 0;
    QComboBox combo;
    modReferenceFillers::FillHybridCombo(state, combo);
    EXPECT_EQ(combo.currentIndex(), 0);
}

}  // namespace
