/*
 * Builds the state the legend builder starts from: one function fills the scenario database
 * through its own connection and commits, the other opens a run on the model and scenario
 * databases. WriteCases comes first and needs a ResTacticWeedPop without the species columns,
 * since adding a column twice fails.
 */
#include "LegendFixture.h"

#include "platform/db/db.h"
#include "tessaryn/model/Database_Actions.h"

namespace legendfixture {

using Database_Actions::QuoteIdentifier;

void WriteCases(const std::filesystem::path& scenarioDatabase, const std::vector<std::string>& species,
                const std::vector<Case>& cases, const std::vector<CaseTactic>& chosen) {
    db::Connection c;
    c.Open(scenarioDatabase);
    db::Transaction transaction(c);
    std::string columns;
    for (const std::string& weed : species) {
        c.Execute("ALTER TABLE ResTacticWeedPop ADD " + QuoteIdentifier(weed) + " DECIMAL (10,2);");
        columns += ", " + QuoteIdentifier(weed);
    }
    // The 13 named columns are followed by the species columns, so two species give 15
    // placeholders; the values bound below must keep this order.
    const std::string insert =
        "INSERT INTO ResTacticWeedPop (Tacticid, weedpopid, TacticName, Margin, TotalCost, HerbCost, HerbAI, "
        "PercentYieldLoss, Escapes, EscapesCload, EscapesName, EscapesDensity, NetGain" +
        columns + ") VALUES (" + Database_Actions::Placeholders(13 + species.size()) + ");";
    for (const Case& k : cases) {
        // One Escapes value fills three columns: Escapes, EscapesCload and EscapesDensity.
        db::Params values = {k.Tacticid,    k.weedpopid, k.TacticName,       k.Margin,  k.TotalCost,
                             k.HerbCost,    k.HerbAI,    k.PercentYieldLoss, k.Escapes, k.Escapes,
                             k.EscapesName, k.Escapes,   k.NetGain};
        // A case with fewer values than species is padded with 0.0, and surplus values are
        // ignored, so the count bound matches the placeholders.
        for (size_t i = 0; i < species.size(); ++i) values.emplace_back(i < k.Species.size() ? k.Species[i] : 0.0);
        c.Execute(insert, values);
    }
    for (const CaseTactic& t : chosen)
        c.Execute("INSERT INTO ResOptimalCaseTactics (strategyid, weedpopid, tacticid, per_fld) VALUES (?, ?, ?, ?);",
                  {t.strategyid, t.weedpopid, t.tacticid.empty() ? db::Value() : db::Value(t.tacticid), t.per_fld});
    transaction.Commit();
}

void OpenRun(SetUp_ScenarioAndTactics::RunState& run, const std::vector<std::string>& species) {
    Database_Actions::MakeConnection(run, run.DataFolder / "TessarynModel.mdb", run.ModelConnection);
    Database_Actions::MakeConnection(run, run.DataFolder / "TessarynScenario.mdb", run.ScenarioConnection);
    // Both connections must be open before the step begins on them.
    run.BeginStep();
    run.ScenarioRecord = run.ScenarioConnection.OpenRecordset("SELECT * FROM UserScenario ORDER BY rowid;");
    const db::Params ids(species.begin(), species.end());
    // The join drops a species with no cwbio row, and the sort makes the order of the ids passed
    // in irrelevant.
    run.FieldSpecies = run.ModelConnection.OpenRecordset(
        "SELECT w.weedid, w.weedname, w.weednameabb, c.ci FROM Wbio AS w, cwbio AS c "
        "WHERE c.weedid = w.weedid AND w.weedid IN (" +
            Database_Actions::Placeholders(species.size()) + ") ORDER BY w.weedid;",
        ids);
}

}  // namespace legendfixture
