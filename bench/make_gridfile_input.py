#!/usr/bin/env python3
"""Writes the grid-file benchmark input into a folder: 1,000,000 points with three Z columns.

points.csv      the prepared point file the binning reads (no header; lon, lat, z1, z2, z3)
points_gdal.csv the same points with a header, and points.vrt, which gdal_rasterize reads
grid.txt        the grid arguments: min/max longitude, min/max latitude, spacing in feet,
                and the raster bounds and resolution that put a raster cell around each node
"""
import os
import random
import sys


def feet_per_degree(m):
    lon = (-0.004259076 * m * m - 0.064466533 * m + 37.41101686) / 0.0001
    lat = (0.0000197671 * m * m + 0.004503764 * m + 36.21978271) / 0.0001
    return lon, lat


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else "bench-data"
    os.makedirs(folder, exist_ok=True)
    spacing = 10.0          # feet
    nodes = 316             # 316 x 316 = 99,856 cells
    min_lat, min_long = 41.53, -93.30
    # Solve the extent so that each side holds exactly (nodes - 1) spacings at its mid latitude.
    mid = min_lat
    for _ in range(20):
        fpd_long, fpd_lat = feet_per_degree(mid)
        max_lat = min_lat + (nodes - 1) * spacing / fpd_lat
        mid = (min_lat + max_lat) / 2
    fpd_long, fpd_lat = feet_per_degree(mid)
    max_long = min_long + (nodes - 1) * spacing / fpd_long
    width, height = spacing / fpd_long, spacing / fpd_lat

    rng = random.Random(2012)
    with open(os.path.join(folder, "points.csv"), "w") as plain, \
         open(os.path.join(folder, "points_gdal.csv"), "w") as gdal:
        gdal.write("lon,lat,z1,z2,z3\n")
        for _ in range(1_000_000):
            lon = rng.uniform(min_long - 0.01 * width * nodes, max_long)
            lat = rng.uniform(min_lat, max_lat + 0.01 * height * nodes)
            line = "%r,%r,%r,%r,%r\n" % (lon, lat, rng.uniform(50, 250), rng.uniform(5, 35),
                                         rng.uniform(0, 3))
            plain.write(line)
            gdal.write(line)
    with open(os.path.join(folder, "points.vrt"), "w") as vrt:
        vrt.write('<OGRVRTDataSource><OGRVRTLayer name="points_gdal">'
                  '<SrcDataSource relativeToVRT="1">points_gdal.csv</SrcDataSource>'
                  '<GeometryType>wkbPoint</GeometryType>'
                  '<GeometryField encoding="PointFromColumns" x="lon" y="lat"/>'
                  '<Field name="z1" type="Real"/><Field name="z2" type="Real"/>'
                  '<Field name="z3" type="Real"/>'
                  '</OGRVRTLayer></OGRVRTDataSource>\n')
    with open(os.path.join(folder, "grid.txt"), "w") as grid:
        grid.write("%r %r %r %r %r\n" % (min_long, max_long, min_lat, max_lat, spacing))
        grid.write("%r %r %r %r %r %r\n" % (min_long - width / 2, min_lat - height / 2,
                                            min_long - width / 2 + nodes * width,
                                            min_lat - height / 2 + nodes * height, width, height))


if __name__ == "__main__":
    main()
