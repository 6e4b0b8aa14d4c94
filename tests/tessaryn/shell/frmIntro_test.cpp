/*
 * Checks what the intro and model-choice windows show, what they do without their text files, and
 * how the person leaves them. Some tests ask the window registry for a form and read its widgets
 * directly; the others go through the fixture's ShowModal, whose lambda acts on the visible window
 * before the modal call returns. Files and the database must be in place before a form is first
 * requested, since that request loads it.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>

#include "StartupWindowFixture.h"
#include "tessaryn/common/ShowOutcome.h"
#include "tessaryn/shell/frmIntro.h"
#include "tessaryn/shell/frmSelectDB.h"

namespace fs = std::filesystem;
using shelltest::StartupWindows;
using testsupport::MessageRecorder;

namespace {

TEST_F(StartupWindows, TheIntroShowsTitleVersionAndBothTexts) {
    MessageRecorder recorder;
    frmIntro& intro = forms::Form<frmIntro>();
    EXPECT_EQ(intro.windowTitle(), "Tessaryn - Introduction");
    EXPECT_EQ(intro.findChild<QLabel*>("TitleLabel")->text(), "Tessaryn");
    EXPECT_FALSE(intro.findChild<QLabel*>("Label5")->text().isEmpty());
    const QString version = QString("v %1.%2.%3").arg(TESSARYN_VERSION_MAJOR).arg(TESSARYN_VERSION_MINOR).arg(TESSARYN_VERSION_PATCH);
    EXPECT_EQ(intro.findChild<QLabel*>("VersionLabel")->text(), version);
    EXPECT_TRUE(QRegularExpression("^v \\d+\\.\\d+\\.\\d+$").match(version).hasMatch());
    EXPECT_TRUE(intro.findChild<QTextEdit*>("HerbicideRichTextBox")->toPlainText().contains("Herbicides"));
    EXPECT_TRUE(intro.findChild<QTextEdit*>("ProjectLeadersRichTextBox")->toPlainText().contains("The project"));
    auto* ok = intro.findChild<QPushButton*>("OKButton");
    EXPECT_EQ(ok->text(), "&Continue");
    EXPECT_TRUE(ok->isDefault());
    EXPECT_FALSE(intro.windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_FALSE(intro.ContinuePressed);
    EXPECT_TRUE(recorder.calls().empty());
}

TEST_F(StartupWindows, MissingTextsLeaveTheirBoxesEmptyWithoutAMessage) {
    fs::remove(home.path() / "Herbicide.rtf");
    // A file that exists but is not rich text must end like a missing one, with an empty box, so
    // both ways of being unusable are covered here.
    testsupport::WriteFile(home.path() / "ProjectLeaders.rtf", "plain text, not rich text");
    fs::remove(home.path() / "Disclaimer.rtf");
    // Opened before the model-choice window is requested, because its list comes from the model
    // rows in state.
    ASSERT_TRUE(ShowOutcome(modDatabase::OpenGeneralDatabase(state)));
    MessageRecorder recorder;
    EXPECT_TRUE(forms::Form<frmIntro>().HerbicideRichTextBox->toPlainText().isEmpty());
    EXPECT_TRUE(forms::Form<frmIntro>().ProjectLeadersRichTextBox->toPlainText().isEmpty());
    EXPECT_EQ(forms::Form<frmIntro>().VersionLabel->text(), frmIntro::VersionText());
    EXPECT_TRUE(forms::Form<frmSelectDB>(state).DisclaimerRichTextBox->toPlainText().isEmpty());
    EXPECT_EQ(forms::Form<frmSelectDB>(state).PopCombo->count(), 2) << "the later steps still ran";
    EXPECT_TRUE(recorder.calls().empty());
}

TEST_F(StartupWindows, EnterContinuesTheIntroWhereverTheFocusIs) {
    for (const char* focus : {"OKButton", "HerbicideRichTextBox", "ProjectLeadersRichTextBox"}) {
        SCOPED_TRACE(focus);
        // Filled inside the handler: Continue unloads the window, so it can no longer be asked
        // once ShowModal has returned.
        bool shownBefore = false, continued = false;
        ShowModal<frmIntro>([&](frmIntro& intro) {
            shownBefore = intro.isVisible();
            auto* target = intro.findChild<QWidget*>(focus);
            target->setFocus();
            // The key goes to the focused widget, not to the window, so with a text box in focus
            // this passes only if the box does not keep Return for itself.
            QTest::keyClick(target, Qt::Key_Return);
            EXPECT_FALSE(intro.isVisible());
            continued = intro.ContinuePressed;
        });
        EXPECT_TRUE(shownBefore);
        EXPECT_TRUE(continued);
        EXPECT_FALSE(forms::IsLoaded<frmIntro>()) << "Continue unloads the window";
    }
}

TEST_F(StartupWindows, ClosingOrEscLeavesContinuePressedFalse) {
    ShowModal<frmIntro>([](frmIntro& intro) {
        QTest::keyClick(&intro, Qt::Key_Escape);
        EXPECT_TRUE(intro.isVisible()) << "the intro has no cancel button";
        // Closing hides the window just as Continue does; only ContinuePressed tells the two
        // apart.
        intro.close();
        EXPECT_FALSE(intro.ContinuePressed);
    });

    ASSERT_TRUE(ShowOutcome(modDatabase::OpenGeneralDatabase(state)));
    ShowModal<frmSelectDB>([](frmSelectDB& choice) {
        QTest::keyClick(&choice, Qt::Key_Escape);
        EXPECT_TRUE(choice.isVisible());
        choice.close();
        EXPECT_FALSE(choice.ContinuePressed);
    });
}

}  // namespace
