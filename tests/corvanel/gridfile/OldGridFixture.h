#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "GridTestSupport.h"
#include "corvanel/gridfile/modMakeSummaryFileNo.h"

namespace gridtest {

struct GridBounds {
    std::string minLong, maxLong, minLat, maxLat;
};

// A grid file made by the from-scratch road from one input workbook with square cells of the
// given length over the given bounds, saved as `output`; its scratch files stay in `scratch`.
inline void MakeOldGridFile(const std::filesystem::path& input, int zColumns, const GridBounds& bounds,
                            const std::string& length, bool meter, const std::filesystem::path& scratch,
                            const std::filesystem::path& output) {
    using namespace modMakeSummaryFileNo;
    std::filesystem::create_directories(scratch);
    sheet::Application app;
    const double cell = std::stod(length);
    const ExtentOutcome extent = CalculateMinMaxLatLong(app, scratch, {{{input, zColumns}}, cell, cell, meter});
    ASSERT_TRUE(extent.ok) << extent.message;
    GridRequest request;
    request.inputs = {{input, zColumns}};
    request.zHeaders = extent.zHeaders;
    request.boxes = ReadGridBoxes(bounds.minLong, bounds.maxLong, bounds.minLat, bounds.maxLat, length, length, meter);
    ASSERT_TRUE(request.boxes.ok) << request.boxes.message;
    const GridOutcome grid = MakeGridFileForInput(app, scratch, request, {}, {});
    ASSERT_TRUE(grid.ok) << grid.message;
    const Outcome saved = OpenSummaryFile(app, scratch, output.string());
    ASSERT_TRUE(saved.ok) << saved.message;
    app.ActiveWorkbook().Close(false);
}

}  // namespace gridtest
