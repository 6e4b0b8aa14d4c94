#pragma once
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "ScenarioWorkspace.h"
#include "TessarynHome.h"
#include "TestSupport.h"
#include "tessaryn/shell/frmMain.h"
#include "tessaryn/shell/frmOptions.h"
#include "tessaryn/storage/modINI.h"
#include "tessaryn/common/modProgramEnd.h"
#include "tessaryn/workspace/modWorkspace.h"

namespace shelltest {

inline QStringList Items(const QComboBox* list) {
    QStringList items;
    for (int i = 0; i < list->count(); ++i) items << list->itemText(i);
    return items;
}

// Two fields: North (two weed maps, two sprayer grids, one unit set) and South (one weed map,
// nothing else); North is current, with its second weed map, first sprayer grid and "<None>".
inline const char* const kTwoFields =
    "[Main]\nFields_Count=2\nFields_Selected=0\nSelected_Model=0\n[Params]\nScenarioName=My Scenario\n"
    "[Field_0]\nName=North\nWeeds_Count=2\nWeeds_Selected=1\nSprayers_Count=2\nSprayers_Selected=0\n"
    "Units_Count=1\nUnits_Selected=-1\n"
    "[Weed_0_0]\nName=Foxtail\n[Weed_0_1]\nName=Pigweed\n[Sprayer_0_0]\nName=Boom 60\n[Sprayer_0_1]\nName=Boom 30\n"
    "[Unit_0_0]\nName=Zones\n"
    "[Field_1]\nName=South\nWeeds_Count=1\nWeeds_Selected=0\n[Weed_1_0]\nName=Lambsquarters\n";

// The tactics dialog as a test plays it: "All" is counted, "Selected..." answered by `answer`
// with the marks its OK stored, or nothing for Cancel.
class TacticsDouble : public TacticsDialog {
public:
    void CheckAllEntries() override { ++checkedAll; }
    std::optional<std::vector<bool>> ShowModal(QWidget& owner) override {
        ++shown;
        EXPECT_EQ(owner.objectName(), "frmMain");
        return answer ? answer() : std::nullopt;
    }
    int checkedAll = 0;
    int shown = 0;
    std::function<std::optional<std::vector<bool>>()> answer;
};

// The results window as a test plays it: what it was asked, in order; Initialize refuses with
// `failure` when it is set, ShowModal runs `whileShown` and answers `newScenario`.
class ResultsDouble : public ResultsWindow {
public:
    std::string Initialize() override {
        calls.push_back("Initialize with " + std::to_string(workspace->StrategyResultCount) + " strategies");
        return failure;
    }
    bool ShowModal(QWidget& owner) override {
        calls.push_back("ShowModal");
        EXPECT_EQ(owner.objectName(), "frmMain");
        if (whileShown) whileShown();
        return newScenario;
    }
    const modWorkspace::WorkspaceState* workspace = nullptr;  // the scenario window's
    std::vector<std::string> calls;
    std::string failure;
    bool newScenario = false;
    std::function<void()> whileShown;
};

// A program folder with the shipped databases; the start-up windows answered with Continue
// (or not), the program's end counted instead of ending the test.
class ScenarioWindow : public ::testing::Test {
protected:
    void SetUp() override {
        modProgramEnd::SetProgramEnd([this] { ++ends; });
        forms::SetModalHandler([this](QWidget& window) { return Answer(window); });
    }
    void TearDown() override {
        window.reset();
        forms::SetModalHandler([](QWidget&) { return 0; });
        forms::SetYieldHook(nullptr);
        modProgramEnd::SetProgramEnd(nullptr);
    }

    int Answer(QWidget& shown) {
        const std::string name = shown.objectName().toStdString();
        modals.push_back(name);
        if (name == "frmSelectDB" && modelChoice) shown.findChild<QComboBox*>("PopCombo")->setCurrentIndex(*modelChoice);
        if (name == "frmIntro" ? introContinues : name == "frmSelectDB" ? choiceContinues : false)
            shown.findChild<QPushButton*>("OKButton")->click();
        if (name == "frmOptions" && options) options(static_cast<frmOptions&>(shown));
        return 0;
    }

    // The workspace of the scenario window the test started.
    modWorkspace::WorkspaceState& S() { return window->Workspace(); }

    // The small workspace of the scenario tests (ScenarioWorkspace.h), its sets in Shape, written
    // as the workspace file for the program to start over.
    static void WriteSmallWorkspace() {
        modWorkspace::WorkspaceState built;
        scenariotest::BuildWorkspace(built);
        ASSERT_TRUE(modINI::WriteINI(built, false).ok);
    }

    // The scenario window's start; savesTold as the start's completion of writes cut short gives it.
    frmMain& Start(const std::set<std::string>& savesTold = {}) {
        window = std::make_unique<frmMain>();
        window->Form_Load(savesTold);
        return *window;
    }
    // The program run again: a fresh state, as a new process has.
    frmMain& Restart() {
        window.reset();
        modals.clear();
        return Start();
    }

    template <class C>
    C* Find(const char* name) const {
        C* control = window->findChild<C*>(name);
        EXPECT_NE(control, nullptr) << name;
        return control;
    }
    QComboBox* List(const char* name) const { return Find<QComboBox>(name); }
    QLineEdit* Box(const char* name) const { return Find<QLineEdit>(name); }
    QPushButton* Command(const char* name) const { return Find<QPushButton>(name); }
    bool Enabled(const char* name) const { return Find<QWidget>(name)->isEnabled(); }

    std::filesystem::path Ini() const { return modINI::WorkspaceIniFile(); }
    // What Last Results draws on: the scenario and result rows of the scenario database, and
    // every file of Shape but the drawn sets (their names hold "_"), the canvas and the
    // workspace file.
    std::string LastResultRows() const {
        return testsupport::Sqlite3(home.data() / "TessarynScenario.mdb",
                                    "SELECT * FROM UserScenario; SELECT * FROM ResOptimalStrategy ORDER BY Id;");
    }
    std::map<std::string, std::string> WorkingSets() const {
        std::map<std::string, std::string> sets;
        for (const auto& entry : std::filesystem::directory_iterator(home.shape())) {
            const std::string name = entry.path().filename().string();
            if (name.find('_') == std::string::npos && !name.starts_with("blank") && !name.starts_with("tessaryn.ini"))
                sets[name] = testsupport::ReadFile(entry.path());
        }
        return sets;
    }
    TacticsDouble& InstallTactics() {
        auto dialog = std::make_unique<TacticsDouble>();
        TacticsDouble& double_ = *dialog;
        window->SetTacticsDialog(std::move(dialog));
        return double_;
    }
    ResultsDouble& InstallResults() {
        auto results = std::make_unique<ResultsDouble>();
        results->workspace = &window->Workspace();
        ResultsDouble& double_ = *results;
        window->SetResultsWindow(std::move(results));
        return double_;
    }

    shelltest::TessarynHome home;
    testsupport::MessageRecorder recorder;
    int ends = 0;
    std::vector<std::string> modals;
    bool introContinues = true;
    bool choiceContinues = true;
    std::optional<int> modelChoice;
    std::function<void(frmOptions&)> options;
    std::unique_ptr<frmMain> window;
};

}  // namespace shelltest
