/*
 * Drives the entry windows of the grid wizard through their real buttons and checks which window
 * is loaded afterwards. The path runs from the note to the chooser, whose radio buttons decide
 * which of two windows follows, or out through a question on Cancel. Two further tests look at
 * layout: texts must not be cut, and the question must stay inside its drawing. The windows are
 * held outside the tests, so a test has to unload what it opened.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

#include "TestSupport.h"
#include "WindowChecks.h"
#include "corvanel/gridfile/frmMakeSummaryFileMain.h"
#include "corvanel/gridfile/frmMakeSummaryFileNo.h"
#include "corvanel/gridfile/frmMakeSummaryFileYes.h"
#include "corvanel/gridfile/frmWarning.h"

namespace {

// A closed window waits for a deferred delete, which Qt carries out in an event loop; no loop runs
// here, so the delete is sent by hand before asking whether the window is still loaded.
void FlushDeletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

// Unloads in the destructor, so the windows go even when a failed ASSERT leaves the test early.
struct Unloader {
    ~Unloader() { forms::UnloadAll(); }
};

}  // namespace

TEST(GridWizardEntry, OkOnTheNoteOpensTheChooserWithFromScratchSelected) {
    Unloader unload;
    auto& note = forms::Form<frmWarning>();
    forms::ShowForm(note);
    note.findChild<QPushButton*>("cmdOK")->click();
    FlushDeletes();
    EXPECT_FALSE(forms::IsLoaded<frmWarning>());
    ASSERT_TRUE(forms::IsLoaded<frmMakeSummaryFileMain>());
    auto& chooser = forms::Form<frmMakeSummaryFileMain>();
    EXPECT_TRUE(chooser.isVisible());
    EXPECT_TRUE(chooser.findChild<QRadioButton*>("optNoMSFM")->isChecked());
}

TEST(GridWizardEntry, GoNextOpensTheWindowOfTheChosenRoadAndUnloadsTheChooser) {
    const struct {
        const char* option;
        bool fromScratch;
    } cases[] = {{"optNoMSFM", true}, {"optYesMSFM", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.option);
        // Declared inside the loop so that the second road starts with no window left over from
        // the first.
        Unloader unload;
        auto& chooser = forms::Form<frmMakeSummaryFileMain>();
        forms::ShowForm(chooser);
        chooser.findChild<QRadioButton*>(c.option)->click();
        chooser.findChild<QPushButton*>("cmdGoNextMSFM")->click();
        FlushDeletes();
        EXPECT_FALSE(forms::IsLoaded<frmMakeSummaryFileMain>());
        EXPECT_EQ(forms::IsLoaded<frmMakeSummaryFileNo>(), c.fromScratch);
        EXPECT_EQ(forms::IsLoaded<frmMakeSummaryFileYes>(), !c.fromScratch);
    }
}

TEST(GridWizardEntry, CancelAnsweredNoKeepsTheChooserAndItsChoice) {
    Unloader unload;
    testsupport::MessageRecorder messages;
    messages.Queue(forms::Answer::No);
    auto& chooser = forms::Form<frmMakeSummaryFileMain>();
    forms::ShowForm(chooser);
    chooser.findChild<QRadioButton*>("optYesMSFM")->click();
    chooser.findChild<QPushButton*>("cmdCancelMSF")->click();
    FlushDeletes();
    ASSERT_EQ(messages.calls().size(), 1u);
    EXPECT_EQ(messages.calls()[0].text, "Do you want to close the window?");
    EXPECT_EQ(messages.calls()[0].title, "Exit Form");
    ASSERT_TRUE(forms::IsLoaded<frmMakeSummaryFileMain>());
    EXPECT_TRUE(chooser.findChild<QRadioButton*>("optYesMSFM")->isChecked());
    chooser.findChild<QPushButton*>("cmdCancelMSF")->click();  // answered Yes
    FlushDeletes();
    EXPECT_FALSE(forms::IsLoaded<frmMakeSummaryFileMain>());
}

TEST(GridWizardEntry, EveryWindowOfTheWizardResizesAndShowsItsWholeTexts) {
    Unloader unload;
    const std::pair<const char*, QWidget*> windows[] = {
        {"frmWarning", &forms::Form<frmWarning>()},
        {"frmMakeSummaryFileMain", &forms::Form<frmMakeSummaryFileMain>()},
        {"frmMakeSummaryFileNo", &forms::Form<frmMakeSummaryFileNo>()},
        {"frmMakeSummaryFileYes", &forms::Form<frmMakeSummaryFileYes>()},
    };
    for (const auto& [name, window] : windows) {
        SCOPED_TRACE(name);
        const testsupport::SizeCheck check = testsupport::CheckSizes(*window);
        EXPECT_TRUE(check.resizable);
        EXPECT_EQ(check.cutAtStart, std::vector<std::string>{});
        EXPECT_EQ(check.cutSmallest, std::vector<std::string>{});
        EXPECT_EQ(check.cutLarger, std::vector<std::string>{});
    }
}

TEST(GridWizardEntry, TheQuestionLiesOverTheDrawingAtEverySize) {
    Unloader unload;
    auto& chooser = forms::Form<frmMakeSummaryFileMain>();
    forms::ShowForm(chooser);
    QLabel* question = chooser.findChild<QLabel*>("Label1");
    ASSERT_NE(question, nullptr);
    // QSize(1, 1) asks for less than the window can use, so it checks the smallest size Qt grants;
    // the third size leaves room to spare.
    for (const QSize size : {chooser.size(), QSize(1, 1), chooser.size() + QSize(400, 300)}) {
        chooser.resize(size);
        QApplication::processEvents();
        const QWidget* drawing = question->parentWidget();
        EXPECT_TRUE(drawing->rect().contains(question->geometry())) << size.width() << "x" << size.height();
        // At a narrow width wrapped text needs more lines, so the needed height is asked for at
        // the present width.
        EXPECT_GE(question->height(), question->heightForWidth(question->width()));
    }
}
