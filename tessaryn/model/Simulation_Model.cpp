/*
 * Plays one season for each weed population under each tactic and stores the surviving weeds, the
 * yield loss and the margin. A population is read into memory once and reused for all tactics; for
 * each tactic the crop and treatment events run in date order, planting sets the plant counts,
 * postemergence treatments reduce them, and the results are written from what is left. Planting is
 * therefore also what resets the counts between two tactics. The result tables must be set up
 * before the first case, because the cases write to species columns and rows made there.
 */
#include "tessaryn/model/Simulation_Model.h"

#include "platform/forms/EventQueue.h"
#include "platform/forms/Numbers.h"
#include "tessaryn/model/Database_Actions.h"
#include "tessaryn/model/SetUp_WeedPopulations.h"
#include "tessaryn/storage/modDatabase.h"

namespace Simulation_Model {
namespace {

using namespace Database_Actions;

// Loads and densities below this count as none.
constexpr float kNoLoad = 0.00001f;

// A number written in a digit pattern, read back: the value rounded as the pattern shows it.
double PatternNumber(double value, const char* pattern) {
    // The pattern sets the decimals kept: 12.346 with ".00" is written as 12.35 and read back as
    // that number. A text that does not read as a number throws instead of passing as 0.
    return forms::ParseNumber(forms::PatternForm(value, pattern)).value();
}

// The text of a field the old statements spliced in: Null gave an empty text.
using modDatabase::DisplayText;

}  // namespace

void RunSimulationModel(RunState& run) {
    run.Enter("SIMULATION MODEL");
    // The tactics are opened first because SetUpResultTables walks them to make a row for each
    // case.
    OpenSimulationTactics(run);
    PopulationSpecies population;
    if (!run.Aborted()) SetUpResultTables(run);
    if (!run.Aborted()) SimulateAllCases(run, population);
}

void OpenSimulationTactics(RunState& run) {
    run.Enter("Set up SimulationTactics");
    run.SimulationTacticList = OpenTable(run, run.ModelConnection, "SimulationTactics");
    if (run.SimulationTacticList.IsEOF()) Fail("No Tactics to Simulate.");
}

// Two populations under three tactics give six cases. During a case SimulationTacticList stays on
// its tactic, and WriteSimulationResults reads the name and costs from that current row, so
// nothing called in the inner loop may move the cursor.
void SimulateAllCases(RunState& run, PopulationSpecies& population) {
    run.Enter("Simulations for tactic and weed population combinations");
    db::Recordset& populations = run.WeedPopulationList;
    db::Recordset& tactics = run.SimulationTacticList;
    for (populations.MoveFirst(); !populations.IsEOF(); populations.MoveNext()) {
        forms::DoEventsThrottled();
        const std::string weedpopid = populations.GetText("weedpopid");
        OpenWeedPopulation(run, weedpopid, population);
        if (run.Aborted()) return;
        for (tactics.MoveFirst(); !tactics.IsEOF(); tactics.MoveNext()) {
            const std::string tacticid = tactics.GetText("TacticId");
            db::Recordset events = BuildEventList(run, tacticid);
            if (run.Aborted()) return;
            SimulateSeason(run, events, population);
            if (run.Aborted()) return;
            WriteSimulationResults(run, population, tacticid, weedpopid);
            if (run.Aborted()) return;
        }
    }
}

// ModelSpeciesField holds one working row per species, not per population. The emerged, CoHort1
// and Weeds values read here are thus whatever the case before left, until planting overwrites
// them; only density belongs to this population.
void OpenWeedPopulation(RunState& run, const std::string& weedpopid, PopulationSpecies& population) {
    run.Enter("Weed Population for a Simulation");
    db::Recordset rows = Query(run, run.ScenarioConnection,
                               "SELECT ModelSpeciesField.*, ModelSpeciesWeedPopulations.density "
                               "FROM ModelSpeciesField, ModelSpeciesWeedPopulations "
                               "WHERE ModelSpeciesField.weedid = ModelSpeciesWeedPopulations.weedid "
                               "AND ModelSpeciesWeedPopulations.weedpopid = ? ORDER BY ModelSpeciesField.weedid;",
                               {weedpopid});
    population.clear();
    for (; !rows.IsEOF(); rows.MoveNext())
        population.push_back({rows.GetText("weedid"), rows.Field("WeedNameabb"), rows.Field("CI"), rows.Field("density"),
                              rows.Field("emerged"), rows.Field("CoHort1"), rows.Field("Weeds")});
}

db::Recordset BuildEventList(RunState& run, const std::string& tacticid) {
    // The comparison Event <> PLANTG is false for planting and true for the rest, and false sorts
    // first, which puts planting ahead on a shared date.
    run.Enter(" Set Up Event List");
    // The union keeps each distinct event once. On a shared date planting comes first, so a
    // treatment on the planting date acts on the emerged plants, and the rest in a fixed order.
    return Query(run, run.ModelConnection,
                 "SELECT Event, EventDate, EventDap, EventTrtid, EventTacticid FROM ("
                 "SELECT Event, EventDate, EventDap, EventTrtid, EventTacticid FROM SimulationBiologicalEvents "
                 "WHERE NOT Event IS NULL "
                 "UNION SELECT Event, EventDate, EventDap, EventTrtid, EventTacticid FROM SimulationTreatmentEvents "
                 "WHERE EventTacticid = ?) "
                 "ORDER BY EventDate, Event <> ?, Event, EventTrtid;",
                 {tacticid, "PLANTG"});
}

void SimulateSeason(RunState& run, db::Recordset& events, PopulationSpecies& population) {
    run.Enter(" Simulate the Season");
    for (; !events.IsEOF(); events.MoveNext()) {
        forms::DoEventsThrottled();
        // A Null event reads as an empty text and, like any code not tested below, passes without
        // effect.
        const std::string event = DisplayText(events.Field("Event"));
        if (event == "PLANTG")
            PlantCrop(run, population);
        else if (event == "POSTH" || event == "POSTB")
            ApplyPostemergenceControl(run, events, population);
        if (run.Aborted()) return;
    }
}

void PlantCrop(RunState& run, PopulationSpecies& population) {
    run.Enter(" Planting ");
    for (SpeciesState& species : population) {
        // The whole density emerges at once. Setting Weeds from it also undoes the kills of the
        // tactic simulated before on the same population.
        species.emerged = species.density;
        species.Weeds = species.emerged;
        species.CoHort1 = species.emerged;
        Execute(run, run.ScenarioConnection, "UPDATE ModelSpeciesField SET emerged = ?, Weeds = ?, CoHort1 = ? WHERE weedid = ?;",
                   {species.emerged, species.Weeds, species.CoHort1, species.weedid});
    }
}

// Each treatment works on what the earlier ones left: efficacies of 0.9 and 0.5 take 100 plants to
// 10 and then to 5. The new count goes into memory, for the next event, and into the table.
void ApplyPostemergenceControl(RunState& run, const db::Recordset& events, PopulationSpecies& population) {
    run.Enter(" POSTEMERGENCE CONTROL");
    // The treatment's efficacies; the first row of a species counts.
    db::Recordset efficacies = Query(run, run.ModelConnection,
                                     "SELECT weedid, efficacy FROM PstEff WHERE trtid = ? ORDER BY rowid;",
                                     {events.Field("EventTrtid")});
    for (SpeciesState& species : population) {
        // A treatment without any efficacy row leaves every species as it was.
        if (efficacies.RecordCount() == 0) break;
        for (efficacies.MoveFirst(); !efficacies.IsEOF(); efficacies.MoveNext())
            if (DisplayText(efficacies.Field("weedid")) == species.weedid) break;
        // The search ran to the end, so this treatment has no efficacy for the species and its
        // plants stay.
        if (efficacies.IsEOF()) continue;
        const double plants = species.Weeds.AsDouble("Weeds");
        species.Weeds = SingleValue(ToSingle(plants - plants * efficacies.GetDouble("efficacy")));
        Execute(run, run.ScenarioConnection, "UPDATE ModelSpeciesField SET Weeds = ? WHERE weedid = ?;", {species.Weeds, species.weedid});
    }
}

// For LINEA the loss is a straight line in the load: ylpar1 0.02, ylpar2 0.01 and a load of 10
// give 0.12, or 12 percent. Any other yltype gives 100 percent for a load that is not 0.
float CalculateYieldLoss(RunState& run, float load) {
    run.Enter(" Calculate Yield Loss");
    const db::Recordset& crop = run.CropBiology;
    float loss = 100;
    if (DisplayText(crop.Field("yltype")) == "LINEA") {
        loss = ToSingle((crop.GetDouble("ylpar1") + crop.GetDouble("ylpar2") * load) * 100);
        // Compared after the multiplication by 100, so maxyl is a percentage, not a fraction.
        const double largest = crop.GetDouble("maxyl");
        if (loss > largest) loss = ToSingle(largest);
        if (loss < kNoLoad) loss = 0;
    }
    // Without weeds there is no loss, even where ylpar1 alone would give one.
    if (load == 0) loss = 0;
    return loss;
}

void SetUpResultTables(RunState& run) {
    run.Enter("Set up tables for the results");
    for (const std::string& weedid : run.SpeciesIds) {
        Execute(run, run.ScenarioConnection, "ALTER TABLE ResTacticWeedPop ADD " + QuoteIdentifier(weedid) + " DECIMAL(10,2);");
        Execute(run, run.ScenarioConnection,
                "ALTER TABLE ModelResTacticWeedPopDen ADD " + QuoteIdentifier(weedid) + " DECIMAL(10,2);");
    }
    db::Recordset& tactics = run.SimulationTacticList;
    db::Recordset& populations = run.WeedPopulationList;
    // These rows are needed because WriteSimulationResults only updates ModelResTacticWeedPopDen,
    // while it inserts its own row in ResTacticWeedPop. Both cursors end past the last row;
    // SimulateAllCases moves them back.
    for (tactics.MoveFirst(); !tactics.IsEOF(); tactics.MoveNext())
        for (populations.MoveFirst(); !populations.IsEOF(); populations.MoveNext())
            Execute(run, run.ScenarioConnection, "INSERT INTO ModelResTacticWeedPopDen(tacticid, weedpopid) VALUES (?, ?);",
                    {tactics.Field("TacticId"), populations.Field("weedpopid")});
    for (const std::string& weedid : run.SpeciesIds)
        Execute(run, run.ScenarioConnection, "UPDATE ModelResTacticWeedPopDen SET " + QuoteIdentifier(weedid) + " = ?;", {0});
    // Every case updates its rows by tactic and population.
    Execute(run, run.ScenarioConnection,
            "CREATE INDEX IF NOT EXISTS ModelResTacticWeedPopDenCase ON ModelResTacticWeedPopDen (tacticid, weedpopid);");
    Execute(run, run.ScenarioConnection,
            "CREATE INDEX IF NOT EXISTS ResTacticWeedPopCase ON ResTacticWeedPop (Tacticid, weedpopid);");
}

void WriteSimulationResults(RunState& run, const PopulationSpecies& population, const std::string& tacticid,
                            const std::string& weedpopid) {
    run.Enter(" Write results of simulations");
    // The row starts with its keys only; the species columns and then the economics are filled in
    // by the updates below.
    Execute(run, run.ScenarioConnection, "INSERT INTO ResTacticWeedPop(Tacticid, weedpopid) VALUES (?, ?);",
            {tacticid, weedpopid});
    const bool pressure = run.PressureMeasure();
    float load = 0;   // competitive load of the surviving plants
    float total = 0;  // surviving plants of every species
    std::string names;
    for (const SpeciesState& species : population) {
        const float plants = ToSingle(species.Weeds.AsDouble("Weeds"));
        // CI weights the plants by how strongly they compete: 3 plants with CI 2 and 4 with CI 0.5
        // give a load of 8 and a total of 7.
        const float speciesLoad = ToSingle(species.CI.AsDouble("CI") * plants);
        load += speciesLoad;
        total += plants;
        // Each surviving species adds its abbreviation, its class or count, and a slash; the last
        // slash is cut off after the loop.
        if (plants > 0)
            names += DisplayText(species.WeedNameabb) + " " +
                     (pressure ? SetUp_WeedPopulations::CloadToPressureName(run, speciesLoad)
                               : forms::PatternForm(plants, "####0.##")) +
                     "/";
        // ResTacticWeedPop holds the user's measure, a class id or a rounded count, while
        // ModelResTacticWeedPopDen gets the plant count in both cases.
        const double value = pressure ? db::Value(SetUp_WeedPopulations::FindPressureClassId(run, speciesLoad)).AsDouble()
                                      : PatternNumber(plants, ".000");
        const std::string column = QuoteIdentifier(species.weedid);
        Execute(run, run.ScenarioConnection,
                "UPDATE ModelResTacticWeedPopDen SET " + column + " = ? WHERE tacticid = ? AND weedpopid = ?;",
                {DecimalValue(SingleNumber(plants)), tacticid, weedpopid});
        Execute(run, run.ScenarioConnection, "UPDATE ResTacticWeedPop SET " + column + " = ? WHERE tacticid = ? AND weedpopid = ?;",
                {DecimalValue(value), tacticid, weedpopid});
    }
    // The blank at the end is there for the pop_back below to remove.
    if (total < kNoLoad) names = "No Weeds ";
    if (!names.empty()) names.pop_back();

    const float loss = load < kNoLoad ? 0 : ToSingle(PatternNumber(CalculateYieldLoss(run, load), "###.00"));
    // A weed-free yield of 100 with a loss of 12 percent leaves 88; at a price of 2 and a total
    // cost of 30 the margin is 146.
    const float actualYield = ToSingle(run.ScenarioRecord.GetDouble("WeedFreeYield") * (1.0 - loss / 100.0));
    const db::Recordset& tactic = run.SimulationTacticList;
    const double totalCost = tactic.GetDouble("TotalCost");
    const float margin = ToSingle(run.ScenarioRecord.GetDouble("CropSellingPrice") * actualYield - totalCost);
    // Escapes follows the user's measure, the class of the whole load or the plant total.
    // EscapesCload and EscapesDensity store both figures either way.
    const float escapes = pressure ? ToSingle(db::Value(SetUp_WeedPopulations::FindPressureClassId(run, load)).AsDouble())
                                   : ToSingle(PatternNumber(total, ".00"));
    Execute(run, run.ScenarioConnection,
            "UPDATE ResTacticWeedPop SET TacticName = ?, Margin = ?, TotalCost = ?, HerbCost = ?, HerbAi = ?, "
            "PercentYieldLoss = ?, Escapes = ?, EscapesCload = ?, EscapesName = ?, EscapesDensity = ? "
            "WHERE tacticid = ? AND weedpopid = ?;",
            {DisplayText(tactic.Field("TacticName")), SingleValue(margin), totalCost, tactic.GetDouble("HerbCost"),
             tactic.GetDouble("HerbAI"), SingleValue(loss), SingleValue(escapes), SingleValue(load), names,
             PatternNumber(total, "####.00"), tacticid, weedpopid});
}

}  // namespace Simulation_Model
