#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QPushButton>
#include <QRadioButton>

#include "TestSupport.h"
#include "corvanel/gridfile/frmMakeSummaryFileMain.h"
#include "corvanel/gridfile/frmMakeSummaryFileNo.h"
#include "corvanel/gridfile/frmMakeSummaryFileYes.h"
#include "corvanel/gridfile/frmWarning.h"

namespace {

void FlushDeletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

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
