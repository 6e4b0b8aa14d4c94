/*
 * Turns the result lists of the workspace state into four grids of text, with FillResultTables
 * driving the rest. It first lays out the three grids that have a column per shown strategy, then
 * walks the result lists and writes each value into the cell found for it. In those grids column 0
 * holds headings and column k belongs to shown[k - 1]. Some lists are matched by strategy code and
 * others by looked-up name, and a value that finds no cell is dropped.
 */
#include "tessaryn/results/modResultTables.h"

#include <cmath>

#include "platform/forms/Numbers.h"
#include "tessaryn/storage/modReferenceTables.h"
#include "tessaryn/storage/modDatabase.h"
#include "tessaryn/workspace/modWorkspace.h"

namespace modResultTables {

namespace {

using modReferenceTables::GetDecisionTypeName;
using modReferenceTables::GetTacticName;
using modReferenceTables::GetWeedName;
using modWorkspace::CountedEntries;

constexpr const char* kLineBreak = "\r\n";

// The three strategy tables start alike: a heading row and a heading column, one column per
// shown strategy named in the heading row.
ResultTable StrategyTable(int rows, const std::vector<modResultMap::ShownStrategy>& shown, int width,
                          Alignment strategyAlignment) {
    ResultTable table;
    // SetSize comes before the widths, alignments and texts below because it resets them all and
    // fixes the column count that SetText checks. Column 0 keeps the General alignment it gets
    // here.
    table.SetSize(rows, static_cast<int>(shown.size()) + 1);
    table.FixedRows = 1;
    table.FixedCols = 1;
    table.HeadingRowHeight = 800;
    table.LeastRowHeight = 500;
    table.ColumnWidths[0] = 1800;
    for (size_t k = 1; k <= shown.size(); ++k) {
        table.ColumnWidths[k] = width;
        table.ColumnAlignments[k] = strategyAlignment;
        table.SetText(0, static_cast<int>(k), shown[k - 1].TypeName);
    }
    // Without strategies the grid is only its heading column and stays in normal weight.
    table.Bold = !shown.empty();
    return table;
}

// The column of the first shown strategy with the code; 0 for none.
int StrategyColumn(const std::vector<modResultMap::ShownStrategy>& shown, const std::string& code) {
    // 0 can stand for "none" because column 0 is the heading column and never belongs to a
    // strategy.
    for (size_t k = 0; k < shown.size(); ++k)
        if (shown[k].TypeId == code) return static_cast<int>(k) + 1;
    return 0;
}

}  // namespace

// The column check uses ColumnWidths, not the row itself, so every row in Cells must be as wide as
// ColumnWidths. The reference points into the grid and must not be kept across a change to its
// rows; outside the grid it points to a shared empty string.
const std::string& ResultTable::TextMatrix(int row, int col) const {
    static const std::string none;
    if (row < 0 || row >= Rows() || col < 0 || col >= Cols()) return none;
    return Cells[static_cast<size_t>(row)][static_cast<size_t>(col)];
}

// A position outside the grid is ignored, so add a row before writing to it.
void ResultTable::SetText(int row, int col, std::string text) {
    if (row < 0 || row >= Rows() || col < 0 || col >= Cols()) return;
    Cells[static_cast<size_t>(row)][static_cast<size_t>(col)] = std::move(text);
}

// Discards all texts, widths and alignments; the fixed counts, row heights and bold flag stay as
// they are.
void ResultTable::SetSize(int rows, int cols) {
    Cells.assign(static_cast<size_t>(rows), std::vector<std::string>(static_cast<size_t>(cols)));
    ColumnWidths.assign(static_cast<size_t>(cols), 0);
    ColumnAlignments.assign(static_cast<size_t>(cols), Alignment::General);
}

// The new row takes its width from ColumnWidths, so the columns must be set up first.
void ResultTable::AddRow() { Cells.emplace_back(static_cast<size_t>(Cols())); }

int StrategyColumnWidth(int gridWidth, int n) {
    const float width = static_cast<float>(gridWidth - 1910) / static_cast<float>(n);
    return static_cast<int>(forms::RoundHalfEven(width, 0));
}

std::string FormatTwoDecimals(double value) { return forms::PatternForm(value, "#0.00") + "    "; }

std::string FormatThreeDecimals(double value) { return forms::PatternForm(value, "#0.000") + "  "; }

std::string PressureClassText(const modWorkspace::WorkspaceState& s, double value) {
    // The range is tested on the double before the cast, so a negative, huge or NaN value never
    // becomes an index. 2.7 gives position 2, while -0.5 gives -1 and is printed as a number.
    const double position = std::floor(value);
    if (position >= 0 && position < static_cast<double>(CountedEntries(s.PressureClassList, s.PressureClassCount)))
        return s.PressureClassList[static_cast<size_t>(position)].PressureName;
    return forms::GeneralForm(value);
}

// The order here must match the rows 1 to 6 that FillResultTables writes, since label r - 1 goes
// to row r.
std::vector<std::string> SummaryRowLabels(bool densities, const std::string& densityUnit) {
    const std::string escapes = densities ? "(" + densityUnit + ")" : "(pressure)";
    return {std::string("Net Gain") + kLineBreak + "($/ac)",      std::string("Area not Treated") + kLineBreak + "(%)",
            std::string("Herbicide Use") + kLineBreak + "(lb ai/ac)", std::string("Herbicide Cost") + kLineBreak + "($/ac)",
            std::string("Yield Loss") + kLineBreak + "(%)",          std::string("Weed Escapes") + kLineBreak + escapes};
}

ResultTables FillResultTables(const modWorkspace::WorkspaceState& s,
                              const std::vector<modResultMap::ShownStrategy>& shown) {
    const bool densities = s.LoadedScenario.WeedMeasure;
    const std::string unit = modDatabase::DensityUnit(s);
    const int n = static_cast<int>(shown.size());
    // The guard keeps StrategyColumnWidth from dividing by zero when nothing is shown.
    const int width = n > 0 ? StrategyColumnWidth(ResultsGridWidth, n) : 0;
    auto escapesText = [&](double value) { return densities ? FormatTwoDecimals(value) : PressureClassText(s, value); };

    ResultTables tables;
    tables.SummaryRowLabels = SummaryRowLabels(densities, unit);
    tables.ResultsGrid = StrategyTable(7, shown, width, Alignment::Centre);
    tables.StrategiesGrid = StrategyTable(1, shown, width, Alignment::General);
    tables.WeedGrid = StrategyTable(1, shown, width, Alignment::General);
    tables.StrategiesGrid.SetText(0, 0, "% of Field");

    ResultTable& summary = tables.ResultsGrid;
    for (int r = 1; r <= 6; ++r) summary.SetText(r, 0, tables.SummaryRowLabels[static_cast<size_t>(r) - 1]);
    for (int k = 1; k <= n; ++k) {
        const std::string& code = shown[static_cast<size_t>(k) - 1].TypeId;
        // The first result row with the strategy's code fills the column; a strategy without one
        // keeps blank cells.
        for (size_t i = 0; i < CountedEntries(s.StrategyResultRows, s.StrategyResultCount); ++i) {
            const StrategyResultRow& row = s.StrategyResultRows[i];
            if (row.StrategyID != code) continue;
            summary.SetText(1, k, FormatTwoDecimals(row.NetGain));
            summary.SetText(2, k, FormatTwoDecimals(row.PercentNotTrt));
            summary.SetText(3, k, FormatThreeDecimals(row.HerbAI));
            summary.SetText(4, k, FormatTwoDecimals(row.HerbCost));
            summary.SetText(5, k, FormatTwoDecimals(row.PercentYieldLoss));
            summary.SetText(6, k, escapesText(row.Escapes));
            break;
        }
    }

    ResultTable& tactics = tables.PtacticGrid;
    // This grid has no headings: row r is shown[r] from 0 on. The two columns take 2000 and 6815
    // twips, 80 less than the grid width.
    tactics.SetSize(0, 2);
    tactics.ColumnWidths = {2000, PtacticGridWidth - 2080};
    for (const modResultMap::ShownStrategy& strategy : shown) {
        tactics.AddRow();
        tactics.SetText(tactics.Rows() - 1, 0, strategy.TypeName);
    }
    const size_t strategyTactics = CountedEntries(s.StrategyTacticRows, s.StrategyTacticCount);
    for (size_t i = 0; i < strategyTactics; ++i) {
        const StrategyTacticRow& row = s.StrategyTacticRows[i];
        // Rows are found by the strategy's name, not its code. The first row with that name
        // collects the tactic, and a tactic of a strategy that is not shown matches no row.
        const std::string name = GetDecisionTypeName(s, row.StrategyId);
        for (int r = 0; r < tactics.Rows(); ++r)
            if (tactics.TextMatrix(r, 0) == name) {
                // Appends to what the cell holds, so tactics A and B read "  A  B", with two
                // blanks in front of each.
                tactics.SetText(r, 1, tactics.TextMatrix(r, 1) + "  " + GetTacticName(s, row.TacticId));
                break;
            }
    }

    ResultTable& management = tables.StrategiesGrid;
    for (size_t i = 0; i < strategyTactics; ++i) {
        const StrategyTacticRow& row = s.StrategyTacticRows[i];
        // Set inside the loop, so the heading column stays General when there are no tactic rows
        // at all.
        management.ColumnAlignments[0] = Alignment::LeftCentre;
        const std::string name = GetTacticName(s, row.TacticId);
        int tacticRow = 0;
        // Starts below the heading row, which leaves 0 free to mean "not found yet". Tactics with
        // the same name share one row, in order of first appearance.
        for (int r = 1; r < management.Rows() && tacticRow == 0; ++r)
            if (management.TextMatrix(r, 0) == name) tacticRow = r;
        if (tacticRow == 0) {
            management.AddRow();
            tacticRow = management.Rows() - 1;
            management.SetText(tacticRow, 0, name);
        }
        // The tactic keeps its row even when the strategy is not shown; only the share is left
        // out. A repeated pair of tactic and strategy overwrites the earlier share.
        if (const int k = StrategyColumn(shown, row.StrategyId); k > 0)
            management.SetText(tacticRow, k, FormatTwoDecimals(row.PctArea));
    }

    ResultTable& weeds = tables.WeedGrid;
    const size_t species = CountedEntries(s.ScenarioWeedIds, s.ScenarioWeedIdCount);
    // Keeps the heading row that StrategyTable filled and adds one full-width blank row per
    // species.
    weeds.Cells.resize(species + 1, std::vector<std::string>(static_cast<size_t>(weeds.Cols())));
    for (size_t i = 0; i < species; ++i) {
        const int r = static_cast<int>(i) + 1;
        weeds.SetText(r, 0, GetWeedName(s, s.ScenarioWeedIds[i]));
        for (int k = 1; k <= n; ++k) {
            const std::string& code = shown[static_cast<size_t>(k) - 1].TypeId;
            for (size_t e = 0; e < CountedEntries(s.StrategyEscapeRows, s.StrategyEscapeCount); ++e) {
                const StrategyEscapeRow& row = s.StrategyEscapeRows[e];
                if (row.StrategyId != code) continue;
                // Escapes runs parallel to ScenarioWeedIds, so species i reads entry i; a shorter
                // list leaves the cell blank.
                if (i < row.Escapes.size()) weeds.SetText(r, k, escapesText(row.Escapes[i]));
                break;
            }
        }
    }
    weeds.SetText(0, 0, densities ? std::string("Density") + kLineBreak + "(" + unit + ")" : std::string("Pressure"));
    return tables;
}

}  // namespace modResultTables
