/*
 * Turns the weed map of the scenario database into the densities the season simulation works on.
 * The pressure classes are opened, the species with biology are chosen, each patch gets a density
 * per species, and the patches under each polygon are joined into a population that takes the
 * largest of their densities. The order matters, because the species list names the table columns
 * and the densities need both the classes and the ci values. The load look-ups move the cursor of
 * the shared PressureClasses recordset, so its position does not survive a call.
 */
#include "tessaryn/model/SetUp_WeedPopulations.h"

#include <algorithm>
#include <map>
#include <utility>

#include "platform/forms/EventQueue.h"
#include "tessaryn/model/Database_Actions.h"

namespace SetUp_WeedPopulations {
namespace {

using namespace Database_Actions;

// The weed map's marker of a patch without any species.
const char* const kNoWeeds = "NoWds";

// The patch numbers of a population id ("1,3,12") as values of an IN list.
db::Params PatchNumbers(const std::string& weedpopid) {
    // For "1,3,12" the pieces start at 0, 2 and 4. The last find meets no comma, so min gives the
    // length 6, the piece is "12" and start becomes 7, which ends the loop. An empty id gives an
    // empty list.
    db::Params numbers;
    for (size_t start = 0; start < weedpopid.size();) {
        const size_t comma = std::min(weedpopid.find(',', start), weedpopid.size());
        numbers.push_back(std::stol(weedpopid.substr(start, comma - start)));
        start = comma + 1;
    }
    return numbers;
}

// The first class whose HighClassValue is not below the load; the last class for a load above
// every class.
void MoveToClassOf(RunState& run, float load) {
    // Leaves the cursor on the class found, for the caller to read. With HighClassValue 1, 5 and
    // 20 a load of 3 stops on the second row, and a load of 50 on the third, where row == last
    // ends the walk before the cursor runs off the end. The classes have to stand in ascending
    // HighClassValue for the first match to be the right one.
    db::Recordset& classes = run.PressureClasses;
    classes.MoveFirst();
    long last = classes.RecordCount() - 1;
    for (long row = 0; !classes.IsEOF(); classes.MoveNext(), ++row)
        if (classes.GetDouble("HighClassValue") >= load || row == last) return;
}

// The class look-ups keep the caller's label for its error report.
std::string ClassLookUp(RunState& run, float load, const char* field) {
    const std::string caller = run.CurrentRoutine;
    run.Enter("Function to find pressure rating name");
    MoveToClassOf(run, load);
    std::string found = run.PressureClasses.Field(field).AsText(field);
    run.CurrentRoutine = caller;
    return found;
}

}  // namespace

void DoWeedPopulations(RunState& run) {
    run.Enter("Do WeedPopulations");
    ReadCloadTable(run);
    if (run.Aborted()) return;
    SetUpWeedSpecies(run);
    if (run.Aborted()) return;
    CalculateSpeciesPatchDensities(run);
    if (run.Aborted()) return;
    IdentifyWeedPopulations(run);
}

void ReadCloadTable(RunState& run) {
    run.Enter(" Read CI's and Cload Conversion");
    run.PressureClasses = OpenTable(run, run.ModelConnection, "Cload");
    // An empty table stops the run here, so the later look-ups can count on a last class.
    if (run.PressureClasses.IsEOF()) Fail("Table to convert pressure to density was not found.");
}

void SetUpWeedSpecies(RunState& run) {
    run.Enter("Weed Species and Biology");
    // Grouping gives each species id once, however many patches hold it, and the marker of an
    // empty patch is kept out of the ids.
    db::Recordset mapSpecies = Query(run, run.ScenarioConnection,
                                     "SELECT weedid FROM UserWeedsInPatches WHERE patchid > 0 AND weedid <> ? "
                                     "GROUP BY weedid ORDER BY weedid;",
                                     {kNoWeeds});
    if (mapSpecies.IsEOF()) Fail("No Weed Species found in this field.");
    db::Params mapIds;
    for (; !mapSpecies.IsEOF(); mapSpecies.MoveNext()) {
        forms::DoEventsThrottled();
        mapIds.push_back(mapSpecies.Field("weedid"));
    }

    // A species without a wbio or a cwbio row takes no part in the model from here on.
    Execute(run, run.ModelConnection,
            "CREATE TABLE SimulationSpeciesFieldModeldb AS SELECT wbio.*, cwbio.ci FROM wbio, cwbio "
            "WHERE wbio.weedid = cwbio.weedid AND wbio.weedid IN (" + Placeholders(mapIds.size()) + ") "
            "ORDER BY wbio.weedid;",
            mapIds);
    // Notes came in through wbio.* and must go, because every column left here is copied by name
    // into ModelSpeciesField below.
    Execute(run, run.ModelConnection, "ALTER TABLE SimulationSpeciesFieldModeldb DROP COLUMN Notes;");
    run.FieldSpecies = Query(run, run.ModelConnection,
                             "SELECT weedid, weedname, weednameabb, ci FROM SimulationSpeciesFieldModeldb ORDER BY weedid;");
    // Every species of the map lacks biology: the field has no species the model knows.
    if (run.FieldSpecies.IsEOF()) Fail("No Weed Species found in this field.");

    // Both lists are filled in ascending weedid and stay in step; later statements match their
    // columns by that order.
    run.SpeciesIds.clear();
    run.SpeciesColumnList.clear();
    for (; !run.FieldSpecies.IsEOF(); run.FieldSpecies.MoveNext()) {
        run.SpeciesIds.push_back(run.FieldSpecies.GetText("weedid"));
        run.SpeciesColumnList += (run.SpeciesColumnList.empty() ? "" : ", ") + QuoteIdentifier(run.SpeciesIds.back());
    }
    run.FieldSpecies.MoveFirst();

    // Every column of the model's copy goes into the scenario's column of the same name.
    db::Recordset source = OpenTable(run, run.ModelConnection, "SimulationSpeciesFieldModeldb");
    // Names, placeholders and values all follow the field order of source, which is what puts each
    // value in its own column.
    std::string columns;
    for (const std::string& name : source.FieldNames()) columns += (columns.empty() ? "" : ", ") + QuoteIdentifier(name);
    const std::string insert = "INSERT INTO ModelSpeciesField (" + columns + ") VALUES (" +
                               Placeholders(static_cast<size_t>(source.FieldCount())) + ");";
    run.CurrentTable = "ModelSpeciesField";
    for (; !source.IsEOF(); source.MoveNext()) {
        db::Params values;
        for (int i = 0; i < source.FieldCount(); ++i) values.push_back(source.Field(i));
        Execute(run, run.ScenarioConnection, insert, values);
    }
}

void CalculateSpeciesPatchDensities(RunState& run) {
    run.Enter("Calculate Species Patch Densities");
    for (const std::string& weedid : run.SpeciesIds)
        Execute(run, run.ScenarioConnection, "ALTER TABLE ModelSpeciesPatchDensity ADD " + QuoteIdentifier(weedid) + " DECIMAL(10,2);");
    Execute(run, run.ScenarioConnection,
            "INSERT INTO ModelSpeciesPatchDensity(patchid) SELECT patchid FROM UserWeedsInPatches GROUP BY patchid;");
    // A species missing from a patch must read 0, not Null: MAX over patches that are all Null
    // would give the population a Null density.
    for (const std::string& weedid : run.SpeciesIds)
        Execute(run, run.ScenarioConnection, "UPDATE ModelSpeciesPatchDensity SET " + QuoteIdentifier(weedid) + " = ?;", {0});

    const bool pressure = run.PressureMeasure();
    // The join drops map entries of species without biology, which have no column to write to.
    // Within a patch the entries come by rowid, so when a species is listed twice the later one
    // stays.
    db::Recordset entries = Query(run, run.ScenarioConnection,
                                  "SELECT wp.patchid, wp.weedid, wp.weedunits, sf.ci "
                                  "FROM UserWeedsInPatches AS wp, ModelSpeciesField AS sf "
                                  "WHERE wp.weedid = sf.weedid ORDER BY wp.patchid, wp.rowid;");
    for (; !entries.IsEOF(); entries.MoveNext()) {
        const std::string weedid = entries.GetText("weedid");
        if (weedid == kNoWeeds) continue;
        float density;
        if (pressure) {
            // A load of 6 with a ci of 2 gives a density of 3. The simulation multiplies the
            // surviving plants by CI again to get back to a load.
            const float load = PressureToCload(run, entries.GetInt16("weedunits"));
            const double ci = entries.GetDouble("ci");
            // A floating-point division by zero would quietly give infinity, so the error is
            // raised by hand.
            if (ci == 0) throw db::Error(11, "Division by zero");
            density = ToSingle(load / ci);
        } else {
            density = ToSingle(entries.GetDouble("weedunits"));
        }
        Execute(run, run.ScenarioConnection,
                "UPDATE ModelSpeciesPatchDensity SET " + QuoteIdentifier(weedid) + " = ? WHERE patchid = ?;",
                {DecimalValue(SingleNumber(density)), entries.Field("patchid")});
    }
}

// The id is made from patch numbers alone, so polygons over the same patches share one population,
// even across strategies, and it is simulated once.
void IdentifyWeedPopulations(RunState& run) {
    run.Enter("Identify weed populations populations");
    db::Recordset polygons =
        Query(run, run.ScenarioConnection, "SELECT rowid, strategyid, polygonid FROM UserWeedPolygons ORDER BY rowid;");
    // The patches of every polygon in one read, ascending within each polygon: a population id.
    std::map<std::pair<std::string, double>, std::string> populationOf;
    db::Recordset patches = Query(run, run.ScenarioConnection,
                                  "SELECT strategyid, polygonid, patchid FROM UserWeedPolygonPatches "
                                  "ORDER BY strategyid, polygonid, patchid;");
    for (; !patches.IsEOF(); patches.MoveNext()) {
        // The first patch of a polygon creates an empty text to append to. The ascending patchid
        // of the query makes equal sets of patches give equal ids.
        std::string& id = populationOf[{patches.GetText("strategyid"), patches.GetDouble("polygonid")}];
        id += (id.empty() ? "" : ",") + std::to_string(patches.GetInt32("patchid"));
    }

    for (; !polygons.IsEOF(); polygons.MoveNext()) {
        forms::DoEventsThrottled();
        const std::string strategyid = polygons.GetText("strategyid");
        auto found = populationOf.find({strategyid, polygons.GetDouble("polygonid")});
        if (found == populationOf.end())
            Fail("No patches in polygon " + strategyid + " " + polygons.Field("polygonid").AsText());
        Execute(run, run.ScenarioConnection, "UPDATE UserWeedPolygons SET weedpopid = ? WHERE rowid = ?;",
                {found->second, polygons.Field("rowid")});
    }

    run.WeedPopulationList = Query(run, run.ScenarioConnection,
                                   "SELECT weedpopid FROM UserWeedPolygons GROUP BY weedpopid ORDER BY weedpopid;");
    // One MAX per species in the order of SpeciesIds, which is also the order of SpeciesColumnList
    // in the INSERT below.
    std::string maximumList;
    for (const std::string& weedid : run.SpeciesIds)
        maximumList += (maximumList.empty() ? "" : ", ") + std::string("MAX(") + QuoteIdentifier(weedid) + ") AS " +
                       QuoteIdentifier(weedid);
    // Fills values in the order of the placeholders: "1,3" gives the text "1,3" for the id, then 1
    // and 3 for the IN list. Without GROUP BY the aggregates give exactly one row per population.
    const auto populationRow = [&](const std::string& weedpopid, db::Params& values) {
        const db::Params patchNumbers = PatchNumbers(weedpopid);
        values = {weedpopid};
        values.insert(values.end(), patchNumbers.begin(), patchNumbers.end());
        return "SELECT RTRIM(?) AS WeedPopid, " + maximumList + " FROM ModelSpeciesPatchDensity WHERE patchid IN (" +
               Placeholders(patchNumbers.size()) + ");";
    };
    // The first population makes the table (the run needs one: an empty list fails here), the
    // others add their rows.
    db::Params values;
    std::string select = populationRow(run.WeedPopulationList.GetText("weedpopid"), values);
    Execute(run, run.ScenarioConnection, "CREATE TABLE ModelWeedPopulations AS " + select, values);
    for (run.WeedPopulationList.MoveNext(); !run.WeedPopulationList.IsEOF(); run.WeedPopulationList.MoveNext()) {
        forms::DoEventsThrottled();
        select = populationRow(run.WeedPopulationList.GetText("weedpopid"), values);
        Execute(run, run.ScenarioConnection,
                "INSERT INTO ModelWeedPopulations(WeedPopid, " + run.SpeciesColumnList + ") " + select, values);
    }
    run.WeedPopulationList.MoveFirst();

    // Turns the one column per species into one row per population and species, the form
    // OpenWeedPopulation joins with ModelSpeciesField.
    for (const std::string& weedid : run.SpeciesIds)
        Execute(run, run.ScenarioConnection,
                "INSERT INTO ModelSpeciesWeedPopulations(weedpopid, weedid, density) SELECT weedpopid, RTRIM(?) AS weedid, " +
                    QuoteIdentifier(weedid) + " AS density FROM ModelWeedPopulations;",
                {weedid});
}

float PressureToCload(RunState& run, int16_t pressureId) {
    run.Enter("Function to find Cload from Pressure rating/ Convert Pressure to Cload");
    run.LastSql = " In Covert to Cload";
    db::Recordset& classes = run.PressureClasses;
    for (classes.MoveFirst(); !classes.IsEOF(); classes.MoveNext())
        if (classes.GetDouble("pressureid") == pressureId) return ToSingle(classes.GetDouble("Cload"));
    return 0;
}

// The upper limit belongs to its class: with limits 1 and 5 a load of 5 is in the second class. A
// load of 6 gives an empty text here, where FindPressureAbbreviation falls back to the last class.
std::string CloadToPressureName(RunState& run, float load) {
    run.Enter("Function to find pressure rating name from cload");
    db::Recordset& classes = run.PressureClasses;
    for (classes.MoveFirst(); !classes.IsEOF(); classes.MoveNext())
        if (load <= classes.GetDouble("HighClassValue")) return classes.GetText("pressureAbb");
    return "";
}

std::string FindPressureClassId(RunState& run, float load) { return ClassLookUp(run, load, "pressureid"); }

std::string FindPressureAbbreviation(RunState& run, float load) { return ClassLookUp(run, load, "pressureAbb"); }

}  // namespace SetUp_WeedPopulations
