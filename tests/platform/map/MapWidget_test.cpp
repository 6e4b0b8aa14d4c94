/*
 * Tests the map widget from outside: layers are written as shapefiles, loaded into a map and
 * drawn, and the resulting pixels, coordinates or signals are compared with values worked out by
 * hand. The base fixture holds the map and the widget that shows it; the derived one fixes a view
 * of 2 pixels a unit and starts a tracking from inside the press that begins it. Pixels of Image()
 * count from the map area's corner, while ToPixel, grab and mouse events count from the widget's
 * corner, frame included. A layer changed in place needs Refresh before Image or grab shows it.
 */
#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QTest>
#include <cmath>
#include <cstdlib>

#include "MapFixtures.h"
#include "TestSupport.h"
#include "platform/map/MapWidget.h"

using mapfixtures::Rings;
using mapfixtures::Square;

namespace {

// Colours are 0x00BBGGRR, the reverse of Qt's order, so yellow, red with green, is 0x00FFFF.
constexpr uint32_t kRed = 0x0000FF, kGreen = 0x00FF00, kBlue = 0xFF0000, kYellow = 0x00FFFF;

map::Symbol Fill(uint32_t color, int style = map::FillStyles::Solid, bool outline = false, uint32_t outlineColor = 0,
                 int size = 1) {
    return {map::SymbolTypes::Fill, style, size, color, outline, outlineColor};
}

// A closed ring about a centre, counter-clockwise.
std::vector<map::XY> Blob(double cx, double cy, double rx, double ry, int points = 24) {
    std::vector<map::XY> ring;
    for (int i = 0; i < points; ++i) {
        const double a = 2 * M_PI * i / points;
        const double wobble = 1 + 0.12 * std::sin(3 * a);
        ring.push_back({cx + rx * wobble * std::cos(a), cy + ry * wobble * std::sin(a)});
    }
    return ring;
}

// Floor picks the pixel that contains the point; rounding would give the next pixel from the
// middle of a pixel onwards.
QColor At(const QImage& image, QPointF p) { return image.pixelColor(int(std::floor(p.x())), int(std::floor(p.y()))); }

// The share of the pixels of a rectangle that have the colour.
double Share(const QImage& image, const QRect& area, const QColor& color) {
    // QRect's bottom and right are the last row and column inside it, hence the <=. Only exact
    // matches count, so a blended edge pixel is a miss.
    int hits = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) hits += image.pixelColor(x, y) == color;
    return double(hits) / (area.width() * area.height());
}

// The bounds of the pixels of the area (all of the image when none) that pass the test.
template <typename Test>
QRect PixelsWhere(const QImage& image, Test test, QRect area = {}) {
    if (area.isNull()) area = image.rect();
    // Starts as a null rectangle, which the first hit replaces. With no hit it stays null, so its
    // height is 0 and isEmpty is true.
    QRect found;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (test(image.pixelColor(x, y))) found |= QRect(x, y, 1, 1);
    return found;
}

// Smoothed text mixes its colour with what lies under it: these take the pixels mostly of it.
bool Bluish(const QColor& c) { return c.blue() > c.red() + 60 && c.blue() > c.green() + 60; }
bool Greenish(const QColor& c) { return c.green() > c.red() + 60 && c.green() > c.blue() + 60; }

// True when the pixel or one of its eight neighbours has the colour.
bool Around(const QImage& image, QPoint p, const QColor& color) {
    // The tolerance of one pixel takes up rounding of a line's position; neighbours outside the
    // image are skipped.
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
            if (image.valid(p.x() + dx, p.y() + dy) && image.pixelColor(p.x() + dx, p.y() + dy) == color) return true;
    return false;
}

// A move with no button held, as between the clicks of a polygon. sendEvent delivers it at once,
// so the widget has handled it when this returns.
void SendMove(QWidget& widget, QPoint pos) {
    QMouseEvent move(QEvent::MouseMove, pos, widget.mapToGlobal(pos), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&widget, &move);
}

// The widget is declared last and so is destroyed first, while the map it shows still exists.
class MapWidgetTest : public ::testing::Test {
protected:
    void SetUp() override { widget_.SetMap(&map_); }

    // Goes through files on purpose: the shapes are written, loaded back and only then styled and
    // added. A second call with the same name writes the same set again, which the held view test
    // uses as a reload. The layer returned is the one in the map, so a test can change its symbol
    // or visibility in place.
    std::shared_ptr<map::Layer> AddLayer(const std::string& name, const std::vector<Rings>& shapes,
                                         const map::Symbol& symbol, bool visible = true) {
        std::vector<mapfixtures::Record> records;
        // Ids start at 2, so an Id is never equal to the index of its shape.
        for (size_t i = 0; i < shapes.size(); ++i) records.push_back({shapes[i], {std::to_string(i + 2)}});
        mapfixtures::WriteSet(dir_ / name, {{"Id", FTInteger, 8, 0}}, records);
        auto loaded = map::Layer::Load(dir_ / name);
        EXPECT_TRUE(loaded.layer) << loaded.message;
        // Symbol and visibility are set before the layer joins the map, so what the map announces
        // is already complete.
        loaded.layer->symbol = symbol;
        loaded.layer->visible = visible;
        map_.AddLayer(loaded.layer);
        return loaded.layer;
    }

    // Sizes the widget so that the map area inside its frame is w x h.
    void SetContentSize(int w, int h) {
        // The frame takes its width on both sides, so it is added twice in each direction.
        const int frame = widget_.frameWidth();
        widget_.resize(w + 2 * frame, h + 2 * frame);
        ASSERT_EQ(widget_.contentsRect().size(), QSize(w, h));
    }

    // The widget's pixel of a map point, whole, for mouse events.
    QPoint Pixel(double x, double y) const { return widget_.ToPixel({x, y}).toPoint(); }

    testsupport::TempDir dir_;
    map::Map map_;
    map::MapWidget widget_;
};

TEST_F(MapWidgetTest, DrawsLayersBottomFirstWithFillAndOutlineColours) {
    AddLayer("Field", {{Square(0, 0, 100)}}, Fill(kRed, map::FillStyles::Solid, true, kBlue, 3));
    auto patch = AddLayer("Patch", {{Square(20, 20, 30)}}, Fill(kGreen));
    widget_.SetExtent(map::Rectangle(0, 100, 100, 0));
    SetContentSize(300, 200);
    // A square extent in a 3:2 area: 2 pixels a unit, centred, white on either side.
    const QTransform view = map::ViewTransform(widget_.Extent(), QRectF(0, 0, 300, 200));
    // Map y grows upwards and pixel y downwards, so the map's origin lands on the bottom row's
    // edge. The extent is 200 pixels wide at this scale, which leaves (300 - 200) / 2 = 50 on each
    // side.
    EXPECT_EQ(view.map(QPointF(0, 0)), QPointF(50, 200));
    EXPECT_EQ(view.map(QPointF(100, 100)), QPointF(250, 0));

    QImage image = widget_.Image();
    ASSERT_EQ(image.size(), QSize(300, 200));
    EXPECT_EQ(At(image, view.map(QPointF(10, 10))), QColor(Qt::red)) << "0x00BBGGRR: red in the low byte";
    EXPECT_EQ(At(image, view.map(QPointF(35, 35))), QColor(Qt::green)) << "the top layer is drawn last";
    // The outline is centred on the edge at x = 50 and covers 48.5 to 51.5. Pixels 49 and 50 are
    // covered whole and 53 not at all; 48 and 51 are covered in part and are left out.
    EXPECT_EQ(image.pixelColor(49, 100), QColor(Qt::blue)) << "outline of width 3 about the left edge";
    EXPECT_EQ(image.pixelColor(50, 100), QColor(Qt::blue));
    EXPECT_EQ(image.pixelColor(53, 100), QColor(Qt::red));
    // The top edge lies on the border of the image, so just the inner half of the outline shows,
    // which still covers row 0 whole.
    EXPECT_EQ(image.pixelColor(150, 0), QColor(Qt::blue)) << "top edge";
    EXPECT_EQ(image.pixelColor(20, 100), QColor(Qt::white));
    EXPECT_EQ(image.pixelColor(280, 100), QColor(Qt::white));

    // The same point was green above; with the patch hidden, the field under it must show through.
    patch->visible = false;
    map_.Refresh();
    image = widget_.Image();
    EXPECT_EQ(At(image, view.map(QPointF(35, 35))), QColor(Qt::red)) << "a hidden layer is not drawn";
}

TEST_F(MapWidgetTest, FillAndLineStylesAreToldApart) {
    struct Case {
        const char* name;
        map::Symbol symbol;
        double minInside, maxInside;  // share of the symbol colour inside the shape
        double minEdge, maxEdge;      // share along the left edge
    };
    // Patterns get a range, as their exact pixels are not the point. Hatching with lines one pixel
    // wide, 8 apart in both directions, would cover 1 - (7/8) squared, about 0.23. An edge range
    // of 0 to 1 leaves the edge open.
    const Case cases[] = {
        {"solid", Fill(kBlue), 1, 1, 0.5, 1},
        {"transparent", Fill(kBlue, map::FillStyles::Transparent, true, kBlue, 2), 0, 0, 1, 1},
        {"cross-hatched", Fill(kBlue, map::FillStyles::Cross), 0.15, 0.35, 0, 1},
        {"light stipple", Fill(kBlue, map::FillStyles::LightGray), 0.05, 0.2, 0, 1},
        {"dashed line", {map::SymbolTypes::Line, map::LineStyles::Dash, 2, kBlue, false, 0}, 0, 0, 0.4, 0.9},
        {"solid line", {map::SymbolTypes::Line, map::LineStyles::Solid, 2, kBlue, false, 0}, 0, 0, 1, 1},
    };
    SetContentSize(200, 200);
    widget_.SetExtent(map::Rectangle(0, 100, 100, 0));
    auto layer = AddLayer("Layer", {{Square(0, 0, 100)}}, Fill(kBlue));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        layer->symbol = c.symbol;
        // One layer serves all the cases; its symbol is swapped in place, so each case needs its
        // own Refresh.
        map_.Refresh();
        const QImage image = widget_.Image();
        // The sample stays 20 pixels off the border, so no outline is counted as fill.
        const double inside = Share(image, QRect(20, 20, 160, 160), QColor(Qt::blue));
        EXPECT_GE(inside, c.minInside);
        EXPECT_LE(inside, c.maxInside);
        // A line of width 2 centred on x = 0 covers column 0 whole, so a solid one gives a share
        // of 1 and a dashed one loses its gaps. The ends are cut off to keep the corners out.
        const double edge = Share(image, QRect(0, 10, 1, 180), QColor(Qt::blue));
        EXPECT_GE(edge, c.minEdge);
        EXPECT_LE(edge, c.maxEdge);
        // The middle pixel must be pure blue or pure white: a blended colour would mean that the
        // pattern was smoothed.
        const QColor outside = image.pixelColor(100, 100);
        EXPECT_TRUE(outside == QColor(Qt::blue) || outside == QColor(Qt::white));
    }
}

TEST_F(MapWidgetTest, ExtentMapsBothWaysWithSquareUnitsCentred) {
    struct Case {
        const char* name;
        QSize content;
        map::Rectangle extent;  // left, top, right, bottom
        map::XY point;
        QPointF pixel;  // inside the map area
        map::Rectangle visible;
    };
    // The smaller of the two scales wins and the spare room is split evenly. First case: 100 x 50
    // units in 200 x 200 pixels give 2 pixels a unit, 50 spare pixels above and below, and so 25
    // more units visible at either end, 75 to -25. In the last case the width alone sets the
    // scale, and the 100 pixels of height show 50 units about y = 5.
    const Case cases[] = {
        {"wide extent in a square", {200, 200}, {0, 50, 100, 0}, {0, 50}, {0, 50}, {0, 75, 100, -25}},
        {"same corner, far side", {200, 200}, {0, 50, 100, 0}, {100, 0}, {200, 150}, {0, 75, 100, -25}},
        {"square extent in a tall area", {100, 300}, {0, 100, 100, 0}, {0, 100}, {0, 100}, {0, 200, 100, -100}},
        {"offset extent", {300, 50}, {1000, 2050, 1200, 2000}, {1100, 2025}, {150, 25}, {950, 2050, 1250, 2000}},
        {"extent without height", {200, 100}, {0, 5, 100, 5}, {0, 5}, {0, 50}, {0, 30, 100, -20}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetContentSize(c.content.width(), c.content.height());
        widget_.SetExtent(c.extent);
        // ToPixel and ToMap count the frame, while the table's pixels do not, so the map area's
        // corner is added.
        const QPointF origin = widget_.contentsRect().topLeft();
        EXPECT_EQ(widget_.ToPixel(c.point), origin + c.pixel);
        const map::XY back = widget_.ToMap(origin + c.pixel);
        EXPECT_DOUBLE_EQ(back.x, c.point.x);
        EXPECT_DOUBLE_EQ(back.y, c.point.y);
        const map::Rectangle shown = widget_.VisibleExtent();
        EXPECT_DOUBLE_EQ(shown.Left(), c.visible.Left());
        EXPECT_DOUBLE_EQ(shown.Right(), c.visible.Right());
        EXPECT_DOUBLE_EQ(shown.Top(), c.visible.Top());
        EXPECT_DOUBLE_EQ(shown.Bottom(), c.visible.Bottom());
    }
}

TEST_F(MapWidgetTest, CurrentExtentIsTheOneSetElseTheFullExtent) {
    // The arguments run left, bottom, right, top, whereas Rectangle's constructor takes left, top,
    // right, bottom.
    auto expectExtent = [](const map::Rectangle& r, double left, double bottom, double right, double top) {
        EXPECT_EQ(r.Left(), left);
        EXPECT_EQ(r.Bottom(), bottom);
        EXPECT_EQ(r.Right(), right);
        EXPECT_EQ(r.Top(), top);
    };
    // With no layers and nothing set, the extent is all zeros.
    expectExtent(widget_.Extent(), 0, 0, 0, 0);
    AddLayer("A", {{Square(0, 0, 10)}}, Fill(kRed));
    AddLayer("B", {{Square(20, 5, 10)}}, Fill(kGreen));
    // The two squares together span 0 to 30 by 0 to 15; the computed extent adds 0.75 on all four
    // sides.
    expectExtent(widget_.FullExtent(), -0.75, -0.75, 30.75, 15.75);
    expectExtent(widget_.Extent(), -0.75, -0.75, 30.75, 15.75);
    // A full extent that is set replaces the computed one, and Extent follows it as long as no
    // current extent is set.
    widget_.SetFullExtent(map::Rectangle(-10, 40, 50, -10));
    expectExtent(widget_.Extent(), -10, -10, 50, 40);
    widget_.SetExtent(map::Rectangle(0, 10, 10, 0));
    expectExtent(widget_.Extent(), 0, 0, 10, 10);
    // Setting the current extent must leave the full extent as it was.
    expectExtent(widget_.FullExtent(), -10, -10, 50, 40);

    SetContentSize(100, 100);
    const QImage image = widget_.Image();
    EXPECT_EQ(image.pixelColor(50, 50), QColor(Qt::red)) << "the current extent shows layer A alone";
    // The outermost two pixels are left out, since the square ends exactly at the border of the
    // image.
    EXPECT_EQ(Share(image, QRect(2, 2, 96, 96), QColor(Qt::red)), 1);

    // Drops both extents set above, so the one computed from the layers comes back.
    widget_.ResetExtents();
    expectExtent(widget_.Extent(), -0.75, -0.75, 30.75, 15.75);
}

// An editor empties a layer, reloads it or gives it its first shape: what was drawn stays on
// its pixels, until a shape would lie outside the widget's view.
TEST_F(MapWidgetTest, AHeldViewKeepsItsPixelsUntilAShapeWouldLeaveIt) {
    SetContentSize(300, 200);
    widget_.SetHoldView(true);
    AddLayer("Canvas", {{Square(0, 0, 100)}}, Fill(kRed));
    AddLayer("Field", {{Square(10, 10, 80)}}, Fill(kGreen));
    // Kept for the end of the test. The field lies within the canvas, so the canvas alone must
    // later fit to these same pixels.
    const QPointF corner = widget_.ToPixel({10, 90}), origin = widget_.ToPixel({0, 0});

    struct Step {
        const char* name;
        std::vector<Rings> shapes;  // the field layer's shapes after the step
        bool moves;
    };
    // The steps build on one another. The canvas is 100 units high in 200 pixels, so at most 2
    // pixels a unit, and the 300 pixels of width show at least -25 to 125. The shape from -20 to
    // -5 is therefore in view already, while the one from -400 to -370 is not.
    const Step steps[] = {
        {"layer emptied", {}, false},
        {"first shape again", {{Square(10, 10, 80)}}, false},
        {"a shape in the margin beside the canvas", {{Square(10, 10, 80)}, {Square(-20, 10, 15)}}, false},
        {"a shape beyond the widget's view", {{Square(10, 10, 80)}, {Square(-400, 10, 30)}}, true},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        // The pixel of one fixed map point tells whether the view moved, by a shift or by a change
        // of scale.
        const QPointF before = widget_.ToPixel({10, 90});
        // Removing the layer and adding it again is how a reload looks to the widget; the moment
        // without the layer must not move the view either.
        map_.RemoveLayer(map_.FindLayer("Field"));
        AddLayer("Field", step.shapes, Fill(kGreen));
        EXPECT_EQ(widget_.ToPixel({10, 90}) != before, step.moves);
    }
    const map::Rectangle shown = widget_.VisibleExtent();
    EXPECT_LE(shown.Left(), -400) << "the new shape is in view";
    EXPECT_GE(shown.Right(), 100) << "and so is all that was shown before";
    EXPECT_GE(shown.Top(), 100);
    EXPECT_LE(shown.Bottom(), 0);

    // Emptied altogether, the map keeps the last view; ResetExtents fits the shapes anew.
    map_.RemoveAllLayers();
    // With no shapes left to fit, the right side of the last view must still be there.
    EXPECT_GE(widget_.VisibleExtent().Right(), 100);
    AddLayer("Canvas", {{Square(0, 0, 100)}}, Fill(kRed));
    // The view would otherwise stay as wide as the far shape made it; holding is still switched on
    // here.
    widget_.ResetExtents();
    EXPECT_EQ(widget_.ToPixel({10, 90}), corner);
    EXPECT_EQ(widget_.ToPixel({0, 0}), origin);
}

TEST_F(MapWidgetTest, RedrawsOnTheMapsChangeNotification) {
    SetContentSize(100, 100);
    // grab paints the widget as the screen would show it, so this sees what the paint event uses,
    // unlike Image. The pixel is the middle of the map area, which the layer's square covers.
    auto shown = [&] {
        const QImage image = widget_.grab().toImage();
        return image.pixelColor(widget_.contentsRect().center());
    };
    EXPECT_EQ(shown(), QColor(Qt::white));
    auto layer = AddLayer("A", {{Square(0, 0, 10)}}, Fill(kRed));
    EXPECT_EQ(shown(), QColor(Qt::red));
    // Painting alone must not pick this up, even though the map shares the layer: the widget goes
    // on showing the picture from before the change until the map announces one.
    layer->symbol.Color = kGreen;
    EXPECT_EQ(shown(), QColor(Qt::red)) << "a change in place waits for Refresh";
    map_.Refresh();
    EXPECT_EQ(shown(), QColor(Qt::green));
    map_.RemoveAllLayers();
    EXPECT_EQ(shown(), QColor(Qt::white));

    {
        // The map dies at the end of this block while the widget still shows it, so the widget
        // must let go of its pointer by itself.
        map::Map shortLived;
        widget_.SetMap(&shortLived);
        EXPECT_EQ(widget_.GetMap(), &shortLived);
    }
    EXPECT_EQ(widget_.GetMap(), nullptr) << "a destroyed map is not shown";
    EXPECT_EQ(shown(), QColor(Qt::white));
    EXPECT_TRUE(widget_.Image().pixelColor(50, 50) == QColor(Qt::white));
}

TEST_F(MapWidgetTest, MousePointers) {
    struct Case {
        map::MapWidget::MousePointer pointer;
        Qt::CursorShape shape;
    };
    EXPECT_EQ(widget_.cursor().shape(), Qt::ArrowCursor);
    // Arrow comes last, so the way back from another pointer is tested as well as the default.
    for (const Case& c : {Case{map::MapWidget::MousePointer::Cross, Qt::CrossCursor},
                          Case{map::MapWidget::MousePointer::Wait, Qt::WaitCursor},
                          Case{map::MapWidget::MousePointer::Arrow, Qt::ArrowCursor}}) {
        widget_.SetMousePointer(c.pointer);
        EXPECT_EQ(widget_.GetMousePointer(), c.pointer);
        EXPECT_EQ(widget_.cursor().shape(), c.shape);
    }
}

TEST_F(MapWidgetTest, MouseAndKeyEventsComeInMapUnits) {
    SetContentSize(200, 200);
    widget_.SetExtent(map::Rectangle(0, 100, 100, 0));
    std::vector<map::XY> downs, doubles;
    std::vector<int> keys;
    // The handlers hold this test's local vectors by reference, so no event may reach the widget
    // once the test body has ended.
    QObject::connect(&widget_, &map::MapWidget::mouseDown,
                     [&](map::XY p, Qt::MouseButton, Qt::KeyboardModifiers) { downs.push_back(p); });
    QObject::connect(&widget_, &map::MapWidget::doubleClicked, [&](map::XY p) { doubles.push_back(p); });
    QObject::connect(&widget_, &map::MapWidget::keyPressed, [&](int key, Qt::KeyboardModifiers) { keys.push_back(key); });

    QTest::mouseClick(&widget_, Qt::LeftButton, {}, Pixel(25, 75));
    // The double-click is reported as doubleClicked alone, which is why one press is expected
    // below and not two.
    QTest::mouseDClick(&widget_, Qt::LeftButton, {}, Pixel(80, 10));
    QTest::keyClick(&widget_, Qt::Key_Delete);
    ASSERT_EQ(downs.size(), 1u);
    // Exact equality holds because (25, 75) falls on a whole pixel, 50 right and 50 down in the
    // map area.
    EXPECT_EQ(downs[0], (map::XY{25, 75}));
    ASSERT_EQ(doubles.size(), 1u);
    EXPECT_EQ(doubles[0], (map::XY{80, 10}));
    EXPECT_EQ(keys, std::vector<int>{Qt::Key_Delete});
}

// Counts the presses and double-clicks the widget passes on to its caller; those used up by a
// tracking must not show in the counts. The base SetUp comes first, since it gives the widget its
// map.
class MapWidgetTracking : public MapWidgetTest {
protected:
    void SetUp() override {
        MapWidgetTest::SetUp();
        SetContentSize(200, 200);
        widget_.SetExtent(map::Rectangle(0, 100, 100, 0));
        QObject::connect(&widget_, &map::MapWidget::mouseDown, [this](map::XY, Qt::MouseButton, Qt::KeyboardModifiers) {
            ++downs_;
            // Runs inside the signal, while the press is still being handled, so a tracking begun
            // here can take that press as its first point. It is looked up at each press, so a
            // test may replace it or set it to nullptr midway.
            if (onDown_) onDown_();
        });
        QObject::connect(&widget_, &map::MapWidget::doubleClicked, [this](map::XY) { ++doubles_; });
    }

    std::function<void()> onDown_;
    int downs_ = 0, doubles_ = 0;
};

TEST_F(MapWidgetTracking, PolygonStartsAtThePressAndEndsAtTheDoubleClick) {
    std::shared_ptr<const map::Polygon> drawn;
    int results = 0;
    // The callback keeps the result and counts the calls, so a result delivered twice would be
    // noticed.
    onDown_ = [&] {
        widget_.TrackPolygon([&](std::shared_ptr<const map::Polygon> p) {
            drawn = std::move(p);
            ++results;
        });
    };
    QTest::mouseClick(&widget_, Qt::LeftButton, {}, Pixel(10, 10));
    EXPECT_TRUE(widget_.IsTracking());
    QTest::mouseClick(&widget_, Qt::LeftButton, {}, Pixel(90, 10));
    // A click of the right button adds a point like the left one: (90, 90) is in the result below.
    QTest::mouseClick(&widget_, Qt::RightButton, {}, Pixel(90, 90));

    // The rubber band runs from the last point to the cursor and back to the first.
    SendMove(widget_, Pixel(30, 60));
    const QImage band = widget_.grab().toImage();
    const QPoint onBand = Pixel(60, 75);  // halfway from (90, 90) to (30, 60)
    EXPECT_TRUE(Around(band, onBand, Qt::black));
    // Image counts from the map area, so the frame's offset is taken off. With no layers, anything
    // but white here would be the band.
    EXPECT_EQ(widget_.Image().pixelColor(onBand - widget_.contentsRect().topLeft()), QColor(Qt::white))
        << "the band is not part of the map";

    // The corner is clicked first and then double-clicked at the same place, as a real
    // double-click arrives; the first click must not end the tracking.
    QTest::mouseClick(&widget_, Qt::LeftButton, {}, Pixel(10, 90));
    EXPECT_EQ(results, 0);
    QTest::mouseDClick(&widget_, Qt::LeftButton, {}, Pixel(10, 90));
    ASSERT_EQ(results, 1);
    ASSERT_TRUE(drawn);
    ASSERT_EQ(drawn->Parts().size(), 1u);
    EXPECT_EQ(drawn->Parts()[0], (std::vector<map::XY>{{10, 10}, {90, 10}, {90, 90}, {10, 90}}))
        << "the double-click on the last point adds no point";
    // The one press counted is the one that started the tracking.
    EXPECT_EQ(downs_, 1) << "presses while tracking are the tracking's";
    EXPECT_EQ(doubles_, 0);
    EXPECT_FALSE(widget_.IsTracking());
    EXPECT_FALSE(Around(widget_.grab().toImage(), onBand, Qt::black)) << "no band left";

    // Without a handler the next press is merely counted, which shows that the widget reports
    // presses again and that the old callback is not called a second time.
    onDown_ = nullptr;
    QTest::mouseClick(&widget_, Qt::LeftButton, {}, Pixel(50, 50));
    EXPECT_EQ(downs_, 2);
    EXPECT_EQ(results, 1);
}

TEST_F(MapWidgetTracking, DegeneratePolygonsComeBackAsDrawn) {
    std::vector<size_t> sizes;
    // Each press outside a tracking starts a new polygon, so the two pairs of clicks below give
    // two results.
    onDown_ = [&] { widget_.TrackPolygon([&](std::shared_ptr<const map::Polygon> p) { sizes.push_back(p->Parts()[0].size()); }); };
    QTest::mouseClick(&widget_, Qt::LeftButton, {}, Pixel(10, 10));
    QTest::mouseDClick(&widget_, Qt::LeftButton, {}, Pixel(10, 10));
    QTest::mouseClick(&widget_, Qt::LeftButton, {}, Pixel(10, 10));
    // This double-click is away from the first point and so adds its own, which makes 2 points;
    // the one above fell on the first point and left 1.
    QTest::mouseDClick(&widget_, Qt::LeftButton, {}, Pixel(40, 10));
    EXPECT_EQ(sizes, (std::vector<size_t>{1, 2}));
}

TEST_F(MapWidgetTracking, CircleIsDraggedFromItsCentre) {
    std::shared_ptr<const map::Ellipse> drawn;
    onDown_ = [&] { widget_.TrackCircle([&](std::shared_ptr<const map::Ellipse> e) { drawn = std::move(e); }); };
    QTest::mousePress(&widget_, Qt::LeftButton, {}, Pixel(50, 40));
    // The cursor is 10 units right of the centre, so the circle must also pass 10 units to the
    // left, at (40, 40).
    QTest::mouseMove(&widget_, Pixel(60, 40));
    const QImage band = widget_.grab().toImage();
    EXPECT_TRUE(Around(band, Pixel(40, 40), Qt::black)) << "the band's circle through the cursor's radius";
    QTest::mouseMove(&widget_, Pixel(70, 60));
    EXPECT_FALSE(drawn);
    // The release decides the size, not the last move: from (50, 40) to (80, 80) is 30 across and
    // 40 up, a radius of 50 and so a width of 100.
    QTest::mouseRelease(&widget_, Qt::LeftButton, {}, Pixel(80, 80));
    ASSERT_TRUE(drawn);
    EXPECT_EQ(drawn->Center().X(), 50);
    EXPECT_EQ(drawn->Center().Y(), 40);
    EXPECT_EQ(drawn->Width(), 100) << "radius 50 from the centre to the release";
    EXPECT_EQ(drawn->Height(), 100);
    EXPECT_EQ(downs_, 1);

    QTest::mouseClick(&widget_, Qt::LeftButton, {}, Pixel(20, 20));
    ASSERT_TRUE(drawn);
    // The result of the drag is still held if no new one came, so the width of 0 also proves that
    // the click gave a result.
    EXPECT_EQ(drawn->Width(), 0) << "a click without a drag gives a circle of width 0";
}

TEST_F(MapWidgetTracking, RectangleSpansPressAndRelease) {
    std::vector<std::shared_ptr<const map::Rectangle>> drawn;
    onDown_ = [&] { widget_.TrackRectangle([&](std::shared_ptr<const map::Rectangle> r) { drawn.push_back(std::move(r)); }); };
    // Dragged left and down on purpose: the sides must come out in order whichever corner the
    // press was on.
    QTest::mousePress(&widget_, Qt::LeftButton, {}, Pixel(60, 80));
    QTest::mouseMove(&widget_, Pixel(30, 50));
    // With the cursor at (30, 50) the band runs from 30 to 60 at y = 80, and 45 is its middle.
    EXPECT_TRUE(Around(widget_.grab().toImage(), Pixel(45, 80), Qt::black)) << "band's top edge";
    QTest::mouseRelease(&widget_, Qt::LeftButton, {}, Pixel(10, 20));
    QTest::mouseClick(&widget_, Qt::LeftButton, {}, Pixel(5, 5));
    ASSERT_EQ(drawn.size(), 2u);
    EXPECT_EQ(drawn[0]->Left(), 10);
    EXPECT_EQ(drawn[0]->Right(), 60);
    EXPECT_EQ(drawn[0]->Bottom(), 20);
    EXPECT_EQ(drawn[0]->Top(), 80);
    EXPECT_EQ(drawn[1]->Width(), 0);
    EXPECT_EQ(drawn[1]->Height(), 0);
}

TEST_F(MapWidgetTracking, LineStartedBeforeAPressBeginsAtTheNextOne) {
    std::vector<map::XY> line;
    // Started outside any press, so the first click is the line's first point and is not passed on
    // as mouseDown; the count of presses stays 0.
    widget_.TrackLine([&](std::vector<map::XY> points) { line = std::move(points); });
    QTest::mouseClick(&widget_, Qt::LeftButton, {}, Pixel(0, 0));
    QTest::mouseClick(&widget_, Qt::LeftButton, {}, Pixel(50, 50));
    // A double-click at a new place adds that point and ends the line.
    QTest::mouseDClick(&widget_, Qt::LeftButton, {}, Pixel(100, 0));
    EXPECT_EQ(line, (std::vector<map::XY>{{0, 0}, {50, 50}, {100, 0}}));
    EXPECT_EQ(downs_, 0);
    EXPECT_EQ(doubles_, 0);
}

TEST_F(MapWidgetTracking, CancelledTrackingGivesNothingAndAResultMayTrackAgain) {
    int polygons = 0;
    std::shared_ptr<const map::Rectangle> rectangle;
    onDown_ = [&] { widget_.TrackPolygon([&](std::shared_ptr<const map::Polygon>) { ++polygons; }); };
    QTest::mouseClick(&widget_, Qt::LeftButton, {}, Pixel(10, 10));
    QTest::mouseClick(&widget_, Qt::LeftButton, {}, Pixel(20, 10));
    widget_.CancelTracking();
    EXPECT_FALSE(widget_.IsTracking());
    // onDown_ is still set, but a double-click does not emit mouseDown, so this starts no new
    // polygon.
    QTest::mouseDClick(&widget_, Qt::LeftButton, {}, Pixel(20, 20));
    EXPECT_EQ(polygons, 0);
    EXPECT_EQ(doubles_, 1) << "after the cancel, a double-click is the caller's again";

    onDown_ = [&] {
        widget_.TrackPolygon([&](std::shared_ptr<const map::Polygon>) {
            ++polygons;
            // Starts the next tracking from within the result of the last. The widget must have
            // finished with the polygon before it calls back, or its clean-up would end the
            // rectangle as well.
            widget_.TrackRectangle([&](std::shared_ptr<const map::Rectangle> r) { rectangle = std::move(r); });
        });
    };
    QTest::mouseClick(&widget_, Qt::LeftButton, {}, Pixel(10, 10));
    QTest::mouseDClick(&widget_, Qt::LeftButton, {}, Pixel(20, 10));
    EXPECT_EQ(polygons, 1);
    EXPECT_TRUE(widget_.IsTracking());
    // This press belongs to the rectangle already waiting, so onDown_ is not run and no second
    // polygon begins.
    QTest::mousePress(&widget_, Qt::LeftButton, {}, Pixel(30, 30));
    QTest::mouseRelease(&widget_, Qt::LeftButton, {}, Pixel(40, 50));
    ASSERT_TRUE(rectangle);
    EXPECT_EQ(rectangle->Width(), 10);
    EXPECT_EQ(rectangle->Height(), 20);
}

TEST_F(MapWidgetTest, LayerHooksRunAroundEveryLayerBottomFirstInMapUnits) {
    // A layer added later goes on top and takes index 0, so this one ends up with index 2, the
    // hidden one with 1 and the top one with 0.
    AddLayer("Bottom", {{Square(0, 0, 100)}}, Fill(kRed));
    AddLayer("Hidden", {{Square(0, 0, 100)}}, Fill(kYellow), false);
    AddLayer("Top", {{Square(70, 70, 30)}}, Fill(kGreen));
    widget_.SetExtent(map::Rectangle(0, 100, 100, 0));
    SetContentSize(200, 200);
    std::vector<std::string> calls;
    std::vector<QPointF> origins;
    widget_.SetBeforeLayerDraw([&](int index, QPainter& painter) {
        // The index goes down as drawing goes up. The hidden layer gets its two calls too, so a
        // caller can count on a pair for each layer.
        calls.push_back("before " + std::to_string(index));
        origins.push_back(painter.worldTransform().map(QPointF(0, 0)));
    });
    widget_.SetAfterLayerDraw([&](int index, QPainter& painter) {
        calls.push_back("after " + std::to_string(index));
        // The last index is the bottom layer, so what is drawn here lies above that layer alone.
        if (index != map_.LayerCount() - 1) return;
        // A caller's cells over the bottom layer, under the layers above it.
        map::DrawShape(painter, map::Rectangle(50, 100, 100, 50), Fill(kBlue));
        map::TextSymbol text;
        text.Color = kBlue;
        text.Size = 12;
        text.Vertical = map::VerticalAlignment::Center;
        map::DrawText(painter, "Legend", {10, 25}, text);
        painter.setPen(Qt::red);  // state a hook leaves does not reach the next layer
    });
    const QImage image = widget_.Image();
    EXPECT_EQ(calls, (std::vector<std::string>{"before 2", "after 2", "before 1", "after 1", "before 0", "after 0"}));
    // Hooks get a painter already set to map units: at 2 pixels a unit, (0, 0) falls at the lower
    // end of the 200 rows.
    EXPECT_EQ(origins, std::vector<QPointF>(3, QPointF(0, 200))) << "map (0, 0) is the bottom-left pixel corner";

    EXPECT_EQ(image.pixelColor(150, 150), QColor(Qt::red)) << "under the hook's cell: bottom layer";
    // Pixel (110, 90) is map point (55, 55), inside the cell from 50 to 100 but outside the top
    // square, which begins at 70.
    EXPECT_EQ(image.pixelColor(110, 90), QColor(Qt::blue)) << "the hook's cell";
    EXPECT_EQ(image.pixelColor(190, 10), QColor(Qt::green)) << "the top layer covers the hook's cell";
    // The lower left quarter leaves out the cell, which is blue too and fills the upper right one.
    // The text's point (10, 25) is pixel (20, 150).
    const QRect textBox = PixelsWhere(image, Bluish, QRect(0, 100, 100, 100));
    ASSERT_FALSE(textBox.isEmpty());
    EXPECT_NEAR(textBox.left(), 20, 3) << "the text starts at the point";
    EXPECT_NEAR(textBox.center().y(), 150, 3) << "and is centred on it vertically";
    EXPECT_GT(textBox.width(), 30);
}

TEST_F(MapWidgetTest, RendersIntoAnyPainterRectangle) {
    AddLayer("Field", {{Square(0, 0, 100)}}, Fill(kRed, map::FillStyles::Solid, true, kBlue, 3));
    // The widget's own size has a different shape from the target rectangles, so a view taken from
    // the widget instead of the target would show up.
    SetContentSize(50, 80);
    widget_.SetExtent(map::Rectangle(0, 100, 100, 0));
    QPointF hookOrigin;
    widget_.SetAfterLayerDraw([&](int, QPainter& painter) {
        hookOrigin = painter.worldTransform().map(QPointF(0, 0));
        map::TextSymbol text;
        text.Height = 10;  // map units: grows with the map
        text.Color = kGreen;
        map::DrawText(painter, "H", {40, 40}, text);
    });

    QImage image(400, 100, QImage::Format_RGB32);
    // Grey is neither the background nor a symbol colour, so pixels that Render left alone can be
    // told apart.
    image.fill(Qt::gray);
    {
        // The painter lives in its own block so that it has finished with the image before the
        // pixels are read.
        QPainter painter(&image);
        widget_.Render(painter, QRectF(100, 0, 200, 100));
    }
    // The 200 x 100 target fits the square extent at 1 pixel a unit, with 50 pixels to spare on
    // each side: 100 + 50 = 150.
    EXPECT_EQ(hookOrigin, QPointF(150, 100));
    EXPECT_EQ(image.pixelColor(50, 50), QColor(Qt::gray)) << "outside the rectangle nothing changes";
    EXPECT_EQ(image.pixelColor(120, 50), QColor(Qt::white)) << "inside it, the margin is cleared";
    EXPECT_EQ(image.pixelColor(200, 50), QColor(Qt::red));
    EXPECT_EQ(image.pixelColor(150, 50), QColor(Qt::blue));
    const int smallText = PixelsWhere(image, Greenish).height();

    // A device eight times finer, as a printer page: widths and the text grow with it.
    QImage fine(800, 800, QImage::Format_RGB32);
    // Eight times 96 dots an inch is 768; Qt wants dots a metre, and an inch is 0.0254 metres.
    fine.setDotsPerMeterX(qRound(768 / 0.0254));
    fine.setDotsPerMeterY(qRound(768 / 0.0254));
    {
        QPainter painter(&fine);
        widget_.Render(painter, QRectF(0, 0, 800, 800));
    }
    // The share times the strip's 40 pixels gives back the number of blue ones. The edge is at x =
    // 0, so the outer half of the outline falls off the page.
    const double outline = Share(fine, QRect(0, 400, 40, 1), QColor(Qt::blue)) * 40;
    EXPECT_NEAR(outline, 3 * 8 / 2, 2) << "half of a 24-pixel outline lies inside the page";
    const int largeText = PixelsWhere(fine, Greenish).height();
    // The scale goes from 1 to 8 pixels a unit. The allowance of 8 is one pixel of the small text,
    // the error its own rounding may carry.
    EXPECT_NEAR(largeText, 8 * smallText, 8) << "a text height in map units scales with the map";

    // Hatching keeps its look: lines 8 screen pixels apart become 64 device pixels apart.
    map_.LayerAt(0).symbol = Fill(kBlue, map::FillStyles::Cross);
    widget_.SetAfterLayerDraw(nullptr);
    {
        QPainter painter(&fine);
        widget_.Render(painter, QRectF(0, 0, 800, 800));
    }
    // Counts the steps from another colour into blue, so a line counts once however wide it is.
    // The row must lie between two horizontal lines of the hatching; on one of them it would be
    // blue throughout and the count would collapse.
    int lines = 0;
    for (int x = 1; x < 800; ++x)
        lines += fine.pixelColor(x, 401) == QColor(Qt::blue) && fine.pixelColor(x - 1, 401) != QColor(Qt::blue);
    EXPECT_NEAR(lines, 800 / 64, 1);
}

TEST_F(MapWidgetTest, CopiesTheMapToTheClipboardAtScaleOne) {
    AddLayer("Field", {{Square(0, 0, 100)}}, Fill(kRed, map::FillStyles::Solid, true, kBlue, 3));
    SetContentSize(240, 120);
    // Emptied first, so that a picture left from before cannot pass for this one.
    QGuiApplication::clipboard()->clear();
    widget_.CopyToClipboard();
    // The clipboard may hand the picture back in another pixel format, and the comparison with
    // Image needs both in the same one.
    const QImage copied = QGuiApplication::clipboard()->image().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(copied.size(), QSize(240, 120));
    EXPECT_EQ(copied, widget_.Image());
    EXPECT_EQ(copied.pixelColor(120, 60), QColor(Qt::red));
    // The field is at most 120 pixels wide, centred in 240, so columns below 60 are margin.
    EXPECT_EQ(copied.pixelColor(10, 60), QColor(Qt::white));
}

// A small field map as an editor shows it; the image is saved when SCREENSHOT_DIR names a folder.
TEST_F(MapWidgetTest, SmallFieldMapLooksRight) {
    // The lowest corner, (380, -30), and the highest, (420, 640), set the height of the view; both
    // are used in the checks below.
    const std::vector<map::XY> field = {{0, 0}, {0, 600}, {420, 640}, {800, 560}, {760, 40}, {380, -30}};
    AddLayer("Field", {{field}}, Fill(0x008000, map::FillStyles::LightGray, true, 0, 3));
    AddLayer("Weed", {{Blob(200, 420, 90, 70)}, {Blob(560, 180, 120, 80)}, {Blob(620, 470, 50, 50)}},
             Fill(0x008000, map::FillStyles::LightGray, true, 0, 2));
    AddLayer("Unit", {{{{0, 0}, {0, 600}, {300, 630}, {330, 0}}}}, Fill(0x804000, map::FillStyles::Cross, true, 0, 2));
    widget_.resize(480, 360);
    widget_.show();
    const QImage shot = widget_.grab().toImage().convertToFormat(QImage::Format_RGB32);
    if (const char* folder = std::getenv("SCREENSHOT_DIR")) {
        EXPECT_TRUE(shot.save(QString::fromLocal8Bit(folder) + "/MapWidget_field.png"));
    }

    // 0x008000 is green 128, and 0x804000 is blue 128 with green 64. The limits are low because
    // patterns cover just a part of their shapes; they show that each pattern is there, not how
    // dense it is.
    EXPECT_GT(Share(shot, shot.rect(), QColor(0, 128, 0)), 0.02) << "the stipple of field and patches";
    EXPECT_GT(Share(shot, shot.rect(), QColor(0, 64, 128)), 0.01) << "the hatching of the unit";
    // The corner comes to a point, so the check moves up one pixel, into the outline, and then
    // allows one pixel around.
    EXPECT_TRUE(Around(shot, widget_.ToPixel({380, -30}).toPoint() + QPoint(0, -1), Qt::black))
        << "the field's outline at its lowest corner";

    // Resized tall, with a patch being drawn: the map stays centred, the band follows the cursor.
    widget_.resize(300, 420);
    // No double-click follows, so the polygon is never finished and its callback can stay empty;
    // the band alone is wanted in the picture.
    widget_.TrackPolygon([](std::shared_ptr<const map::Polygon>) {});
    for (const map::XY& p : {map::XY{380, 300}, map::XY{480, 380}, map::XY{520, 260}})
        QTest::mouseClick(&widget_, Qt::LeftButton, {}, Pixel(p.x, p.y));
    SendMove(widget_, Pixel(430, 200));
    const QImage tall = widget_.grab().toImage().convertToFormat(QImage::Format_RGB32);
    if (const char* folder = std::getenv("SCREENSHOT_DIR")) {
        EXPECT_TRUE(tall.save(QString::fromLocal8Bit(folder) + "/MapWidget_field_tall.png"));
    }
    // The field runs from -30 to 640. Going 20 units beyond both ends keeps the two points the
    // same distance from the middle, 305, so the space above and below must match. The allowance
    // of 2 also takes up QRect's bottom, which is one less than the real edge.
    const QPointF top = widget_.ToPixel({0, 640 + 20}), bottom = widget_.ToPixel({0, -30 - 20});
    EXPECT_NEAR(top.y() - widget_.contentsRect().top(), widget_.contentsRect().bottom() - bottom.y(), 2);
}

}  // namespace
