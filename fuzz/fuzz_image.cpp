// The picture of Read Image: loaded within the size limits, then a corner of it written as a
// pixel data file as Make Data File does.
#include "corvanel/maps/imageReader.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::Initialize(true);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto path = fuzz::WriteInput("picture.bmp", data, size);
    const imageReader::Picture picture = imageReader::LoadPicture(path);
    if (!picture.ok) return 0;
    imageReader::GeoTransform transform;
    transform.longitude = {-93.5, 0.0001, 0, 0};
    transform.latitude = {41.5, 0, 0.0001, 0};
    const imageReader::Box box{1, 1, 16, 16};
    imageReader::WritePixelDataFile(fuzz::Folder() / "pixels.csv", picture.image, box, transform);
    return 0;
}
