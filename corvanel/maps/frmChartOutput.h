#pragma once
#include <QWidget>
#include <array>

#include "corvanel/maps/modChart.h"

class ColourSwatch;
class QLabel;
class QProgressBar;

// Make Map's chart: the point map on a square picture with its titles and a five-class legend.
// The legend colours are copied from the Make Map window when this window loads.
class frmChartOutput : public QWidget {
    Q_OBJECT
public:
    frmChartOutput();
    ~frmChartOutput() override;

    QProgressBar* ProgressBarCO;
    QLabel* lblChartTitleCO;
    QLabel* lblTitleXAxisCO;
    QLabel* lblTitleYAxisCO;
    QLabel* picCO;
    std::array<ColourSwatch*, 5> lblRangeCI;      // lblRange1CI .. lblRange5CI
    std::array<QLabel*, 5> lblDataRangeCO;        // lblDataRange1CO .. lblDataRange5CO

    // Clears the picture to its background.
    void ClearPicture();
    // Draws the points on the picture in the legend's colours, the progress bar counting records.
    modChart::Outcome DrawChart(modChart::ChartDrawing drawing, int progressMaximum);
};
