#pragma once
#include <cstdint>
#include <string>

// How shapes and texts are drawn. Colours are 0x00BBGGRR (red in the low byte).
namespace map {

// Symbol types and styles by the codes callers store with a layer.
namespace SymbolTypes {
constexpr int Line = 1;
constexpr int Fill = 2;
}  // namespace SymbolTypes
namespace FillStyles {
constexpr int Solid = 0;
constexpr int Transparent = 1;  // outline only
constexpr int Cross = 6;        // cross-hatched
constexpr int LightGray = 8;    // a light stipple of the colour
}  // namespace FillStyles
namespace LineStyles {
constexpr int Solid = 0;
constexpr int Dash = 1;
}  // namespace LineStyles

// A line symbol draws outlines in Color with Style and Size (width); a fill symbol fills with
// Color in Style and, when Outline is on, draws the outline in OutlineColor with width Size.
// Widths are pixels of a screen (96 per inch) and grow with finer devices; 0 is the thinnest.
// An unknown style draws as solid.
struct Symbol {
    int SymbolType = SymbolTypes::Fill;
    int Style = FillStyles::Solid;
    int Size = 1;
    uint32_t Color = 0;
    bool Outline = true;
    uint32_t OutlineColor = 0;
};

enum class HorizontalAlignment { Left, Center, Right };
enum class VerticalAlignment { Top, Center, Baseline, Bottom };

// A text drawn at a map point: the alignments say which part of the text sits on the point.
// Height, when above 0, is the text's height in map units (it scales with the map); otherwise
// Size is the font size in points. An empty Font is the default sans-serif.
struct TextSymbol {
    std::string Font;
    double Size = 10;
    double Height = 0;
    bool Bold = false;
    uint32_t Color = 0;
    HorizontalAlignment Horizontal = HorizontalAlignment::Left;
    VerticalAlignment Vertical = VerticalAlignment::Baseline;
};

}  // namespace map
