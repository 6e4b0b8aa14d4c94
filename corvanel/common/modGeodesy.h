#pragma once

// Ground distances of a degree, which the cleaning, the grid files and the maps share.
namespace modGeodesy {

// Feet per degree of longitude and of latitude at a mid latitude in degrees.
double FeetPerDegreeLong(double midLatitude);
double FeetPerDegreeLat(double midLatitude);

}  // namespace modGeodesy
