/*
 * Checks the window in which the user picks a crop model, and what a pick does to the shared
 * workspace state and to the working model database on disk. The general database has to be opened
 * first, since it fills the model rows that the window lists. A change in the list then sets
 * SelectedModel, copies the shipped model over the working one and shows its developers; the tests
 * compare those results with the files and rows they came from.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>

#include "StartupWindowFixture.h"
#include "platform/db/db.h"
#include "tessaryn/common/ShowOutcome.h"
#include "tessaryn/shell/frmIntro.h"
#include "tessaryn/shell/frmSelectDB.h"

namespace fs = std::filesystem;
using shelltest::Developers;
using shelltest::StartupWindows;
using testsupport::MessageRecorder;

namespace {

TEST_F(StartupWindows, TheModelChoiceSelectsItsModelOnLoadAndOnEveryChange) {
    ASSERT_TRUE(ShowOutcome(modDatabase::OpenGeneralDatabase(state)));
    // Starting from the second model shows that loading honours the stored choice; with 0 the
    // check could not tell it from the list's own first entry.
    state.SelectedModel = 1;
    int selections = 0;
    MessageRecorder recorder;

    // Runs while the window counts as modal. A failed ASSERT leaves just this lambda, so OK is
    // then not pressed and the checks on ContinuePressed after ShowModal fail too.
    const auto act = [&](frmSelectDB& choice) {
        EXPECT_EQ(choice.windowTitle(), "Tessaryn - Databases");
        EXPECT_FALSE(choice.ContinuePressed);
        EXPECT_EQ(choice.findChild<QLabel*>("Label7")->text(), "Databases Developed By :");
        EXPECT_EQ(choice.findChild<QLabel*>("Label1")->text(), "Crop / Weed Population :");
        EXPECT_EQ(choice.findChild<QLabel*>("VersionLabel")->text(), frmIntro::VersionText());
        EXPECT_TRUE(choice.DisclaimerRichTextBox->toPlainText().contains("Disclaimer"));
        auto* models = choice.findChild<QComboBox*>("PopCombo");
        auto* developers = choice.findChild<QLabel*>("DevelopersLabel");
        ASSERT_EQ(models->count(), 2);
        EXPECT_EQ(models->itemText(0).toStdString(), modDatabase::DisplayText(state.ModelRows[0].ModelName));
        EXPECT_EQ(models->currentIndex(), 1);
        EXPECT_EQ(selections, 2) << "once by filling the list, once more by the load itself";
        EXPECT_EQ(Working(), Shipped("TessarynDemoSoybean"));
        EXPECT_EQ(developers->text().toStdString(), Developers(state, 1));
        EXPECT_TRUE(developers->wordWrap());

        // The list stands at 1, so 0, 1, 0 are three real changes; setting the index that is
        // already current would signal nothing. They bring the two selections of the load to five.
        for (int model : {0, 1, 0}) {
            SCOPED_TRACE(model);
            models->setCurrentIndex(model);
            EXPECT_EQ(state.SelectedModel, model);
            EXPECT_EQ(Working(), Shipped(model == 0 ? "TessarynDemoCorn" : "TessarynDemoSoybean"));
            EXPECT_EQ(developers->text().toStdString(), Developers(state, model));
        }
        EXPECT_EQ(selections, 5);
        choice.findChild<QPushButton*>("OKButton")->click();
    };
    frmSelectDB window(state, nullptr, [&] { ++selections; });
    // Takes the place of the modal loop: ShowModal calls this handler, which shows the window,
    // works it and returns.
    forms::SetModalHandler([&](QWidget& shown) {
        shown.show();
        act(static_cast<frmSelectDB&>(shown));
        return 0;
    });
    forms::ShowModal(window);
    EXPECT_TRUE(window.ContinuePressed);
    EXPECT_EQ(state.SelectedModel, 0);
    EXPECT_EQ(state.CurrentScenario.ModelName,
              modDatabase::DisplayText(state.ModelRows[0].ModelName));
    EXPECT_TRUE(recorder.calls().empty());
}

TEST_F(StartupWindows, EnterContinuesTheModelChoiceWhereverTheFocusIs) {
    ASSERT_TRUE(ShowOutcome(modDatabase::OpenGeneralDatabase(state)));
    for (const char* focus : {"OKButton", "PopCombo", "DisclaimerRichTextBox"}) {
        SCOPED_TRACE(focus);
        bool continued = false;
        ShowModal<frmSelectDB>([&](frmSelectDB& choice) {
            EXPECT_TRUE(choice.OKButton->isDefault());
            // The key goes to the focused control itself, so a list or text box that kept Enter
            // for itself would leave the window open and fail the test.
            auto* target = choice.findChild<QWidget*>(focus);
            target->setFocus();
            QTest::keyClick(target, Qt::Key_Return);
            EXPECT_FALSE(choice.isVisible());
            continued = choice.ContinuePressed;
        });
        EXPECT_TRUE(continued);
        EXPECT_EQ(state.SelectedModel, 0) << "Enter does not move the model list";
    }
}

TEST_F(StartupWindows, AModelWithoutDevelopersShowsAnEmptyLabel) {
    {
        // The inner scope closes this connection before OpenGeneralDatabase reads the changed row.
        db::Connection general;
        general.Open(modDatabase::GeneralDatabasePath());
        general.Execute("UPDATE Models SET Developers = NULL WHERE Id = 2");
    }
    ASSERT_TRUE(ShowOutcome(modDatabase::OpenGeneralDatabase(state)));
    frmSelectDB& choice = forms::Form<frmSelectDB>(state);
    // The first model does have developers, so the empty label below comes from the change of
    // model and not from a label that was never filled.
    EXPECT_FALSE(choice.DevelopersLabel->text().isEmpty());
    choice.PopCombo->setCurrentIndex(1);
    EXPECT_TRUE(choice.DevelopersLabel->text().isEmpty());
    EXPECT_EQ(Working(), Shipped("TessarynDemoSoybean"));
}

TEST_F(StartupWindows, AModelThatCannotBeCopiedIsReportedAndTheWindowStaysUsable) {
    ASSERT_TRUE(ShowOutcome(modDatabase::OpenGeneralDatabase(state)));
    // The file goes after the general database has been opened, so the model is still listed and
    // it is the copying that fails.
    fs::remove(home.data() / "TessarynDemoSoybean.mdb");
    frmSelectDB& choice = forms::Form<frmSelectDB>(state);
    choice.show();
    // Created after the window has loaded, so the one message counted belongs to the change of
    // model.
    MessageRecorder recorder;
    choice.PopCombo->setCurrentIndex(1);
    ASSERT_EQ(recorder.calls().size(), 1u);
    // rfind with position 0 tests for a prefix, which leaves the rest of the message free to vary.
    EXPECT_EQ(recorder.calls()[0].text.rfind("Could not copy General Model  ", 0), 0u);
    // The failed copy leaves the earlier working database whole, although the label already names
    // the developers of the model picked.
    EXPECT_EQ(Working(), Shipped("TessarynDemoCorn"));
    EXPECT_EQ(choice.DevelopersLabel->text().toStdString(), Developers(state, 1));
    choice.PopCombo->setCurrentIndex(0);
    EXPECT_EQ(recorder.calls().size(), 1u);
    EXPECT_EQ(state.SelectedModel, 0);
    EXPECT_TRUE(choice.isVisible());
}

}  // namespace
