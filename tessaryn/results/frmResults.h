#pragma once
#include <QDialog>
#include <QTableWidget>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/map/Layer.h"
#include "platform/map/Map.h"
#include "platform/map/Symbol.h"
#include "tessaryn/common/MainWindowNeighbours.h"
#include "tessaryn/results/modResultMap.h"
#include "tessaryn/results/modResultTables.h"
#include "tessaryn/workspace/modWorkspace.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QListWidget;
class QPainter;
class QPushButton;
class QTabWidget;
namespace map {
class MapWidget;
}
namespace modResultPrint {
class PrintJob;
}

// A result table on screen: its heading row and heading column stay in place while the cells
// scroll (they are the table's header sections, the corner cell a label over their crossing).
// Row and column numbers below count the heading row and column, as the table's texts do.
class ResultGrid : public QTableWidget {
public:
    explicit ResultGrid(QWidget* parent);

    void Fill(const modResultTables::ResultTable& table);
    // The size the grid was laid out with: its width stays unless its columns need more, its
    // height grows with its rows.
    void SetLaidOutSize(int widthTwips, int heightTwips);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    const modResultTables::ResultTable& Table() const { return table_; }
    int Rows() const { return table_.Rows(); }
    int Cols() const { return table_.Cols(); }
    // The text of a cell as it is shown, line breaks as CR LF.
    std::string TextMatrix(int row, int col) const;
    // How a cell's text is aligned (Qt::Alignment flags).
    int CellAlignment(int row, int col) const;

protected:
    void updateGeometries() override;

private:
    QTableWidgetItem* Item(int row, int col) const;

    modResultTables::ResultTable table_;
    QLabel* corner_;
    QSize laidOut_;
    int headingHeight_ = 0;
    int widthNeeded_ = 0;
};

// The results of one evaluation: the summary, management and weed-escape tables, the coloured
// strategy maps with their legend, copying the map, and printing tables and maps.
//
// Use: create the window for one showing, call Initialize and, when it succeeds, ShowResults.
// The window opens no database and writes no file but the printed PDF the user asks for.
class frmResults : public QDialog {
public:
    enum class Closing { Closed, NewScenario };

    explicit frmResults(const modWorkspace::WorkspaceState& state, QWidget* owner = nullptr);
    ~frmResults() override;

    // Fills every tab from the result lists (LoadScenarioResults has returned true), the
    // reference lists of the selected model and the working shapefiles in Shape. Returns ""
    // when the window can be shown, else the sentence that says why not: a working shapefile
    // that cannot be read, or no strategy of the model that these results show.
    std::string Initialize();
    // Shows the window modally over its owner until it is closed; NewScenario when the user
    // closed it with "&New Scenario" (the caller then enables its "Last Results").
    Closing ShowResults();

    // The colours of the map shown, in painting order (the field polygon first for a whole-field
    // strategy).
    const modResultMap::CellColors& ShownColors() const { return shown_; }
    const map::Map& MapLayers() const { return mapLayers_; }
    // The legend box as last drawn, in map units.
    const std::optional<modResultMap::MapLegend>& ShownLegend() const { return shownLegend_; }

    QTabWidget* ResultsTab;
    ResultGrid* ResultsGrid;
    QLabel* LblTactictable_strategy;
    QLabel* LblTacticTable_tactics;
    ResultGrid* PtacticGrid;
    ResultGrid* StrategiesGrid;
    ResultGrid* WeedGrid;
    QPushButton* PrintMapCommand;
    QPushButton* CopyCommand;
    QGroupBox* SelectFrame;
    QLabel* Label1;
    QComboBox* StrategyMapCombo;
    QLabel* Label2;
    QComboBox* TypeMapCombo;
    QGroupBox* MapFrame;
    map::MapWidget* MapResults;
    QGroupBox* Frame1;
    QLabel* Label7;
    QLabel* Label6;
    QCheckBox* SummaryCheck;
    QCheckBox* ManagementCheck;
    QCheckBox* WeedEscapesCheck;
    QLabel* Label3;
    QListWidget* ListStrategies;
    QLabel* Label4;
    QListWidget* ListMaps;
    QPushButton* PrintCommand;
    QGroupBox* CommandFrame;
    QPushButton* QuitCommand;
    QPushButton* NewCommand;

    // Map indexes of the outline layers.
    static constexpr int LayerGrid = 0;
    static constexpr int LayerUnit = 1;
    static constexpr int LayerSprayer = 2;
    static constexpr int LayerWeed = 3;
    static constexpr int LayerFieldB = 4;

    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void Form_Load();
    void LayOut();
    void FitToContent();
    void ClearMapLayers();
    std::string AddMapLayers();
    void ShowSelectedMap();
    void DrawResultMap(QPainter& painter);
    void DrawMapLegend(QPainter& painter);
    void UpdatePrintButtons();
    static bool AnyCheckedItem(const QListWidget* list);
    void PrintCommand_Click();
    void PrintMapCommand_Click();
    bool PrintMapPage(modResultPrint::PrintJob& job);
    // Asks for the printer and prints the pages into one document; reports a failure.
    void Print(const std::function<bool(modResultPrint::PrintJob&)>& pages);
    void CopyCommand_Click();
    void NewCommand_Click();
    void QuitCommand_Click();

    map::Map mapLayers_;
    map::TextSymbol LegendTextSymbol;
    map::Symbol CellFillSymbol;
    std::vector<std::string> SummaryRowLabels;
    std::vector<modResultMap::ShownStrategy> shownStrategies_;
    std::vector<modResultMap::ResultMapType> mapTypes_;
    map::RecordSet GridLayerRecords;
    map::RecordSet FieldLayerRecords;
    std::string ShownStrategyCode;
    modResultMap::CellColors shown_;
    std::optional<modResultMap::MapLegend> shownLegend_;
    bool newScenario_ = false;
    const modWorkspace::WorkspaceState& Workspace_;
};

// The results window as the scenario window's Last Results and Evaluate open it: a freshly
// loaded frmResults for each showing, unloaded when it closes.
class ScenarioResultsWindow : public ResultsWindow {
public:
    explicit ScenarioResultsWindow(const modWorkspace::WorkspaceState& state) : state_(state) {}
    std::string Initialize() override;
    bool ShowModal(QWidget& owner) override;

private:
    const modWorkspace::WorkspaceState& state_;
    std::unique_ptr<frmResults> window_;
};
