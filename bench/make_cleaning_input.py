#!/usr/bin/env python3
"""Makes a large Ag Leader advanced export for the cleaning benchmark: the real corn field's
records repeated, each copy shifted by a few feet at most, so the field keeps its extent.

    make_cleaning_input.py RECORDS OUTPUT [SOURCE]

SOURCE defaults to the corn export of tests/data/yield.
"""
import os
import random
import sys

FEET_PER_DEGREE_LONG = 274000.0  # near 41.5 degrees north
FEET_PER_DEGREE_LAT = 364000.0


def main():
    records, output = int(sys.argv[1]), sys.argv[2]
    here = os.path.dirname(os.path.abspath(__file__))
    source = sys.argv[3] if len(sys.argv) > 3 else os.path.join(
        here, "..", "tests", "data", "yield", "pacu_2012-basswood.txt")
    lines = [line.rstrip("\r\n").split(",", 2) for line in open(source, encoding="utf-8") if line.strip()]
    rng = random.Random(7)
    written = 0
    with open(output, "w", encoding="utf-8", newline="\n") as out:
        while written < records:
            # One copy of the field, shifted by up to three feet each way.
            dx = rng.uniform(-3, 3) / FEET_PER_DEGREE_LONG
            dy = rng.uniform(-3, 3) / FEET_PER_DEGREE_LAT
            chunk = []
            for lon, lat, rest in lines[: records - written]:
                chunk.append("%.6f,%.6f,%s\n" % (float(lon) + dx, float(lat) + dy, rest))
            out.writelines(chunk)
            written += len(chunk)


if __name__ == "__main__":
    main()
