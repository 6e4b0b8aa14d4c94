#pragma once
#include <QWidget>
#include <array>
#include <typeinfo>

#include "platform/forms/FormRegistry.h"

class ColourSwatch;
class QCheckBox;
class QComboBox;
class QGridLayout;
class QGroupBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QStatusBar;
class QToolButton;

// Make Map's first window: picks the point file, shows its record count, extents and five
// classes as editable texts, and draws the chart from whatever the texts hold.
class frmChartInfo : public QWidget {
    Q_OBJECT
public:
    frmChartInfo();

    QLabel* lblHeadingCI;
    QProgressBar* ProgressBarCI;
    QToolButton* imageBrowseRawDataFileCI;
    QLineEdit* txtInputFileCI;
    QLineEdit* txtNoDataPointsCI;
    QLineEdit* txtChartTitleCI;
    QLineEdit* txtTitleXAxisCI;
    QLineEdit* txtTitleYAxisCI;
    QComboBox* cmbDataColumnXCI;
    QComboBox* cmbDataColumnYCI;
    QComboBox* cmbDataColumnZCI;
    QCheckBox* chkShowLegendCI;
    QCheckBox* chkGridLineXAxisCI;
    QCheckBox* chkGridLineYAxisCI;
    std::array<ColourSwatch*, 5> lblRangeCI;          // lblRange1CI .. lblRange5CI
    std::array<QLineEdit*, 5> txtLowDataRangeCI;      // txtLow1DataRangeCI .. txtLow5DataRangeCI
    std::array<QLineEdit*, 5> txtHighDataRangeCI;     // txtHigh1DataRangeCI .. txtHigh5DataRangeCI
    std::array<QLineEdit*, 5> txtDataRangeCI;         // txtDataRange1CI .. txtDataRange5CI
    QLineEdit* txtLowLongDataRangeCI;
    QLineEdit* txtLowLatDataRangeCI;
    QLineEdit* txtLowZDataRangeCI;
    QLineEdit* txtHighLongDataRangeCI;
    QLineEdit* txtHighLatDataRangeCI;
    QLineEdit* txtHighZDataRangeCI;
    QPushButton* cmdCreateChartCI;
    QPushButton* cmdRefreshCI;
    QPushButton* cmdCancelCI;
    QStatusBar* StatusBarCI;

    // The number of records counted by the last browse.
    double ChartRowCount = 0;

    void imageBrowseRawDataFileCI_Click();
    void cmdCreateChartCI_Click();
    void cmdRefreshCI_Click();
    void cmdCancelCI_Click();
    void lblRangeCI_Click(int k);

private:
    QWidget* BuildHeadingStrip();
    QGridLayout* BuildFileRows();
    QHBoxLayout* BuildColumnFrames();
    QGroupBox* BuildRangeFrame();
    QGroupBox* BuildGeometryFrame();
    QHBoxLayout* BuildButtons();

    // The steps of a browse and of Create Chart: true when the step succeeded, false after it
    // reported its failure.
    void SetStatus(const QString& text);
    bool ReportFailure(const std::string& sentence);
    bool CountChartRows();
    bool FindChartExtents();
    bool MakeChartRanges();
    bool DrawChart();
};
