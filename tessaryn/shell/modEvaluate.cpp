/*
 * Decides whether a run may go on with the scenario's grid cell size, and words the message box
 * when it may not. The checks run in sequence and the first failure returns at once with its text
 * and title, while a run that passes gets a default GridCheck, whose ok is true. The test for a
 * size below 1 comes first because the later steps take a remainder by the cell size and divide by
 * its square.
 */
#include "tessaryn/shell/modEvaluate.h"

#include <cstdint>
#include <optional>

#include "platform/forms/Numbers.h"

namespace modEvaluate {
namespace {

constexpr double kSquareFeetPerAcre = 43560;
constexpr const char* kSprayerTitle = "Sprayer Cell Size Error";
constexpr const char* kGridTitle = "Grid Cell Size Error";

// The grid cell and the sprayer cell, as the two sprayer messages end.
std::string SprayerLines(int16_t g, const SprayerGridRecord& sprayer) {
    return "\n\nGrid cell size = " + forms::PlainDigits(g) + " ft\n\nSprayer grid width  = " +
           forms::GeneralForm(sprayer.CellWidth) + " ft\n\nSprayer grid length = " + forms::GeneralForm(sprayer.CellLength) +
           " ft\n\n";
}

// Rounds before testing, so 10.4 ft against a 5 ft grid counts as 10 and passes. A length too
// large for 32 bits has no rounded value and counts as no multiple. g must not be zero.
bool WholeMultiple(double feet, int16_t g) {
    const std::optional<int32_t> rounded = forms::RoundToLong(feet);
    return rounded && *rounded % g == 0;
}

}  // namespace

GridCheck CheckGridSettings(const FieldRecord& field, const SprayerGridRecord& sprayer, const ScenarioParams& scenario) {
    const int16_t g = scenario.GridDivide;
    if (g < 1) return {false, "Grid cell size must be at least 1 ft", kGridTitle};

    // Compares the unrounded lengths: 9.6 ft against a 10 ft grid is refused here, although it
    // would round to a multiple.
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

    // For example, 10 acres with a 10 ft grid: 435600 / 100 = 4356 cells. A count equal to
    // PatchGridMax still passes.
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

}  // namespace modEvaluate
