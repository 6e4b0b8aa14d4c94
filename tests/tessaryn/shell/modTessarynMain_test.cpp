#include "tessaryn/shell/modTessarynMain.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <functional>

#include "ScenarioWorkspace.h"
#include "TessarynHome.h"
#include "TestSupport.h"
#include "tessaryn/mapedit/frmMap.h"
#include "tessaryn/shell/frmMain.h"
#include "tessaryn/shell/modINI.h"
#include "tessaryn/shell/modProgramEnd.h"

namespace {

struct ProgramEnded {};

// The program's start in a program folder of its own, the start-up windows answered by the
// test; the application's name is put back afterwards.
class Startup : public ::testing::Test {
protected:
    void SetUp() override {
        name = QApplication::applicationName();
        forms::SetModalHandler([this](QWidget& window) {
            shown.push_back(window.objectName().toStdString());
            if (window.objectName() == stopAt) return 0;
            if (auto* ok = window.findChild<QPushButton*>("OKButton"))
                ok->click();
            else if (answer)
                answer(window);
            return 0;
        });
        modProgramEnd::SetProgramEnd([] { throw ProgramEnded{}; });
    }
    void TearDown() override {
        forms::SetModalHandler([](QWidget&) { return 0; });
        modProgramEnd::SetProgramEnd(nullptr);
        QApplication::setApplicationName(name);
        QCoreApplication::removePostedEvents(qApp, QEvent::Quit);
    }

    static QApplication& App() { return *qobject_cast<QApplication*>(QCoreApplication::instance()); }

    shelltest::TessarynHome home;
    testsupport::MessageRecorder recorder;
    QString name;
    QString stopAt;
    std::vector<std::string> shown;
    std::function<void(QWidget&)> answer;  // the windows without OK
};

frmMain* ShownScenarioWindow() {
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->objectName() == "frmMain" && top->isVisible()) return static_cast<frmMain*>(top);
    return nullptr;
}

TEST_F(Startup, ShowsTheFilledScenarioWindowAndWritesTheWorkspaceWhenItCloses) {
    bool seen = false;
    QMetaObject::invokeMethod(qApp, [&] {
        frmMain* window = nullptr;
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->objectName() == "frmMain" && top->isVisible()) window = static_cast<frmMain*>(top);
        ASSERT_NE(window, nullptr);
        seen = true;
        EXPECT_EQ(window->PopCombo->count(), 2);
        EXPECT_EQ(window->FieldCombo->currentText(), "<New>");
        window->close();
    }, Qt::QueuedConnection);

    EXPECT_EQ(modTessarynMain::Main(App()), 0);
    EXPECT_TRUE(seen);
    EXPECT_EQ(QApplication::applicationName(), "Tessaryn");
    EXPECT_EQ(shown, (std::vector<std::string>{"frmIntro", "frmSelectDB"}));
    EXPECT_TRUE(std::filesystem::exists(modINI::WorkspaceIniFile()));
    EXPECT_TRUE(recorder.calls().empty());
}

TEST_F(Startup, EndsWhenTheModelChoiceIsLeftWithoutContinue) {
    stopAt = "frmSelectDB";
    EXPECT_THROW(modTessarynMain::Main(App()), ProgramEnded);
    EXPECT_EQ(shown, (std::vector<std::string>{"frmIntro", "frmSelectDB"}));
    EXPECT_FALSE(std::filesystem::exists(modINI::WorkspaceIniFile()));
}

TEST_F(Startup, EvaluateRunsTheModelAndEditOpensTheMapWindow) {
    // No tactic chosen and no unit set to choose one: the model refuses to run, an expected
    // failure that is shown and ends the program.
    scenariotest::BuildWorkspace();
    FieldRecord& north = modWorkspace::State().Fields[0];
    north.Units.clear();
    north.Units_Count = 0;
    north.Units_Selected = -1;
    ASSERT_TRUE(modINI::WriteINI(false).ok);
    modWorkspace::ResetState();
    int ends = 0;
    modProgramEnd::SetProgramEnd([&] { ++ends; });
    const std::filesystem::path field = home.shape() / "Field_0.shp";
    const std::string boundary = testsupport::ReadFile(field);
    bool seen = false;
    QMetaObject::invokeMethod(qApp, [&] {
        frmMain* window = ShownScenarioWindow();
        ASSERT_NE(window, nullptr);
        seen = true;
        ASSERT_TRUE(window->RunCommand->isEnabled());
        ASSERT_EQ(window->TacticsCombo->currentText(), "Selected...");
        for (TacticRecord& tactic : modWorkspace::State().CurrentScenario.ScenarioTactics) tactic.Selected = false;
        window->RunCommand->click();
        ASSERT_EQ(recorder.calls().size(), 1u);
        EXPECT_EQ(recorder.calls()[0].text, "No tactics to simulate.");
        EXPECT_EQ(recorder.calls()[0].title, "Tessaryn");
        EXPECT_EQ(ends, 1);
        EXPECT_EQ(testsupport::Sqlite3(home.data() / "TessarynScenario.mdb", "SELECT ScenarioName FROM UserScenario"),
                  "Field \"A\" 'east'\n")
            << "the run read the scenario Evaluate wrote";

        // The existing field in the map window, left with Cancel: its boundary stays.
        answer = [&](QWidget& map) {
            EXPECT_EQ(static_cast<frmMap&>(map).EditType(), 2);
            map.findChild<QAction*>("Cancel")->trigger();
        };
        window->EditFieldCommand->click();
        EXPECT_EQ(modWorkspace::State().Fields[0].Shapes.Count(), 1);
        EXPECT_EQ(testsupport::ReadFile(field), boundary);
        window->close();
    }, Qt::QueuedConnection);

    EXPECT_EQ(modTessarynMain::Main(App()), 0);
    EXPECT_TRUE(seen);
    EXPECT_EQ(shown, (std::vector<std::string>{"frmIntro", "frmSelectDB", "frmMap"}));
    EXPECT_EQ(recorder.calls().size(), 1u);
}

}  // namespace
