#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/map/Layer.h"
#include "platform/map/Shape.h"
#include "tessaryn/workspace/modWorkspace.h"

// The coloured result map of the results window, without drawing: the strategies and map types
// it offers, its extent, the colour of every grid cell for a strategy and map type, and where
// each part of the legend box goes. Everything comes from the result lists and reference lists
// of the workspace state; the window draws what these functions give.
namespace modResultMap {

// Colours are 0x00BBGGRR: Red + Green x 256 + Blue x 65536.
constexpr uint32_t White = 16777215;

// A strategy the results show: its position in DecisionTypeList, its name and its code.
struct ShownStrategy {
    int16_t DecisionIndex = 0;
    std::string TypeName;
    std::string TypeId;
};

// The strategies of DecisionTypeList in its order, leaving out "MU" when the loaded scenario has
// no management units and "GR" when it has no grower management.
std::vector<ShownStrategy> ShownStrategies(const modWorkspace::WorkspaceState& state);

// The map types of the map selector, each with the class column it shows.
enum class MapKind { TacticName, NetGain, HerbCost, HerbAI, PercentYieldLoss, Escapes, EscapesName, Species, WeedMap };
struct ResultMapType {
    std::string Item;        // the selector's text
    MapKind Kind = MapKind::TacticName;
    int SpeciesColumn = -1;  // Species: the position of its class column in SpeciesMapNames; -1 for none
};

// The seven fixed types, one item per distinct species name of ScenarioWeedIds in their order
// (a name already listed adds none; an unknown id is named ""), then "My Weed Map". A species
// item shows the class column of its own weed id, or failing that the one at its position.
std::vector<ResultMapType> ResultMapTypes(const modWorkspace::WorkspaceState& state);

// The Legends map and the case legend column of a map type ("" for a species without column),
// and the unit shown after the map's name.
std::string LegendMapName(const modWorkspace::WorkspaceState& state, const ResultMapType& type);
std::string LegendUnitText(const ResultMapType& type);

// The colour of colour number m: its LegendColorRows row when m lies in 1 .. LegendColorCount,
// white otherwise (0 included).
uint32_t ColorOf(const modWorkspace::WorkspaceState& state, int m);

// The map's extent around the sprayer grid's extent E (width W, height H): left E.left - W/30,
// right E.right + W (the legend takes the right half), top E.top + H/30, bottom E.bottom - H/5.
map::Rectangle MapExtent(const map::Rectangle& sprayer);

// Which outline layers a strategy shows: the field and the weed patches always, the sprayer grid
// for "P1" and "P2", the units for "MU" and "GR".
struct ShownLayers {
    bool FieldB = true;
    bool Weed = true;
    bool Sprayer = false;
    bool Unit = false;
};
ShownLayers LayersShown(const std::string& strategyCode);

// The colours of one map, in painting order: for a patch-spraying strategy ("P1", "P2") one per
// grid record; for the others first the field polygon's (that of the first grid record), then
// one per grid record. Empty when the grid has no records, or for "MU" and "GR" when the
// scenario has no units (and "GR" without grower management): nothing is painted then.
struct CellColors {
    std::vector<uint32_t> Colors;
    bool PatchStrategyShown = false;
    std::string LegendMapName;
    std::string LegendUnitText;
};

// A cell's colour: the first CaseTacticRows row of the strategy for the cell's weed population
// (PatchId mask as PatchMaskToList gives it; for "MU" and "GR" also its unit MUID; for "P1" and
// "P2" also the cell type of its sprayer cell CellId) names the tactic; the first CaseLegendRows
// row of that tactic and population gives the class; the first Legends row of the map with that
// class its colour number. A missing row at any step gives white. The rows are found through
// look-up tables built once per call, each keeping the first row of its key.
CellColors ComputeCellColors(const modWorkspace::WorkspaceState& state, const std::string& strategyCode,
                             const ResultMapType& type, map::RecordSet grid);

// The legend box beside the sprayer extent E (map units, y up), nothing of it drawn yet: the
// frame F (left E.right + E.width/30, top E.top - E.height/50, 5/12 of E's width wide, 14/15
// of its height high), the two title lines, then one coloured square and label per Legends row
// of the map, in the table's order, 1/18 of F's height apart. Each text starts at its point and
// is centred on it vertically; TextHeight (the squares' side) is the texts' height. A scale above 1
// enlarges the whole box about F's top left corner.
struct LegendText {
    std::string Text;
    map::XY At;
};
struct LegendClass {
    LegendText Label;
    map::Rectangle Square{0, 0, 0, 0};
    uint32_t Color = White;
};
struct MapLegend {
    map::Rectangle Frame{0, 0, 0, 0};
    std::vector<LegendText> Titles;
    std::vector<LegendClass> Classes;
    double TextHeight = 0;
};
MapLegend LayoutMapLegend(const modWorkspace::WorkspaceState& state, const map::Rectangle& sprayer,
                          const std::string& strategyItem, const std::string& mapItem,
                          const std::string& legendUnitText, const std::string& legendMapName, double scale = 1);

// The scale that makes the texts of `legend` (laid out at scale 1) at least `leastHeight` high,
// as far as the map shown (`visible`) holds what the box reaches at scale 1 (`reach`, from its
// frame's top left corner to its rightmost text end and lowest square or text); never below 1.
double LegendScale(const MapLegend& legend, const map::Rectangle& reach, double leastHeight,
                   const map::Rectangle& visible);

}  // namespace modResultMap
