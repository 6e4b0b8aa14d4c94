/*
 * Tests the registry that keeps one instance of each window class, loaded by the first forms::Form
 * reference and forgotten on close or unload. Small window classes count their constructions or
 * refuse to close, which shows when a reference made a new window. Deletion comes later than
 * forgetting, so some tests deliver the deferred deletes by hand. The fixture unloads all forms
 * after each test, as the registry outlives them.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCloseEvent>
#include <QLineEdit>

#include "TestSupport.h"

namespace {

// Counts constructions, not living windows, so a replaced window raises it to 2.
int loads = 0;

class frmLoadCounter : public QWidget {
public:
    frmLoadCounter() : txtName(new QLineEdit(this)) {
        ++loads;
        txtName->setObjectName("txtName");
    }
    QLineEdit* txtName;
};

class frmOther : public QWidget {};

int closeSteps = 0;

// A window whose own close step asks first and, here, refuses.
class frmAsksBeforeClosing : public QWidget {
    void closeEvent(QCloseEvent* event) override {
        ++closeSteps;
        event->ignore();
    }
};

class FormRegistry : public ::testing::Test {
protected:
    void SetUp() override { loads = 0; }
    void TearDown() override { forms::UnloadAll(); }
};

// deleteLater takes effect in an event loop, and these tests mostly run outside one. Sending this
// event type by hand performs the pending deletions at once.
void DeliverDeferredDeletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

}  // namespace

TEST_F(FormRegistry, FirstReferenceLoadsOneInstanceWithoutShowingIt) {
    EXPECT_FALSE(forms::IsLoaded<frmLoadCounter>());
    frmLoadCounter& first = forms::Form<frmLoadCounter>();
    frmLoadCounter& second = forms::Form<frmLoadCounter>();
    // Equal addresses and a single construction show that the second reference found the first
    // window.
    EXPECT_EQ(&first, &second);
    EXPECT_EQ(loads, 1);
    EXPECT_TRUE(forms::IsLoaded<frmLoadCounter>());
    EXPECT_FALSE(first.isVisible());
    EXPECT_FALSE(forms::IsLoaded<frmOther>());
}

TEST_F(FormRegistry, ShowingAnOpenWindowKeepsWhatWasEntered) {
    forms::ShowForm(forms::Form<frmLoadCounter>());
    forms::Form<frmLoadCounter>().txtName->setText("field 7");
    forms::ShowForm(forms::Form<frmLoadCounter>());
    EXPECT_TRUE(forms::Form<frmLoadCounter>().isVisible());
    EXPECT_EQ(forms::Form<frmLoadCounter>().txtName->text(), "field 7");
    EXPECT_EQ(loads, 1);
}

TEST_F(FormRegistry, ClosingDeletesAndTheNextReferenceLoadsAFreshWindow) {
    forms::ShowForm(forms::Form<frmLoadCounter>());
    forms::Form<frmLoadCounter>().txtName->setText("field 7");
    forms::Form<frmLoadCounter>().close();
    DeliverDeferredDeletes();
    EXPECT_FALSE(forms::IsLoaded<frmLoadCounter>());
    // This reference itself loads the new window, which is why its text is empty and loads becomes
    // 2.
    EXPECT_EQ(forms::Form<frmLoadCounter>().txtName->text(), "");
    EXPECT_EQ(loads, 2);
}

TEST_F(FormRegistry, AReferenceRightAfterACloseLoadsAFreshWindow) {
    forms::ShowForm(forms::Form<frmLoadCounter>());
    forms::Form<frmLoadCounter>().txtName->setText("field 7");
    forms::Form<frmLoadCounter>().close();
    // The old window is closed but not yet deleted, and already no longer counts as loaded.
    EXPECT_FALSE(forms::IsLoaded<frmLoadCounter>());
    EXPECT_EQ(forms::Form<frmLoadCounter>().txtName->text(), "");
    EXPECT_EQ(loads, 2);
    DeliverDeferredDeletes();
    // The late deletion of the old window must not take the new one out of the registry.
    EXPECT_TRUE(forms::IsLoaded<frmLoadCounter>());
}

TEST_F(FormRegistry, AWindowThatRefusesToCloseStaysLoaded) {
    class frmKeepOpen : public QWidget {
        void closeEvent(QCloseEvent* event) override { event->ignore(); }
    };
    forms::ShowForm(forms::Form<frmKeepOpen>());
    // close returns false when the window's closeEvent ignores the event.
    EXPECT_FALSE(forms::Form<frmKeepOpen>().close());
    EXPECT_TRUE(forms::IsLoaded<frmKeepOpen>());
    EXPECT_TRUE(forms::Form<frmKeepOpen>().isVisible());
}

TEST_F(FormRegistry, UnloadDeletesAHiddenWindow) {
    forms::Form<frmLoadCounter>();
    forms::Unload<frmLoadCounter>();
    EXPECT_FALSE(forms::IsLoaded<frmLoadCounter>());
    // Unloading a class that is not loaded does nothing, and does not load it either.
    forms::Unload<frmLoadCounter>();
    EXPECT_FALSE(forms::IsLoaded<frmLoadCounter>());
}

TEST_F(FormRegistry, AHiddenLoadedWindowDoesNotKeepTheProgramAlive) {
    // Loaded but never shown, so it must not count as an open window when the other one closes.
    forms::Form<frmOther>();
    forms::ShowForm(forms::Form<frmLoadCounter>());
    bool lastWindowClosed = false;
    const auto connection = QObject::connect(qApp, &QGuiApplication::lastWindowClosed,
                                             [&] { lastWindowClosed = true; });
    testsupport::RunInEventLoop([] { forms::Form<frmLoadCounter>().close(); });
    QObject::disconnect(connection);
    EXPECT_TRUE(lastWindowClosed);
    EXPECT_TRUE(forms::IsLoaded<frmOther>());
}

TEST_F(FormRegistry, AWindowThatUnloadsItselfSkipsItsCloseStepAndEndsTheProgramWhenLast) {
    // The fixture resets only loads, so this counter is cleared here.
    closeSteps = 0;
    forms::Form<frmOther>();
    forms::ShowForm(forms::Form<frmAsksBeforeClosing>());
    // Kept as a QPointer because a later Form reference would load a new window, and because it
    // turns null when the widget is deleted.
    QPointer<QWidget> window = &forms::Form<frmAsksBeforeClosing>();
    bool lastWindowClosed = false;
    const auto connection = QObject::connect(qApp, &QGuiApplication::lastWindowClosed,
                                             [&] { lastWindowClosed = true; });
    testsupport::RunInEventLoop([&] { forms::UnloadLater(*window); });
    QObject::disconnect(connection);
    EXPECT_TRUE(lastWindowClosed);
    // An ordinary close would have raised this to 1 and been refused; unloading does not ask.
    EXPECT_EQ(closeSteps, 0);
    EXPECT_FALSE(forms::IsLoaded<frmAsksBeforeClosing>());
    DeliverDeferredDeletes();
    // The window was already forgotten above, but the object itself goes only with the deferred
    // deletes.
    EXPECT_TRUE(window.isNull());
}
