/*
 * Drives the note window through its wording, the OK button that leads on to the map tool, and a
 * plain close that leads nowhere. Each test gets a shown note from the fixture and ends with every
 * form unloaded.
 */
#include "corvanel/maps/frmWarningMSDM.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>

#include "TestSupport.h"
#include "corvanel/maps/frmMakeSDMap.h"
#include "platform/forms/forms.h"

namespace {

void UnloadWindows() {
    forms::UnloadAll();
    // Deletions posted with deleteLater are not run by a plain flush outside an event loop, so
    // they are requested by type; otherwise a form could live on into the next test.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

class SDNoteWindow : public ::testing::Test {
protected:
    void SetUp() override {
        note = &forms::Form<frmWarningMSDM>();
        forms::ShowForm(*note);
    }
    void TearDown() override { UnloadWindows(); }
    frmWarningMSDM* note = nullptr;
};

TEST_F(SDNoteWindow, ShowsTheExpectedGridLayout) {
    EXPECT_EQ(note->windowTitle(), "Message !!!");
    QStringList texts;
    for (const QLabel* label : note->findChildren<QLabel*>()) texts << label->text();
    const QString all = texts.join("\n");
    for (const char* text : {"Please clean yield data and make grid file before generating Std. Dev. map.",
                             "EXPECTED INPUT DATA FILE ARRANGEMENT:", "Row_No", "Lat\n(meter)", "Yield\nn-th Year",
                             "502.93", "36.20"})
        EXPECT_TRUE(all.contains(text)) << text;
}

TEST_F(SDNoteWindow, OkOpensTheToolAndClosesTheNote) {
    note->cmdOK->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(forms::IsLoaded<frmWarningMSDM>());
    // SetUp gets its note from Form with nothing shown before, so that call can create a window.
    // IsLoaded has to be asked first.
    ASSERT_TRUE(forms::IsLoaded<frmMakeSDMap>());
    EXPECT_TRUE(forms::Form<frmMakeSDMap>().isVisible());
}

TEST_F(SDNoteWindow, ClosingTheNoteOpensNothing) {
    note->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(forms::IsLoaded<frmWarningMSDM>());
    EXPECT_FALSE(forms::IsLoaded<frmMakeSDMap>());
}

}  // namespace
