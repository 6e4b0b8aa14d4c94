/*
 * Builds the chart window and runs the drawing of the point map into its picture label. The
 * constructor lays out titles, legend and a blank picture, taking the legend colours from Make Map
 * if that window is loaded. DrawChart then passes those colours and a copy of the picture to
 * modChart::DrawChart and shows the result. The swatches are thus the one source of colour for
 * both legend and points.
 */
#include "corvanel/maps/frmChartOutput.h"

#include <QGridLayout>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QProgressBar>
#include <QVBoxLayout>

#include "corvanel/maps/ColourSwatch.h"
#include "corvanel/maps/frmChartInfo.h"
#include "platform/forms/forms.h"

namespace {

// 9000 twips at 15 twips a pixel.
constexpr int kPictureSide = 600;
const QColor kPictureBackground = Qt::white;

// The size is in points and may be fractional, hence setPointSizeF. The label has no parent here;
// the layout it is added to gives it one.
QLabel* VerdanaLabel(const QString& name, double points, bool bold) {
    auto* label = forms::Named(new QLabel, qPrintable(name));
    QFont font("Verdana");
    font.setPointSizeF(points);
    font.setBold(bold);
    label->setFont(font);
    return label;
}

}  // namespace

frmChartOutput::frmChartOutput() {
    setWindowTitle("Chart");
    // CustomizeWindowHint drops the default title bar buttons, so only the title and the close
    // button named here remain.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    ProgressBarCO = forms::Named(new QProgressBar, "ProgressBarCO");
    ProgressBarCO->hide();
    lblChartTitleCO = VerdanaLabel("lblChartTitleCO", 14.25, true);
    lblChartTitleCO->setAlignment(Qt::AlignCenter);
    lblTitleXAxisCO = VerdanaLabel("lblTitleXAxisCO", 9.75, true);
    lblTitleXAxisCO->setAlignment(Qt::AlignCenter);
    lblTitleXAxisCO->setWordWrap(true);
    lblTitleYAxisCO = VerdanaLabel("lblTitleYAxisCO", 9.75, true);
    lblTitleYAxisCO->setAlignment(Qt::AlignRight | Qt::AlignTop);
    lblTitleYAxisCO->setWordWrap(true);
    picCO = forms::Named(new QLabel, "picCO");
    picCO->setFixedSize(kPictureSide, kPictureSide);
    // DrawChart starts from the label's pixmap, so one of full size must exist before the first
    // drawing.
    ClearPicture();

    // Form is called only once IsLoaded has confirmed Make Map; otherwise info stays null and all
    // five swatches start white.
    frmChartInfo* info = forms::IsLoaded<frmChartInfo>() ? &forms::Form<frmChartInfo>() : nullptr;
    auto* legend = new QGridLayout;
    for (int k = 0; k < 5; ++k) {
        const QString n = QString::number(k + 1);
        lblRangeCI[k] = new ColourSwatch(info ? info->lblRangeCI[k]->colour() : QColor(Qt::white));
        lblRangeCI[k]->setObjectName("lblRange" + n + "CI");
        lblRangeCI[k]->setFixedSize(30, 18);
        lblRangeCI[k]->setFocusPolicy(Qt::NoFocus);  // the legend's colours, chosen in Make Map
        lblDataRangeCO[k] = VerdanaLabel("lblDataRange" + n + "CO", 9.75, false);
        legend->addWidget(lblRangeCI[k], k, 0);
        legend->addWidget(lblDataRangeCO[k], k, 1);
    }
    auto* left = new QVBoxLayout;
    left->addLayout(legend);
    left->addSpacing(12);
    left->addWidget(lblTitleYAxisCO);
    left->addStretch();

    auto* grid = new QGridLayout;
    grid->addWidget(lblChartTitleCO, 0, 1);
    grid->addLayout(left, 1, 0);
    grid->addWidget(picCO, 1, 1);
    grid->addWidget(lblTitleXAxisCO, 2, 1);
    auto* layout = new QVBoxLayout(this);
    // The window keeps to its layout's size hint, so it cannot be resized by hand and grows or
    // shrinks as the progress bar is shown or hidden.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->addWidget(ProgressBarCO);
    layout->addLayout(grid);
}

// The check covers Make Map having been unloaded before the chart.
frmChartOutput::~frmChartOutput() {
    // Closing the chart closes Make Map, which stays hidden while the chart is shown.
    if (forms::IsLoaded<frmChartInfo>()) forms::Unload<frmChartInfo>();
}

void frmChartOutput::ClearPicture() {
    QPixmap blank(kPictureSide, kPictureSide);
    blank.fill(kPictureBackground);
    picCO->setPixmap(blank);
}

// The drawing is taken by value, so filling in its colours leaves the caller's copy alone. The
// outcome is returned without any message; reporting a failure is up to the caller.
modChart::Outcome frmChartOutput::DrawChart(modChart::ChartDrawing drawing, int progressMaximum) {
    for (int k = 0; k < 5; ++k) drawing.colours[k] = lblRangeCI[k]->colour();
    ProgressBarCO->setRange(0, progressMaximum);
    ProgressBarCO->setValue(0);
    ProgressBarCO->show();
    // Work starts from the picture now shown, so a second drawing goes over the first unless
    // ClearPicture is called in between.
    QImage picture = picCO->pixmap().toImage().convertToFormat(QImage::Format_RGB32);
    const modChart::Outcome outcome =
        modChart::DrawChart(drawing, picture, [this] { ProgressBarCO->setValue(ProgressBarCO->value() + 1); });
    // The picture is put back whatever the outcome, so whatever was drawn before a failure is
    // shown too.
    picCO->setPixmap(QPixmap::fromImage(picture));
    ProgressBarCO->hide();
    return outcome;
}
