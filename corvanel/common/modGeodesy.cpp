/*
 * Evaluates two quadratics in the latitude; at 40 degrees they give about 280,178 feet for
 * longitude and 364,316 for latitude.
 */
#include "corvanel/common/modGeodesy.h"

namespace modGeodesy {

double FeetPerDegreeLong(double m) { return (-0.004259076 * m * m - 0.064466533 * m + 37.41101686) / 0.0001; }

double FeetPerDegreeLat(double m) { return (0.0000197671 * m * m + 0.004503764 * m + 36.21978271) / 0.0001; }

}  // namespace modGeodesy
