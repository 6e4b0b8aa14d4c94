/*
 * Tests the chart information window from its empty start through reading a file, refusing a bad
 * one, creating a chart, refreshing and closing. A browse takes its file from chosenPath; a good
 * file fills the count, extents, class bounds and legend texts and turns the browse button off,
 * while a refused file gives one message and leaves the button on. Tests that browse again after a
 * good file therefore refresh or unload the window first. Messages are recorded in order, so they
 * are cleared where a check must count those of one step.
 */
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QScreen>
#include <QToolButton>
#include <random>

#include "ChartWindowTest.h"
#include "WindowChecks.h"

namespace {

using testsupport::TempDir;
using testsupport::WriteFile;

using ChartInfoWindow = ChartWindowTest;

// Reads a line edit of the window loaded now by its object name, so after a refresh the same call
// reads the new window. The name must exist, since findChild gives null for an unknown one.
std::string Text(const char* name) {
    return forms::Form<frmChartInfo>().findChild<QLineEdit*>(name)->text().toStdString();
}

TEST_F(ChartInfoWindow, LoadsEmptyWithDefaultColoursAndColumnLists) {
    frmChartInfo& info = Info();
    EXPECT_EQ(info.windowTitle(), "Chart Information");
    for (QLineEdit* box : info.findChildren<QLineEdit*>()) {
        // An editable combo holds a line edit of its own as a child, which findChildren also
        // returns; it shows a column label and so is not expected to be empty.
        const bool comboText = qobject_cast<QComboBox*>(box->parent()) != nullptr;
        EXPECT_TRUE(comboText || box->text().isEmpty()) << box->objectName().toStdString();
    }
    // The lists offer columns A to Z, and X, Y and Z start on the first, second and third. The
    // place after the colon is blank until a file gives the column a name.
    const char* combos[] = {"cmbDataColumnXCI", "cmbDataColumnYCI", "cmbDataColumnZCI"};
    const char* shown[] = {"Column A : ", "Column B : ", "Column C : "};
    for (int i = 0; i < 3; ++i) {
        auto* combo = info.findChild<QComboBox*>(combos[i]);
        ASSERT_EQ(combo->count(), 26);
        EXPECT_EQ(combo->itemText(0), "Column A : ");
        EXPECT_EQ(combo->itemText(25), "Column Z : ");
        EXPECT_EQ(combo->currentText(), shown[i]);
    }
    EXPECT_TRUE(info.findChild<QCheckBox*>("chkShowLegendCI")->isChecked());
    EXPECT_FALSE(info.findChild<QCheckBox*>("chkGridLineXAxisCI")->isChecked());
    EXPECT_FALSE(info.findChild<QCheckBox*>("chkGridLineYAxisCI")->isChecked());
    const QColor defaults[] = {QColor(0xC0, 0xFF, 0xC0), QColor(0x80, 0xFF, 0x80), QColor(0x00, 0xFF, 0x00),
                               QColor(0x00, 0xC0, 0x00), QColor(0x00, 0x80, 0x00)};
    for (int k = 0; k < 5; ++k)
        EXPECT_EQ(info.findChild<ColourSwatch*>(QStringLiteral("lblRange%1CI").arg(k + 1))->colour(), defaults[k]);
    EXPECT_TRUE(info.findChild<QToolButton*>("imageBrowseRawDataFileCI")->isEnabled());
    EXPECT_TRUE(info.findChild<QProgressBar*>("ProgressBarCI")->isHidden());
}

TEST_F(ChartInfoWindow, BrowseFillsCountExtentsClassesAndLabels) {
    Browse(kFivePoints);
    ASSERT_EQ(dialogCalls.size(), 1u);
    EXPECT_EQ(dialogCalls[0].title, "Browse input data file");
    EXPECT_NE(dialogCalls[0].filter.find("*.csv"), std::string::npos);
    EXPECT_NE(dialogCalls[0].filter.find("*.txt"), std::string::npos);
    EXPECT_TRUE(messages->calls().empty());
    frmChartInfo& info = Info();
    EXPECT_TRUE(info.isVisible());
    EXPECT_EQ(Text("txtInputFileCI"), kFivePoints.string());
    EXPECT_EQ(Text("txtNoDataPointsCI"), "5");
    EXPECT_EQ(info.cmbDataColumnXCI->currentText(), "Column A : Longitude");
    EXPECT_EQ(info.cmbDataColumnYCI->currentText(), "Column B : Latitude");
    EXPECT_EQ(info.cmbDataColumnZCI->currentText(), "Column C : Yield");
    // The Z range 0 to 100 is cut into five classes of 20, so class 3 runs from 0 + 2 x 20 = 40 to
    // 60.
    const std::pair<const char*, const char*> filled[] = {
        {"txtLowLongDataRangeCI", "-93.52"}, {"txtHighLongDataRangeCI", "-93.48"},
        {"txtLowLatDataRangeCI", "41.48"},   {"txtHighLatDataRangeCI", "41.52"},
        {"txtLowZDataRangeCI", "0"},         {"txtHighZDataRangeCI", "100"},
        {"txtLow1DataRangeCI", "0"},         {"txtHigh1DataRangeCI", "20"},
        {"txtLow5DataRangeCI", "80"},        {"txtHigh5DataRangeCI", "100"},
        {"txtDataRange1CI", "0 - 20"},       {"txtDataRange3CI", "40 - 60"},
        {"txtDataRange5CI", "80 - 100"}};
    for (const auto& [name, text] : filled) EXPECT_EQ(Text(name), text) << name;
    EXPECT_FALSE(info.imageBrowseRawDataFileCI->isEnabled());
    EXPECT_TRUE(info.ProgressBarCI->isHidden());
    EXPECT_EQ(info.StatusBarCI->currentMessage(), "Ready");
    EXPECT_EQ(info.ChartRowCount, 5);
}

TEST_F(ChartInfoWindow, WorkedExampleBoundsShownToTwoDecimalsInAnyLocale) {
    TempDir dir;
    WriteFile(dir / "z.csv", "X,Y,Z\n-93,41,1.234\n-92,42,9.876\n-92.5,41.5,5\n");
    // The point is the decimal sign in the file and in the boxes whatever the locale, so both
    // passes expect the same texts. A number read or written by the comma locale's rules would
    // fail the second pass.
    for (bool decimalComma : {false, true}) {
        SCOPED_TRACE(decimalComma ? "decimal comma" : "C locale");
        std::optional<testsupport::ScopedDecimalCommaLocale> locale;
        if (decimalComma) {
            locale.emplace();
            // The skip leaves the test at once, but the C locale pass has already run by then.
            if (!locale->ok()) GTEST_SKIP() << "no decimal-comma locale";
        }
        Browse(dir / "z.csv");
        EXPECT_TRUE(messages->calls().empty());
        EXPECT_EQ(Text("txtLowZDataRangeCI"), "1.23");
        EXPECT_EQ(Text("txtHighZDataRangeCI"), "9.88");
        EXPECT_EQ(Text("txtHighLongDataRangeCI"), "-92");
        EXPECT_EQ(Text("txtLowLatDataRangeCI"), "41");
        // Five equal classes from 1.234 to 9.876 are 8.642 / 5 = 1.7284 wide: class 1 ends at
        // 2.9624, shown as 2.96, and class 4 at 8.1476, shown as 8.15. One list serves both boxes,
        // as the high bound of a class is the low bound of the next.
        const char* bounds[] = {"1.23", "2.96", "4.69", "6.42", "8.15", "9.88"};
        for (int k = 1; k <= 5; ++k) {
            EXPECT_EQ(Text(("txtLow" + std::to_string(k) + "DataRangeCI").c_str()), bounds[k - 1]);
            EXPECT_EQ(Text(("txtHigh" + std::to_string(k) + "DataRangeCI").c_str()), bounds[k]);
        }
        EXPECT_EQ(Text("txtDataRange3CI"), "4.69 - 6.42");
        // Creating the chart with these texts in the boxes checks that they are accepted under the
        // comma locale too.
        Info().cmdCreateChartCI->click();
        EXPECT_TRUE(messages->calls().empty());
        forms::UnloadAll();
        FlushDeletes();
    }
}

TEST_F(ChartInfoWindow, ColumnCombosShowTheirWholeNamesFromTheStart) {
    TempDir dir;
    WriteFile(dir / "field_3col.csv",
              "Longitude,Latitude,Yield_Bu/Ac15.5 of the whole season\n-93.2,41.5,150.25\n-93.21,41.51,120.5\n");
    Browse(dir / "field_3col.csv");
    ASSERT_TRUE(messages->calls().empty()) << messages->last();
    frmChartInfo& info = Info();
    QApplication::processEvents();
    EXPECT_EQ(info.cmbDataColumnZCI->currentText(), "Column C : Yield_Bu/Ac15.5 of the whole season");
    for (QComboBox* combo : {info.cmbDataColumnXCI, info.cmbDataColumnYCI, info.cmbDataColumnZCI}) {
        SCOPED_TRACE(combo->objectName().toStdString());
        // A line edit scrolls to keep its cursor in view, so a cursor left at the end would hide
        // the start of a long name.
        EXPECT_EQ(combo->lineEdit()->cursorPosition(), 0) << "the text is shown from its start";
        EXPECT_GE(combo->lineEdit()->width(), combo->fontMetrics().horizontalAdvance(combo->currentText()));
    }
    EXPECT_EQ(testsupport::CutTexts(info), std::vector<std::string>{});
}

// Neither random bytes nor column names of any length widen the window past the screen: the
// bytes are refused without a name taken from them or quoted, a long name is cut with "..." and
// shown whole in its combo's tip.
TEST_F(ChartInfoWindow, WhatAFileHoldsNeverWidensTheWindowPastTheScreen) {
    TempDir dir;
    // The fixed seed gives the same bytes in every run, so a failure can be repeated.
    std::mt19937 random(7);
    std::string bytes(8192, '\0');
    for (char& byte : bytes) byte = static_cast<char>(random() & 0xFF);
    WriteFile(dir / "random.csv", bytes);
    const std::string longName(400, 'N');
    WriteFile(dir / "long.csv", longName + ",Latitude," + longName + "\n-93.2,41.5,150.25\n-93.21,41.51,120.5\n");

    Browse(dir / "random.csv");
    ASSERT_EQ(messages->calls().size(), 1u);
    const std::string& said = messages->last();
    EXPECT_TRUE(said.starts_with("Plese check input data file. random.csv is not a comma-delimited text file: line "))
        << said;
    EXPECT_TRUE(said.ends_with(" holds bytes that are not text.")) << said;
    frmChartInfo& info = Info();
    QApplication::processEvents();
    const int screenWidth = info.screen()->availableGeometry().width();
    EXPECT_LE(info.frameGeometry().width(), screenWidth);
    EXPECT_EQ(info.cmbDataColumnXCI->currentText(), "Column A : ") << "no name read from the bytes";

    messages->clear();
    // The refused file left the window loaded and its browse button on, so the same window takes
    // the next file.
    Browse(dir / "long.csv");
    EXPECT_TRUE(messages->calls().empty()) << messages->last();
    QApplication::processEvents();
    EXPECT_LE(info.frameGeometry().width(), screenWidth);
    EXPECT_EQ(info.cmbDataColumnYCI->currentText(), "Column B : Latitude");
    EXPECT_EQ(info.cmbDataColumnYCI->toolTip(), "");
    // X and Z have the 400-letter name and Y the short one, which is not cut and so gets no tip.
    for (QComboBox* combo : {info.cmbDataColumnXCI, info.cmbDataColumnZCI}) {
        SCOPED_TRACE(combo->objectName().toStdString());
        EXPECT_TRUE(combo->currentText().endsWith(QChar(0x2026))) << combo->currentText().toStdString();
        EXPECT_LT(combo->currentText().size(), 100);
        EXPECT_TRUE(combo->toolTip().endsWith(QString::fromStdString(" : " + longName)));
    }
    EXPECT_EQ(testsupport::CutTexts(info), std::vector<std::string>{});
}

TEST_F(ChartInfoWindow, CancelledBrowseChangesNothing) {
    // An empty chosenPath is a dialog closed without a choice.
    chosenPath.reset();
    Info().imageBrowseRawDataFileCI->click();
    EXPECT_EQ(dialogCalls.size(), 1u);
    EXPECT_TRUE(messages->calls().empty());
    EXPECT_TRUE(Text("txtInputFileCI").empty());
    EXPECT_TRUE(Info().imageBrowseRawDataFileCI->isEnabled());
}

TEST_F(ChartInfoWindow, BadFileIsReportedOnceWithItsFaultAndLeavesBrowseOpen) {
    struct Case {
        const char* name;
        std::string content;
        const char* status;
    };
    const Case cases[] = {
        {"last record with two fields", "X,Y,Z\n1,2,3\n4,5\n", "The last record of bad.csv (line 3) has 2 of its 3 fields."},
        {"header only", "X,Y,Z\n", "bad.csv holds no data records."},
        {"empty file", "", "bad.csv is empty."},
        {"no numbers", "X,Y,Z\na,b,c\n", "Line 2 of bad.csv holds \"a\" where a number was expected."},
    };
    TempDir dir;
    WriteFile(dir / "good.csv", "X,Y,Z\n1,2,3\n4,5,6\n");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(dir / "bad.csv", c.content);
        messages->clear();
        Browse(dir / "bad.csv");
        ASSERT_EQ(messages->calls().size(), 1u);
        EXPECT_EQ(messages->last(), "Plese check input data file. " + std::string(c.status));
        EXPECT_EQ(messages->calls()[0].title, "Error Message");
        EXPECT_EQ(messages->calls()[0].icon, forms::Icon::Exclamation);
        EXPECT_EQ(Info().StatusBarCI->currentMessage().toStdString(), c.status);
        EXPECT_TRUE(Info().imageBrowseRawDataFileCI->isEnabled());

        messages->clear();
        Browse(dir / "good.csv");
        EXPECT_TRUE(messages->calls().empty());
        EXPECT_EQ(Text("txtNoDataPointsCI"), "2");
        // Z runs from 3 to 6 in steps of 0.6, so class 5 starts at 3 + 4 x 0.6 = 5.4.
        EXPECT_EQ(Text("txtDataRange5CI"), "5.4 - 6");
        Info().cmdRefreshCI->click();
    }
}

TEST_F(ChartInfoWindow, CreateChartNeedsAFileAndClassBounds) {
    // The last: the browsed file, unchanged and so not read again, with its class 1 bound cleared.
    const std::pair<std::string, const char*> filled[] = {{"", ""}, {"", "0"}, {kFivePoints.string(), ""}};
    // Either lack alone gives the same message: the second case has a bound but no file, the third
    // a file but no bound.
    for (const auto& [input, low] : filled) {
        SCOPED_TRACE(input + "|" + low);
        // The browse fills the boxes, so it must come before the two setText calls, or it would
        // put the class 1 bound back.
        if (!input.empty()) Browse(input);
        messages->clear();
        Info().txtInputFileCI->setText(QString::fromStdString(input));
        Info().txtLowDataRangeCI[0]->setText(low);
        Info().cmdCreateChartCI->click();
        ASSERT_EQ(messages->calls().size(), 1u);
        EXPECT_EQ(messages->calls()[0].text, "Please browse source data file");
        EXPECT_EQ(messages->calls()[0].title, "Error!");
        EXPECT_EQ(messages->calls()[0].icon, forms::Icon::None);
        EXPECT_FALSE(forms::IsLoaded<frmChartOutput>());
    }
}

TEST_F(ChartInfoWindow, RefreshStartsOverInAFreshWindow) {
    Browse(kFivePoints);
    // A QPointer turns null when its object is destroyed, so the last check can tell a deleted
    // window from one merely closed.
    QPointer<frmChartInfo> old = &Info();
    old->lblRangeCI[0]->setColour(Qt::red);
    old->cmdRefreshCI->click();
    frmChartInfo& fresh = Info();
    EXPECT_NE(&fresh, old.data());
    EXPECT_TRUE(fresh.isVisible());
    EXPECT_TRUE(Text("txtInputFileCI").empty());
    EXPECT_TRUE(Text("txtDataRange1CI").empty());
    EXPECT_TRUE(fresh.imageBrowseRawDataFileCI->isEnabled());
    EXPECT_EQ(fresh.lblRangeCI[0]->colour(), QColor(0xC0, 0xFF, 0xC0));
    FlushDeletes();
    EXPECT_TRUE(old.isNull());
}

TEST_F(ChartInfoWindow, CancelClosesOnlyOnYes) {
    Info();
    // The answer is queued before the click because the question is asked, and answered, while the
    // click is handled.
    messages->Queue(forms::Answer::No);
    Info().cmdCancelCI->click();
    ASSERT_EQ(messages->calls().size(), 1u);
    EXPECT_EQ(messages->calls()[0].text, "Do you want to close the window?");
    EXPECT_EQ(messages->calls()[0].title, "Exit Form");
    EXPECT_EQ(messages->calls()[0].buttons, forms::Buttons::YesNo);
    EXPECT_EQ(messages->calls()[0].icon, forms::Icon::Question);
    EXPECT_TRUE(forms::IsLoaded<frmChartInfo>());
    messages->Queue(forms::Answer::Yes);
    Info().cmdCancelCI->click();
    EXPECT_FALSE(forms::IsLoaded<frmChartInfo>());
    FlushDeletes();
}

}  // namespace
