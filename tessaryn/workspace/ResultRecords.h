#pragma once
#include <cstdint>
#include <string>
#include <vector>

// One row of each result and legend table of the scenario database, as the results window
// reads them after a run (modScenario::LoadScenarioResults fills the lists of the state).

// ResOptimalStrategy: one strategy's economics.
struct StrategyResultRow {
    std::string StrategyID;
    std::string TacticName;
    double TotalCost = 0;
    double HerbCost = 0;
    double HerbAI = 0;
    double PercentYieldLoss = 0;
    double PercentNotTrt = 0;
    double NetGain = 0;
    double Escapes = 0;
    std::string EscapesName;
    double EscapesDensity = 0;
    double EscapesCload = 0;
};

// ResOptimalStrategyTactics: the share of the field a strategy treats with a tactic.
struct StrategyTacticRow {
    std::string StrategyId;
    std::string TacticName;
    std::string TacticId;
    double PctArea = 0;
};

// ResOptimalCaseLegend: the legend class of one case (tactic and weed population) on each
// result map.
struct CaseLegendRow {
    std::string TacticId;
    std::string WeedPopId;
    int16_t TacticName = 0;
    int16_t TotalCost = 0;
    int16_t HerbCost = 0;
    int16_t HerbAI = 0;
    int16_t PercentYieldLoss = 0;
    int16_t NetGain = 0;
    int16_t Escapes = 0;
    int16_t EscapesName = 0;
    int16_t WeedMap = 0;
    // The classes on the species maps, in the order of SpeciesMapNames; -1 for none.
    std::vector<int16_t> Species;
};

// ResOptimalCaseTactics: the tactic a strategy chose for a weed population (and unit or
// sprayer cell case).
struct CaseTacticRow {
    std::string StrategyId;
    std::string WeedPopId;
    std::string TacticId;  // empty when the table holds none
    int16_t MUid = 0;
    int16_t Cell_Type = 0;
};

// ResOptimalStrategyEsc: a strategy's weed escapes per species.
struct StrategyEscapeRow {
    std::string StrategyId;
    // Element i holds the escapes of species ScenarioWeedIds[i]; one element more than there
    // are species, the last 0.
    std::vector<double> Escapes;
};

// A "PA" polygon of UserWeedPolygons: the cell type the patch-spraying strategies gave it.
struct PatchCellRow {
    int16_t CellId = 0;
    int16_t Cell_type = 0;
    std::string WeedPopId;
};

// Legends: one class of a result map.
struct LegendRow {
    int16_t Id = 0;
    std::string Map;
    std::string ClassId;
    double Class_Lower = 0;
    double Class_Upper = 0;
    std::string Class_Label;
    double Class_Value = 0;
    int16_t Class_LegColorNo = 0;  // the colour by its position in LegendColorRows
};

// LegendColors: one legend colour.
struct LegendColorRow {
    int16_t Id = 0;
    std::string LegNo;
    int16_t Red = 0;
    int16_t Blue = 0;
    int16_t Green = 0;
};
