// Make Map's point file: the row count, the extents and the drawing of every point.
#include <QImage>

#include "corvanel/maps/modChart.h"
#include "platform/forms/Numbers.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::Initialize(true);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto input = fuzz::WriteInput("points.csv", data, size);
    const auto count = modChart::CountChartRows(input);
    // Each step gates the next: extents are sought only once the rows are counted, and drawing
    // starts only with extents found, so a refused input ends the run early without a crash.
    if (!count.ok) return 0;
    const auto found = modChart::FindChartExtents(input);
    if (!found.ok) return 0;
    const auto& e = found.extents;
    const auto texts = modChart::MakeChartRanges(e.zmin, e.zmax);
    modChart::ChartDrawing drawing;
    drawing.input = input;
    drawing.xmin = e.xmin;
    drawing.xmax = e.xmax;
    drawing.ymin = e.ymin;
    drawing.ymax = e.ymax;
    for (size_t k = 0; k < 5; ++k) {
        // The range bounds come back as text, so they are parsed again here; a bound that does not
        // parse counts as 0.
        drawing.ranges[k] = {forms::ParseNumber(texts[k].low).value_or(0), forms::ParseNumber(texts[k].high).value_or(0)};
        // Red rises by 40 per range, from 0 to 160 for k = 4.
        drawing.colours[k] = QColor::fromRgb(40 * int(k), 0, 0);
    }
    QImage picture(64, 48, QImage::Format_RGB32);
    modChart::DrawChart(drawing, picture);
    return 0;
}
