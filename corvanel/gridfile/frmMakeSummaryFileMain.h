#pragma once
#include <QWidget>

class QGridLayout;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;

// Make Grid File's chooser: a new grid file from scratch, or records added to an old one.
class frmMakeSummaryFileMain : public QWidget {
    Q_OBJECT
public:
    frmMakeSummaryFileMain();

    QLabel* Label1;
    QLabel* Label2;
    QRadioButton* optNoMSFM;
    QRadioButton* optYesMSFM;
    QPushButton* cmdGoNextMSFM;
    QPushButton* cmdCancelMSF;

private:
    QGridLayout* FileFormatNotes();
    QGroupBox* ChoiceFrame();
    void cmdGoNextMSFM_Click();
    void cmdCancelMSF_Click();
};
