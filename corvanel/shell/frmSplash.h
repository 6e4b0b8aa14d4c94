#pragma once
#include <QWidget>

class QFrame;
class QLabel;

// The start-up splash: no title bar, not in the task bar, shown while the main window loads.
class frmSplash : public QWidget {
public:
    frmSplash();

    QFrame* fraMainFrame;
    QLabel* picLogo;
    QLabel* lblProductName;
    QLabel* lblVersion;
    QLabel* lblPlatform;
    QLabel* lblCompanyProduct;
    QLabel* lblLicenseTo;
};
