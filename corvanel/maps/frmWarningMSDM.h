#pragma once
#include <QWidget>

class QPushButton;

// The note shown before the Calculate SD tool: the grid-file layout its input must have.
class frmWarningMSDM : public QWidget {
    Q_OBJECT
public:
    frmWarningMSDM();

    QPushButton* cmdOK;

private:
    void cmdOK_Click();
};
