// Bins the benchmark's prepared point file (made by make_gridfile_input.py) into its grid:
// geometry from the extent and spacing in grid.txt, then count and sum of three Z columns per
// cell. Usage: gridfile_bench FOLDER
#include <cstdio>
#include <fstream>
#include <iostream>

#include "corvanel/gridfile/modGridFile.h"

int main(int argc, char** argv) {
    if (argc < 2) {
        std::cerr << "usage: gridfile_bench FOLDER\n";
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    modGridFile::Extent extent;
    double spacing = 0;
    std::ifstream grid(folder / "grid.txt");
    if (!(grid >> extent.minLong >> extent.maxLong >> extent.minLat >> extent.maxLat >> spacing)) {
        std::cerr << "grid.txt cannot be read\n";
        return 1;
    }
    const auto geometry = modGridFile::ComputeGridGeometry(extent, spacing, spacing);
    if (!geometry.ok) {
        std::cerr << geometry.message << "\n";
        return 1;
    }
    const auto out = modGridFile::AccumulatePoints(folder / "points.csv", 3, modGridFile::BinningFor(geometry.grid));
    if (!out.ok) {
        std::cerr << out.message << "\n";
        return 1;
    }
    double total = 0;
    for (long cell = 1; cell <= out.stats.cells(); ++cell) total += out.stats.Count(cell, 1);
    std::printf("%d x %d cells, %ld lines, %ld binned, %ld outside, %ld malformed, %.0f counted\n",
                geometry.grid.ewCount, geometry.grid.nsCount, out.lines, out.binned, out.outside, out.malformed,
                total);
    return 0;
}
