#pragma once
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "platform/db/db.h"
#include "tessaryn/workspace/modWorkspace.h"

// The model's reference tables (weed species, pressure classes, decision types, tactics): the
// loaders that fill the lists of the state object from the working model database, and the
// lookups of names by id.
namespace modReferenceTables {

// Reads every row of the query on the open connection into `list`, as every loader of the
// reference lists does: the first row must exist (an empty table fails with
// db::kNoCurrentRecord before anything changes), `checkFirstRow` may refuse it, then one record
// per row in the order of the query. A list holds at most 32767 rows (db::kOverflow beyond).
// The list and its count change only when every row has been read; failures throw db::Error.
template <class Record, class MakeRecord>
void LoadRows(const std::shared_ptr<db::Connection>& connection, const std::string& sql, std::vector<Record>& list,
              int16_t& count, MakeRecord makeRecord,
              const std::function<void(const db::Recordset&)>& checkFirstRow = nullptr) {
    if (!connection || !connection->IsOpen()) throw db::Error(db::kCommandFailed, "The connection is not open.");
    db::Recordset rs = connection->OpenRecordset(sql);
    rs.MoveFirst();
    if (checkFirstRow) checkFirstRow(rs);
    std::vector<Record> rows;
    for (; !rs.IsEOF(); rs.MoveNext()) {
        if (rows.size() >= static_cast<size_t>(std::numeric_limits<int16_t>::max())) throw db::Error(db::kOverflow, "Overflow");
        rows.push_back(makeRecord(rs));
    }
    rs.Close();
    list = std::move(rows);
    count = static_cast<int16_t>(list.size());
}

// The loaders read through the state's ModelDbConnection, which their caller has opened, and
// throw db::Error on a failure (table or column missing, no rows, a Null value).
void LoadWeedSpecies(modWorkspace::WorkspaceState& state);      // Wbio by Id into WeedSpeciesList
void LoadPressureClasses(modWorkspace::WorkspaceState& state);  // Cload by PressureId into PressureClassList
void LoadDecisionTypes(modWorkspace::WorkspaceState& state);    // DecisionTypes by Id into DecisionTypeList
void LoadTactics(modWorkspace::WorkspaceState& state);          // PTactic in table order into TacticTable, none selected

// The name of the first entry whose id equals the argument exactly (letter case included, no
// trimming); an empty text when none does.
std::string GetWeedName(const modWorkspace::WorkspaceState& state, const std::string& WeedId);
std::string GetDecisionTypeName(const modWorkspace::WorkspaceState& state, const std::string& TypeId);
std::string GetTacticName(const modWorkspace::WorkspaceState& state, const std::string& TacticId);

}  // namespace modReferenceTables
