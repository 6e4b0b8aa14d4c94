/*
 * Runs the model from set-up to decision and turns the way it ended into a ModelRunOutcome.
 * RunTessaryn owns the RunState and hands it to RunSteps, whose order is fixed because later steps
 * read what earlier ones left: feasible treatments are priced, the chosen tactics copied, and
 * those with priced treatments become the simulated tactics. The scenario database supplies the
 * user's choices, while the working tables of the set-up steps are filled in the model database.
 * These set-up steps do not test Cancel themselves; RunSteps does so between them.
 */
#include "tessaryn/model/SetUp_ScenarioAndTactics.h"

#include <chrono>

#include "platform/forms/EventQueue.h"
#include "platform/forms/Numbers.h"
#include "tessaryn/model/Database_Actions.h"
#include "tessaryn/model/Decision_Algorithms.h"
#include "tessaryn/model/SetUp_WeedPopulations.h"
#include "tessaryn/model/Simulation_Model.h"
#include "tessaryn/storage/modDatabase.h"

namespace SetUp_ScenarioAndTactics {
namespace {

using namespace Database_Actions;

// The tables the weed-population and simulation steps leave in the scenario database.
const char* const kTemporaryTables[] = {"ModelResTacticWeedPopDen", "ModelSpeciesField", "ModelSpeciesPatchDensity",
                                        "ModelSpeciesWeedPopulations", "ModelWeedPopulations"};

// Costs are fixed point with four decimals: every partial sum is stored rounded.
double Currency(double value) { return forms::RoundHalfEven(value, 4); }

// Amounts of active ingredient are single precision.
float SingleSum(float sum, double addend) { return static_cast<float>(static_cast<double>(sum) + addend); }

// Going through a day count carries the date over month and year ends: 25 May plus 10 days gives 4
// June.
db::Value DateAfter(std::chrono::year_month_day date, long days) {
    return db::Value(std::chrono::year_month_day(std::chrono::sys_days(date) + std::chrono::days(days)));
}

// Runs one step in its transactions. Whatever the step throws becomes the failure of the run:
// the model's own failures as they are, any other error as the report of the step's labels.
// A commit that fails (a full disk) is the step's failure too, so the run never goes on as if
// the step's rows were there.
template <typename Step>
void RunStep(RunState& run, Step step) {
    // Stands outside the try, so a failed BEGIN is not turned into a ModelFailure and reaches
    // RunTessaryn as a Reported outcome.
    run.BeginStep();
    try {
        step();
        run.EndStep();
    } catch (const ModelFailure&) {
        throw;
    } catch (...) {
        // The report has to be made inside the handler, while the error is still current and the
        // labels in run still name the procedure that failed.
        throw ModelFailure(ReportCurrentError(run));
    }
}

// A cancelled run returns normally from here, so its outcome is Ok. The steps already finished
// stay committed, and because the return comes before the last line, the temporary tables stay
// too.
void RunSteps(RunState& run) {
    RunStep(run, [&] { ProgramSetUp(run); });
    if (run.Aborted()) return;
    RunStep(run, [&] {
        // BeginStep has already run when these connections open, so this step has no transaction
        // on them; the first ones begin with ReadScenario.
        MakeConnection(run, run.DataFolder / modDatabase::ModelDatabaseName, run.ModelConnection);
        MakeConnection(run, run.ScenarioDatabase, run.ScenarioConnection);
    });
    // Declared outside the steps because CalculateTreatmentCosts opens the set and
    // SetUpSimulationTactics closes it. On an early return or an exception it is destroyed here,
    // before RunTessaryn closes the connections.
    db::Recordset feasibleTreatments;
    db::Recordset treatmentEvents;
    RunStep(run, [&] { ReadScenario(run); });
    if (run.Aborted()) return;
    RunStep(run, [&] { AddBiologicalEvents(run); });
    if (run.Aborted()) return;
    RunStep(run, [&] { IdentifyFeasibleTreatments(run); });
    if (run.Aborted()) return;
    RunStep(run, [&] { CalculateTreatmentCosts(run, feasibleTreatments); });
    if (run.Aborted()) return;
    RunStep(run, [&] { ReadUserTactics(run); });
    if (run.Aborted()) return;
    RunStep(run, [&] { SetUpSimulationTactics(run, feasibleTreatments, treatmentEvents); });
    if (run.Aborted()) return;
    // The driver's own test of the stored flag: a value that is no Yes/No is a top-level error.
    const db::Value& doGrMgt = run.ScenarioRecord.Field("DoGrMgt");
    // A Null flag counts as False. The test is made outside RunStep, so an error in it ends the
    // run as Reported instead of Failed.
    run.DoGrMgt = !doGrMgt.IsNull() && doGrMgt.AsBool("DoGrMgt");
    if (run.DoGrMgt) RunStep(run, [&] { ReadGrowerManagement(run); });
    if (run.Aborted()) return;
    RunStep(run, [&] { SetUp_WeedPopulations::DoWeedPopulations(run); });
    if (run.Aborted()) return;
    RunStep(run, [&] { Simulation_Model::RunSimulationModel(run); });
    RunStep(run, [&] { Decision_Algorithms::RunDecisionModel(run); });
    if (run.Aborted()) return;
    // A nonzero Debug in the Setup row keeps the intermediate tables for inspection.
    if (run.Debug == 0) DropTemporaryTables(run);
}

}  // namespace

// Works without RunStep because the results are complete by now: a database error here is
// swallowed and leaves the outcome Ok. If it strikes before EndStep has finished, Release commits
// what is still open.
void DropTemporaryTables(RunState& run) {
    try {
        run.BeginStep();
        for (const char* table : kTemporaryTables) DropIgnoringFailure(run, run.ScenarioConnection, table);
        run.EndStep();
    } catch (const db::Error&) {
    }
}

ModelRunOutcome RunTessaryn(const CancelToken& cancel, const std::filesystem::path& scenarioDatabase) {
    RunState run(cancel);
    run.ScenarioDatabase = scenarioDatabase;
    ModelRunOutcome outcome;
    try {
        RunSteps(run);
    } catch (const ModelFailure& failure) {
        outcome = {ModelRunOutcome::Kind::Failed, failure.text()};
    } catch (...) {
        outcome = {ModelRunOutcome::Kind::Reported, ReportCurrentError(run)};
    }
    // Comes after the handlers, which still need the run's labels for the report. Release leaves
    // Warnings alone, so they can be moved out afterwards, whether the run succeeded or failed.
    run.Release();
    outcome.warnings = std::move(run.Warnings);
    return outcome;
}

// Uses a connection of its own to the general database, which ends with the procedure. It must
// come first: the copies below have to be in place before RunSteps opens the model and scenario
// databases.
void ProgramSetUp(RunState& run) {
    run.Enter("Program Set Up");
    db::Connection general;
    MakeConnection(run, run.DataFolder / modDatabase::GeneralDatabaseName, general);
    db::Recordset setup = OpenTable(run, general, "SetUp");
    if (setup.IsEOF()) Fail("No interface: Could not find model information");
    run.DoPatchSpraying = setup.GetInt16("DoPatchSpraying");
    run.DoUniformPatch = setup.GetInt16("DoUniformPatch");
    run.Debug = setup.GetInt16("Debug");
    run.RunWithInterface = setup.GetInt16("RunWithInterface");
    if (run.RunWithInterface == 0) {
        // The run works on copies of the databases Setup names instead of the shell's.
        run.LastSql = "Copying database files";
        // Setup holds the names without extension: a ModelMDB of "Demo" copies Demo.mdb from the
        // data folder over the working model database.
        db::CopyDatabase(run.DataFolder / (setup.GetText("ModelMDB") + ".mdb"),
                         run.DataFolder / modDatabase::ModelDatabaseName);
        db::CopyDatabase(run.DataFolder / (setup.GetText("ScenarioMDB") + ".mdb"), run.ScenarioDatabase);
    }
}

void ReadScenario(RunState& run) {
    run.Enter("Read Scenario");
    run.ScenarioRecord = OpenTable(run, run.ScenarioConnection, "UserScenario");
    if (run.ScenarioRecord.IsEOF()) Fail("No Scenario information found.");
}

// Takes the first Cbio row as the crop and writes six events, dated by their days after planting.
// With planting on 1 May and an emerge of 10, PLANTG gets day 0 and 1 May, EMERGE day 10 and 11
// May.
void AddBiologicalEvents(RunState& run) {
    run.Enter("Crop Biology and Add BIological Events");
    run.CropBiology = Query(run, run.ModelConnection, "SELECT * FROM Cbio ORDER BY rowid;");
    if (run.CropBiology.IsEOF()) Fail(" Crop not found.");
    const std::chrono::year_month_day planting = run.ScenarioRecord.GetDate("PlantingDate");
    const struct {
        const char* event;
        const char* days;  // the Cbio column, or none for planting
    } events[] = {{"PLANTG", nullptr}, {"EMERGE", "emerge"}, {"CANOPY", "CANOPY"},
                  {"COHRT2", "compete"}, {"ROWSCL", "endrow"}, {"HARVST", "Harvest"}};
    run.CurrentTable = "SimulationBiologicalEvents";
    for (const auto& e : events) {
        const long days = e.days ? run.CropBiology.GetInt32(e.days) : 0;
        Execute(run, run.ModelConnection,
                "INSERT INTO SimulationBiologicalEvents (EventDate, EventDAP, Event, EventTrtid) VALUES (?, ?, ?, ?);",
                {DateAfter(planting, days), days, e.event, "CrpBio"});
    }
}

void IdentifyFeasibleTreatments(RunState& run) {
    run.Enter("Identify Feasible Treatments ");
    // Treatments that need no resistant hybrid are always allowed; the scenario's hybrid adds its
    // own unless it is Null. The same list gives the number of placeholders and their values, so
    // the two cannot differ.
    db::Params allowed = {"NotHerbRes"};
    const db::Value& hybrid = run.ScenarioRecord.Field("CropHybridId");
    if (!hybrid.IsNull()) allowed.push_back(hybrid);
    Execute(run, run.ModelConnection,
            std::string("INSERT INTO SimulationFeasibleTreatments(treatment, trtid, reshybrid, soilAct) "
                        "SELECT treatment, trtid, reshybrid, soilAct FROM Ptreatments WHERE reshybrid IN (") +
                Placeholders(allowed.size()) + ") ORDER BY rowid;",
            allowed);
}

// Prices each feasible treatment per row and stores the sums in it. Example: an operation of 5.25,
// a herbicide at rate 1.5 and cost 8.40, and an SpVol adjuvant at rate 0.25 and cost 2 with a
// spray volume of 20 give 5.25 + 12.60 + 10 = 27.85 as TotalCost. HerbCost is 12.60, since
// operations and adjuvants count in the total alone.
void CalculateTreatmentCosts(RunState& run, db::Recordset& feasibleTreatments) {
    run.Enter("Calculate Treatment Costs");
    // The scenario's application costs must be in MechanicalOperations before the loop, whose
    // first query reads them back as mo.cost.
    for (const auto& [field, mechid] : {std::pair{"POSTCost", "POSTA"}, {"PRECost", "SAPRE"}, {"PPICost", "SAPPI"}})
        Execute(run, run.ModelConnection, "UPDATE MechanicalOperations SET Cost = ? WHERE MECHID = ?;",
                {run.ScenarioRecord.Field(field), mechid});
    // Kept as stored and turned into a number only for an SpVol adjuvant, so a bad value does no
    // harm where no treatment has one.
    const db::Value sprayVolume = run.ScenarioRecord.Field("POSTSprayRate");

    feasibleTreatments = OpenTable(run, run.ModelConnection, "SimulationFeasibleTreatments", true);
    if (feasibleTreatments.IsEOF()) Fail("There are no feasible treatments to evaluate.");
    for (; !feasibleTreatments.IsEOF(); feasibleTreatments.MoveNext()) {
        // A Cancel that arrives during this loop takes effect after the last treatment, when
        // RunSteps tests it.
        forms::DoEventsThrottled();
        double total = 0, herbicides = 0;
        float activeIngredient = 0;
        const std::string trtid = feasibleTreatments.GetText("trtid");

        db::Recordset operations = Query(run, run.ModelConnection,
                                         "SELECT ptm.mechid, mo.mechname, mo.cost FROM PtrtmntMech AS ptm, "
                                         "MechanicalOperations AS mo WHERE ptm.mechid = mo.mechid AND ptm.trtid = ?;",
                                         {trtid});
        // Rounding after every addition is part of the result: two costs of 0.00004 leave the
        // total at 0, whereas rounding their sum once would give 0.0001.
        for (; !operations.IsEOF(); operations.MoveNext()) total = Currency(total + operations.GetDouble("cost"));

        db::Recordset herbs = Query(run, run.ModelConnection,
                                    "SELECT Hb.Herbid, Hb.HerbCost, Hb.AI, Pth.trtid, Pth.rate FROM Herbicides AS Hb, "
                                    "PtrtmntHerb AS Pth WHERE Pth.Herbid = Hb.herbid AND Pth.trtid = ?;",
                                    {trtid});
        for (; !herbs.IsEOF(); herbs.MoveNext()) {
            // The rate is narrowed to single precision first and the product is then taken in
            // double, so changing either type can shift the last stored decimals.
            const double rate = static_cast<float>(herbs.GetDouble("rate"));
            total = Currency(total + rate * herbs.GetDouble("HerbCost"));
            herbicides = Currency(herbicides + rate * herbs.GetDouble("HerbCost"));
            activeIngredient = SingleSum(activeIngredient, rate * herbs.GetDouble("AI"));
        }

        db::Recordset adjuvants = Query(run, run.ModelConnection,
                                        "SELECT Adj.AdjCost, Pta.Trtid, Pta.Adjid, Pta.RateCalc, Pta.Rate FROM "
                                        "Adjuvants AS Adj, PtrtmntAdj AS Pta WHERE Pta.adjid = Adj.adjid AND Pta.trtid = ?;",
                                        {trtid});
        for (; !adjuvants.IsEOF(); adjuvants.MoveNext()) {
            const double rate = static_cast<float>(adjuvants.GetDouble("Rate"));
            const db::Value& rateCalc = adjuvants.Field("RateCalc");
            // A Null or unknown RateCalc falls through to the warning: the adjuvant adds nothing
            // to the total, and the treatment is still priced and stored.
            const std::string how = rateCalc.IsNull() ? std::string() : rateCalc.AsText();
            if (how == "Area_")
                total = Currency(total + rate * adjuvants.GetDouble("AdjCost"));
            else if (how == "SpVol")
                total = Currency(total + sprayVolume.AsDouble("POSTSprayRate") * (rate * adjuvants.GetDouble("AdjCost")));
            else
                run.Warning("Don't know how to calculate cost of an adjuvant of " + trtid);
        }

        // Addresses the row by rowid, so rows that share a trtid are each updated on their own.
        Execute(run, run.ModelConnection,
                "UPDATE SimulationFeasibleTreatments SET TotalCost = ?, HerbCost = ?, TotalAI = ? WHERE rowid = ?;",
                {total, herbicides, SingleValue(activeIngredient), feasibleTreatments.Field("rowid")});
    }
}

// Copies the chosen tactics and their treatments from the model's own tables into the working
// ones. The choice lies in another database, so the ids are carried across one by one as
// parameters.
void ReadUserTactics(RunState& run) {
    run.Enter("Read User Tactics Treatments ");
    // Grouping gives a tactic listed several times just once, so its rows are not copied twice.
    db::Recordset chosen = Query(run, run.ScenarioConnection,
                                 "SELECT tacticid FROM UserPtacticList GROUP BY tacticid ORDER BY tacticid;");
    if (chosen.IsEOF()) Fail("No tactics to simulate.");
    for (; !chosen.IsEOF(); chosen.MoveNext()) {
        forms::DoEventsThrottled();
        const db::Value& tacticid = chosen.Field("tacticid");
        Execute(run, run.ModelConnection,
                "INSERT INTO SimulationUserTactics(tacticid, tactic) SELECT tacticid, tactic FROM PTactic "
                "WHERE tacticid = ? ORDER BY rowid;",
                {tacticid});
        Execute(run, run.ModelConnection,
                "INSERT INTO SimulationUserTacticTreatments(tacticid, trtid, trtDap) SELECT tacticid, trtid, trtDap "
                "FROM PTacticTreatments WHERE tacticid = ? ORDER BY rowid;",
                {tacticid});
    }
}

// Turns the copied tactics into SimulationTactics rows with summed costs, and their treatments
// into dated events. It relies on TotalCost, HerbCost and TotalAI as CalculateTreatmentCosts left
// them.
void SetUpSimulationTactics(RunState& run, db::Recordset& feasibleTreatments, db::Recordset& treatmentEvents) {
    run.Enter("The Tactics To Simulate");
    db::Recordset userTactics = OpenTable(run, run.ModelConnection, "SimulationUserTactics");
    // The chosen list was not empty in ReadUserTactics, but an id without a PTactic row copies
    // nothing, so the table can still be empty here.
    if (userTactics.IsEOF()) Fail("No tactics to simulate.");
    const std::string insertTactic =
        "INSERT INTO SimulationTactics (TacticId, TacticName, TotalCost, HerbCost, HerbAI) VALUES (?, ?, ?, ?, ?);";
    // Inserted before the loop so that No Control is the first row; it has no costs and gets no
    // treatment events.
    Execute(run, run.ModelConnection, insertTactic, {kNoControl, "No Control", 0, 0, 0});
    const std::chrono::year_month_day planting = run.ScenarioRecord.GetDate("PlantingDate");

    for (; !userTactics.IsEOF(); userTactics.MoveNext()) {
        forms::DoEventsThrottled();
        const std::string tacticid = userTactics.GetText("tacticid");
        // No Control is the first simulated tactic already, whatever treatments a model gives it.
        if (tacticid == kNoControl) continue;
        double total = 0, herbicides = 0;
        float activeIngredient = 0;
        // The join keeps just the treatments that passed IdentifyFeasibleTreatments, so a tactic
        // with none of them returns no rows and is not simulated.
        db::Recordset tacticTreatments =
            Query(run, run.ModelConnection,
                  "SELECT PTacticTreatments.tacticid, PTacticTreatments.trtid, PTacticTreatments.trtdap, "
                  "SimulationFeasibleTreatments.soilact FROM PTacticTreatments, SimulationFeasibleTreatments "
                  "WHERE PTacticTreatments.trtid = SimulationFeasibleTreatments.trtid "
                  "AND PTacticTreatments.tacticid = ? ORDER BY PTacticTreatments.rowid, SimulationFeasibleTreatments.rowid;",
                  {tacticid});
        bool simulated = !tacticTreatments.IsEOF();
        for (; !tacticTreatments.IsEOF(); tacticTreatments.MoveNext()) {
            db::Recordset priced = FilterField(run, run.ModelConnection, "SimulationFeasibleTreatments", "trtid",
                                               tacticTreatments.Field("trtid"));
            if (priced.IsEOF()) {
                simulated = false;
                break;
            }
            total = Currency(total + priced.GetDouble("TotalCost"));
            herbicides = Currency(herbicides + priced.GetDouble("HerbCost"));
            activeIngredient = SingleSum(activeIngredient, static_cast<float>(priced.GetDouble("TotalAI")));
        }
        // Leaves before either insert, so a tactic that is dropped has neither a SimulationTactics
        // row nor events; ReadGrowerManagement later detects it by the absent row.
        if (!simulated) continue;

        Execute(run, run.ModelConnection, insertTactic,
                {tacticid, userTactics.Field("tactic"), total, herbicides, SingleValue(activeIngredient)});
        // Second pass over the same rows, now that the tactic is known to be simulated. A soilact
        // of "Y" gives POSTB, and anything else, Null included, gives POSTH. A trtdap of 30 with
        // planting on 1 May dates the event 31 May.
        for (tacticTreatments.MoveFirst(); !tacticTreatments.IsEOF(); tacticTreatments.MoveNext()) {
            const db::Value& soilact = tacticTreatments.Field("soilact");
            const bool soilActive = !soilact.IsNull() && soilact.AsText() == "Y";
            const long dap = tacticTreatments.GetInt32("trtdap");
            Execute(run, run.ModelConnection,
                    "INSERT INTO SimulationTreatmentEvents (EventTacticid, Event, EventTrtid, EventDap, EventDate) "
                    "VALUES (?, ?, ?, ?, ?);",
                    {tacticid, soilActive ? "POSTB" : "POSTH", tacticTreatments.Field("trtid"), dap,
                     DateAfter(planting, dap)});
        }
    }
    // Opened after the loop so that the list holds every tactic inserted above.
    run.SimulationTacticList = OpenTable(run, run.ModelConnection, "SimulationTactics");
    treatmentEvents = OpenTable(run, run.ModelConnection, "SimulationTreatmentEvents");
    feasibleTreatments.Close();
}

// Copies the grower's tactic for each unit and decides whether grower management can be computed.
// It has to follow SetUpSimulationTactics, whose SimulationTactics rows it tests against.
void ReadGrowerManagement(RunState& run) {
    run.Enter("ReadGrowerManagement");
    run.CurrentTable = "UserGrowerMgt";
    db::Recordset units = OpenRecordSet(run, run.ScenarioConnection, "UserGrowerMgt");
    // Without grower rows there is no grower strategy to compute.
    bool everyTacticSimulated = false;
    if (!units.IsEOF()) {
        for (; !units.IsEOF(); units.MoveNext())
            Execute(run, run.ModelConnection, "INSERT INTO SimulationUserGrowerMgt(MUid, tacticid) VALUES (?, ?);",
                    {units.Field("MUID"), units.Field("TacticId")});
        // A single row here is enough to switch grower management off for the whole run: with
        // units on tactics A, B and C, and C left out of the simulation, C's row comes back and
        // DoGrMgt becomes False.
        db::Recordset notSimulated =
            Query(run, run.ModelConnection,
                  "SELECT * FROM SimulationUserGrowerMgt WHERE NOT tacticid IN (SELECT tacticid FROM SimulationTactics);");
        everyTacticSimulated = notSimulated.IsEOF();
    }
    run.DoGrMgt = everyTacticSimulated;
    // The stored row says what the run did, so the results read back agree with it.
    Execute(run, run.ScenarioConnection,
            "UPDATE UserScenario SET DoGrMgt = ? WHERE rowid = (SELECT MIN(rowid) FROM UserScenario);",
            {db::YesNo(run.DoGrMgt)});
}

}  // namespace SetUp_ScenarioAndTactics
