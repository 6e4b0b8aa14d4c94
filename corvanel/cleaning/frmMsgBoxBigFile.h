#pragma once
#include <QWidget>

class QLabel;
class QPushButton;

// The note shown instead of the clean yield workbooks when the clean file holds too many
// records for a workbook: how many, and where the clean file lies.
class frmMsgBoxBigFile : public QWidget {
public:
    frmMsgBoxBigFile();

    QLabel *Label2, *Label3, *Label4, *Label5, *Label6, *Label7;
    QLabel* lblNoOfRecords;
    QPushButton* cmdOKMBF;
};
