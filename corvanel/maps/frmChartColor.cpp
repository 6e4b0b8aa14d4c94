/*
 * Lets the user pick one of thirty colours, or None, for a class of the frmChartInfo window. A
 * click on a swatch puts its colour into the sample, and OK copies the sample to the class swatch
 * whose number stands in modChart::SelectedRangeIndex. That shared index must be set after this
 * window is made, because the constructor sets it to 0, which stands for no class.
 */
#include "corvanel/maps/frmChartColor.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <vector>

#include "corvanel/maps/ColourSwatch.h"
#include "corvanel/maps/frmChartInfo.h"
#include "corvanel/maps/modChart.h"
#include "platform/forms/forms.h"

namespace {

// The values carry no alpha part; QColor::fromRgb ignores it and makes opaque colours of them.
constexpr QRgb kChartPalette[6][5] = {
    {0x800000, 0xC00000, 0xFF0000, 0xFF8080, 0xFFC0C0}, {0x808000, 0xC0C000, 0xFFFF00, 0xFFFF80, 0xFFFFC0},
    {0x008000, 0x00C000, 0x00FF00, 0x80FF80, 0xC0FFC0}, {0x008080, 0x00C0C0, 0x00FFFF, 0x80FFFF, 0xC0FFFF},
    {0x000080, 0x0000C0, 0x0000FF, 0x8080FF, 0xC0C0FF}, {0x800080, 0xC000C0, 0xFF00FF, 0xFF80FF, 0xFFC0FF}};

}  // namespace

frmChartColor::frmChartColor() {
    setWindowTitle("Chart Color");
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    auto* sample = new QGroupBox("Sample");
    auto* sampleLayout = new QVBoxLayout(sample);
    optNoneCC = forms::Named(new QRadioButton("None"), "optNoneCC");
    // An auto-exclusive button cannot be unchecked once it is checked; with this off, choosing a
    // colour can clear None.
    optNoneCC->setAutoExclusive(false);
    optNoneCC->setChecked(false);
    lblSampleCharColor =
        forms::Named(new ColourSwatch(palette().color(QPalette::HighlightedText)), "lblSampleCharColor");
    lblSampleCharColor->setFixedSize(60, 40);
    // The sample merely shows the choice and has no click handler here, so it is kept out of the
    // focus order.
    lblSampleCharColor->setFocusPolicy(Qt::NoFocus);
    sampleLayout->addWidget(optNoneCC);
    sampleLayout->addWidget(lblSampleCharColor);

    auto* area = new QGroupBox("Area");
    auto* areaGrid = new QGridLayout(area);
    for (int row = 0; row < 6; ++row) {
        for (int index = 0; index < 5; ++index) {
            auto* swatch = new ColourSwatch(QColor::fromRgb(kChartPalette[row][index]));
            // Rows count from 1 in the name and columns from 0: row 0, index 3 becomes
            // "lblArea1CC_3".
            swatch->setObjectName(QStringLiteral("lblArea%1CC_%2").arg(row + 1).arg(index));
            swatch->setFixedSize(28, 20);
            connect(swatch, &ColourSwatch::clicked, this, [this, row, index] { lblAreaCC_Click(row, index); });
            areaGrid->addWidget(swatch, row, index);
            lblAreaCC[row][index] = swatch;
        }
    }

    btnOKCC = forms::Named(new QPushButton("&OK"), "btnOKCC");
    cmdCancelCC = forms::Named(new QPushButton("&Cancel"), "cmdCancelCC");
    auto* left = new QVBoxLayout;
    left->addWidget(sample);
    left->addWidget(btnOKCC);
    left->addWidget(cmdCancelCC);
    left->addStretch();
    auto* layout = new QHBoxLayout(this);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->addLayout(left);
    layout->addWidget(area);

    // Tab goes through the colours row by row, then None, OK and Cancel; the first colour has the
    // focus when the palette opens.
    std::vector<QWidget*> order;
    for (const auto& row : lblAreaCC) order.insert(order.end(), row.begin(), row.end());
    order.insert(order.end(), {optNoneCC, btnOKCC, cmdCancelCC});
    for (size_t i = 1; i < order.size(); ++i) QWidget::setTabOrder(order[i - 1], order[i]);
    forms::SetFirstFocus(*this, {lblAreaCC[0][0]});

    connect(optNoneCC, &QRadioButton::clicked, this, &frmChartColor::optNoneCC_Click);
    connect(btnOKCC, &QPushButton::clicked, this, &frmChartColor::btnOKCC_Click);
    connect(cmdCancelCC, &QPushButton::clicked, this, &frmChartColor::cmdCancelCC_Click);
    forms::SetEscapeButton(*this, *cmdCancelCC);
    // Clears a class left over from an earlier palette; frmChartInfo sets the index once this
    // window has been made.
    modChart::SelectedRangeIndex = 0;
}

void frmChartColor::lblAreaCC_Click(int row, int index) {
    lblSampleCharColor->setColour(lblAreaCC[row][index]->colour());
    optNoneCC->setChecked(false);
}

void frmChartColor::optNoneCC_Click() {
    // Without auto-exclusion a second click would switch the button off; setting it again keeps
    // None chosen.
    optNoneCC->setChecked(true);
    lblSampleCharColor->setColour(palette().color(QPalette::HighlightedText));
}

void frmChartColor::btnOKCC_Click() {
    const int k = modChart::SelectedRangeIndex;
    // Classes 1 to 5 map to lblRangeCI[0] to [4]. With None, no class or no loaded frmChartInfo,
    // OK just closes the palette. Loading is tested first because the next line reaches into that
    // window.
    if (!optNoneCC->isChecked() && k >= 1 && k <= 5 && forms::IsLoaded<frmChartInfo>()) {
        forms::Form<frmChartInfo>().lblRangeCI[k - 1]->setColour(lblSampleCharColor->colour());
        modChart::SelectedRangeIndex = 0;
    }
    forms::UnloadLater(*this);
}

void frmChartColor::cmdCancelCC_Click() { forms::UnloadLater(*this); }
