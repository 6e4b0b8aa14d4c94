#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/db/db.h"
#include "tessaryn/model/RunState.h"

// The legend builder: at the end of the decision step it classes the chosen cases on every
// result map of Maps, writes the classes into Legends and each case's class number into
// ResOptimalCaseLegend, which the results window reads back.
namespace Map_Legends {

using SetUp_ScenarioAndTactics::RunState;

// Builds every map on the run's open connections (scenario and working model database), inside
// the step's transactions. A failure raises Database_Actions::ModelFailure with the model's
// error report (the running procedure and its last statement); rows written before it stay.
void MakeMapLegends(RunState& run);

// A row of Maps: the settings of one result map, read when a procedure needs them, so a bad
// value fails in the procedure that reads it.
struct MapRow {
    std::string map;
    std::string MapType;
    db::Value NumberofClasses, Class_Increment, Class_Value_White, Class_Label_White, Reverse_Colors, Legend_Label;
};

// A row of ModelLegends: one class of the map being built. Without a label the class keeps a
// Null Class_Label.
struct LegendClass {
    std::string map;
    int16_t Classid = 0;
    double Class_Lower = 0, Class_Upper = 0, Class_Value = 0;
    std::optional<std::string> Class_Label;
    int16_t Class_White = 0;
    int16_t Class_LegColorNo = 0;
};

// A distinct value of a map over the cases with its number of cases (a row of MapValueList).
struct MapValue {
    db::Value TheValue;
    long Freq = 0;
};

// A pressure class of Cload in pressure-id order, with its colour number.
struct PressureClass {
    int16_t pressureid = 0;
    std::string PressureName;
    int16_t LegColorNo = 0;
};

// One class per distinct value, in value order ("Text", "Fixed", "Currency" kinds in either
// letter case; other kinds give classes without label, value or bound).
std::vector<LegendClass> UserUniqueClasses(const MapRow& map, const std::string& mapKind,
                                           const std::vector<MapValue>& values);
// Classes of about equal case counts, with 0 in a class of its own. Values and bounds are the
// doubles read from the table; the class size and the targets are single precision.
std::vector<LegendClass> MakeUniqueClasses(const MapRow& map, const std::string& mapKind,
                                           const std::vector<MapValue>& values);
// One class per pressure class; the class named as the map's white label gets colour 100.
std::vector<LegendClass> PressureIsLegend(const MapRow& map, const std::vector<PressureClass>& pressures);

// The colour number of class k (1-based) of rc classes over n legend colours, with R the map's
// Reverse_Colors. Fails with an overflow outside the 16-bit range.
int16_t SpreadColor(int n, int reverse, int rc, int k);
// Spreads the colours over the classes in order; a white class gets 100.
void ColorsForClasses(const MapRow& map, int n, std::vector<LegendClass>& classes);

// Labels in the user's number settings: two decimals ("1234.50"; no digit grouping), currency
// with symbol, grouping, two decimals and a leading minus ("-$1,234.50"); a range is the lower
// bound, "  -  " and the upper bound, or the single bound when both are equal.
std::string FixedLabel(double value);
std::string CurrencyLabel(double value);
std::string RangeLabel(const std::string& mapKind, double lower, double upper);

}  // namespace Map_Legends
