/*
 * Fills the state's four reference lists from the model database and finds names in them by id.
 * Each loader hands LoadRows a query, the list with its count, and a function that builds one
 * record from the current row. The lookups never touch the database: they search what the last
 * successful load left in the state.
 */
#include "tessaryn/storage/modReferenceTables.h"

#include "tessaryn/workspace/modWorkspace.h"

namespace modReferenceTables {
namespace {

// The first `count` entries of the list, searched for the id.
template <class Record, class Id, class Name>
std::string Lookup(const std::vector<Record>& list, int16_t count, const std::string& wanted, Id id, Name name) {
    // The bound is worked out from both the list and its separate count. The first match wins, so
    // for a repeated id the query's ORDER BY decides which name is given.
    for (size_t i = 0; i < modWorkspace::CountedEntries(list, count); ++i)
        if (list[i].*id == wanted) return list[i].*name;
    // A caller cannot tell an unknown id from an entry whose name is itself empty.
    return {};
}

}  // namespace

void LoadWeedSpecies(modWorkspace::WorkspaceState& s) {
    LoadRows(s.ModelDbConnection, "SELECT * FROM Wbio ORDER BY Id;", s.WeedSpeciesList, s.WeedSpeciesCount,
             [](const db::Recordset& rs) {
                 return WeedSpeciesRecord{rs.GetText("WeedName"), rs.GetText("WeedId"), rs.GetText("WeedNameAbb")};
             });
}

void LoadPressureClasses(modWorkspace::WorkspaceState& s) {
    LoadRows(s.ModelDbConnection, "SELECT * FROM Cload ORDER BY PressureId;", s.PressureClassList,
             s.PressureClassCount, [](const db::Recordset& rs) {
                 // The values fill the record's fields by position, so their order here must
                 // follow the order of the fields in PressureClassRecord.
                 return PressureClassRecord{rs.GetText("PressureName"), rs.GetText("pressureid"),
                                            rs.GetText("pressureAbb"), rs.GetDouble("Cload"),
                                            rs.GetDouble("HighClassValue")};
             });
}

void LoadDecisionTypes(modWorkspace::WorkspaceState& s) {
    LoadRows(s.ModelDbConnection, "SELECT * FROM DecisionTypes ORDER BY Id;", s.DecisionTypeList,
             s.DecisionTypeCount,
             [](const db::Recordset& rs) { return DecisionTypeRecord{rs.GetText("TypeName"), rs.GetText("TypeId")}; });
}

void LoadTactics(modWorkspace::WorkspaceState& s) {
    LoadRows(s.ModelDbConnection, "SELECT * FROM Ptactic ORDER BY rowid;", s.TacticTable, s.TacticTableCount,
             [](const db::Recordset& rs) {
                 // The list is replaced whole, so loading again also drops any selection made in
                 // the old one.
                 return TacticRecord{rs.GetInt16("Id"), rs.GetText("TacticId"), rs.GetText("Tactic"), false};
             });
}

std::string GetWeedName(const modWorkspace::WorkspaceState& s, const std::string& WeedId) {
    return Lookup(s.WeedSpeciesList, s.WeedSpeciesCount, WeedId, &WeedSpeciesRecord::WeedId,
                  &WeedSpeciesRecord::WeedName);
}

std::string GetDecisionTypeName(const modWorkspace::WorkspaceState& s, const std::string& TypeId) {
    return Lookup(s.DecisionTypeList, s.DecisionTypeCount, TypeId, &DecisionTypeRecord::TypeId,
                  &DecisionTypeRecord::TypeName);
}

// Searches by the text TacticId, not by the numeric Id that the record also holds.
std::string GetTacticName(const modWorkspace::WorkspaceState& s, const std::string& TacticId) {
    return Lookup(s.TacticTable, s.TacticTableCount, TacticId, &TacticRecord::TacticId, &TacticRecord::Tactic);
}

}  // namespace modReferenceTables
