/*
 * Shows a moving bar and turns each way of dismissing the window into a request to stop. Cancel,
 * the close box and Esc all end in CancelCommand_Click, which sets AbortRun in a token shared with
 * the run; the window stays up until its owner hides it.
 */
#include "tessaryn/shell/frmProgress.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "platform/forms/forms.h"

using forms::Named;

// The token is held by reference, so it must outlive the window. It is not reset here: an AbortRun
// left from an earlier run stays set.
frmProgress::frmProgress(CancelToken& cancel, QWidget* owner)
    : QDialog(owner),
      Label1(Named(new QLabel("Managing Weeds...", this), "Label1")),
      ProgressBar1(Named(new QProgressBar(this), "ProgressBar1")),
      CancelCommand(Named(new QPushButton("Cancel", this), "CancelCommand")),
      Timer1(Named(new QTimer(this), "Timer1")),
      cancel_(cancel) {
    setObjectName("frmProgress");
    setWindowTitle("Tessaryn");
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    // Child widgets inherit the wait cursor; Cancel gets its own arrow below to show that it can
    // still be clicked.
    setCursor(Qt::WaitCursor);

    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
    ProgressBar1->setTextVisible(false);
    ProgressBar1->setMinimumWidth(320);
    // Keeps Cancel from becoming the dialog's default button, so a stray Enter does not stop the
    // run.
    CancelCommand->setAutoDefault(false);
    CancelCommand->setMinimumWidth(100);
    CancelCommand->setCursor(Qt::ArrowCursor);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(CancelCommand);
    buttons->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 16, 20, 16);
    layout->addWidget(Label1);
    layout->addWidget(ProgressBar1);
    layout->addSpacing(6);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(CancelCommand, &QPushButton::clicked, this, [this] { CancelCommand_Click(); });
    connect(Timer1, &QTimer::timeout, this, [this] { Timer1_Timer(); });
    Timer1->start(100);
}

// The bar shows activity, not a share of work done. With the range 0 to 100 it goes 96, 98, then
// (98 + 2) % 100 = 0, so a round takes 50 ticks, about 5 seconds. The test on maximum avoids a
// remainder by zero.
void frmProgress::Timer1_Timer() {
    const int maximum = ProgressBar1->maximum();
    if (maximum > 0) ProgressBar1->setValue((ProgressBar1->value() + 2) % maximum);
}

void frmProgress::CancelCommand_Click() { cancel_.AbortRun = true; }

void frmProgress::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    forms::CentreWindow(*this, parentWidget());
}

// Since the event is refused, calling close() from code also counts as a cancel and leaves the
// window showing; hide() is the way to take it down.
void frmProgress::closeEvent(QCloseEvent* event) {
    // The close box asks the run to stop as Cancel does; Evaluate hides the window once it has.
    event->ignore();
    CancelCommand->click();
}

// Left to QDialog, Esc would reject the dialog and hide it without setting AbortRun, while the run
// went on.
void frmProgress::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        CancelCommand->click();
        return;
    }
    QDialog::keyPressEvent(event);
}
