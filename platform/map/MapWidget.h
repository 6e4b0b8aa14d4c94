#pragma once
#include <QFrame>
#include <QImage>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/map/Map.h"
#include "platform/map/MapWidgetDraw.h"

namespace map {

// Shows a map::Map: its layers bottom first (index LayerCount() - 1 up to 0), each visible
// layer's records drawn with the layer's symbol, y up, equal scale on both axes. What is shown
// is the current extent, set by code only (the user does not zoom or pan), fitted into the
// widget and centred. The widget redraws on the map's change notification.
//
// Input comes out in map units: mouseDown for a press, doubleClicked (in place of the pair's
// second press), keyPressed (the key then goes on to the parent window as well). A caller
// that wants a shape drawn calls one of the Track functions, usually from its mouseDown
// handler, so the shape starts at that press; otherwise it starts at the next press. While a
// shape is tracked its presses and double-click go to the tracking, not to the signals.
//
// Layer hooks run around each layer, hidden ones included, with the painter's transform set
// to map units, so they draw with DrawShape, DrawRecords and DrawText (MapWidgetDraw.h). The
// drawn map is kept until the map changes, the extent or size changes or Refresh is called;
// state the hooks read takes effect with Refresh. Hooks must not change the map nor yield to
// the event queue.
class MapWidget : public QFrame {
    Q_OBJECT

public:
    enum class MousePointer { Arrow, Cross, Wait };
    using LayerHook = std::function<void(int layerIndex, QPainter& painter)>;

    explicit MapWidget(QWidget* parent = nullptr);
    ~MapWidget() override;

    // The map shown; not owned. Null, or a map that has been destroyed, shows the background.
    void SetMap(Map* map);
    Map* GetMap() const;

    // The current extent: the one set, else the full extent. The full extent: the one set,
    // else the union of the map's layers with a margin of 1/40 of its larger side all round.
    // ResetExtents forgets both.
    void SetExtent(const Rectangle& extent);
    Rectangle Extent() const;
    void SetFullExtent(const Rectangle& extent);
    Rectangle FullExtent() const;
    void ResetExtents();
    // Holding the view (off by default): the current extent, once set or fitted to the map's
    // first shapes, stays while the map changes (a layer emptied, reloaded or given its first
    // shape), so that map units keep their pixels; it grows only to hold a shape that would lie
    // outside the visible extent. ResetExtents fits it to the shapes the map holds then.
    void SetHoldView(bool hold);
    // The map rectangle the widget shows: the current extent grown to the widget's shape.
    Rectangle VisibleExtent() const;
    // Between map units and the widget's coordinates (those of its mouse events).
    QPointF ToPixel(XY point) const;
    XY ToMap(QPointF pixel) const;

    // Draws the map again, hooks included.
    void Refresh();

    void SetMousePointer(MousePointer pointer);
    MousePointer GetMousePointer() const { return pointer_; }

    void SetBeforeLayerDraw(LayerHook hook);
    void SetAfterLayerDraw(LayerHook hook);

    // The map as shown (current extent, hooks included) in a rectangle of any painter's
    // coordinates: screen, image or printer page. The rectangle is cleared to white first.
    void Render(QPainter& painter, const QRectF& target);
    // The map at the widget's size, one image pixel per widget pixel.
    QImage Image();
    // Puts Image() on the clipboard.
    void CopyToClipboard();

    // Tracking, with a rubber band while drawing:
    // - polygon and line: each press adds a point, a double-click ends;
    // - circle: press at the centre, drag, release at the rim: an ellipse of width = height =
    //   2 x radius;
    // - rectangle: press at a corner, drag, release at the opposite corner.
    // The result goes to `done` as drawn, degenerate ones included (a polygon of one point, a
    // rectangle of width 0). Starting another tracking, CancelTracking or SetMap drop the one
    // in progress without calling its `done`.
    void TrackPolygon(std::function<void(std::shared_ptr<const Polygon>)> done);
    void TrackCircle(std::function<void(std::shared_ptr<const Ellipse>)> done);
    void TrackRectangle(std::function<void(std::shared_ptr<const Rectangle>)> done);
    void TrackLine(std::function<void(std::vector<XY>)> done);
    bool IsTracking() const { return tracking_.kind != TrackKind::None; }
    void CancelTracking();

    QSize sizeHint() const override { return {480, 360}; }

signals:
    void mouseDown(map::XY point, Qt::MouseButton button, Qt::KeyboardModifiers modifiers);
    void doubleClicked(map::XY point);
    void keyPressed(int key, Qt::KeyboardModifiers modifiers);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    enum class TrackKind { None, Polygon, Circle, Rectangle, Line };
    struct Tracking {
        TrackKind kind = TrackKind::None;
        bool started = false;
        std::vector<XY> points;  // polygon and line: the vertices; circle and rectangle: the anchor
        QPointF cursor;
        std::function<void(std::vector<XY>)> finish;
    };

    Map* LiveMap() const;
    // The map's layers with the full extent's margin.
    Rectangle LayersExtent() const;
    void MapChanged();
    void HoldView();
    void Invalidate();
    void StartTracking(TrackKind kind, std::function<void(std::vector<XY>)> finish);
    void TrackPress(QPointF pixel);
    void FinishTracking(std::vector<XY> points);
    void DrawRubberBand(QPainter& painter) const;

    Map* map_ = nullptr;
    Map::Subscription subscription_;
    std::optional<Rectangle> extent_;
    std::optional<Rectangle> fullExtent_;
    bool holdView_ = false;
    LayerHook before_;
    LayerHook after_;
    MousePointer pointer_ = MousePointer::Arrow;
    QImage drawn_;
    bool drawnValid_ = false;
    bool drawnMap_ = false;  // the drawn image shows a map
    bool rendering_ = false;
    Tracking tracking_;
};

}  // namespace map
