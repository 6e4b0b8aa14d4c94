#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <cmath>
#include <fstream>
#include <sstream>

#include "ChartWindowTest.h"
#include "corvanel/common/modGeodesy.h"

namespace {

using testsupport::TempDir;
using testsupport::WriteFile;

const QColor kClassColours[5] = {QColor(0xC0, 0xFF, 0xC0), QColor(0x80, 0xFF, 0x80), QColor(0x00, 0xFF, 0x00),
                                 QColor(0x00, 0xC0, 0x00), QColor(0x00, 0x80, 0x00)};

class ChartWindow : public ChartWindowTest {
protected:
    void CreateChart(const std::filesystem::path& input) {
        Browse(input);
        Info().txtChartTitleCI->setText("Corn 2012");
        Info().txtTitleXAxisCI->setText("Longitude");
        Info().txtTitleYAxisCI->setText("Latitude");
        Info().cmdCreateChartCI->click();
    }
    static QImage Picture() { return Chart().picCO->pixmap().toImage(); }
    static QImage Blank() {
        QImage blank(600, 600, QImage::Format_RGB32);
        blank.fill(Qt::white);
        return blank;
    }
};

// The five-point file spans 0.04 degrees each way around 93.5 W, 41.5 N; the Y extent fills the
// 600-pixel picture and the X extent is narrower by the ratio of feet per degree.
struct FivePointView {
    double feetX = modGeodesy::FeetPerDegreeLong(41.5), feetY = modGeodesy::FeetPerDegreeLat(41.5);
    double halfWidth = 300 * feetX / feetY;
    double radius = 600.0 / 50;
};

TEST_F(ChartWindow, CreateChartDrawsEachPointAsAnOutlineInItsClassColourNorthUp) {
    CreateChart(kFivePoints);
    EXPECT_TRUE(messages->calls().empty()) << messages->last();
    ASSERT_TRUE(forms::IsLoaded<frmChartOutput>());
    frmChartOutput& chart = Chart();
    EXPECT_TRUE(chart.isVisible());
    EXPECT_FALSE(Info().isVisible());
    EXPECT_TRUE(chart.ProgressBarCO->isHidden());
    EXPECT_EQ(chart.windowTitle(), "Chart");
    EXPECT_EQ(chart.lblChartTitleCO->text(), "Corn 2012");
    EXPECT_EQ(chart.lblTitleXAxisCO->text(), "Longitude");
    EXPECT_EQ(chart.lblTitleYAxisCO->text(), "Latitude");
    for (int k = 0; k < 5; ++k) {
        EXPECT_EQ(chart.lblDataRangeCO[k]->text(), Info().txtDataRangeCI[k]->text());
        EXPECT_EQ(chart.lblRangeCI[k]->colour(), kClassColours[k]);
    }

    const FivePointView v;
    const QImage picture = chart.picCO->grab().toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(picture.size(), QSize(600, 600));
    // The centre point (Z 50, class 3): a round outline about the picture's centre, not filled.
    const QRect centre = PixelsOf(picture, kClassColours[2]);
    EXPECT_NEAR(centre.center().x(), 300, 1);
    EXPECT_NEAR(centre.center().y(), 300, 1);
    EXPECT_NEAR(centre.width(), 2 * v.radius, 2);
    EXPECT_EQ(centre.width(), centre.height());
    EXPECT_EQ(picture.pixelColor(300 + int(v.radius), 300), kClassColours[2]);
    EXPECT_EQ(picture.pixelColor(300, 300), QColor(Qt::white));
    // The northernmost point (Z 100, the class 5 upper bound) is drawn at the top edge.
    const QRect north = PixelsOf(picture, kClassColours[4]);
    EXPECT_EQ(north.top(), 0);
    EXPECT_NEAR(north.bottom(), v.radius, 1);
    // The southernmost point (Z 0) at the bottom edge.
    const QRect south = PixelsOf(picture, kClassColours[0]);
    EXPECT_NEAR(south.top(), 600 - v.radius, 1);
    EXPECT_EQ(south.bottom(), 599);
    // West and east points, the X extent centred across the picture.
    EXPECT_NEAR(PixelsOf(picture, kClassColours[1]).center().x(), 300 - v.halfWidth, 1);
    EXPECT_NEAR(PixelsOf(picture, kClassColours[3]).center().x(), 300 + v.halfWidth, 1);
}

TEST_F(ChartWindow, DrawingSurvivesRepaints) {
    CreateChart(kFivePoints);
    const QImage drawn = Picture();
    Chart().hide();
    Chart().show();
    Chart().repaint();
    EXPECT_EQ(Chart().picCO->grab().toImage().convertToFormat(drawn.format()), drawn);
}

TEST_F(ChartWindow, EditedBoxesTakeEffectAtCreateChartButNotTheZExtents) {
    Browse(kFivePoints);
    Info().txtLowDataRangeCI[2]->setText("55");
    Info().txtDataRangeCI[0]->setText("low yield");
    Info().txtLowZDataRangeCI->setText("abc");
    Info().txtHighZDataRangeCI->clear();
    Info().txtHighLatDataRangeCI->setText("41.50");
    Info().cmdCreateChartCI->click();
    EXPECT_TRUE(messages->calls().empty()) << messages->last();
    const QImage picture = Picture();
    EXPECT_EQ(Chart().lblDataRangeCO[0]->text(), "low yield");
    // Z 50 now lies in the gap between classes 2 and 3. The halved Y extent makes X fill the
    // width; the map is centred down the picture with the western point on its top edge.
    EXPECT_TRUE(PixelsOf(picture, kClassColours[2]).isEmpty());
    const FivePointView v;
    const double halfHeight = 150 * v.feetY / v.feetX;
    EXPECT_NEAR(PixelsOf(picture, kClassColours[1]).center().y(), 300 - halfHeight, 1);
    EXPECT_NEAR(PixelsOf(picture, kClassColours[1]).left(), 0, 1);
    EXPECT_NEAR(PixelsOf(picture, kClassColours[0]).center().y(), 300 + halfHeight, 1);
}

TEST_F(ChartWindow, ABoxWithoutANumberFailsTheDrawingOnly) {
    struct Edit {
        const char *name, *text, *fault;
    };
    const Edit edits[] = {{"txtLowLongDataRangeCI", "west", "The minimum longitude \"west\" is not a number."},
                          {"txtHighLatDataRangeCI", "", "The maximum latitude \"\" is not a number."},
                          {"txtHigh3DataRangeCI", "1..2", "The high value of range 3 \"1..2\" is not a number."}};
    for (const auto& [name, text, fault] : edits) {
        SCOPED_TRACE(name);
        Browse(kFivePoints);
        Info().findChild<QLineEdit*>(name)->setText(text);
        Info().txtChartTitleCI->setText("Corn 2012");
        messages->clear();
        Info().cmdCreateChartCI->click();
        ASSERT_EQ(MessageTexts(), std::vector<std::string>{"Plese check input data file. " + std::string(fault)});
        EXPECT_EQ(messages->calls()[0].title, "Error Message");
        ASSERT_TRUE(forms::IsLoaded<frmChartOutput>());
        EXPECT_TRUE(Chart().isVisible());
        EXPECT_EQ(Chart().lblChartTitleCO->text(), "Corn 2012");
        EXPECT_EQ(Picture().convertToFormat(QImage::Format_RGB32), Blank());
        forms::UnloadAll();
        FlushDeletes();
    }
}

// A file gone or changed since it was read is read again before the drawing; one damaged without
// a change of its size or time is left to the drawing to report.
TEST_F(ChartWindow, InputDamagedUnseenAtCreateChartIsReported) {
    TempDir dir;
    std::filesystem::copy_file(kFivePoints, dir / "points.csv");
    Browse(dir / "points.csv");
    const auto written = std::filesystem::last_write_time(dir / "points.csv");
    std::string records = testsupport::ReadFile(dir / "points.csv");
    records.replace(records.rfind("75"), 2, "7x");
    WriteFile(dir / "points.csv", records);
    std::filesystem::last_write_time(dir / "points.csv", written);
    messages->clear();
    Info().cmdCreateChartCI->click();
    EXPECT_EQ(MessageTexts(), std::vector<std::string>{"Plese check input data file. Line 6 of points.csv holds "
                                                       "\"7x\" where a number was expected."});
    EXPECT_TRUE(Chart().isVisible());
    EXPECT_TRUE(Chart().ProgressBarCO->isHidden());
}

TEST_F(ChartWindow, ClosingTheChartUnloadsMakeMap) {
    CreateChart(kFivePoints);
    Chart().close();
    FlushDeletes();
    EXPECT_FALSE(forms::IsLoaded<frmChartOutput>());
    EXPECT_FALSE(forms::IsLoaded<frmChartInfo>());
}

TEST_F(ChartWindow, LegendColoursAreCopiedOnlyWhenTheChartLoads) {
    CreateChart(kFivePoints);
    Info().lblRangeCI[2]->setColour(Qt::blue);
    forms::ShowForm(Info());
    Info().cmdCreateChartCI->click();
    EXPECT_EQ(Chart().lblRangeCI[2]->colour(), kClassColours[2]);
    EXPECT_FALSE(PixelsOf(Picture(), kClassColours[2]).isEmpty());
    EXPECT_TRUE(PixelsOf(Picture(), QColor(Qt::blue)).isEmpty());
}

// The three columns of the real corn field (longitude, latitude, dry yield in bu/ac computed from
// the monitor's flow, interval, distance, swath and moisture) as a point file with one header line.
void WriteCornPointFile(const std::filesystem::path& target) {
    std::ifstream in(std::filesystem::path(TEST_DATA_DIR) / "yield" / "pacu_2012-basswood.txt");
    ASSERT_TRUE(in);
    std::ofstream out(target);
    out << "Longitude,Latitude,Yield\n";
    out.precision(10);
    std::string line;
    while (std::getline(in, line)) {
        std::vector<std::string> f;
        std::stringstream fields(line);
        for (std::string field; std::getline(fields, field, ',');) f.push_back(field);
        ASSERT_GE(f.size(), 8u);
        const double flow = std::stod(f[2]), interval = std::stod(f[4]), distance = std::stod(f[5]),
                     swath = std::stod(f[6]), moisture = std::max(std::stod(f[7]), 15.5);
        const double yield = flow * interval * (100 - moisture) / (100 - 15.5) / 56 / (distance * swath / 6272640);
        out << f[0] << ',' << f[1] << ',' << yield << '\n';
    }
}

TEST_F(ChartWindow, RealCornFieldDrawsWithoutError) {
    TempDir dir;
    WriteCornPointFile(dir / "basswood.csv");
    CreateChart(dir / "basswood.csv");
    EXPECT_TRUE(messages->calls().empty()) << messages->last();
    EXPECT_EQ(Info().txtNoDataPointsCI->text(), "4240");
    EXPECT_EQ(Info().txtLowLongDataRangeCI->text(), "-93.277204");
    EXPECT_EQ(Info().txtHighLongDataRangeCI->text(), "-93.271072");
    EXPECT_EQ(Info().txtLowLatDataRangeCI->text(), "41.537132");
    EXPECT_EQ(Info().txtHighLatDataRangeCI->text(), "41.54056");
    // The smallest and largest yields fall into classes 1 and 5 of the bounds as shown.
    const modChart::ExtentsOutcome found = modChart::FindChartExtents(dir / "basswood.csv");
    ASSERT_TRUE(found.ok);
    std::array<modChart::ChartRange, 5> shown;
    for (int k = 0; k < 5; ++k)
        shown[k] = {*forms::ReadNumber(*Info().txtLowDataRangeCI[k]), *forms::ReadNumber(*Info().txtHighDataRangeCI[k])};
    EXPECT_EQ(modChart::ChartClass(found.extents.zmin, shown), 1);
    EXPECT_EQ(modChart::ChartClass(found.extents.zmax, shown), 5);
    long coloured = 0;
    const QImage picture = Picture().convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) coloured += picture.pixelColor(x, y) != QColor(Qt::white);
    EXPECT_GT(coloured, 10000);
}

}  // namespace
