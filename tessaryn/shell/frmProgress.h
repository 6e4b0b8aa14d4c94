#pragma once
#include <QDialog>

#include "tessaryn/workspace/CancelToken.h"

class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;

// The progress window of an evaluation: a bar that cycles while the run yields to the event
// queue, and Cancel, which asks the run to stop (AbortRun of the run's cancel token); the close box and Esc
// do the same. Evaluate shows it without waiting and hides it when the run has ended.
class frmProgress : public QDialog {
public:
    frmProgress(CancelToken& cancel, QWidget* owner = nullptr);

    QLabel* Label1;
    QProgressBar* ProgressBar1;
    QPushButton* CancelCommand;
    QTimer* Timer1;

    // Every 100 ms: the bar moves on by 2, back to 0 at its maximum.
    void Timer1_Timer();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void CancelCommand_Click();

    CancelToken& cancel_;
};
