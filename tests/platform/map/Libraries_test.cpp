/*
 * Tries out the two libraries that maps rest on: Shapelib by writing a polygon and its table and
 * reading them back, GEOS by asking how rectangles lie to each other through the shared context. A
 * failure here points to the libraries or their setup.
 */
#include <gtest/gtest.h>
#include <shapefil.h>

#include "TestSupport.h"
#include "platform/map/Geos.h"

TEST(Libraries, ShapelibWritesAndReadsBackAPolygonAndItsTable) {
    testsupport::TempDir dir;
    const std::string base = (dir / "one").string();
    // A rectangle 2 wide and 3 high, clockwise, with its first point repeated to close the ring.
    double xs[] = {0, 0, 2, 2, 0}, ys[] = {0, 3, 3, 0, 0};
    SHPHandle shp = SHPCreate(base.c_str(), SHPT_POLYGON);
    SHPObject* obj = SHPCreateSimpleObject(SHPT_POLYGON, 5, xs, ys, nullptr);
    // The -1 appends the shape as a new record.
    SHPWriteObject(shp, -1, obj);
    SHPDestroyObject(obj);
    SHPClose(shp);
    DBFHandle dbf = DBFCreate(base.c_str());
    DBFAddField(dbf, "Id", FTInteger, 8, 0);
    DBFWriteIntegerAttribute(dbf, 0, 0, 7);
    DBFClose(dbf);

    shp = SHPOpen(base.c_str(), "rb");
    ASSERT_NE(shp, nullptr);
    int count = 0, type = 0;
    double lo[4], hi[4];
    SHPGetInfo(shp, &count, &type, lo, hi);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(type, SHPT_POLYGON);
    // The bounds hold x, y, z and m in turn, so index 1 is the highest y.
    EXPECT_EQ(hi[1], 3);
    obj = SHPReadObject(shp, 0);
    EXPECT_EQ(obj->nVertices, 5);
    SHPDestroyObject(obj);
    SHPClose(shp);
    dbf = DBFOpen(base.c_str(), "rb");
    ASSERT_NE(dbf, nullptr);
    EXPECT_EQ(DBFReadIntegerAttribute(dbf, 0, 0), 7);
    DBFClose(dbf);
}

TEST(Libraries, GeosContextAnswersPredicatesAndReportsErrors) {
    auto ctx = map::geos::Context();
    ASSERT_NE(ctx, nullptr);
    EXPECT_EQ(ctx, map::geos::Context());
    map::geos::GeometryPtr a(GEOSGeom_createRectangle_r(ctx, 0, 0, 2, 2));
    map::geos::GeometryPtr b(GEOSGeom_createRectangle_r(ctx, 1, 1, 3, 3));
    // Shares just the edge x = 2 with the first rectangle, so the two touch.
    map::geos::GeometryPtr c(GEOSGeom_createRectangle_r(ctx, 2, 0, 4, 2));
    EXPECT_EQ(GEOSIntersects_r(ctx, a.get(), b.get()), 1);
    EXPECT_EQ(GEOSTouches_r(ctx, a.get(), c.get()), 1);
    double area = 0;
    map::geos::GeometryPtr both(GEOSIntersection_r(ctx, a.get(), b.get()));
    GEOSArea_r(ctx, both.get(), &area);
    EXPECT_DOUBLE_EQ(area, 1);

    // A polygon has no start point, so the call fails with null and leaves a message for
    // LastError.
    EXPECT_EQ(GEOSGeomGetStartPoint_r(ctx, a.get()), nullptr);
    EXPECT_NE(map::geos::LastError(), "");
}
