/*
 * Tests the tables filled from a workspace with results: column widths, number formats, and the
 * texts and layout of the summary, tactic, management and weed grids. The fixture tests call Load
 * first, since Workspace reaches into the fixture that Load creates. They then hand the workspace
 * and its shown strategies to FillResultTables, and compare whole rows and columns through the Row
 * and Column helpers. The last test edits the loaded workspace and fills again, to see that the
 * tables follow its current contents.
 */
#include "tessaryn/results/modResultTables.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "ResultsFixture.h"

namespace {

using modResultTables::Alignment;
using modResultTables::FillResultTables;
using modResultTables::ResultTable;
using resultstest::ResultsFixture;


TEST(ResultTableWidths, StrategyColumnsShareTheGridRoundedHalfToEven) {
    // Of the 8895 units, 6985 are left to share among the strategies. Two get 3492.5 each, which
    // goes to the even 3492; seven get 997.86, which goes to 998.
    const int expected[] = {6985, 3492, 2328, 1746, 1397, 1164, 998};
    for (int n = 1; n <= 7; ++n) EXPECT_EQ(modResultTables::StrategyColumnWidth(8895, n), expected[n - 1]) << n;
}

// Two decimals are followed by four blanks, three decimals by two. The blanks are part of the
// text, so the expected cells further down carry them as well.
TEST(ResultTableFormats, TwoAndThreeDecimalsWithTheirBlanksInTheCLocale) {
    for (const bool decimalComma : {false, true}) {
        SCOPED_TRACE(decimalComma ? "decimal-comma locale" : "C locale");
        // Set only in the second pass and ended with it, so the changed locale does not reach
        // other tests.
        std::optional<testsupport::ScopedDecimalCommaLocale> locale;
        if (decimalComma) {
            locale.emplace();
            // The pass in the C locale has already run by then; only the second needs a locale the
            // machine may not have.
            if (!locale->ok()) GTEST_SKIP() << "no decimal-comma locale";
        }
        EXPECT_EQ(modResultTables::FormatTwoDecimals(12.5), "12.50    ");
        EXPECT_EQ(modResultTables::FormatTwoDecimals(0.5), "0.50    ");
        EXPECT_EQ(modResultTables::FormatTwoDecimals(0), "0.00    ");
        EXPECT_EQ(modResultTables::FormatTwoDecimals(-0.25), "-0.25    ");
        // Covers the rounding of the third decimal and the absence of a thousands separator.
        EXPECT_EQ(modResultTables::FormatTwoDecimals(1234.005), "1234.01    ");
        EXPECT_EQ(modResultTables::FormatThreeDecimals(0.5), "0.500  ");
        EXPECT_EQ(modResultTables::FormatThreeDecimals(12.5), "12.500  ");
        EXPECT_EQ(modResultTables::FormatThreeDecimals(0), "0.000  ");
        EXPECT_EQ(modResultTables::FormatThreeDecimals(-0.25), "-0.250  ");
    }
}

std::vector<std::string> Row(const ResultTable& table, int row) {
    std::vector<std::string> texts;
    for (int c = 0; c < table.Cols(); ++c) texts.push_back(table.TextMatrix(row, c));
    return texts;
}

// The heading comes first, so an expected strategy column starts with the strategy's name.
std::vector<std::string> Column(const ResultTable& table, int col) {
    std::vector<std::string> texts;
    for (int r = 0; r < table.Rows(); ++r) texts.push_back(table.TextMatrix(r, col));
    return texts;
}

class ResultTablesTest : public ::testing::Test {
protected:
    void Load(resultstest::Options options = {}) {
        // The fixture is built here and not with the test object, because each test chooses its
        // own options.
        fixture_.emplace(options);
        ASSERT_TRUE(fixture_->Load());
    }

    // The workspace the results were loaded into.
    modWorkspace::WorkspaceState& Workspace() { return fixture_->Workspace(); }

    std::optional<ResultsFixture> fixture_;
    testsupport::MessageRecorder boxes_;
};

TEST_F(ResultTablesTest, DensityScenarioWithEveryStrategy) {
    Load();
    const modResultTables::ResultTables tables = FillResultTables(Workspace(), modResultMap::ShownStrategies(Workspace()));
    const ResultTable& summary = tables.ResultsGrid;
    // A heading and six measures down, a label column and seven strategies across.
    ASSERT_EQ(summary.Rows(), 7);
    ASSERT_EQ(summary.Cols(), 8);
    EXPECT_EQ(Row(summary, 0),
              std::vector<std::string>({"", "Uniform", "Ultimate", "Management Units", "Grower",
                                        "Patch Spraying One Tactic", "Patch Spraying Two Tactics",
                                        "Uniform Patch Tactic"}));
    EXPECT_EQ(Column(summary, 0),
              std::vector<std::string>({"", "Net Gain\r\n($/ac)", "Area not Treated\r\n(%)",
                                        "Herbicide Use\r\n(lb ai/ac)", "Herbicide Cost\r\n($/ac)",
                                        "Yield Loss\r\n(%)", "Weed Escapes\r\n(plants/m2)"}));
    const std::vector<std::string> labels = Column(summary, 0);
    // The row labels are the first column without its blank corner, so label k belongs to grid row
    // k + 1.
    EXPECT_EQ(tables.SummaryRowLabels, std::vector<std::string>(labels.begin() + 1, labels.end()));
    EXPECT_EQ(Column(summary, 2), std::vector<std::string>({"Ultimate", "12.50    ", "40.00    ", "0.500  ",
                                                            "10.50    ", "1.50    ", "2.00    "}));
    EXPECT_EQ(summary.TextMatrix(1, 3), "-0.25    ");
    EXPECT_EQ(summary.TextMatrix(1, 1), "0.00    ");
    // "P2" did not run: only its name.
    EXPECT_EQ(Column(summary, 6), std::vector<std::string>({"Patch Spraying Two Tactics", "", "", "", "", "", ""}));
    // The 998 is the width StrategyColumnWidth gives for seven strategies.
    EXPECT_EQ(summary.ColumnWidths, std::vector<int>({1800, 998, 998, 998, 998, 998, 998, 998}));
    EXPECT_EQ(summary.ColumnAlignments[1], Alignment::Centre);
    EXPECT_EQ(summary.HeadingRowHeight, 800);
    EXPECT_EQ(summary.LeastRowHeight, 500);
    EXPECT_TRUE(summary.Bold);
    EXPECT_EQ(summary.FixedRows, 1);
    EXPECT_EQ(summary.FixedCols, 1);

    const ResultTable& tactics = tables.PtacticGrid;
    EXPECT_EQ(tactics.ColumnWidths, std::vector<int>({2000, 6815}));
    EXPECT_EQ(tactics.FixedRows, 0);
    EXPECT_FALSE(tactics.Bold);
    // One row a strategy and no heading row. Every tactic's name is preceded by two blanks, and
    // the strategy that did not run has an empty text.
    EXPECT_EQ(Column(tactics, 1),
              std::vector<std::string>({"  Pre only", "  Pre only  Post only", "  Pre only  Pre and post  Post only",
                                        "  Post only", "  Pre only  Post only  Pre and post", "", "  Pre and post"}));
    EXPECT_EQ(tactics.TextMatrix(3, 0), "Grower");

    const ResultTable& management = tables.StrategiesGrid;
    EXPECT_EQ(Column(management, 0), std::vector<std::string>({"% of Field", "Pre only", "Post only", "Pre and post"}));
    // A cell is filled only where the strategy uses the tactic: Grower, which has "Post only" in
    // the tactic grid, is empty here.
    EXPECT_EQ(Row(management, 1), std::vector<std::string>({"Pre only", "100.00    ", "60.00    ", "50.00    ", "",
                                                            "30.00    ", "", ""}));
    EXPECT_EQ(management.ColumnAlignments[0], Alignment::LeftCentre);
    EXPECT_EQ(management.ColumnAlignments[1], Alignment::General);

    const ResultTable& weeds = tables.WeedGrid;
    EXPECT_EQ(Column(weeds, 0), std::vector<std::string>({"Density\r\n(plants/m2)", "Velvetleaf", "Giant foxtail"}));
    // A strategy that ran with no weeds left shows 0.00; one that did not run shows nothing.
    EXPECT_EQ(Row(weeds, 2), std::vector<std::string>({"Giant foxtail", "2.00    ", "1.00    ", "1.25    ", "3.00    ",
                                                       "4.00    ", "", "0.00    "}));
}

TEST_F(ResultTablesTest, PressureScenarioShowsClassNamesAndTheNumberOfAnUnknownClass) {
    Load({false, false, false});
    const std::vector<modResultMap::ShownStrategy> shown = modResultMap::ShownStrategies(Workspace());
    ASSERT_EQ(shown.size(), 5u) << "no MU nor GR";
    const modResultTables::ResultTables tables = FillResultTables(Workspace(), shown);
    EXPECT_EQ(Row(tables.ResultsGrid, 0),
              std::vector<std::string>({"", "Uniform", "Ultimate", "Patch Spraying One Tactic",
                                        "Patch Spraying Two Tactics", "Uniform Patch Tactic"}));
    // Five strategies share the 6985 units, 1397 each.
    EXPECT_EQ(tables.ResultsGrid.ColumnWidths[1], 1397);
    // Escapes 3.25 is class 3, 2 class 2, 7 beyond the five classes.
    EXPECT_EQ(Row(tables.ResultsGrid, 6),
              std::vector<std::string>({"Weed Escapes\r\n(pressure)", "High", "Moderate", "Low", "", "7"}));
    EXPECT_EQ(Row(tables.WeedGrid, 0)[0], "Pressure");
    EXPECT_EQ(Row(tables.WeedGrid, 1), std::vector<std::string>({"Velvetleaf", "Low", "No Weeds", "No Weeds", "", "High"}));
    // The density test has 2.00, 1.00, 4.00 and 0.00 in these strategies' cells, which here read
    // Moderate, Low, Very High and No Weeds.
    EXPECT_EQ(Row(tables.WeedGrid, 2), std::vector<std::string>({"Giant foxtail", "Moderate", "Low", "Very High", "",
                                                                 "No Weeds"}));
    // The strategies not shown find no column; their tactics still get their rows.
    EXPECT_EQ(Row(tables.StrategiesGrid, 3),
              std::vector<std::string>({"Pre and post", "", "", "30.00    ", "", "100.00    "}));
    // One row for each strategy shown, so the tactic grid shrinks with the list passed in.
    EXPECT_EQ(tables.PtacticGrid.Rows(), 5);
}

TEST_F(ResultTablesTest, LabelsFollowTheSelectedModelAndTacticsOfOneNameShareARow) {
    Load();
    Workspace().ModelRows[0].WdUserUnit = "plants/ft2";
    Workspace().TacticTable[1].Tactic = "Pre only";  // T02 now has T01's name
    const modResultTables::ResultTables tables = FillResultTables(Workspace(), modResultMap::ShownStrategies(Workspace()));
    EXPECT_EQ(tables.SummaryRowLabels[5], "Weed Escapes\r\n(plants/ft2)");
    EXPECT_EQ(tables.WeedGrid.TextMatrix(0, 0), "Density\r\n(plants/ft2)");
    // Three tactics with two names between them make two rows under the heading.
    EXPECT_EQ(Column(tables.StrategiesGrid, 0), std::vector<std::string>({"% of Field", "Pre only", "Pre and post"}));
    // Ultimate's 60.00 for the first tactic gives way to the 40.00 of the second; the two are not
    // added up to 100.00.
    EXPECT_EQ(tables.StrategiesGrid.TextMatrix(1, 2), "40.00    ") << "the later row overwrites";

    // A model without a unit leaves the parentheses empty and keeps the rest of the label. The
    // tables hold copies of the texts, so they have to be filled again to show the change.
    Workspace().ModelRows[0].WdUserUnit = db::Value();
    EXPECT_EQ(FillResultTables(Workspace(), modResultMap::ShownStrategies(Workspace())).SummaryRowLabels[5], "Weed Escapes\r\n()");
}

}  // namespace
