// A polygon shapefile set (.shp, .shx and .dbf cut from one input) loaded as a map layer, every
// value read, searched and collected.
#include "fuzz/FuzzSupport.h"
#include "fuzz/ShapefileRun.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::Initialize();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Clear();
    const auto base = fuzz::Folder() / "set";
    fuzz::WriteShapefileSet(base, std::string_view(reinterpret_cast<const char*>(data), size));
    fuzz::RunShapefileSet(base);
    return 0;
}
