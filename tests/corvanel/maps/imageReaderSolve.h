#pragma once
// An independent check of a pixel data file: the four-point system solved exactly in rational
// numbers by Python, every line's longitude and latitude compared with the exact transform.
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "corvanel/maps/imageReader.h"

namespace solve {

inline const char* kScript = R"(
import sys
from fractions import Fraction as F
path = sys.argv[1]
pts = [[F(v) for v in sys.argv[2 + 4 * i: 6 + 4 * i]] for i in range(4)]
def solve(col):
    m = [[F(1), p[0], p[1], p[0] * p[1], p[col]] for p in pts]
    for c in range(4):
        piv = next(r for r in range(c, 4) if m[r][c] != 0)
        m[c], m[piv] = m[piv], m[c]
        for r in range(4):
            if r != c and m[r][c] != 0:
                f = m[r][c] / m[c][c]
                m[r] = [a - f * b for a, b in zip(m[r], m[c])]
    return [m[r][4] / m[r][r] for r in range(4)]
g, h = solve(2), solve(3)
worst, lines = 0.0, 0
with open(path, newline='') as f:
    rows = f.read().split('\r\n')
assert rows[0] == 'X-Coordinate,Y-Coordinate,Longitude,Latitude,Blue,Green,Red', rows[0]
for row in rows[1:]:
    if not row:
        continue
    x, y, lon, lat = [F(v.strip()) for v in row.split(',')[:4]]
    exact_lon = g[0] + g[1] * x + g[2] * y + g[3] * x * y
    exact_lat = h[0] + h[1] * x + h[2] * y + h[3] * x * y
    worst = max(worst, abs(float(lon - exact_lon)), abs(float(lat - exact_lat)))
    lines += 1
print(lines, repr(worst))
)";

struct Check {
    long lines = 0;
    double worst = 1;
};

// Points as pixel X, pixel Y, longitude, latitude texts.
inline Check PixelFile(const std::filesystem::path& file, const imageReader::ControlPoints& points) {
    std::vector<std::string> args{file.string()};
    for (const auto& p : points) args.insert(args.end(), {p.pixelX, p.pixelY, p.longitude, p.latitude});
    std::istringstream out(testsupport::RunPython(kScript, args));
    Check check;
    out >> check.lines >> check.worst;
    return check;
}

}  // namespace solve
