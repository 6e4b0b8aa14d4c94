/*
 * Drives the colour palette from the chart information window, by keyboard and by click, and
 * checks which class colour it changes. Opening it from a class swatch stores that class's number,
 * counted from 1, in modChart::SelectedRangeIndex. Picking a colour changes the sample, and OK
 * gives the sample to the stored class unless None is chosen. The last test follows a chosen
 * colour into the drawn chart.
 */
#include <QApplication>
#include <QCheckBox>
#include <QImage>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include "ChartWindowTest.h"

namespace {

using ChartPalette = ChartWindowTest;

// Finds a palette swatch by its object name, with rows counted from 1 and places in a row from 0:
// Area(5, 4) is lblArea5CC_4. A name that matches no swatch gives a null pointer here, so pass
// just pairs that exist.
ColourSwatch& Area(int row, int index) {
    return *forms::Form<frmChartColor>().findChild<ColourSwatch*>(QStringLiteral("lblArea%1CC_%2").arg(row).arg(index));
}

// A key pressed and let go on the focused control of the window, as a person types.
void Key(QWidget& window, Qt::Key key) {
    // The key goes to the application's focus widget, so the window is made active first;
    // otherwise another window's control could get it.
    QApplication::setActiveWindow(&window);
    QTest::keyClick(QApplication::focusWidget(), key);
}

// Presses Tab until the control has the focus; false when it never comes.
bool TabTo(QWidget& window, QWidget* control) {
    // The focus is tested before the first press, so a control that has it already gets no Tab.
    // The limit of 60 presses ends the loop when the Tab order does not reach the control.
    for (int i = 0; i < 60 && QApplication::focusWidget() != control; ++i) Key(window, Qt::Key_Tab);
    return QApplication::focusWidget() == control;
}

// Without a mouse: Tab reaches a class's swatch, which shows its focus, Space or Enter opens the
// palette, Tab and Space choose a colour there and Enter on OK gives it to the class.
TEST_F(ChartPalette, TheClassColoursAreReachedAndChangedByKeyboard) {
    frmChartInfo& info = Info();
    forms::ShowForm(info);
    QApplication::setActiveWindow(&info);
    // Starting on a check box leaves the swatch without focus for the first picture and gives Tab
    // a place to move on from.
    info.chkGridLineYAxisCI->setFocus(Qt::TabFocusReason);
    const QImage unfocused = info.lblRangeCI[0]->grab().toImage();
    ASSERT_TRUE(TabTo(info, info.lblRangeCI[0]));
    EXPECT_NE(info.lblRangeCI[0]->grab().toImage(), unfocused) << "the focus shows";

    struct Case {
        int k;
        Qt::Key opens;
        int row, index;
    };
    for (const Case& c : {Case{1, Qt::Key_Space, 1, 2}, Case{2, Qt::Key_Return, 5, 4}}) {
        SCOPED_TRACE(c.k);
        info.lblRangeCI[c.k - 1]->setFocus(Qt::TabFocusReason);
        Key(info, c.opens);
        ASSERT_TRUE(forms::IsLoaded<frmChartColor>());
        frmChartColor& palette = forms::Form<frmChartColor>();
        EXPECT_TRUE(palette.isVisible());
        EXPECT_EQ(modChart::SelectedRangeIndex, c.k);
        QApplication::setActiveWindow(&palette);
        EXPECT_EQ(QApplication::focusWidget(), &Area(1, 0)) << "the first colour has the focus";
        ASSERT_TRUE(TabTo(palette, &Area(c.row, c.index)));
        Key(palette, Qt::Key_Space);
        EXPECT_EQ(palette.lblSampleCharColor->colour(), Area(c.row, c.index).colour());
        ASSERT_TRUE(TabTo(palette, palette.btnOKCC));
        Key(palette, Qt::Key_Return);
        FlushDeletes();
        EXPECT_FALSE(forms::IsLoaded<frmChartColor>());
        EXPECT_EQ(info.lblRangeCI[c.k - 1]->colour(), Area(c.row, c.index).colour());
    }
}

TEST_F(ChartPalette, GreenRowReversedIsTheDefaultClassColours) {
    Info().lblRangeCI[0]->click();
    // The default colours run light to dark and the palette row the other way: class 1 (k = 0)
    // matches Area(3, 4) and class 5 matches Area(3, 0).
    for (int k = 0; k < 5; ++k) EXPECT_EQ(Area(3, 4 - k).colour(), Info().lblRangeCI[k]->colour()) << k;
    EXPECT_EQ(Area(1, 0).colour(), QColor(0x80, 0x00, 0x00));
    EXPECT_EQ(Area(6, 4).colour(), QColor(0xFF, 0xC0, 0xFF));
}

TEST_F(ChartPalette, SwatchClickOpensThePaletteAndOkSetsThatClass) {
    Info().lblRangeCI[1]->click();
    ASSERT_TRUE(forms::IsLoaded<frmChartColor>());
    frmChartColor& palette = forms::Form<frmChartColor>();
    EXPECT_TRUE(palette.isVisible());
    EXPECT_EQ(palette.windowTitle(), "Chart Color");
    EXPECT_EQ(modChart::SelectedRangeIndex, 2);
    Area(1, 2).click();
    EXPECT_EQ(palette.lblSampleCharColor->colour(), QColor(0xFF, 0x00, 0x00));
    palette.btnOKCC->click();
    EXPECT_EQ(Info().lblRangeCI[1]->colour(), QColor(0xFF, 0x00, 0x00));
    EXPECT_EQ(modChart::SelectedRangeIndex, 0);
    EXPECT_FALSE(forms::IsLoaded<frmChartColor>());
    for (int k : {0, 2, 3, 4}) EXPECT_NE(Info().lblRangeCI[k]->colour(), QColor(0xFF, 0x00, 0x00));
}

TEST_F(ChartPalette, WaysOfLeavingThePalette) {
    struct Case {
        const char* name;
        bool pickSwatch, none, cancel;
        bool changes;
    };
    const Case cases[] = {
        {"OK without a swatch gives the sample's first colour", false, false, false, true},
        {"None then OK keeps the colour", true, true, false, false},
        {"Cancel keeps the colour", true, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QColor before = Info().lblRangeCI[3]->colour();
        Info().lblRangeCI[3]->click();
        frmChartColor& palette = forms::Form<frmChartColor>();
        const QColor first = palette.lblSampleCharColor->colour();
        // The sample starts in the window's HighlightedText colour, not the class's own, and that
        // is what OK without a pick gives the class.
        EXPECT_EQ(first, palette.palette().color(QPalette::HighlightedText));
        if (c.pickSwatch) Area(5, 1).click();
        if (c.none) {
            palette.optNoneCC->click();
            EXPECT_TRUE(palette.optNoneCC->isChecked());
            EXPECT_EQ(palette.lblSampleCharColor->colour(), first);
        }
        (c.cancel ? palette.cmdCancelCC : palette.btnOKCC)->click();
        EXPECT_FALSE(forms::IsLoaded<frmChartColor>());
        EXPECT_EQ(Info().lblRangeCI[3]->colour(), c.changes ? first : before);
        // The cases share one window, so the class gets its colour back before the next.
        Info().lblRangeCI[3]->setColour(before);
    }
}

TEST_F(ChartPalette, ClickingAnotherClassRetargetsTheOpenPalette) {
    Info().lblRangeCI[0]->click();
    frmChartColor* palette = &forms::Form<frmChartColor>();
    // This yellow is picked for class 1 but not confirmed. The click on class 5 keeps the sample
    // and moves the target, so OK colours class 5 and class 1 keeps its default.
    Area(2, 2).click();
    Info().lblRangeCI[4]->click();
    EXPECT_EQ(&forms::Form<frmChartColor>(), palette);
    EXPECT_EQ(palette->lblSampleCharColor->colour(), QColor(0xFF, 0xFF, 0x00));
    palette->btnOKCC->click();
    EXPECT_EQ(Info().lblRangeCI[4]->colour(), QColor(0xFF, 0xFF, 0x00));
    EXPECT_EQ(Info().lblRangeCI[0]->colour(), QColor(0xC0, 0xFF, 0xC0));
}

TEST_F(ChartPalette, PickingASwatchClearsNone) {
    Info().lblRangeCI[0]->click();
    frmChartColor& palette = forms::Form<frmChartColor>();
    palette.optNoneCC->click();
    Area(4, 0).click();
    EXPECT_FALSE(palette.optNoneCC->isChecked());
    palette.btnOKCC->click();
    EXPECT_EQ(Info().lblRangeCI[0]->colour(), QColor(0x00, 0x80, 0x80));
}

TEST_F(ChartPalette, ChosenColourDrawsTheClass) {
    chosenPath = kFivePoints.string();
    Info().imageBrowseRawDataFileCI->click();
    Info().lblRangeCI[2]->click();
    Area(5, 2).click();
    forms::Form<frmChartColor>().btnOKCC->click();
    Info().cmdCreateChartCI->click();
    const QImage picture = Chart().picCO->pixmap().toImage();
    // Class 3 had its colour changed before the chart was created; a pixel 12 to the right of
    // (300, 300) must show it.
    EXPECT_EQ(picture.pixelColor(300 + 12, 300), QColor(0x00, 0x00, 0xFF));
}

}  // namespace
