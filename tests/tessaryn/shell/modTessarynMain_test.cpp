#include "tessaryn/shell/modTessarynMain.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QPushButton>

#include "TessarynHome.h"
#include "TestSupport.h"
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
            if (window.objectName() != stopAt) window.findChild<QPushButton*>("OKButton")->click();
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
};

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

}  // namespace
