#pragma once
#include <filesystem>
#include <string_view>

#include "platform/db/db.h"

// Scenario database rows for the result readers' tests and for Last Results.
namespace scenariotest {

// The result tables of a small run, as the model run and the legend builder leave them.
inline const char* const kSmallRunResults[] = {
    "INSERT INTO UserScenario VALUES ('3','CORN','P1','P',1,12.5,2,3.25,'H12','2024-05-01',180,2.5,10,15.25,12,0.5,"
    "3.75,'A',-1,0,'Field \"A\" ''east''',4356,10)",
    // Stored out of Id order: read by Id.
    "INSERT INTO ResOptimalStrategy (Id, strategyid, TacticName, Margin, TotalCost, HerbCost, HerbAI, "
    "PercentYieldLoss, PercentNotTrt, NetGain, EscapesDensity, EscapesCload, Escapes, EscapesName) VALUES "
    "(2, 'PA', 'Post only', 1, 20.5, 10.25, 0.5, 1.5, 40, 12.75, 0.2, 0.3, 4, 'SETFA')",
    "INSERT INTO ResOptimalStrategy (Id, strategyid, TacticName, Margin, TotalCost, HerbCost, HerbAI, "
    "PercentYieldLoss, PercentNotTrt, NetGain, EscapesDensity, EscapesCload, Escapes, EscapesName) VALUES "
    "(1, 'UN', 'Pre only', 1, 30, 15, 1, 2, 0, 10, 0.1, 0.2, 3, 'ABUTH')",
    "INSERT INTO ResOptimalStrategyTactics VALUES ('UN', 'T01', 'Pre only', 100)",
    "INSERT INTO ResOptimalStrategyTactics VALUES ('PA', 'T02', 'Post only', 60)",
    "CREATE TABLE ResOptimalCaseLegend (TacticId TEXT, WeedPopId TEXT, TacticName INTEGER, NetGain INTEGER, "
    "TotalCost INTEGER, HerbCost INTEGER, HerbAI INTEGER, PercentYieldLoss INTEGER, Escapes INTEGER, "
    "EscapesName INTEGER, ABUTH INTEGER, SETFA INTEGER, WeedMap INTEGER)",
    "INSERT INTO ResOptimalCaseLegend VALUES ('T01', '1', 1, 2, 3, 4, 5, 6, 7, 8, 9, NULL, 10)",
    "INSERT INTO ResOptimalCaseLegend VALUES ('T02', '1,2', 11, 12, 13, 14, 15, 16, 17, 18, NULL, 19, 20)",
    "INSERT INTO ResOptimalCaseTactics VALUES ('UN', '1', 'T01', 1, 1, 0)",
    "INSERT INTO ResOptimalCaseTactics VALUES ('PA', '1,2', NULL, 0.5, 2, 3)",
    "ALTER TABLE ResOptimalStrategyEsc ADD COLUMN ABUTH REAL",
    "ALTER TABLE ResOptimalStrategyEsc ADD COLUMN SETFA REAL",
    "ALTER TABLE ResOptimalStrategyEsc ADD COLUMN CHEAL REAL",
    "INSERT INTO ResOptimalStrategyEsc VALUES ('UN', 1.5, 2.5, 3.5)",
    "INSERT INTO ResOptimalStrategyEsc VALUES ('PA', 0, 0.25, 1)",
    // The "PA" rows by CellId; the others are not read.
    "INSERT INTO UserWeedPolygons VALUES ('PA', 1, 0.5, 1, 15, '1,2', 2)",
    "INSERT INTO UserWeedPolygons VALUES ('UX', 1, 1, 1, 9, '1', 7)",
    "INSERT INTO UserWeedPolygons VALUES ('PA', 2, 0.25, 1, 9, '1', 1)",
    "INSERT INTO UserWeedPolygons VALUES ('PA', 3, 0.25, 1, 15, '1', 3)",
    "INSERT INTO Legends VALUES (1, 'NetGain', 1, -5, 0, 'below 0', -2.5, 16)",
    "INSERT INTO Legends VALUES (2, 'NetGain', 2, 0, 5, '0 to 5', 2.5, 1)",
};

// A scenario database of the small run's scenario and results at database, made from the
// scenario template beside it.
inline void WriteSmallRunDatabase(const std::filesystem::path& database) {
    std::filesystem::copy_file(database.parent_path() / "TessarynScenarioTemplate.mdb", database);
    db::Connection connection;
    connection.Open(database);
    for (const char* sql : kSmallRunResults) connection.Execute(sql);
}

// The small run's results written into a run's database that holds its own scenario row, as the
// model run leaves them.
inline void WriteSmallRunResults(const std::filesystem::path& database) {
    db::Connection connection;
    connection.Open(database);
    for (const char* sql : kSmallRunResults)
        if (!std::string_view(sql).starts_with("INSERT INTO UserScenario")) connection.Execute(sql);
}

}  // namespace scenariotest
