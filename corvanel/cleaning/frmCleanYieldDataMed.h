#pragma once
#include <QWidget>

class QPushButton;
class QRadioButton;

// The combine choice that opens the Clean Yield Data tool.
class frmCleanYieldDataMed : public QWidget {
public:
    frmCleanYieldDataMed();

    QRadioButton* optAgLeader;
    QRadioButton* optJohnDeere;
    QPushButton* cmdGoNextCYMD;
    QPushButton* cmdCancelCYMD;

private:
    void cmdGoNextCYMD_Click();
};
