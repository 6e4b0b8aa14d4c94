/*
 * Draws the map into a kept image and paints that image, with the rubber band of a running
 * tracking on top, so mouse moves repaint without drawing the layers again. Map changes, new
 * extents and new hooks go through Refresh(), which discards the image; the next paint event
 * rebuilds it with Render(). Pixels and map units are converted with the same view transform for
 * drawing and for input. A tracking is armed by a Track function, started by a press, and ended by
 * a release or double-click that hands its points to the stored callback.
 */
#include "platform/map/MapWidget.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace map {

namespace {

// Two presses this close (in pixels) make one vertex: the first click of the double-click
// that ends a polygon lands on its last point.
constexpr double kSamePoint = 0.5;

bool Near(QPointF a, QPointF b) { return std::abs(a.x() - b.x()) <= kSamePoint && std::abs(a.y() - b.y()) <= kSamePoint; }

}  // namespace

MapWidget::MapWidget(QWidget* parent) : QFrame(parent) {
    setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    // Qt no longer clears the background, so paintEvent must cover the whole widget: the image
    // fills the contents and the frame is drawn round it.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
    // Moves must arrive with no button held, as the rubber band of a polygon or line follows the
    // cursor between presses.
    setMouseTracking(true);
    setCursor(Qt::ArrowCursor);
}

MapWidget::~MapWidget() = default;

void MapWidget::SetMap(Map* map) {
    CancelTracking();
    map_ = map;
    // The assignment ends the registration with the previous map. The handler captures this, which
    // is sound because the subscription is a member and ends with the widget.
    subscription_ = map ? map->OnChange([this] { MapChanged(); }) : Map::Subscription();
    Refresh();
}

void MapWidget::MapChanged() {
    // The held extent is settled first, so that the drawing that follows uses it.
    if (holdView_) HoldView();
    Refresh();
}

Map* MapWidget::GetMap() const { return LiveMap(); }

// map_ is not cleared when the map is destroyed, so it may be followed only after the subscription
// confirms that the map still exists. The other methods reach the map through here for that
// reason.
Map* MapWidget::LiveMap() const { return map_ && subscription_.Active() ? map_ : nullptr; }

void MapWidget::SetExtent(const Rectangle& extent) {
    extent_.emplace(extent);
    Refresh();
}

Rectangle MapWidget::Extent() const { return extent_ ? *extent_ : FullExtent(); }

void MapWidget::SetFullExtent(const Rectangle& extent) {
    fullExtent_.emplace(extent);
    Refresh();
}

Rectangle MapWidget::FullExtent() const { return fullExtent_ ? *fullExtent_ : LayersExtent(); }

Rectangle MapWidget::LayersExtent() const {
    const Map* map = LiveMap();
    return map ? WithMargin(map->FullExtent()) : Rectangle(0, 0, 0, 0);
}

void MapWidget::ResetExtents() {
    extent_.reset();
    fullExtent_.reset();
    // With extent_ just cleared, HoldView() fixes the full extent at once; on a map without shapes
    // it stays unset until the first shapes arrive.
    if (holdView_) HoldView();
    Refresh();
}

void MapWidget::SetHoldView(bool hold) {
    holdView_ = hold;
    if (hold) HoldView();
    Refresh();
}

// An emptied map keeps what was shown; shapes that fit the widget's view keep it too.
void MapWidget::HoldView() {
    const Map* map = LiveMap();
    if (!map || !map->HasShapes()) return;
    if (!extent_) {
        extent_.emplace(FullExtent());
        return;
    }
    // The test uses the visible extent, which is wider than extent_ along one axis unless the
    // proportions agree. An extent of 0..100 both ways in contents of 200 x 100 pixels shows x
    // from -50 to 150, so shapes reaching x = 140 change nothing.
    const Bounds shown = VisibleExtent().Extent(), shapes = map->FullExtent().Extent();
    if (shapes.minX >= shown.minX && shapes.minY >= shown.minY && shapes.maxX <= shown.maxX &&
        shapes.maxY <= shown.maxY)
        return;
    // The layers join with their margin, so a new shape does not end up on the edge. With extent_
    // at 0..100 both ways and shapes covering 0..160 by 0..100, the margin is 160 / 40 = 4 and the
    // result is -4..164 by -4..104.
    extent_.emplace(Join(extent_->Extent(), LayersExtent().Extent()));
}

Rectangle MapWidget::VisibleExtent() const { return map::VisibleExtent(Extent(), QRectF(contentsRect())); }

QPointF MapWidget::ToPixel(XY point) const {
    return ViewTransform(Extent(), QRectF(contentsRect())).map(QPointF(point.x, point.y));
}

XY MapWidget::ToMap(QPointF pixel) const {
    bool invertible = false;
    const Rectangle extent = Extent();
    const QTransform toMap = ViewTransform(extent, QRectF(contentsRect())).inverted(&invertible);
    // Contents without width or height can give a scale of 0, which has no inverse; the centre of
    // the extent then stands for every pixel.
    if (!invertible) return {(extent.Left() + extent.Right()) / 2, (extent.Top() + extent.Bottom()) / 2};
    const QPointF p = toMap.map(pixel);
    return {p.x(), p.y()};
}

void MapWidget::Refresh() {
    // A hook that changes what it draws from must not start another drawing from inside one.
    if (rendering_) return;
    Invalidate();
}

// Drops the kept image as well as asking for a repaint. The tracking methods call update() alone,
// since the rubber band is not part of the image.
void MapWidget::Invalidate() {
    drawnValid_ = false;
    update();
}

void MapWidget::SetMousePointer(MousePointer pointer) {
    pointer_ = pointer;
    switch (pointer) {
        case MousePointer::Arrow:
            setCursor(Qt::ArrowCursor);
            break;
        case MousePointer::Cross:
            setCursor(Qt::CrossCursor);
            break;
        case MousePointer::Wait:
            setCursor(Qt::WaitCursor);
            break;
    }
}

void MapWidget::SetBeforeLayerDraw(LayerHook hook) {
    before_ = std::move(hook);
    Refresh();
}

void MapWidget::SetAfterLayerDraw(LayerHook hook) {
    after_ = std::move(hook);
    Refresh();
}

void MapWidget::Render(QPainter& painter, const QRectF& target) {
    painter.save();
    // Intersecting keeps a clip the caller has set, and save() and restore() give it back
    // unchanged.
    painter.setClipRect(target, Qt::IntersectClip);
    painter.fillRect(target, Qt::white);
    Map* map = LiveMap();
    if (map && !target.isEmpty()) {
        // The earlier value is put back at the end, so a Render() called from within another does
        // not lift the guard in Refresh() too soon.
        const bool wasRendering = rendering_;
        rendering_ = true;
        // Map units go to the target first and then through the caller's own transform, as Qt
        // applies the left factor first. It is computed once, so all layers and hooks of one
        // drawing share it.
        const QTransform toDevice = ViewTransform(Extent(), target) * painter.worldTransform();
        // Each hook gets its own save and restore, so a pen, clip or transform it sets does not
        // leak into the next layer.
        auto runHook = [&](const LayerHook& hook, int index) {
            if (!hook) return;
            painter.save();
            painter.setWorldTransform(toDevice);
            hook(index, painter);
            painter.restore();
        };
        for (int index = map->LayerCount() - 1; index >= 0; --index) {
            runHook(before_, index);
            const Layer& layer = map->LayerAt(index);
            if (layer.visible) {
                painter.save();
                painter.setWorldTransform(toDevice);
                DrawRecords(painter, layer.Records(), layer.symbol);
                painter.restore();
            }
            runHook(after_, index);
        }
        rendering_ = wasRendering;
    }
    painter.restore();
}

QImage MapWidget::Image() {
    const QSize size = contentsRect().size();
    if (size.isEmpty()) return {};
    QImage image(size, QImage::Format_RGB32);
    // Text sizes and widths follow the screen the widget is on.
    image.setDotsPerMeterX(qRound(logicalDpiX() / 0.0254));
    // Qt wants dots per metre and an inch is 0.0254 m: 96 per inch becomes 3780.
    image.setDotsPerMeterY(qRound(logicalDpiY() / 0.0254));
    QPainter painter(&image);
    Render(painter, QRectF(QPointF(0, 0), QSizeF(size)));
    return image;
}

void MapWidget::CopyToClipboard() { QGuiApplication::clipboard()->setImage(Image()); }

// The drawn map is kept until it is invalid or the widget's size has changed.
void MapWidget::paintEvent(QPaintEvent*) {
    const QRect area = contentsRect();
    const qreal ratio = devicePixelRatioF();
    // A destroyed map sends no notification, so its picture would stay on screen. drawnMap_ keeps
    // an image that was already drawn without a map from being rebuilt at each paint.
    if (drawnMap_ && !LiveMap()) drawnValid_ = false;
    // Sizes are compared in device pixels, so a move to a screen of another pixel ratio also
    // redraws: 800 x 600 at ratio 1.5 needs 1200 x 900.
    if (!drawnValid_ || drawn_.size() != area.size() * ratio) {
        drawnMap_ = LiveMap() != nullptr;
        drawn_ = QImage();
        if (!area.isEmpty()) {
            drawn_ = QImage(area.size() * ratio, QImage::Format_RGB32);
            // The ratio must be set before the painter opens, so that Render() can work in widget
            // units on the finer image.
            drawn_.setDevicePixelRatio(ratio);
            drawn_.setDotsPerMeterX(qRound(logicalDpiX() / 0.0254));
            drawn_.setDotsPerMeterY(qRound(logicalDpiY() / 0.0254));
            QPainter painter(&drawn_);
            Render(painter, QRectF(QPointF(0, 0), QSizeF(area.size())));
        }
        drawnValid_ = true;
    }
    QPainter painter(this);
    if (!drawn_.isNull()) painter.drawImage(area.topLeft(), drawn_);
    DrawRubberBand(painter);
    drawFrame(&painter);
}

void MapWidget::StartTracking(TrackKind kind, std::function<void(std::vector<XY>)> finish) {
    // Replacing the whole struct drops an earlier tracking together with its callback, uncalled.
    // The new one has no points until TrackPress() starts it.
    tracking_ = Tracking{kind, false, {}, {}, std::move(finish)};
    update();
}

void MapWidget::TrackPolygon(std::function<void(std::shared_ptr<const Polygon>)> done) {
    StartTracking(TrackKind::Polygon, [done = std::move(done)](std::vector<XY> points) {
        done(std::make_shared<const Polygon>(std::vector<std::vector<XY>>{std::move(points)}));
    });
}

void MapWidget::TrackCircle(std::function<void(std::shared_ptr<const Ellipse>)> done) {
    StartTracking(TrackKind::Circle, [done = std::move(done)](std::vector<XY> points) {
        const XY c = points.at(0), rim = points.at(1);
        // A centre of (10, 10) and a release at (13, 14) give a radius of 5 and a diameter of 10,
        // measured in map units.
        const double diameter = 2 * std::hypot(rim.x - c.x, rim.y - c.y);
        done(std::make_shared<const Ellipse>(c.x, c.y, diameter, diameter));
    });
}

void MapWidget::TrackRectangle(std::function<void(std::shared_ptr<const Rectangle>)> done) {
    StartTracking(TrackKind::Rectangle, [done = std::move(done)](std::vector<XY> points) {
        const XY a = points.at(0), b = points.at(1);
        done(std::make_shared<const Rectangle>(a.x, a.y, b.x, b.y));
    });
}

void MapWidget::TrackLine(std::function<void(std::vector<XY>)> done) {
    StartTracking(TrackKind::Line, std::move(done));
}

void MapWidget::CancelTracking() {
    tracking_ = Tracking{};
    update();
}

void MapWidget::TrackPress(QPointF pixel) {
    tracking_.cursor = pixel;
    // Vertices are stored in map units, so they stay on their places in the map if the extent
    // changes during the tracking; the cursor stays in pixels.
    const XY point = ToMap(pixel);
    if (!tracking_.started) {
        tracking_.started = true;
        tracking_.points = {point};
    } else if (tracking_.kind == TrackKind::Polygon || tracking_.kind == TrackKind::Line) {
        // The distance is judged in pixels, whatever the map scale. Only the newest vertex is
        // compared, so a polygon may return to an earlier point.
        if (!Near(ToPixel(tracking_.points.back()), pixel)) tracking_.points.push_back(point);
    }
    update();
}

// The tracking ends before its result is handed on, so the receiver may track again.
void MapWidget::FinishTracking(std::vector<XY> points) {
    // The callback is moved out first, because the next line would destroy it.
    auto finish = std::move(tracking_.finish);
    tracking_ = Tracking{};
    update();
    if (finish) finish(std::move(points));
}

void MapWidget::DrawRubberBand(QPainter& painter) const {
    if (!tracking_.started) return;
    // One view transform for every point: the extent walks all layers.
    const QTransform toPixel = ViewTransform(Extent(), QRectF(contentsRect()));
    std::vector<QPointF> pixels;
    for (const XY& p : tracking_.points) pixels.push_back(toPixel.map(QPointF(p.x, p.y)));
    const QPointF cursor = tracking_.cursor;
    painter.save();
    painter.setClipRect(contentsRect());
    painter.setBrush(Qt::NoBrush);
    // A dark line on a light halo stays visible over any fill.
    for (const QPen& pen : {QPen(QColor(255, 255, 255, 200), 3), QPen(Qt::black, 1)}) {
        painter.setPen(pen);
        switch (tracking_.kind) {
            case TrackKind::Polygon:
            case TrackKind::Line: {
                QPolygonF line(QList<QPointF>(pixels.begin(), pixels.end()));
                line << cursor;
                // The closing edge needs two vertices; with one it would only run back over the
                // line to the cursor.
                if (tracking_.kind == TrackKind::Polygon && pixels.size() > 1) line << pixels.front();
                painter.drawPolyline(line);
                break;
            }
            case TrackKind::Circle: {
                // TrackPress() sets started and the first point together, so pixels[0] exists
                // here.
                const double r = std::hypot(cursor.x() - pixels[0].x(), cursor.y() - pixels[0].y());
                painter.drawEllipse(pixels[0], r, r);
                break;
            }
            case TrackKind::Rectangle:
                // A drag to the left or upwards gives a negative width or height, which
                // normalized() turns round.
                painter.drawRect(QRectF(pixels[0], cursor).normalized());
                break;
            case TrackKind::None:
                break;
        }
    }
    painter.restore();
}

void MapWidget::mousePressEvent(QMouseEvent* event) {
    const QPointF pixel = event->position();
    if (IsTracking()) {
        TrackPress(pixel);
        return;
    }
    emit mouseDown(ToMap(pixel), event->button(), event->modifiers());
    // The handler may have started a tracking at this press.
    if (IsTracking() && !tracking_.started) TrackPress(pixel);
}

void MapWidget::mouseMoveEvent(QMouseEvent* event) {
    if (!tracking_.started) return;
    tracking_.cursor = event->position();
    update();
}

void MapWidget::mouseReleaseEvent(QMouseEvent* event) {
    if (!tracking_.started) return;
    // Polygons and lines ignore releases, as they go on until a double-click.
    if (tracking_.kind == TrackKind::Circle || tracking_.kind == TrackKind::Rectangle)
        FinishTracking({tracking_.points.front(), ToMap(event->position())});
}

// A double-click stands for the second press of its pair.
void MapWidget::mouseDoubleClickEvent(QMouseEvent* event) {
    const QPointF pixel = event->position();
    if (!IsTracking()) {
        emit doubleClicked(ToMap(pixel));
        return;
    }
    if (tracking_.started && (tracking_.kind == TrackKind::Polygon || tracking_.kind == TrackKind::Line)) {
        TrackPress(pixel);
        // The points are passed as a copy, since FinishTracking() clears tracking_ before handing
        // them on.
        FinishTracking(tracking_.points);
        return;
    }
    // A tracking still waiting for its first press starts here, as a double-click replaces that
    // press.
    TrackPress(pixel);
}

// The key goes on to the parent window too, as the widget itself uses none.
void MapWidget::keyPressEvent(QKeyEvent* event) {
    emit keyPressed(event->key(), event->modifiers());
    // Key events arrive accepted; ignoring this one lets Qt offer it to the parent.
    event->ignore();
}

}  // namespace map
