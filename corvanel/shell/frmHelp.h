#pragma once
#include <QWidget>

class QLabel;
class QPushButton;

// The help note: where the working files go and where the manual can be found.
class frmHelp : public QWidget {
public:
    frmHelp();

    QLabel* Picture1;
    QLabel* lblTitle;
    QLabel* lblVersion;
    QLabel* Label1;
    QLabel* lblDisclaimer;
    QLabel* Label2;
    QLabel* Label3;
    QLabel* lblDescription;
    QPushButton* cmdOKAbout;
};
