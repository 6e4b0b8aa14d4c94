#include <gtest/gtest.h>

#include "FaultInjection.h"
#include "TestSupport.h"
#include "corvanel/maps/imageReader.h"
#include "corvanel/maps/modSDMap.h"
#include "modSDMap_fixture.h"

using testsupport::ReadFile;
using testsupport::Snapshot;
using testsupport::StepOutcome;
using testsupport::TempDir;
using testsupport::WriteFile;
namespace fs = std::filesystem;

namespace {


const modSDMap::StepFeedback kQuiet = [](const std::string&, long, long) {};


const imageReader::ControlPoints kCorners = {{{"1", "1", "-96.5", "40.25"},
                                              {"60", "1", "-96.4", "40.25"},
                                              {"1", "50", "-96.5", "40.45"},
                                              {"60", "50", "-96.4", "40.45"}}};

QImage Gradient(int width, int height) {
    QImage picture(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) picture.setPixel(x, y, qRgb(x * 4 % 256, y * 5 % 256, (x + y) % 256));
    return picture;
}

// Twelve cells over three years, in the grid file's layout.
sdmaptest::Grid ThreeYears() {
    sdmaptest::Grid grid{{"Yld2019", "Yld2020", "Yld2021"}, {}};
    for (int i = 0; i < 400; ++i) grid.rows.push_back({100.0 + i % 17, 90.0 + i % 13, 110.0 + i % 11});
    return grid;
}

}  // namespace

TEST(MapWriterFaults, PixelDataFileFailureKeepsTheEarlierFile) {
    for (const testsupport::WriteFault& fault : testsupport::kWriteFaults) {
        SCOPED_TRACE(fault.name);
        TempDir dir;
        WriteFile(dir / "field.csv", "the user's earlier pixel file\r\n");
        testsupport::OpenToOthers(dir.path());
        testsupport::ExpectFailureLeavesFiles(dir.path(), fault.limits, "field.csv", [&] {
            const imageReader::MakeRequest request{"4", kCorners, dir / "field.csv", dir / "field.bmp",
                                                   Gradient(60, 50)};
            const imageReader::WriteOutcome written = imageReader::MakeDataFile(request);
            return StepOutcome{written.ok, written.message};
        });
    }
}

// A box small enough that the whole file stays in the writer's buffer until it is put in place:
// the full disk shows only when that buffer is flushed, and the cut file must not replace the old.
TEST(MapWriterFaults, APixelDataFileCutAtItsLastFlushKeepsTheEarlierFile) {
    const imageReader::ControlPoints tenByTen = {{{"1", "1", "-96.5", "40.25"},
                                                  {"10", "1", "-96.4", "40.25"},
                                                  {"1", "10", "-96.5", "40.45"},
                                                  {"10", "10", "-96.4", "40.45"}}};
    TempDir dir;
    WriteFile(dir / "field.csv", "the user's earlier pixel file\r\n");
    testsupport::ExpectFailureLeavesFiles(dir.path(), testsupport::kWriteFaults[1].limits, "field.csv", [&] {
        const imageReader::MakeRequest request{"4", tenByTen, dir / "field.csv", dir / "field.bmp", Gradient(60, 50)};
        const imageReader::WriteOutcome written = imageReader::MakeDataFile(request);
        return StepOutcome{written.ok, written.message};
    });
}

TEST(MapWriterFaults, PixelWorkbookFailureKeepsTheTextFileAndTheEarlierWorkbook) {
    for (const testsupport::WriteFault& fault : testsupport::kWriteFaults) {
        SCOPED_TRACE(fault.name);
        TempDir dir;
        imageReader::GeoTransform t;
        t.longitude = {-96.5, 0.0001, 0, 0};
        t.latitude = {40.25, 0, 0.0001, 0};
        ASSERT_TRUE(imageReader::WritePixelDataFile(dir / "field.csv", Gradient(60, 50), {1, 1, 60, 50}, t).ok);
        WriteFile(dir / "field.xlsx", "the user's earlier workbook");
        testsupport::OpenToOthers(dir.path());
        testsupport::ExpectFailureLeavesFiles(dir.path(), fault.limits, "field.xlsx", [&] {
            sheet::Application excel;
            const imageReader::FormatOutcome formatted = imageReader::FormatPixelDataInExcel(excel, dir / "field.csv");
            excel.Quit();
            return StepOutcome{formatted.ok, formatted.message};
        });
    }
}

TEST(MapWriterFaults, PixelWorkbookOfARemovedTextFileIsReported) {
    TempDir dir;
    WriteFile(dir / "field.xlsx", "the user's earlier workbook");
    sheet::Application excel;
    const imageReader::FormatOutcome formatted = imageReader::FormatPixelDataInExcel(excel, dir / "field.csv");
    excel.Quit();
    EXPECT_FALSE(formatted.ok);
    EXPECT_NE(formatted.message.find("field.csv"), std::string::npos) << formatted.message;
    EXPECT_EQ(ReadFile(dir / "field.xlsx"), "the user's earlier workbook");
}

TEST(MapWriterFaults, StandardDeviationMapFailureKeepsTheInputAndTheEarlierMap) {
    for (const testsupport::WriteFault& fault : testsupport::kWriteFaults) {
        SCOPED_TRACE(fault.name);
        TempDir dir;
        fs::create_directories(dir / "in");
        fs::create_directories(dir / "out");
        sdmaptest::WriteGrid(dir / "in" / "grid.xlsx", ThreeYears());
        WriteFile(dir / "out" / "grid_SDMap.xlsx", "the user's earlier map");
        testsupport::OpenToOthers(dir.path());
        testsupport::ExpectFailureLeavesFiles(dir.path(), fault.limits, "grid_SDMap.xlsx", [&] {
            sheet::Application app;
            const modSDMap::BuildOutcome built =
                modSDMap::BuildSDMap(app, {dir / "in" / "grid.xlsx", dir / "out" / "grid_SDMap.xlsx", 3, 2.0}, kQuiet);
            return StepOutcome{built.ok, built.message};
        });
    }
}

TEST(MapWriterFaults, StandardDeviationMapRefusesARemovedInputAndAnOutputNamingTheInput) {
    TempDir dir;
    sdmaptest::WriteGrid(dir / "grid.xlsx", ThreeYears());
    const std::string grid = ReadFile(dir / "grid.xlsx");
    struct Case {
        const char* name;
        fs::path input, output;
        const char* names;
    };
    const Case cases[] = {
        {"input removed", dir / "gone.xlsx", dir / "gone_SDMap.xlsx", "gone.xlsx"},
        {"output is the input", dir / "grid.xlsx", dir / "grid.xlsx", "grid.xlsx"},
        {"output becomes the input", dir / "grid.xlsx", dir / "grid.csv", "grid.xlsx"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sheet::Application app;
        const modSDMap::BuildOutcome built = modSDMap::BuildSDMap(app, {c.input, c.output, 3, 2.0}, kQuiet);
        app.Quit();
        EXPECT_FALSE(built.ok);
        EXPECT_NE(built.message.find(c.names), std::string::npos) << built.message;
        EXPECT_EQ(ReadFile(dir / "grid.xlsx"), grid);
        EXPECT_EQ(Snapshot(dir.path()).size(), 1u);
    }
}
