/*
 * Drives the results window as a user would and checks what its tables, selectors, print lists,
 * map and legend then show. The fixture opens the window over a prepared workspace; tests pick a
 * map with ShowMap or click a button, then read widgets, layers or pixels of the drawn image.
 * Initialize returns an empty text on success and a message on failure. Some tests change the
 * workspace and run Initialize again, which fills the window anew. Handlers stand in for the modal
 * run and the program's end, so nothing waits for a person or ends the test process.
 */
#include "tessaryn/results/frmResults.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QFontInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QStyle>
#include <QGuiApplication>
#include <QHeaderView>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "ResultsWindowFixture.h"
#include "tessaryn/common/modProgramEnd.h"

namespace {

using resultstest::ResultsWindowTest;

std::vector<std::string> Items(const QComboBox* combo) {
    std::vector<std::string> items;
    for (int i = 0; i < combo->count(); ++i) items.push_back(combo->itemText(i).toStdString());
    return items;
}

// A checked entry gets a trailing "+", so one comparison covers texts, order and check marks. A
// list with nothing checked compares equal to the plain names.
std::vector<std::string> Items(const QListWidget* list) {
    std::vector<std::string> items;
    for (int i = 0; i < list->count(); ++i)
        items.push_back(list->item(i)->text().toStdString() + (list->item(i)->checkState() == Qt::Checked ? "+" : ""));
    return items;
}

// A twip is 1/1440 inch, so the result follows the screen's resolution: at 96 dots per inch 998
// twips are 66.53 pixels and round to 67. A fixed pixel count in the expectations would hold for
// one resolution only.
int Pixels(const QWidget* widget, int twips) { return static_cast<int>(std::lround(twips * widget->logicalDpiX() / 1440.0)); }

TEST_F(ResultsWindowTest, InitializeFillsTablesSelectorsAndPrintLists) {
    OpenAndShow();
    frmResults& w = *window_;
    EXPECT_EQ(w.windowTitle(), "Results");
    ASSERT_EQ(w.ResultsTab->count(), 5);
    EXPECT_EQ(w.ResultsTab->tabText(3), "Maps");
    EXPECT_EQ(w.ResultsTab->currentIndex(), 0) << "the Summary tab first";

    // Tables by control name: heading row and column as the table holds them.
    const ResultGrid& summary = *w.findChild<ResultGrid*>("ResultsGrid");
    // Seven strategies and the heading column. TextMatrix counts the headings as row 0 and column
    // 0, while the header items and columnWidth start at the first data column: TextMatrix(0, 1)
    // and horizontalHeaderItem(0) are the same heading.
    ASSERT_EQ(summary.Cols(), 8);
    EXPECT_EQ(summary.TextMatrix(0, 1), "Uniform");
    EXPECT_EQ(summary.TextMatrix(1, 0), "Net Gain\r\n($/ac)");
    // The trailing blanks are part of the cell's text and are compared exactly.
    EXPECT_EQ(summary.TextMatrix(1, 2), "12.50    ");
    EXPECT_EQ(summary.TextMatrix(3, 2), "0.500  ");
    EXPECT_EQ(summary.TextMatrix(1, 6), "") << "P2 did not run";
    EXPECT_EQ(summary.horizontalHeaderItem(0)->text(), "Uniform");
    // The cell text keeps its two-character line break; the header item shows the same heading
    // with a plain newline.
    EXPECT_EQ(summary.verticalHeaderItem(0)->text(), "Net Gain\n($/ac)");
    EXPECT_GE(summary.columnWidth(0), Pixels(&summary, 998)) << "wider where a heading's word needs it";
    EXPECT_EQ(summary.verticalHeader()->width(), Pixels(&summary, 1800));
    EXPECT_EQ(summary.CellAlignment(1, 1), int(Qt::AlignCenter));
    EXPECT_TRUE(summary.font().bold());
    EXPECT_GE(summary.rowHeight(0), Pixels(&summary, 500));

    const ResultGrid& management = *w.findChild<ResultGrid*>("StrategiesGrid");
    EXPECT_EQ(management.TextMatrix(0, 0), "% of Field");
    EXPECT_EQ(management.TextMatrix(2, 0), "Post only");
    EXPECT_EQ(management.TextMatrix(1, 2), "60.00    ");
    EXPECT_EQ(management.CellAlignment(1, 2), int(Qt::AlignRight | Qt::AlignVCenter)) << "numbers to the right";
    EXPECT_EQ(management.CellAlignment(1, 0), int(Qt::AlignLeft | Qt::AlignVCenter));

    const ResultGrid& weeds = *w.findChild<ResultGrid*>("WeedGrid");
    EXPECT_EQ(weeds.TextMatrix(0, 0), "Density\r\n(plants/m2)");
    EXPECT_EQ(weeds.TextMatrix(2, 0), "Giant foxtail");
    EXPECT_EQ(weeds.TextMatrix(1, 1), "1.50    ");

    const ResultGrid& tactics = *w.findChild<ResultGrid*>("PtacticGrid");
    // One row for each of the seven strategies. With the horizontal header hidden, row 0 is an
    // ordinary row here, so "Ultimate" in row 1 is the second strategy.
    EXPECT_EQ(tactics.Rows(), 7);
    EXPECT_TRUE(tactics.horizontalHeader()->isHidden());
    EXPECT_EQ(tactics.TextMatrix(1, 0), "Ultimate");
    EXPECT_EQ(tactics.TextMatrix(1, 1), "  Pre only  Post only");
    EXPECT_FALSE(tactics.font().bold());

    const std::vector<std::string> strategies = {"Uniform", "Ultimate", "Management Units", "Grower",
                                                 "Patch Spraying One Tactic", "Patch Spraying Two Tactics",
                                                 "Uniform Patch Tactic"};
    EXPECT_EQ(Items(w.StrategyMapCombo), strategies);
    EXPECT_EQ(w.StrategyMapCombo->currentIndex(), 0);
    // The item data is the strategy's position among the decision types. With all seven listed it
    // equals the row; once strategies are left out the two differ.
    EXPECT_EQ(w.StrategyMapCombo->itemData(4).toInt(), 4);
    EXPECT_EQ(Items(w.ListStrategies), strategies) << "none checked";
    const std::vector<std::string> maps = {"Management",    "Net Gain",   "Herbicide Cost",
                                           "Herbicide Use", "Yield Loss", "Total Escaped Weeds",
                                           "Escaped Weed Populations", "Velvetleaf", "Giant foxtail",
                                           "My Weed Map"};
    EXPECT_EQ(Items(w.TypeMapCombo), maps);
    std::vector<std::string> listed = maps;
    // Only the first map starts out checked.
    listed[0] += "+";
    EXPECT_EQ(Items(w.ListMaps), listed);
    EXPECT_FALSE(w.ListMaps->isEnabled());
    EXPECT_TRUE(w.PrintCommand->isEnabled());
    for (QCheckBox* box : {w.SummaryCheck, w.ManagementCheck, w.WeedEscapesCheck}) EXPECT_TRUE(box->isChecked());

    // The six outline layers, all hidden but the field and the patches of the first strategy.
    const map::Map& layers = w.MapLayers();
    ASSERT_EQ(layers.LayerCount(), 6);
    // The two field layers share a name, so only the index, as in LayerFieldB, tells them apart.
    // Inserting or reordering layers would shift what these index constants address.
    EXPECT_EQ(layers.LayerNames(), std::vector<std::string>({"Grid", "Unit", "Sprayer", "Weed", "Field", "Field"}));
    EXPECT_EQ(layers.LayerAt(frmResults::LayerWeed).symbol.OutlineColor, 32768u);
    EXPECT_EQ(layers.LayerAt(frmResults::LayerFieldB).symbol.Size, 4);
    std::vector<bool> visible;
    for (int i = 0; i < layers.LayerCount(); ++i) visible.push_back(layers.LayerAt(i).visible);
    EXPECT_EQ(visible, std::vector<bool>({false, false, false, true, true, false}));
    // Sprayer extent (0,0)-(60,40).
    const map::Rectangle extent = w.MapResults->Extent();
    // The sprayer extent is 60 wide and 40 high. The left margin is 60 / 30 = 2, the right edge
    // lies one more width away at 60 + 60 = 120 to hold the legend, and the bottom margin is 40 /
    // 5 = 8.
    EXPECT_DOUBLE_EQ(extent.Left(), -2);
    EXPECT_DOUBLE_EQ(extent.Right(), 120);
    EXPECT_DOUBLE_EQ(extent.Bottom(), -8);
}

// Folds every run of blanks and line breaks into one separator, so "Net Gain\r\n($/ac)" and "Net
// Gain\n($/ac)" give the same three words. A break inside a word still shows, because it yields
// two words where the original has one.
std::vector<std::string> Words(const QString& text) {
    std::vector<std::string> words;
    for (const QString& word : text.simplified().split(QChar(' '), Qt::SkipEmptyParts)) words.push_back(word.toStdString());
    return words;
}

// Every heading shows its whole text on lines that fit its section, broken between words only;
// every cell's words fit its column, which wraps them.
void ExpectWholeTexts(const ResultGrid& grid) {
    SCOPED_TRACE(grid.objectName().toStdString());
    const QFontMetrics metrics(grid.horizontalHeader()->font());
    const int margin = grid.style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, grid.horizontalHeader());
    // Checks one heading against its section. Equal word lists prove that no text was lost or
    // split; each line's advance must fit the width less the margin on both sides, and the section
    // must be high enough for all the lines together.
    auto fits = [&](const QString& shown, const std::string& text, int width, int height) {
        SCOPED_TRACE(text);
        EXPECT_EQ(Words(shown), Words(QString::fromStdString(text)));
        const QStringList lines = shown.split(QChar('\n'));
        for (const QString& line : lines) EXPECT_LE(metrics.horizontalAdvance(line), width - 2 * margin) << line.toStdString();
        EXPECT_GE(height, lines.size() * metrics.height());
    };
    const bool headings = !grid.horizontalHeader()->isHidden();
    // Where the headings live in the headers, data cell (0, 0) of the table is TextMatrix(1, 1);
    // without them it is TextMatrix(0, 0). The offset moves both row and column.
    const int first = headings ? 1 : 0;
    if (headings) {
        const int labels = grid.verticalHeader()->width();
        fits(grid.findChild<QLabel*>("Corner")->text(), grid.TextMatrix(0, 0), labels, grid.horizontalHeader()->height());
        for (int c = 0; c < grid.columnCount(); ++c)
            fits(grid.horizontalHeaderItem(c)->text(), grid.TextMatrix(0, c + 1), grid.columnWidth(c),
                 grid.horizontalHeader()->height());
        for (int r = 0; r < grid.rowCount(); ++r)
            fits(grid.verticalHeaderItem(r)->text(), grid.TextMatrix(r + 1, 0), labels, grid.rowHeight(r));
    }
    EXPECT_TRUE(grid.wordWrap());
    // Cells wrap between words, so a cell may need several lines, but a single word wider than its
    // column would be broken or cut. That is why words are measured here and not whole texts.
    for (int r = 0; r < grid.rowCount(); ++r)
        for (int c = 0; c < grid.columnCount(); ++c)
            for (const std::string& word : Words(QString::fromStdString(grid.TextMatrix(r + first, c + first))))
                EXPECT_LE(metrics.horizontalAdvance(QString::fromStdString(word)), grid.columnWidth(c) - 2) << word;
}

TEST_F(ResultsWindowTest, TableTextsShowWholeAndBreakBetweenWordsOnly) {
    ASSERT_EQ(Open(), "");
    modWorkspace::WorkspaceState& s = fixture_->Workspace();
    // Long names go into the workspace after the first opening, and the second Initialize has to
    // bring them into the tables. Both contain "broadleaf", a long word that must not be split to
    // fit a heading.
    s.TacticTable[2].Tactic = "Pre then broadleaf post";
    s.WeedSpeciesList[2].WeedName = "Redstem broadleaf";
    ASSERT_EQ(window_->Initialize(), "");
    window_->show();
    // Lets pending layout events run, so that the widths measured below are those of the shown
    // window.
    QApplication::processEvents();
    frmResults& w = *window_;
    EXPECT_EQ(w.StrategiesGrid->TextMatrix(3, 0), "Pre then broadleaf post");
    EXPECT_EQ(w.WeedGrid->TextMatrix(2, 0), "Redstem broadleaf");
    for (const ResultGrid* grid : {w.ResultsGrid, w.PtacticGrid, w.StrategiesGrid, w.WeedGrid}) {
        ExpectWholeTexts(*grid);
        const int columns = grid->verticalHeader()->isHidden() ? 0 : grid->verticalHeader()->width();
        // The room the columns need: row headings, a frame on each side and every column. A
        // narrower grid would push its last column out of sight.
        int total = columns + 2 * grid->frameWidth();
        for (int c = 0; c < grid->columnCount(); ++c) total += grid->columnWidth(c);
        EXPECT_GE(grid->width(), total) << grid->objectName().toStdString() << ": no column hides behind the edge";
    }
    // Columns 0 and 6 are the first and last of the seven strategies; a heading that needs more
    // width has to widen them together.
    EXPECT_EQ(w.ResultsGrid->columnWidth(0), w.ResultsGrid->columnWidth(6)) << "the strategies' columns stay alike";
}

TEST_F(ResultsWindowTest, WithoutUnitsAndGrowerTheirStrategiesAreLeftOut) {
    OpenAndShow({true, false, false});
    frmResults& w = *window_;
    EXPECT_EQ(Items(w.StrategyMapCombo),
              std::vector<std::string>({"Uniform", "Ultimate", "Patch Spraying One Tactic",
                                        "Patch Spraying Two Tactics", "Uniform Patch Tactic"}));
    // Row 2 is the fifth of the seven decision types, hence 4 and not 2. Code that took the row
    // for the strategy would show the wrong one.
    EXPECT_EQ(w.StrategyMapCombo->itemData(2).toInt(), 4) << "the strategy's position in the decision types";
    EXPECT_EQ(w.ListStrategies->count(), 5);
    EXPECT_EQ(w.ResultsGrid->Cols(), 6);
    EXPECT_EQ(w.ResultsGrid->TextMatrix(0, 3), "Patch Spraying One Tactic");
    // Five columns of 1397 twips take 6985 twips and seven of 998 take 6986, so fewer strategies
    // get wider columns within about the same total.
    EXPECT_EQ(w.ResultsGrid->columnWidth(0), Pixels(w.ResultsGrid, 1397));
    EXPECT_EQ(w.MapLayers().LayerNames()[frmResults::LayerUnit], "Field") << "a third field layer in place of Unit";
}

TEST_F(ResultsWindowTest, TheMapPaintsEachCellInItsClassColour) {
    OpenAndShow();
    frmResults& w = *window_;
    const QColor white(Qt::white);

    // Uniform, net gain: the first cell's population (1,2) is class 1 (colour 16), population 1
    // class 2 (colour 2); the field shows its first cell's colour where the grid has no cell.
    ShowMap(0, 1);
    QImage image = w.MapResults->Image();
    // Cells are 10 units wide and high, so (25, 25) is the middle of the cell with corner (20,
    // 20). Sampling the middle keeps clear of the outlines on cell borders.
    EXPECT_EQ(MapPixel(image, {25, 25}), Shipped(2));
    EXPECT_EQ(MapPixel(image, {5, 5}), Shipped(16));
    EXPECT_EQ(MapPixel(image, {55, 5}), Shipped(16)) << "the field polygon";
    // The grid has 6 columns of 4 cells less the one missing at (50, 0), which makes 23, and the
    // field polygon adds one colour in front.
    EXPECT_EQ(w.ShownColors().Colors.size(), 24u);

    // Ultimate has no case for population 1,3: white.
    ShowMap(1, 0);
    // The image is fetched again after each ShowMap, since the QImage held here still has the
    // previous map's pixels.
    image = w.MapResults->Image();
    EXPECT_EQ(MapPixel(image, {25, 25}), Shipped(1));
    EXPECT_EQ(MapPixel(image, {45, 25}), white);

    // Patch spraying with one tactic: population 1 takes three tactics in three sprayer cells;
    // no field polygon under the cells.
    ShowMap(4, 0);
    image = w.MapResults->Image();
    EXPECT_EQ(MapPixel(image, {5, 35}), Shipped(1));
    EXPECT_EQ(MapPixel(image, {35, 35}), Shipped(6));
    EXPECT_EQ(MapPixel(image, {45, 15}), Shipped(11));
    // The same point showed the field's colour under the Uniform strategy. Here it lies in the
    // missing cell with nothing painted beneath.
    EXPECT_EQ(MapPixel(image, {55, 5}), white);
    EXPECT_TRUE(w.MapLayers().LayerAt(frmResults::LayerSprayer).visible);

    // The legend beside the field: the squares of the tactic map's three classes, where the
    // window drew them.
    ASSERT_TRUE(w.ShownLegend());
    const modResultMap::MapLegend& legend = *w.ShownLegend();
    ASSERT_EQ(legend.Classes.size(), 3u);
    // The three classes carry the colours 1, 6 and 11, the ones sampled in the field above, so
    // legend and map must agree.
    for (size_t i = 0; i < 3; ++i) {
        const map::Point centre = legend.Classes[i].Square.Center();
        EXPECT_EQ(MapPixel(image, {centre.X(), centre.Y()}), Shipped(int(1 + 5 * i))) << i;
    }
    const map::XY label = legend.Classes[0].Label.At;
    bool ink = false;
    // A single pixel could fall between the strokes of a letter. The scan takes up to 40 samples
    // over 10 map units and stops at the first that is not white.
    for (double dx = 0; dx < 10 && !ink; dx += 0.25) ink = MapPixel(image, {label.x + dx, label.y}) != white;
    EXPECT_TRUE(ink) << "the first class's label";
}

TEST_F(ResultsWindowTest, CopyMapPutsTheShownMapOnTheClipboard) {
    OpenAndShow();
    ShowMap(1, 0);
    // Emptied first, so that an image left from before cannot pass for the copied one.
    QGuiApplication::clipboard()->clear();
    window_->CopyCommand->click();
    // Both sides are brought to one pixel format, so the comparison turns on the picture and not
    // on how the clipboard stores it.
    const QImage copied = QGuiApplication::clipboard()->image().convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(copied.isNull());
    EXPECT_EQ(copied.size(), window_->MapResults->contentsRect().size());
    EXPECT_EQ(copied, window_->MapResults->Image().convertToFormat(QImage::Format_RGB32));
    EXPECT_EQ(MapPixel(copied, {25, 25}), Shipped(1));
}

TEST_F(ResultsWindowTest, NewScenarioCloseBoxAndQuit) {
    OpenAndShow();
    // The handler runs in place of the modal loop and plays the user: it clicks New while the
    // window counts as shown. ShowResults then reports how the window was closed.
    forms::SetModalHandler([this](QWidget& shown) {
        EXPECT_EQ(&shown, window_.get());
        window_->NewCommand->click();
        return 0;
    });
    EXPECT_EQ(window_->ShowResults(), frmResults::Closing::NewScenario);
    EXPECT_EQ(window_->MapLayers().LayerCount(), 0) << "closing unloads the map";

    // The map went with the closing, so the window has to be initialized again before it can be
    // shown a second time.
    ASSERT_EQ(window_->Initialize(), "");
    window_->show();
    // Replaces the first handler. Closing without a button must give Closed and not the
    // NewScenario left from the run before.
    forms::SetModalHandler([](QWidget& shown) {
        shown.close();
        return 0;
    });
    EXPECT_EQ(window_->ShowResults(), frmResults::Closing::Closed);

    int ended = 0;
    // Counts the calls instead of ending the process. The handler refers to a local variable, so
    // it is taken out again before that variable goes out of scope.
    modProgramEnd::SetProgramEnd([&ended] { ++ended; });
    window_->QuitCommand->click();
    modProgramEnd::SetProgramEnd(nullptr);
    EXPECT_EQ(ended, 1);
    EXPECT_TRUE(boxes_.calls().empty());
}

TEST_F(ResultsWindowTest, InitializeNamesWhatKeepsTheWindowFromOpening) {
    ASSERT_EQ(Open(), "");
    // A shapefile layer consists of these three files, so all of them are removed to make the
    // layer missing as a whole.
    for (const char* extension : {".shp", ".shx", ".dbf"})
        std::filesystem::remove(fixture_->Home().shape() / (std::string("Sprayer") + extension));
    window_ = std::make_unique<frmResults>(fixture_->Workspace());
    const std::string missing = window_->Initialize();
    EXPECT_NE(missing.find("Sprayer"), std::string::npos) << missing;
    EXPECT_NE(missing.find("was not found"), std::string::npos) << missing;
    // A failed Initialize leaves no layers behind, not even those that could be loaded.
    EXPECT_EQ(window_->MapLayers().LayerCount(), 0);

    // Only the units strategy, and no units.
    window_.reset();
    EXPECT_EQ(Open({true, false, false}), "");
    // The list and its count are separate fields and have to be changed together. The remaining
    // strategy needs management units, which this scenario lacks, so nothing is left to offer.
    fixture_->Workspace().DecisionTypeList = {{"Management Units", "MU"}};
    fixture_->Workspace().DecisionTypeCount = 1;
    window_ = std::make_unique<frmResults>(fixture_->Workspace());
    EXPECT_EQ(window_->Initialize(), "None of the model's strategies can be shown with these results.");
    EXPECT_TRUE(boxes_.calls().empty());
}

// At the window's first size the legend's texts are at least as large as the window's, and the
// box lies inside the map.
TEST_F(ResultsWindowTest, TheLegendReadsAtTheWindowsFontSize) {
    OpenAndShow();
    frmResults& w = *window_;
    // Positions of strategy and map type: Uniform with Net Gain, Patch Spraying One Tactic with
    // Management, and Management Units with Total Escaped Weeds.
    for (const auto& [strategy, type] : {std::pair{0, 1}, std::pair{4, 0}, std::pair{2, 5}}) {
        SCOPED_TRACE(std::to_string(strategy) + " " + std::to_string(type));
        ShowMap(strategy, type);
        w.MapResults->Image();
        ASSERT_TRUE(w.ShownLegend());
        const modResultMap::MapLegend& legend = *w.ShownLegend();
        ASSERT_FALSE(legend.Classes.empty());
        // The text height is in map units; the distance between two converted points gives it in
        // pixels. Map y grows upward and pixel y downward, so the difference is negative and its
        // absolute value is compared.
        const double pixels = w.MapResults->ToPixel({0, legend.TextHeight}).y() - w.MapResults->ToPixel({0, 0}).y();
        EXPECT_GE(std::abs(pixels), QFontInfo(w.font()).pixelSize());
        const QRect map = w.MapResults->contentsRect();
        for (const modResultMap::LegendClass& entry : legend.Classes) {
            // Two opposite corners inside the map's rectangle place the whole square inside it.
            EXPECT_TRUE(map.contains(w.MapResults->ToPixel({entry.Square.Left(), entry.Square.Top()}).toPoint()));
            EXPECT_TRUE(map.contains(w.MapResults->ToPixel({entry.Square.Right(), entry.Square.Bottom()}).toPoint()));
        }
    }
}

// The Summary and Maps tabs as images, saved when SCREENSHOT_DIR names a folder; the map grows
// with the window while the tables keep their size.
TEST_F(ResultsWindowTest, SummaryAndMapsTabsLookRight) {
    OpenAndShow();
    frmResults& w = *window_;
    const QSize tableSize = w.ResultsGrid->size();
    // Renders the window even when nothing is to be saved, so the drawing is exercised in each
    // run. The named folder must already exist, because saving does not create it and the
    // expectation would fail.
    auto save = [&](const char* name) {
        QApplication::processEvents();
        const QImage shot = w.grab().toImage();
        if (const char* folder = std::getenv("SCREENSHOT_DIR")) {
            EXPECT_TRUE(shot.save(QString::fromLocal8Bit(folder) + "/" + name));
        }
        return shot;
    };
    save("frmResults_summary.png");
    ShowMap(4, 0);
    save("frmResults_maps.png");
    // Taken while the Maps tab is in front, so the size before and after the resize is that of a
    // laid out map.
    const QSize mapSize = w.MapResults->size();
    w.resize(w.width() + 200, w.height() + 150);
    ShowMap(0, 1);
    save("frmResults_maps_large.png");
    EXPECT_GT(w.MapResults->width(), mapSize.width());
    EXPECT_GT(w.MapResults->height(), mapSize.height());
    EXPECT_EQ(w.ResultsGrid->size(), tableSize);
    w.ResultsTab->setCurrentIndex(4);
    save("frmResults_print.png");
    w.ResultsTab->setCurrentIndex(1);
    save("frmResults_management.png");
}

}  // namespace
