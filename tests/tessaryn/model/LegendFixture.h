#pragma once
#include <QLocale>
#include <filesystem>
#include <string>
#include <vector>

#include "tessaryn/model/SetUp_ScenarioAndTactics.h"

// What the legend builder finds at the end of a model run, written straight into the fixture's
// scenario database: the case results of the simulation (ResTacticWeedPop with its species
// columns) and the rows the strategies chose (ResOptimalCaseTactics). Used by the legend tests
// and the legend benchmark (no test framework here).
namespace legendfixture {

// One tactic on one weed population: a row of ResTacticWeedPop.
struct Case {
    std::string Tacticid, weedpopid, TacticName;
    double Margin = 0, TotalCost = 0, HerbCost = 0, HerbAI = 0, PercentYieldLoss = 0, Escapes = 0;
    std::string EscapesName;
    double NetGain = 0;
    std::vector<double> Species;  // one value per species column, in FieldSpecies order
};

// A strategy's choice for a piece of the field: a row of ResOptimalCaseTactics.
struct CaseTactic {
    std::string strategyid, weedpopid, tacticid;  // an empty tacticid is written as Null
    double per_fld = 0;
};

// Adds one DECIMAL (10,2) column per species to ResTacticWeedPop, as the simulation does, and
// writes the cases and the strategies' rows in one transaction.
void WriteCases(const std::filesystem::path& scenarioDatabase, const std::vector<std::string>& species,
                const std::vector<Case>& cases, const std::vector<CaseTactic>& chosen);

// Opens the run on the program folder's databases as the decision step leaves them for the
// legend builder: both connections inside the step's transactions, the scenario row, and the
// field's species (the given weed ids of the working model's Wbio, in weedid order).
void OpenRun(SetUp_ScenarioAndTactics::RunState& run, const std::vector<std::string>& species);

// Pins the user's number settings, which the legend labels follow, while it lives.
class ScopedUserLocale {
public:
    explicit ScopedUserLocale(const QLocale& locale) { QLocale::setDefault(locale); }
    ~ScopedUserLocale() { QLocale::setDefault(old_); }
    ScopedUserLocale(const ScopedUserLocale&) = delete;
    ScopedUserLocale& operator=(const ScopedUserLocale&) = delete;

private:
    QLocale old_;
};

}  // namespace legendfixture
