#pragma once
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/db/db.h"
#include "tessaryn/workspace/CancelToken.h"

// What the model's units share during one run; the orchestrator (SetUp_ScenarioAndTactics)
// makes it and passes it to every unit.
namespace SetUp_ScenarioAndTactics {

// The tactic id of No Control, the first PTactic row: no treatment at all.
inline constexpr const char* kNoControl = "AAAANO";

// What the steps of one run share. It lives for one call of RunTessaryn; on every exit the run
// commits the step transactions and releases every connection and record set (Release), so no
// database file stays open after the call. Later steps add their own record sets and lists here.
struct RunState {
    explicit RunState(const CancelToken& cancel);
    ~RunState();
    RunState(const RunState&) = delete;
    RunState& operator=(const RunState&) = delete;

    const CancelToken& Cancel;                // the progress window's Cancel
    std::filesystem::path DataFolder;         // "data" under the program folder
    std::filesystem::path ScenarioDatabase;   // the run's scenario database, as RunTessaryn was given it

    db::Connection ScenarioConnection;  // ScenarioDatabase, from step 3
    db::Connection ModelConnection;     // TessarynModel.mdb, from step 3

    // Labels of the error report: the running procedure, the table it opened (" " when none)
    // and the last statement with its values (or "Open Table <name>", or a note).
    std::string CurrentRoutine = "Run Tessaryn";
    std::string CurrentTable = " ";
    std::string LastSql = " ";

    // Set-up flags of the general database's Setup row (-1 true, 0 false).
    int16_t DoPatchSpraying = 0;
    int16_t DoUniformPatch = 0;
    int16_t Debug = 0;
    int16_t RunWithInterface = 0;

    db::Recordset ScenarioRecord;  // the UserScenario row, as stored before the run
    // Grower management in effect: the stored DoGrMgt, turned False by ReadGrowerManagement when
    // a unit has no grower tactic among the simulated ones. Later steps read this, not the row.
    bool DoGrMgt = false;
    db::Recordset CropBiology;           // the crop's Cbio row
    db::Recordset SimulationTacticList;  // SimulationTactics, No Control first

    // The field's weed species and populations (step 12), read by the simulation and the
    // decision step.
    db::Recordset PressureClasses;        // Cload in table order, for the class look-ups
    db::Recordset FieldSpecies;           // weedid, weedname, weednameabb, ci; ascending weedid
    db::Recordset WeedPopulationList;     // the distinct weedpopid, ascending as text
    std::vector<std::string> SpeciesIds;  // the field's weed ids in FieldSpecies order
    std::string SpeciesColumnList;        // the same ids as quoted column names joined by ", "

    // Starts a procedure: CurrentRoutine takes its label, CurrentTable and LastSql " ".
    void Enter(const std::string& routine);
    bool Aborted() const { return Cancel.AbortRun; }
    // The weed map gives pressure classes ("P"), not densities ("D"): WeedMeasure of the scenario.
    bool PressureMeasure() const;
    // Notes a warning for the outcome; the run goes on.
    void Warning(const std::string& text);
    std::vector<std::string> Warnings;  // in the order they arose

    // Each step runs in one transaction per open connection. EndStep commits them; a long step
    // may commit part way with EndStep followed by BeginStep.
    void BeginStep();
    void EndStep();
    // Commits what is open (ignoring failures) and closes the record sets and connections.
    void Release() noexcept;

private:
    bool scenarioInTransaction_ = false;
    bool modelInTransaction_ = false;
};

}  // namespace SetUp_ScenarioAndTactics
