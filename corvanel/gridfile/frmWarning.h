#pragma once
#include <QWidget>

class QLabel;
class QPushButton;

// The note on what Make Grid File's input workbooks must look like; OK leads to the chooser.
class frmWarning : public QWidget {
    Q_OBJECT
public:
    frmWarning();

    QLabel* Label1;
    QLabel* Label2;
    QLabel* Label9;
    QLabel* Label11;
    QLabel* Label12;
    QPushButton* cmdOK;

private:
    void cmdOK_Click();
};
