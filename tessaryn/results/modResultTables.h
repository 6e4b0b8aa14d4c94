#pragma once
#include <string>
#include <vector>

#include "tessaryn/results/modResultMap.h"
#include "tessaryn/workspace/modWorkspace.h"

// The four result tables of the results window as texts, widths and alignments: the summary,
// the tactics of each strategy, the share of the field per tactic and the weed escapes per
// species. Built from the result lists and reference lists of the workspace state; the window
// shows them and prints three of them as they stand.
namespace modResultTables {

// The laid-out widths of the grids, twips.
constexpr int ResultsGridWidth = 8895;
constexpr int PtacticGridWidth = 8895;

// How the texts of a column sit in their cells: General puts a text that reads as a number on
// the right and any other text on the left, vertically centred.
enum class Alignment { General, Centre, LeftCentre };

// A grid's cells by row and column, with the heading bands ("fixed" rows and columns that do not
// scroll) and its sizes in twips.
struct ResultTable {
    std::vector<std::vector<std::string>> Cells;  // [row][column], every row as wide as the grid
    int FixedRows = 0;
    int FixedCols = 0;
    std::vector<int> ColumnWidths;  // twips, one per column
    std::vector<Alignment> ColumnAlignments;
    int HeadingRowHeight = 0;  // twips of row 0; 0: as its text needs
    int LeastRowHeight = 0;    // twips every other row has at least; 0: as the text needs
    bool Bold = false;         // the whole grid in bold

    int Rows() const { return static_cast<int>(Cells.size()); }
    int Cols() const { return static_cast<int>(ColumnWidths.size()); }
    // The text of a cell; "" outside the grid.
    const std::string& TextMatrix(int row, int col) const;
    void SetText(int row, int col, std::string text);
    void SetSize(int rows, int cols);
    void AddRow();
};

struct ResultTables {
    std::vector<std::string> SummaryRowLabels;
    ResultTable ResultsGrid;
    ResultTable PtacticGrid;
    ResultTable StrategiesGrid;
    ResultTable WeedGrid;
};

// The width of each strategy column: (grid width - 1910) / n in single precision, rounded half to
// even (8895 twips: 6985 for one strategy, 3492 for two, 998 for seven). n must be at least 1.
int StrategyColumnWidth(int gridWidth, int n);

// "#0.00" and "#0.000" with the blanks that keep numbers off the cell's right edge: 12.5 is
// "12.50    ", -0.25 "-0.25    ", 0.5 with three decimals "0.500  ".
std::string FormatTwoDecimals(double value);
std::string FormatThreeDecimals(double value);

// The name of the pressure class at position Int(value) of PressureClassList; the value itself
// when the list has no such position.
std::string PressureClassText(const modWorkspace::WorkspaceState& state, double value);

// The six row labels of the summary: first line, line break (CR LF), unit line.
std::vector<std::string> SummaryRowLabels(bool densities, const std::string& densityUnit);

// The four tables for the shown strategies (at least one), in their order.
ResultTables FillResultTables(const modWorkspace::WorkspaceState& state,
                              const std::vector<modResultMap::ShownStrategy>& shown);

}  // namespace modResultTables
