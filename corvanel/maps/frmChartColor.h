#pragma once
#include <QWidget>
#include <array>

class ColourSwatch;
class QPushButton;
class QRadioButton;

// The palette of thirty colours; its OK gives the chosen colour to the class of the Make Map
// window whose swatch was clicked last.
class frmChartColor : public QWidget {
    Q_OBJECT
public:
    frmChartColor();

    QRadioButton* optNoneCC;
    ColourSwatch* lblSampleCharColor;
    // Six rows of five swatches, dark to light: lblArea1CC (reds) .. lblArea6CC (magentas); the
    // swatch of row r, index i is named "lblArea<r>CC_<i>".
    std::array<std::array<ColourSwatch*, 5>, 6> lblAreaCC;
    QPushButton* btnOKCC;
    QPushButton* cmdCancelCC;

    void lblAreaCC_Click(int row, int index);
    void optNoneCC_Click();
    void btnOKCC_Click();
    void cmdCancelCC_Click();
};
