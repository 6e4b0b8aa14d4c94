/*
 * Turns the result lists and reference lists of the workspace state into what the window paints:
 * the choices it offers, a colour for each grid record and a measured legend box.
 * ComputeCellColors builds a ColorTables for one strategy and map type, then takes each record
 * through tactic, case legend row, class number and colour number to ColorOf. LayoutMapLegend
 * picks Legends rows by the same map name, so squares and cells agree as long as both get the name
 * LegendMapName gives. The workspace is only read, and nothing is kept between calls.
 */
#include "tessaryn/results/modResultMap.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <optional>
#include <unordered_map>

#include "platform/forms/Numbers.h"
#include "tessaryn/storage/modReferenceTables.h"
#include "tessaryn/storage/modScenario.h"
#include "tessaryn/workspace/modWorkspace.h"

namespace modResultMap {

namespace {

using modWorkspace::CountedEntries;

// Texts of different length are unequal, since std::equal gets both ends. The letters are taken as
// unsigned char because std::tolower is undefined for negative values, which a plain char can
// hold.
bool SameName(const std::string& a, const std::string& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](unsigned char x, unsigned char y) {
        return std::tolower(x) == std::tolower(y);
    });
}

// A whole number of a grid record's field; 0 for a Null, a non-number or one beyond 32 bits.
int32_t WholeField(const map::RecordSet& records, const char* name) {
    const map::Value value = records.FieldValue(name);
    std::optional<double> number;
    if (const auto* d = std::get_if<double>(&value)) number = *d;
    if (const auto* text = std::get_if<std::string>(&value)) number = forms::ParseNumber(*text);
    if (!number) return 0;
    return forms::RoundToLong(*number).value_or(0);
}

// Keys of the look-up tables: the compared values joined by a character no id holds.
std::string Key(const std::string& a, const std::string& b) { return a + '\x1f' + b; }

// Picks the class column that belongs to the map type. The -1 of a species without a usable column
// is then looked up like another class number, so it ends in white unless a Legends row of the map
// has class -1.
int16_t ClassNumber(const CaseLegendRow& row, const ResultMapType& type) {
    switch (type.Kind) {
        case MapKind::TacticName: return row.TacticName;
        case MapKind::NetGain: return row.NetGain;
        case MapKind::HerbCost: return row.HerbCost;
        case MapKind::HerbAI: return row.HerbAI;
        case MapKind::PercentYieldLoss: return row.PercentYieldLoss;
        case MapKind::Escapes: return row.Escapes;
        case MapKind::EscapesName: return row.EscapesName;
        case MapKind::WeedMap: return row.WeedMap;
        case MapKind::Species:
            if (type.SpeciesColumn >= 0 && static_cast<size_t>(type.SpeciesColumn) < row.Species.size())
                return row.Species[static_cast<size_t>(type.SpeciesColumn)];
            return -1;
    }
    // Reached only when Kind holds none of the listed values.
    return -1;
}

// The tables of one map: each key keeps the first row that has it, as the rows are searched
// from the start of their list.
class ColorTables {
public:
    // The cases_ table points into the state's CaseLegendRows instead of copying them, so the
    // state must outlive this object and that list must not change meanwhile.
    ColorTables(const modWorkspace::WorkspaceState& s, const std::string& code, bool unitFilter, bool patchStrategy,
                const std::string& legendMap)
        : state_(s), unitFilter_(unitFilter), patch_(patchStrategy) {
        // Rows of other strategies are left out here, which is why the strategy code is not part
        // of the key.
        for (size_t i = 0; i < CountedEntries(s.CaseTacticRows, s.CaseTacticCount); ++i) {
            const CaseTacticRow& row = s.CaseTacticRows[i];
            if (row.StrategyId == code) tactics_.emplace(TacticKey(row.WeedPopId, row.MUid, row.Cell_Type), row.TacticId);
        }
        for (size_t i = 0; i < CountedEntries(s.CaseLegendRows, s.CaseLegendCount); ++i) {
            const CaseLegendRow& row = s.CaseLegendRows[i];
            cases_.emplace(Key(row.WeedPopId, row.TacticId), &row);
        }
        // Class ids are text in Legends but numbers in the case rows. "12" is kept as 12, while
        // "12.5", a text that is no number and values beyond 32767 either way are passed over. The
        // map name must match exactly, letter case included.
        for (size_t i = 0; i < CountedEntries(s.LegendRows, s.LegendCount); ++i) {
            const LegendRow& row = s.LegendRows[i];
            const std::optional<double> classId = forms::ParseNumber(row.ClassId);
            if (row.Map != legendMap || !classId || *classId != std::floor(*classId) || std::abs(*classId) > 32767)
                continue;
            classColors_.emplace(static_cast<int>(*classId), row.Class_LegColorNo);
        }
        if (patch_)
            for (size_t i = 0; i < CountedEntries(s.PatchCellRows, s.PatchCellCount); ++i) {
                const PatchCellRow& row = s.PatchCellRows[i];
                cellTypes_.emplace(Key(std::to_string(row.CellId), row.WeedPopId), row.Cell_type);
            }
    }

    // Follows one cell through the tables. Without a tactic row the search goes on with an empty
    // tactic id, which finds a case only if a CaseLegendRows row has an empty TacticId too. The
    // unit and the cell type count only for strategies whose keys hold them.
    uint32_t CellColor(const std::string& population, int32_t unit, int32_t cellId, const ResultMapType& type) const {
        const int cellType = patch_ ? CellType(cellId, population) : 0;
        const auto tactic = tactics_.find(TacticKey(population, unit, cellType));
        const std::string tacticId = tactic == tactics_.end() ? std::string() : tactic->second;
        const auto found = cases_.find(Key(population, tacticId));
        if (found == cases_.end()) return White;
        const auto color = classColors_.find(ClassNumber(*found->second, type));
        return color == classColors_.end() ? White : ColorOf(state_, color->second);
    }

private:
    // Used for both filling and searching, so the two must agree on which parts count; a part that
    // does not is left empty. For population A, unit 3 and cell type 1, the key holds A and 3 with
    // the unit filter, A and 1 for a patch strategy, and A alone otherwise.
    std::string TacticKey(const std::string& population, int32_t unit, int cellType) const {
        return Key(Key(population, unitFilter_ ? std::to_string(unit) : std::string()),
                   patch_ ? std::to_string(cellType) : std::string());
    }
    // A cell without a patch row counts as type 0 and so takes the tactic row stored for cell type
    // 0.
    int CellType(int32_t cellId, const std::string& population) const {
        const auto found = cellTypes_.find(Key(std::to_string(cellId), population));
        return found == cellTypes_.end() ? 0 : found->second;
    }

    const modWorkspace::WorkspaceState& state_;
    bool unitFilter_;
    bool patch_;
    std::unordered_map<std::string, std::string> tactics_;
    std::unordered_map<std::string, const CaseLegendRow*> cases_;
    // Class number to colour number, for the one Legends map given to the constructor.
    std::unordered_map<int, int16_t> classColors_;
    std::unordered_map<std::string, int16_t> cellTypes_;
};

}  // namespace

// DecisionIndex is the position in the full list, not in the result. With "MU", "GR", "P1" and a
// scenario that has neither units nor grower management, "P1" comes first here but keeps index 2.
std::vector<ShownStrategy> ShownStrategies(const modWorkspace::WorkspaceState& s) {
    std::vector<ShownStrategy> shown;
    for (size_t i = 0; i < CountedEntries(s.DecisionTypeList, s.DecisionTypeCount); ++i) {
        const DecisionTypeRecord& type = s.DecisionTypeList[i];
        if (type.TypeId == "MU" && !s.LoadedScenario.HasMgtUnits) continue;
        if (type.TypeId == "GR" && !s.LoadedScenario.DoGrMgt) continue;
        shown.push_back({static_cast<int16_t>(i), type.TypeName, type.TypeId});
    }
    return shown;
}

std::vector<ResultMapType> ResultMapTypes(const modWorkspace::WorkspaceState& s) {
    std::vector<ResultMapType> types = {{"Management", MapKind::TacticName},
                                        {"Net Gain", MapKind::NetGain},
                                        {"Herbicide Cost", MapKind::HerbCost},
                                        {"Herbicide Use", MapKind::HerbAI},
                                        {"Yield Loss", MapKind::PercentYieldLoss},
                                        {"Total Escaped Weeds", MapKind::Escapes},
                                        {"Escaped Weed Populations", MapKind::EscapesName}};
    const size_t columns = CountedEntries(s.SpeciesMapNames, s.WeedIdCount);
    for (size_t i = 0; i < CountedEntries(s.ScenarioWeedIds, s.ScenarioWeedIdCount); ++i) {
        const std::string& id = s.ScenarioWeedIds[i];
        const std::string name = modReferenceTables::GetWeedName(s, id);
        // The name is compared with the fixed types as well, so a species called "Net Gain" would
        // add no item. When two weed ids share a name, the first one decides the column.
        if (std::any_of(types.begin(), types.end(), [&](const ResultMapType& t) { return t.Item == name; })) continue;
        int column = -1;
        for (size_t k = 0; k < columns && column < 0; ++k)
            if (SameName(s.SpeciesMapNames[k], id)) column = static_cast<int>(k);
        // The fallback uses the id's position among the scenario's weed ids, skipped ones
        // included. The third id without a match gets column 2 if there are five columns, but
        // stays at -1 if there are two.
        if (column < 0 && i < columns) column = static_cast<int>(i);
        types.push_back({name, MapKind::Species, column});
    }
    types.push_back({"My Weed Map", MapKind::WeedMap});
    return types;
}

std::string LegendMapName(const modWorkspace::WorkspaceState& s, const ResultMapType& type) {
    switch (type.Kind) {
        case MapKind::TacticName: return "TacticName";
        case MapKind::NetGain: return "NetGain";
        case MapKind::HerbCost: return "HerbCost";
        case MapKind::HerbAI: return "HerbAI";
        case MapKind::PercentYieldLoss: return "PercentYieldLoss";
        case MapKind::Escapes: return "Escapes";
        case MapKind::EscapesName: return "EscapesName";
        case MapKind::WeedMap: return "WeedMap";
        case MapKind::Species: {
            // Checked again because the type comes from the caller and its column may not fit this
            // state's names. The empty name returned then selects only Legends rows whose Map is
            // empty.
            if (type.SpeciesColumn < 0 ||
                static_cast<size_t>(type.SpeciesColumn) >= CountedEntries(s.SpeciesMapNames, s.WeedIdCount))
                return {};
            return s.SpeciesMapNames[static_cast<size_t>(type.SpeciesColumn)];
        }
    }
    return {};
}

// A map type without a case here shows no unit, and so would one added to MapKind later.
std::string LegendUnitText(const ResultMapType& type) {
    switch (type.Kind) {
        case MapKind::NetGain:
        case MapKind::HerbCost: return "$/ac";
        case MapKind::HerbAI: return "lb ai/ac";
        case MapKind::PercentYieldLoss: return "%";
        default: return {};
    }
}

// Colour numbers count from 1, so number 1 reads entry 0. The test for m < 1 must come before the
// cast, which would turn a negative number into a huge one. Red 255, Green 128, Blue 0 gives 255 +
// 32768 = 33023; the three parts stay apart only while each lies in 0 to 255.
uint32_t ColorOf(const modWorkspace::WorkspaceState& s, int m) {
    if (m < 1 || static_cast<size_t>(m) > CountedEntries(s.LegendColorRows, s.LegendColorCount)) return White;
    const LegendColorRow& row = s.LegendColorRows[static_cast<size_t>(m) - 1];
    return static_cast<uint32_t>(row.Red + row.Green * 256 + row.Blue * 65536);
}

// With y growing upward, adding to the top and subtracting from the bottom both enlarge the
// extent. A sprayer extent from 0 to 300 across and 0 to 150 up becomes left -10, top 155, right
// 600, bottom -30. The legend frame at scale 1 then ends at 300 + 10 + 125 = 435, inside it.
map::Rectangle MapExtent(const map::Rectangle& sprayer) {
    const double w = sprayer.Width(), h = sprayer.Height();
    return map::Rectangle(sprayer.Left() - w / 30, sprayer.Top() + h / 30, sprayer.Right() + w,
                          sprayer.Bottom() - h / 5);
}

// ComputeCellColors tests for the same pairs of codes, so a new patch or unit strategy has to be
// added in both places.
ShownLayers LayersShown(const std::string& strategyCode) {
    ShownLayers shown;
    shown.Sprayer = strategyCode == "P1" || strategyCode == "P2";
    shown.Unit = strategyCode == "MU" || strategyCode == "GR";
    return shown;
}

CellColors ComputeCellColors(const modWorkspace::WorkspaceState& s, const std::string& strategyCode,
                             const ResultMapType& type, map::RecordSet grid) {
    CellColors result;
    result.PatchStrategyShown = strategyCode == "P1" || strategyCode == "P2";
    result.LegendMapName = LegendMapName(s, type);
    result.LegendUnitText = LegendUnitText(type);
    const bool unitFilter = strategyCode == "MU" || strategyCode == "GR";
    // The legend's map name and unit are already set at this point, so a caller gets them even
    // when no colours follow.
    if (unitFilter && (!s.LoadedScenario.HasMgtUnits || (strategyCode == "GR" && !s.LoadedScenario.DoGrMgt)))
        return result;

    const ColorTables tables(s, strategyCode, unitFilter, result.PatchStrategyShown, result.LegendMapName);
    std::unordered_map<int32_t, std::string> populations;  // weed population key by patch mask
    result.Colors.reserve(static_cast<size_t>(grid.Count()) + 1);
    for (grid.MoveFirst(); !grid.AtEnd(); grid.MoveNext()) {
        const int32_t mask = WholeField(grid, "PatchId");
        auto population = populations.find(mask);
        // Cells with the same mask share one entry, so PatchMaskToList runs once per distinct mask
        // rather than once per record.
        if (population == populations.end())
            population = populations.emplace(mask, modScenario::PatchMaskToList(mask)).first;
        const uint32_t color =
            tables.CellColor(population->second, WholeField(grid, "MUID"), WholeField(grid, "CellId"), type);
        // A whole-field strategy first paints the field polygon in the first cell's colour.
        if (result.Colors.empty() && !result.PatchStrategyShown) result.Colors.push_back(color);
        // Records coloured a, b, c give a, b, c for "P1" and a, a, b, c for a whole-field
        // strategy. A painter that takes the colours by position must allow for that extra first
        // entry.
        result.Colors.push_back(color);
    }
    return result;
}

// Places the box from the top down with p as a moving point whose y shrinks. For a sprayer extent
// 1200 wide and 360 high at scale 1, the frame is 500 by 336 and the text height and square side
// are both 336 / 24 = 14.
MapLegend LayoutMapLegend(const modWorkspace::WorkspaceState& s, const map::Rectangle& sprayer,
                          const std::string& strategyItem, const std::string& mapItem,
                          const std::string& legendUnitText, const std::string& legendMapName, double scale) {
    const double ew = sprayer.Width(), eh = sprayer.Height();
    const double frameLeft = sprayer.Right() + ew / 30;
    const double frameTop = sprayer.Top() - eh / 50;
    // The box at scale 1 is fw by fh; every length from its top left corner is scaled.
    const double fw = ew / 2 - ew / 12, fh = eh - eh / 15;
    const double frameRight = frameLeft + fw * scale;
    const double frameBottom = frameTop - fh * scale;
    MapLegend legend{map::Rectangle(frameLeft, frameTop, frameRight, frameBottom), {}, {}, fh / 24 * scale};

    map::XY p{frameLeft + fw / 50 * scale, frameTop - fh / 40 * scale};
    legend.Titles.push_back({" Strategy:    " + strategyItem, p});
    p.y -= fh / 17 * scale;
    legend.Titles.push_back({"         Map:   " + mapItem + "   " + legendUnitText, p});
    p.y -= fh / 12 * scale;
    // Taken before the loop because p.x moves to the label's start there; a fixed left edge keeps
    // the squares in one column.
    const double squareLeft = p.x + fw / 42 * scale;
    for (size_t i = 0; i < CountedEntries(s.LegendRows, s.LegendCount); ++i) {
        const LegendRow& row = s.LegendRows[i];
        if (row.Map != legendMapName) continue;
        // The square lies around the label's middle line: with fh = 336 it reaches 8.4 above p.y
        // and 5.6 below. Its side comes from the height alone, which keeps it square whatever the
        // extent's proportions.
        const double top = p.y + fh / 40 * scale, bottom = top - fh / 24 * scale;
        const double right = squareLeft + (top - bottom);
        p.x = right + (right - squareLeft) / 3;
        legend.Classes.push_back({{row.Class_Label, p}, map::Rectangle(squareLeft, top, right, bottom),
                                  ColorOf(s, row.Class_LegColorNo)});
        // The loop does not stop at the frame's bottom edge. Fifteen squares fit inside the frame
        // and a sixteenth reaches below it, which is why LegendScale is given the box's real reach
        // and not just its frame.
        p.y -= fh / 18 * scale;
    }
    return legend;
}

// The box grows from its top left corner, so each limit compares the room from that corner with
// what the box needs at scale 1. Text 14 high that should be 21 asks for 1.5; if the box reaches
// 500 to the right and 600 are visible, the answer is 1.2.
double LegendScale(const MapLegend& legend, const map::Rectangle& reach, double leastHeight,
                   const map::Rectangle& visible) {
    // Written as a negation so that a height of NaN also gives 1, as zero does; the division below
    // needs a positive height.
    if (!(legend.TextHeight > 0) || legend.TextHeight >= leastHeight) return 1;
    double scale = leastHeight / legend.TextHeight;
    const double left = legend.Frame.Left(), top = legend.Frame.Top();
    if (reach.Right() > left) scale = std::min(scale, (visible.Right() - left) / (reach.Right() - left));
    if (reach.Bottom() < top) scale = std::min(scale, (top - visible.Bottom()) / (top - reach.Bottom()));
    // A box that already reaches beyond the visible map gives a ratio below 1, and it then stays
    // at scale 1 instead of shrinking.
    return std::max(1.0, scale);
}

}  // namespace modResultMap
