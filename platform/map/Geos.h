#pragma once
#include <geos_c.h>

#include <memory>
#include <string>

// The one GEOS context of the program (reentrant API), and owners for what it hands out.
namespace map::geos {

// Created on first use and kept for the life of the process, so that shapes held in
// static storage can still free their geometries at exit.
GEOSContextHandle_t Context();
// The last error GEOS reported on the context, empty when none.
std::string LastError();

struct GeometryDeleter {
    void operator()(GEOSGeometry* g) const { GEOSGeom_destroy_r(Context(), g); }
};
struct PreparedDeleter {
    void operator()(const GEOSPreparedGeometry* p) const { GEOSPreparedGeom_destroy_r(Context(), p); }
};
using GeometryPtr = std::unique_ptr<GEOSGeometry, GeometryDeleter>;
using PreparedPtr = std::unique_ptr<const GEOSPreparedGeometry, PreparedDeleter>;

}  // namespace map::geos
