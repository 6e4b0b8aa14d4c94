#include "tessaryn/storage/modEvaluate.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "platform/forms/Numbers.h"
#include "tessaryn/workspace/modWorkspace.h"

namespace modEvaluate {
namespace {

constexpr double kSquareFeetPerAcre = 43560;
constexpr const char* kSprayerTitle = "Sprayer Cell Size Error";
constexpr const char* kGridTitle = "Grid Cell Size Error";
constexpr const char* kWeedMapTitle = "Weed Map Error";

// The grid cell and the sprayer cell, as the two sprayer messages end.
std::string SprayerLines(int16_t g, const SprayerGridRecord& sprayer) {
    return "\n\nGrid cell size = " + forms::PlainDigits(g) + " ft\n\nSprayer grid width  = " +
           forms::GeneralForm(sprayer.CellWidth) + " ft\n\nSprayer grid length = " + forms::GeneralForm(sprayer.CellLength) +
           " ft\n\n";
}

bool WholeMultiple(double feet, int16_t g) {
    const std::optional<int32_t> rounded = forms::RoundToLong(feet);
    return rounded && *rounded % g == 0;
}

bool HoldsSpecies(const WeedPatchRecord& patch) {
    for (SpeciesEntry WeedPatchRecord::*slot : SpeciesSlots)
        if ((patch.*slot).WeedIndex > 0) return true;
    return false;
}

// Patch 0 is the population the map window calls the uniform weed distributions; the drawn
// patches follow in the order they were drawn.
std::string PatchName(size_t k, size_t patches) {
    if (k == 0) return "uniform weed distributions";
    return std::to_string(k) + " of " + std::to_string(patches - 1) + " drawn";
}

std::string SpeciesName(int16_t index, const std::vector<WeedSpeciesRecord>& species, int16_t count) {
    if (static_cast<size_t>(index) < modWorkspace::CountedEntries(species, count))
        return species[static_cast<size_t>(index)].WeedName;
    return std::to_string(index);
}

}  // namespace

CheckOutcome CheckGridSettings(const FieldRecord& field, const SprayerGridRecord& sprayer, const ScenarioParams& scenario) {
    const int16_t g = scenario.GridDivide;
    if (g < 1) return {false, "Grid cell size must be at least 1 ft", kGridTitle};

    if (sprayer.CellLength < g || sprayer.CellWidth < g)
        return {false,
                "Sprayer grid width and length must be larger than grid cell size. Change grid cell size or sprayer grid "
                "width or length." + SprayerLines(g, sprayer),
                kSprayerTitle};
    if (!WholeMultiple(sprayer.CellLength, g) || !WholeMultiple(sprayer.CellWidth, g))
        return {false,
                "Sprayer grid width and length must be a multiple of grid cell size. Change grid cell size or sprayer "
                "grid width or length." + SprayerLines(g, sprayer),
                kSprayerTitle};

    const double cells = field.Size * kSquareFeetPerAcre / (static_cast<double>(g) * g);
    const std::optional<int32_t> n = forms::RoundToLong(cells);
    if (n && *n <= scenario.PatchGridMax) return {};
    return {false,
            "More grid cells than maximum value.  Change maximum number of grid cells or increase grid cell size.\n\n"
            "Number of grid cells = " + forms::PlainDigits(n ? *n : cells) + "\n\nMaximum number of cells = " +
                forms::PlainDigits(scenario.PatchGridMax) + "\n\nGrid cell size = " + forms::PlainDigits(g) +
                " ft\n\nField size = " + forms::GeneralForm(field.Size) + " ac\n\n",
            kGridTitle};
}

CheckOutcome CheckWeedMap(const FieldRecord& field, const std::vector<WeedSpeciesRecord>& species, int16_t count) {
    if (field.Weeds_Selected < 0 ||
        static_cast<size_t>(field.Weeds_Selected) >= modWorkspace::CountedEntries(field.Weeds, field.Weeds_Count))
        return {};
    const WeedMapRecord& weeds = field.Weeds[static_cast<size_t>(field.Weeds_Selected)];
    const size_t patches = modWorkspace::CountedEntries(weeds.Patches, weeds.WeedPatchesCount);
    const std::string mapLine = "\n\nWeed map = " + weeds.Name + "\n\n";

    const auto counted = weeds.Patches.begin() + static_cast<std::ptrdiff_t>(patches);
    if (std::none_of(weeds.Patches.begin(), counted, HoldsSpecies))
        return {false,
                "No weed species in the weed map.  Enter weed species in a weed patch or in the uniform weed "
                "distributions." + mapLine,
                kWeedMapTitle};

    for (size_t k = 0; k < patches; ++k) {
        const int16_t repeated = modWorkspace::RepeatedSpecies(weeds.Patches[k]);
        if (repeated == 0) continue;
        return {false,
                "A weed species is entered twice in one weed patch.  Enter each weed species once in a patch." +
                    mapLine + "Weed patch = " + PatchName(k, patches) +
                    "\n\nWeed species = " + SpeciesName(repeated, species, count) + "\n\n",
                kWeedMapTitle};
    }
    return {};
}

}  // namespace modEvaluate
