#pragma once
#include <QWidget>
#include <array>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <typeinfo>

#include "corvanel/common/modFileStamp.h"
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

// Make Map's first window: reads the point file, browsed or named in the input box, shows its
// record count, extents and five classes as editable texts, and draws the chart from whatever the
// texts hold.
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

    // The number of records counted by the last reading of the input file.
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

    using Boxes = std::set<const QLineEdit*>;

    // Reads a file, browsed or named in the input box, into the window: its record count, column
    // names, extents, classes and legend texts, each box of `keep` left as it is. False, after the
    // message that says why, when the file cannot be read.
    bool TakeInputFile(const std::string& path, const Boxes& keep = {});
    // The file of the input box, read again unless it is the file read last and unchanged since;
    // the extents, class bounds and legend texts typed since that reading stay as typed.
    bool InputFileTaken();
    // The X and Y extent, class bound and legend boxes holding a text the last reading did not write.
    Boxes TypedBoxes() const;
    void Fill(QLineEdit& box, const std::string& text, const Boxes& keep);

    // The steps of a reading and of Create Chart: true when the step succeeded, false after it
    // reported its failure.
    void SetStatus(const QString& text);
    bool ReportFailure(const std::string& sentence);
    bool CountChartRows();
    bool FindChartExtents(const Boxes& keep);
    bool MakeChartRanges(const Boxes& keep);
    bool DrawChart();

    std::optional<modFileStamp::FileStamp> taken_;  // the file the count, extents and classes are of
    std::map<const QLineEdit*, QString> filled_;    // what the last reading wrote into each box
};
