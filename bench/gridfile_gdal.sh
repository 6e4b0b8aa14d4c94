#!/bin/sh
# The grid-file benchmark's points binned by gdal_rasterize -add: a count raster and one sum
# raster per Z column, on rasters whose cells lie around the grid's nodes. Usage: gridfile_gdal.sh FOLDER
set -e
dir=$1
set -- $(sed -n 2p "$dir/grid.txt")
te="$1 $2 $3 $4"; tr="$5 $6"
src="$dir/points.vrt"
rm -f "$dir/count.tif" "$dir"/sum_z*.tif
opts="-ot Float64 -init 0 -te $te -tr $tr -q"
gdal_rasterize $opts -add -burn 1 "$src" "$dir/count.tif"
for z in z1 z2 z3; do
  gdal_rasterize $opts -add -a $z "$src" "$dir/sum_$z.tif"
done
