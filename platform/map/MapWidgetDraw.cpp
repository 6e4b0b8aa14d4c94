/*
 * Turns shapes and texts given in map units into drawing on any Qt painter. The painter's world
 * transform must map these units to the device when a draw function is called; each function takes
 * its positions from it, then resets it, so that line widths, patterns and letters are not scaled
 * or mirrored with the map. ViewTransform() builds the part of that transform that fits an extent
 * into a target, and VisibleExtent() runs it backwards. Sizes are scaled by the device's
 * resolution, so a printed page resembles the screen.
 */
#include "platform/map/MapWidgetDraw.h"

#include <QFontMetricsF>
#include <QPaintDevice>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

namespace map {

namespace {

// Widths are given in pixels of a 96-per-inch screen.
double DeviceScale(const QPainter& painter) {
    // A printer of 1200 dots per inch gives 12.5. The floor of 1 keeps the scale positive if a
    // device reports no resolution.
    const QPaintDevice* device = painter.device();
    return device ? std::max(device->logicalDpiX(), 1) / 96.0 : 1.0;
}

QPainterPath ShapePath(const Shape& shape) {
    QPainterPath path;
    switch (shape.Kind()) {
        case ShapeKind::Polygon:
            // Nested parts alternate between area and hole, as the even-odd rule fills them.
            path.setFillRule(Qt::OddEvenFill);
            for (const auto& part : static_cast<const Polygon&>(shape).Parts()) {
                if (part.empty()) continue;
                path.moveTo(part.front().x, part.front().y);
                // moveTo() has placed the first point and closeSubpath() draws the last edge, so a
                // part need not repeat its first point.
                for (size_t i = 1; i < part.size(); ++i) path.lineTo(part[i].x, part[i].y);
                path.closeSubpath();
            }
            break;
        case ShapeKind::Rectangle: {
            const auto& r = static_cast<const Rectangle&>(shape);
            // With y up, Bottom() is the smallest y, which QRectF takes as its start, and the
            // height stays positive.
            path.addRect(QRectF(r.Left(), r.Bottom(), r.Width(), r.Height()));
            break;
        }
        case ShapeKind::Ellipse: {
            const auto& e = static_cast<const Ellipse&>(shape);
            path.addEllipse(QPointF(e.Center().X(), e.Center().Y()), std::abs(e.Width()) / 2,
                            std::abs(e.Height()) / 2);
            break;
        }
        case ShapeKind::Point:
            // A point has no outline to build: SymbolPainter::Draw() handles it before asking for
            // a path.
            break;
    }
    return path;
}

// Qt draws a pattern in cells of 8 device pixels; on a finer device it is drawn from a tile
// grown by the device's scale, so that it looks as on the screen.
QBrush GrownPattern(const QBrush& pattern, double scale) {
    QImage cell(8, 8, QImage::Format_ARGB32_Premultiplied);
    cell.fill(Qt::transparent);
    {
        // The inner block ends this painter before the cell is read. The cell starts transparent,
        // so the pattern's gaps let what lies below show through.
        QPainter painter(&cell);
        painter.fillRect(cell.rect(), pattern);
    }
    // A whole multiple enlarges each pixel of the cell equally: a scale of 6.25 rounds to 6 and
    // gives a tile of 48 pixels.
    const int side = 8 * static_cast<int>(std::lround(scale));
    return QBrush(cell.scaled(side, side, Qt::IgnoreAspectRatio, Qt::FastTransformation));
}

// One symbol set up for a painter, then used for any number of shapes in device
// coordinates. Fills are drawn without anti-aliasing so that cells laid edge to edge show no
// seams; outlines are smoothed.
class SymbolPainter {
public:
    SymbolPainter(QPainter& painter, const Symbol& symbol)
        : painter_(painter), toDevice_(painter.worldTransform()), scale_(DeviceScale(painter)) {
        // The transform was copied into toDevice_ by the initializers, before this reset. The
        // destructor restores the painter, so saves and restores made while this object lives must
        // be balanced.
        painter_.save();
        painter_.resetTransform();
        // Sizes below 1 count as 1. A size of 2 at 300 dots per inch is 2 x 3.125 = 6.25 device
        // pixels.
        const double width = std::max(symbol.Size, 1) * scale_;
        // A line symbol leaves fill_ empty, so areas drawn with it show only their outline.
        if (symbol.SymbolType == SymbolTypes::Line) {
            Qt::PenStyle style = symbol.Style == LineStyles::Dash ? Qt::DashLine : Qt::SolidLine;
            outline_ = QPen(ToQColor(symbol.Color), width, style, Qt::FlatCap, Qt::MiterJoin);
            dot_ = ToQColor(symbol.Color);
            return;
        }
        dot_ = ToQColor(symbol.Color);
        // A style that none of the tests below matches stays solid.
        Qt::BrushStyle style = Qt::SolidPattern;
        if (symbol.Style == FillStyles::Transparent) style = Qt::NoBrush;
        if (symbol.Style == FillStyles::Cross) style = Qt::CrossPattern;
        if (symbol.Style == FillStyles::LightGray) style = Qt::Dense6Pattern;
        fill_ = QBrush(ToQColor(symbol.Color), style);
        // Above 1.5 the rounded scale is at least 2, so the tile really grows; at or below it Qt's
        // own pattern is used.
        if (style != Qt::SolidPattern && style != Qt::NoBrush && scale_ > 1.5) fill_ = GrownPattern(fill_, scale_);
        if (symbol.Outline)
            outline_ = QPen(ToQColor(symbol.OutlineColor), width, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
        dotSize_ = width;
    }
    ~SymbolPainter() { painter_.restore(); }
    SymbolPainter(const SymbolPainter&) = delete;
    SymbolPainter& operator=(const SymbolPainter&) = delete;

    void Draw(const Shape& shape) {
        if (shape.Kind() == ShapeKind::Point) {
            const auto& p = static_cast<const Point&>(shape);
            const QPointF at = toDevice_.map(QPointF(p.X(), p.Y()));
            // A dot is at least 3 screen pixels wide: size 1 at 96 per inch gives a radius of 1.5,
            // size 8 a radius of 4.
            const double radius = std::max(dotSize_, 3 * scale_) / 2;
            painter_.setRenderHint(QPainter::Antialiasing, true);
            painter_.setPen(Qt::NoPen);
            painter_.setBrush(dot_);
            painter_.drawEllipse(at, radius, radius);
            return;
        }
        // The path itself is moved to device coordinates, so the pen keeps its width at any map
        // scale. The fill comes first, or it would cover the inner half of the outline.
        const QPainterPath path = toDevice_.map(ShapePath(shape));
        if (fill_.style() != Qt::NoBrush) {
            painter_.setRenderHint(QPainter::Antialiasing, false);
            painter_.fillPath(path, fill_);
        }
        if (outline_.style() != Qt::NoPen) {
            painter_.setRenderHint(QPainter::Antialiasing, true);
            painter_.strokePath(path, outline_);
        }
    }

private:
    QPainter& painter_;
    QTransform toDevice_;
    double scale_;
    QBrush fill_{Qt::NoBrush};
    QPen outline_{Qt::NoPen};
    QColor dot_;
    double dotSize_ = 1;
};

}  // namespace

// Red is in the lowest byte, then green, then blue; the top byte is ignored. 0xFF8000 is red 0,
// green 128, blue 255.
QColor ToQColor(uint32_t color) {
    return QColor(static_cast<int>(color & 0xFF), static_cast<int>((color >> 8) & 0xFF),
                  static_cast<int>((color >> 16) & 0xFF));
}

QTransform ViewTransform(const Rectangle& extent, const QRectF& target) {
    const double w = extent.Width(), h = extent.Height();
    double scale = 1;
    // The smaller ratio lets both sides fit. An extent without width or height is fitted by its
    // other side, and one with neither keeps scale 1, which avoids a division by zero.
    if (w > 0 && h > 0)
        scale = std::min(target.width() / w, target.height() / h);
    else if (w > 0)
        scale = target.width() / w;
    else if (h > 0)
        scale = target.height() / h;
    const QPointF center = target.center();
    const double cx = (extent.Left() + extent.Right()) / 2, cy = (extent.Top() + extent.Bottom()) / 2;
    // The negative y factor turns y up into Qt's y down, and the offsets put centre on centre. For
    // 0..200 by 0..100 in a 400 x 400 target at (0, 0), the scale is 2 and the offsets are 0 and
    // 300, so (0, 0) lands at (0, 300) and (200, 100) at (400, 100).
    return QTransform(scale, 0, 0, -scale, center.x() - scale * cx, center.y() + scale * cy);
}

Rectangle VisibleExtent(const Rectangle& extent, const QRectF& target) {
    bool invertible = false;
    const QTransform toMap = ViewTransform(extent, target).inverted(&invertible);
    if (!invertible) return extent;
    // The target's top left has the largest y in map units. In that same example the corners give
    // (0, 150) and (200, -50), so the view gains 50 units above and below.
    const QPointF a = toMap.map(target.topLeft()), b = toMap.map(target.bottomRight());
    return Rectangle(a.x(), a.y(), b.x(), b.y());
}

Rectangle WithMargin(const Rectangle& extent) {
    // One margin serves all four sides: 200 x 100 gives 5, and an extent of no size gets none.
    const double margin = std::max(extent.Width(), extent.Height()) / 40;
    return Rectangle(extent.Left() - margin, extent.Top() + margin, extent.Right() + margin, extent.Bottom() - margin);
}

void DrawShape(QPainter& painter, const Shape& shape, const Symbol& symbol) {
    SymbolPainter(painter, symbol).Draw(shape);
}

void DrawRecords(QPainter& painter, const RecordSet& records, const Symbol& symbol) {
    // Pens and brushes are set up once for all the records; those without a shape are passed over.
    SymbolPainter symbolPainter(painter, symbol);
    for (const int record : records.Records())
        if (const ShapePtr& shape = records.ShapeAt(record)) symbolPainter.Draw(*shape);
}

namespace {

// The font DrawText draws with: its height in map units as points of the painter's device, or
// the symbol's size in points when it gives no height. False when the size is not positive.
bool TextFont(const QPainter& painter, const TextSymbol& symbol, QFont& font) {
    font = QFont(symbol.Font.empty() ? QStringLiteral("Sans Serif") : QString::fromStdString(symbol.Font));
    font.setStyleHint(QFont::SansSerif);
    font.setBold(symbol.Bold);
    const QPaintDevice* device = painter.device();
    const double dpi = device ? std::max(device->logicalDpiY(), 1) : 96.0;
    // Height times the y scale gives device pixels, and 72 points make an inch: 10 units at 2.4
    // pixels per unit and 96 dots per inch are 24 pixels, or 18 points. abs() is needed because
    // the y factor is negative when y points up.
    const double points =
        symbol.Height > 0 ? symbol.Height * std::abs(painter.worldTransform().m22()) * 72 / dpi : symbol.Size;
    // Written this way, the test refuses NaN as well as zero and negative sizes.
    if (!(points > 0)) return false;
    font.setPointSizeF(points);
    return true;
}

}  // namespace

void DrawText(QPainter& painter, const std::string& text, XY at, const TextSymbol& symbol) {
    if (text.empty()) return;
    const QTransform toDevice = painter.worldTransform();
    const QPointF point = toDevice.map(QPointF(at.x, at.y));
    QFont font;
    // The font must be found before the transform is reset below, since its height is taken from
    // the transform.
    if (!TextFont(painter, symbol, font)) return;

    const QString shown = QString::fromStdString(text);
    const QFontMetricsF metrics(font, painter.device());
    // drawText() takes the left end of the baseline, so the alignment shifts this point in device
    // pixels, y down. Centred with an ascent of 12 and a descent of 4, the baseline moves down 4
    // and the text spans 8 pixels either side of the point.
    double x = point.x(), y = point.y();
    if (symbol.Horizontal == HorizontalAlignment::Center) x -= metrics.horizontalAdvance(shown) / 2;
    if (symbol.Horizontal == HorizontalAlignment::Right) x -= metrics.horizontalAdvance(shown);
    if (symbol.Vertical == VerticalAlignment::Top) y += metrics.ascent();
    if (symbol.Vertical == VerticalAlignment::Center) y += (metrics.ascent() - metrics.descent()) / 2;
    if (symbol.Vertical == VerticalAlignment::Bottom) y -= metrics.descent();

    painter.save();
    painter.resetTransform();
    painter.setFont(font);
    painter.setPen(ToQColor(symbol.Color));
    painter.drawText(QPointF(x, y), shown);
    painter.restore();
}

double TextWidth(const QPainter& painter, const std::string& text, const TextSymbol& symbol) {
    QFont font;
    const double unit = std::abs(painter.worldTransform().m11());
    if (text.empty() || !(unit > 0) || !TextFont(painter, symbol, font)) return 0;
    // The width is measured in device pixels and divided by the x scale to give map units: 48
    // pixels at 2.4 per unit are 20. A scale of 0 was turned away above, before it could divide.
    return QFontMetricsF(font, painter.device()).horizontalAdvance(QString::fromStdString(text)) / unit;
}

}  // namespace map
