#pragma once
#include <QWidget>
#include <optional>
#include <string>

#include "corvanel/common/modCommon.h"

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QStatusBar;
class QToolButton;

// Calculate SD: a grid workbook's yearly yield columns to a standard-deviation map workbook.
class frmMakeSDMap : public QWidget {
    Q_OBJECT
public:
    frmMakeSDMap();

    QLabel* Label2;
    QProgressBar* ProgressBarMSDM;
    QLabel* Label36;
    QLineEdit* txtInputFileMSDM;
    QToolButton* imageBrowseRawDataFileMSDM;
    QLabel* Label37;
    QLineEdit* txtOutputFileMSDM;
    QToolButton* imageBrowseOutputDataFileMSDM;
    QLabel* Label1;
    QLineEdit* txtNoOfZColumnsMSDM;
    QLabel* Label3;
    QLabel* lblNoDataPointsMSDM;
    QRadioButton* optSD0_5MSDM;
    QRadioButton* optSD1_0MSDM;
    QRadioButton* optSD1_5MSDM;
    QRadioButton* optSD2_0MSDM;
    QRadioButton* optSD2_5MSDM;
    QRadioButton* optSD3_0MSDM;
    QPushButton* cmdMakeStdDevMapMSDM;
    QPushButton* cmdOpenSDDataFile;
    QPushButton* cmdRefreshMSDM;
    QPushButton* cmdCancelMSDM;
    QStatusBar* StatusBarMSDM;
    QLabel* StatusPanel1;

private:
    void imageBrowseRawDataFileMSDM_Click();
    void imageBrowseOutputDataFileMSDM_Click();
    void cmdMakeStdDevMapMSDM_Click();
    void cmdOpenSDDataFile_Click();
    void cmdRefreshMSDM_Click();
    void cmdCancelMSDM_Click();
    void Feedback(const std::string& status, long value, long maximum);
    double SDMultiple() const;
    // The number of Z columns when all three boxes are filled (the file names read as typed paths)
    // and it is one the tool can use; otherwise nothing, after the message.
    std::optional<int> FilledBoxes(const std::string& emptyBoxMessage);

    std::optional<modCommon::ChosenName> chosenOutput_;  // the output name the save dialog gave
};
