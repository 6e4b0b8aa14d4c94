/*
 * Checks that a pixel box of more than 10,000,000 lines is refused with a message and that the
 * data file already at the target path keeps its bytes.
 */
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "corvanel/maps/imageReader.h"

using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;

TEST(PixelDataLimit, FileOfMoreThanTenMillionLinesIsRefusedBeforeAnythingIsWritten) {
    TempDir dir;
    WriteFile(dir / "field.csv", "the user's earlier pixel file\r\n");
    // 4000 x 2501 pixels inside the box: 10,004,000 lines.
    QImage picture(4000, 2600, QImage::Format_RGB32);
    imageReader::GeoTransform t;
    t.longitude = {-96.5, 0.00001, 0, 0};
    t.latitude = {40.25, 0, 0.00001, 0};
    // The box includes both its ends: columns 0 to 3999 make 4000 and rows 1 to 2501 make 2501.
    const imageReader::WriteOutcome out =
        imageReader::WritePixelDataFile(dir / "field.csv", picture, {0, 1, 3999, 2501}, t);
    EXPECT_FALSE(out.ok);
    EXPECT_EQ(out.message, "The data file " + (dir / "field.csv").string() +
                               " would hold 10004000 pixel lines; files of more than 10000000 lines are not written. "
                               "Choose control points that span a smaller box.");
    EXPECT_EQ(ReadFile(dir / "field.csv"), "the user's earlier pixel file\r\n");
    // One entry means that no temporary or partial file stays beside the old one.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}
