/*
 * Paints the program's pictures with QPainter instead of loading image files, so a QGuiApplication
 * must exist before they are called. The toolbar drawings use a fixed grid of 32 units and the
 * logo one of 64; the painter is scaled to the size asked for. The main picture instead works out
 * its positions from the width and height given. Later shapes cover earlier ones, so the order of
 * the drawing calls matters. The class colours are shared by several of the drawings.
 */
#include "corvanel/shell/modPictures.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <cmath>

namespace modPictures {
namespace {

const QColor kInk(0x33, 0x3d, 0x47);
const QColor kField(0x5a, 0x9e, 0x3c);
const QColor kSoil(0x8c, 0x6a, 0x43);
const QColor kGrain(0xe8, 0xb5, 0x2e);
const QColor kSky(0x4f, 0x8f, 0xd6);
// Five class colours from low to high, as a map legend would show them.
const QColor kClasses[] = {QColor(0xd7, 0x30, 0x27), QColor(0xfc, 0x8d, 0x59), QColor(0xfe, 0xe0, 0x8b),
                           QColor(0x91, 0xcf, 0x60), QColor(0x1a, 0x98, 0x50)};

// A new pixmap's pixels are undefined until filled, so it is cleared to transparent before
// anything is painted on it.
QPixmap Blank(int size) {
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    return pixmap;
}

// Yield points falling into a funnel: the filter phases.
void DrawCleanYieldData(QPainter& p) {
    p.setPen(Qt::NoPen);
    for (int i = 0; i < 5; ++i) {
        p.setBrush(kClasses[i]);
        // The dots stand at x 6, 11, 16, 21 and 26, with y going between 5 and 8; the loop's five
        // turns match the five class colours.
        p.drawEllipse(QPointF(6 + i * 5, 5 + (i % 2) * 3), 2.2, 2.2);
    }
    p.setBrush(kSky);
    p.setPen(QPen(kInk, 1.2));
    p.drawPolygon(QPolygonF({{3, 11}, {29, 11}, {19, 21}, {19, 29}, {13, 26}, {13, 21}}));
}

// A framed picture with a hill and a sun, with a cross-hair for a control point.
void DrawReadImage(QPainter& p) {
    p.setPen(QPen(kInk, 1.2));
    p.setBrush(QColor(0xdd, 0xee, 0xfa));
    p.drawRect(QRectF(2.5, 5.5, 27, 21));
    p.setPen(Qt::NoPen);
    p.setBrush(kGrain);
    p.drawEllipse(QPointF(9, 11), 3, 3);
    p.setBrush(kField);
    p.drawPolygon(QPolygonF({{3, 26}, {12, 16}, {18, 21}, {23, 15}, {29, 22}, {29, 26}}));
    p.setPen(QPen(QColor(0xc0, 0x20, 0x20), 1.4));
    p.drawLine(QPointF(23, 4), QPointF(23, 12));
    p.drawLine(QPointF(19, 8), QPointF(27, 8));
}

// A grid of cells, some filled with the mean of their points.
void DrawMakeSummaryFile(QPainter& p) {
    const double cell = 6.5, left = 3, top = 3;
    for (int a = 0; a < 4; ++a)
        for (int b = 0; b < 4; ++b) {
            p.setPen(Qt::NoPen);
            // Colours six of the sixteen cells, along diagonals. The class index runs 0, 3, 1, 4,
            // 2, 0 over them; cell a = 2, b = 1 gives 9 % 5 = 4.
            p.setBrush((a + b) % 3 == 0 ? kClasses[(a * 4 + b) % 5] : QColor(0xf4, 0xf4, 0xf0));
            p.drawRect(QRectF(left + a * cell, top + b * cell, cell, cell));
        }
    p.setPen(QPen(kInk, 1));
    p.setBrush(Qt::NoBrush);
    // Four cells need five lines each way. They are drawn after the fills, which would otherwise
    // cover half of each line's width.
    for (int i = 0; i <= 4; ++i) {
        p.drawLine(QPointF(left + i * cell, top), QPointF(left + i * cell, top + 4 * cell));
        p.drawLine(QPointF(left, top + i * cell), QPointF(left + 4 * cell, top + i * cell));
    }
}

// Points coloured by class on a map sheet.
void DrawMakeMap(QPainter& p) {
    p.setPen(QPen(kInk, 1.2));
    p.setBrush(QColor(0xfb, 0xf8, 0xec));
    p.drawRect(QRectF(2.5, 2.5, 27, 27));
    p.setPen(Qt::NoPen);
    const QPointF points[] = {{8, 8}, {15, 7}, {23, 9}, {7, 16}, {14, 15}, {22, 17}, {9, 24}, {17, 23}, {24, 24}};
    int i = 0;
    for (const QPointF& point : points) {
        // The i / 3 term shifts the colours from row to row. The rows get classes 0 2 4, 2 4 1 and
        // 4 1 3, so points next to each other across or down differ.
        p.setBrush(kClasses[(i * 2 + i / 3) % 5]);
        p.drawEllipse(point, 2.8, 2.8);
        ++i;
    }
}

// A bell curve with its spread marked.
void DrawMakeSDMap(QPainter& p) {
    p.setPen(QPen(kInk, 1.2));
    p.drawLine(QPointF(3, 27.5), QPointF(29, 27.5));
    QPainterPath curve;
    // Samples the curve at 53 points from x = 3 to x = 29. It peaks at x = 16 with y = 7, as y
    // grows downwards.
    for (int i = 0; i <= 52; ++i) {
        const double x = 3 + i * 0.5, z = (x - 16) / 4.5;
        const QPointF point(x, 27 - 20 * std::exp(-z * z / 2));
        if (i == 0) curve.moveTo(point);
        else curve.lineTo(point);
    }
    // The fill needs a closed shape along the base line, so a copy is closed; the curve itself
    // stays open and is stroked without a bottom edge.
    QPainterPath area = curve;
    area.lineTo(29, 27);
    area.lineTo(3, 27);
    area.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(kSky.red(), kSky.green(), kSky.blue(), 90));
    p.drawPath(area);
    p.setPen(QPen(kSky.darker(130), 1.6));
    p.setBrush(Qt::NoBrush);
    p.drawPath(curve);
    p.setPen(QPen(QColor(0xc0, 0x20, 0x20), 1, Qt::DashLine));
    // The dashed lines stand 4.5 units either side of the centre, where z is -1 and 1. The curve
    // is at about y = 14.9 there, so they end just above it.
    p.drawLine(QPointF(11.5, 27), QPointF(11.5, 14));
    p.drawLine(QPointF(20.5, 27), QPointF(20.5, 14));
}

void DrawHelp(QPainter& p) {
    p.setPen(Qt::NoPen);
    p.setBrush(kSky);
    p.drawEllipse(QPointF(16, 16), 13, 13);
    QFont font = p.font();
    font.setPixelSize(20);
    font.setBold(true);
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(QRectF(3, 3, 26, 26), Qt::AlignCenter, "?");
}

}  // namespace

QPixmap ToolbarImage(const QString& imageKey, int size) {
    using Draw = void (*)(QPainter&);
    const std::pair<const char*, Draw> drawings[] = {
        {"CleanYieldData", DrawCleanYieldData}, {"ReadImage", DrawReadImage},
        {"MakeSummaryFile", DrawMakeSummaryFile}, {"MakeMap", DrawMakeMap},
        {"MakeSDMap", DrawMakeSDMap}, {"Help", DrawHelp},
    };
    for (const auto& [key, draw] : drawings) {
        if (imageKey != key) continue;
        QPixmap pixmap = Blank(size);
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        // The drawings assume a square of 32 units; a size of 48 scales them by 1.5, pen widths
        // included.
        p.scale(size / 32.0, size / 32.0);
        draw(p);
        return pixmap;
    }
    return {};
}

QPixmap Logo(int size) {
    QPixmap pixmap = Blank(size);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / 64.0, size / 64.0);
    QPainterPath frame;
    frame.addRoundedRect(QRectF(1, 1, 62, 62), 12, 12);
    // Keeps the sky, sun, field and rows inside the rounded corners.
    p.setClipPath(frame);
    QLinearGradient sky(0, 0, 0, 34);
    sky.setColorAt(0, kSky);
    sky.setColorAt(1, QColor(0xcf, 0xe6, 0xf7));
    p.fillRect(QRectF(0, 0, 64, 34), sky);
    p.setPen(Qt::NoPen);
    p.setBrush(kGrain);
    p.drawEllipse(QPointF(46, 16), 8, 8);
    p.fillRect(QRectF(0, 34, 64, 30), kField);
    p.setPen(QPen(kField.darker(140), 2));
    // The rows spread from 1.5 units apart to 9. The outermost runs from x = 41 to x = 86, past
    // the edge, and the clip cuts it off.
    for (int i = -6; i <= 6; ++i) p.drawLine(QPointF(32 + i * 1.5, 35), QPointF(32 + i * 9, 64));
    // The border's pen is 2 wide and centred on the frame path, so with the clip still on its
    // outer half would be lost.
    p.setClipping(false);
    p.setPen(QPen(kInk, 2));
    p.setBrush(Qt::NoBrush);
    p.drawPath(frame);
    return pixmap;
}

QPixmap MainPicture(int width, int height) {
    QPixmap pixmap(width, height);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // The sky above this height and the field below it cover the whole pixmap, which is why it is
    // not cleared first.
    const double horizon = height * 0.42;
    QLinearGradient sky(0, 0, 0, horizon);
    sky.setColorAt(0, kSky.darker(115));
    sky.setColorAt(1, QColor(0xe4, 0xf0, 0xfa));
    p.fillRect(QRectF(0, 0, width, horizon), sky);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xff, 0xe9, 0xa8));
    p.drawEllipse(QPointF(width * 0.86, horizon * 0.3), height * 0.06, height * 0.06);

    QLinearGradient field(0, horizon, 0, height);
    field.setColorAt(0, kField.lighter(115));
    field.setColorAt(1, kField.darker(120));
    p.fillRect(QRectF(0, horizon, width, height - horizon), field);
    // Crop rows meeting at a vanishing point on the horizon.
    p.setPen(QPen(kSoil, 2));
    // The point lies slightly above the horizon, so the rows are still a little apart where the
    // field begins.
    const QPointF vanishing(width * 0.5, horizon - height * 0.02);
    for (int i = -14; i <= 14; ++i) {
        const QPointF bottom(width * 0.5 + i * width / 9.0, height);
        // The share of the line that lies above the horizon and is skipped. At height 360 the
        // horizon is at 151.2 and the point at 144, so t = 7.2 / 216, or 1/30.
        const double t = (horizon - vanishing.y()) / (bottom.y() - vanishing.y());
        p.drawLine(vanishing + (bottom - vanishing) * t, bottom);
    }
    // Grid cells coloured by class over part of the field, as the tools make them.
    const double cell = height * 0.07;
    for (int a = 0; a < 6; ++a)
        for (int b = 0; b < 3; ++b) {
            QColor colour = kClasses[(a * 3 + b * 2 + a / 2) % 5];
            colour.setAlpha(150);
            p.setPen(QPen(QColor(255, 255, 255, 160), 1));
            p.setBrush(colour);
            // Row b = 0 is the lowest; the 1.6 leaves 0.6 of a cell free below it, about 15 pixels
            // at height 360.
            p.drawRect(QRectF(width * 0.06 + a * cell, height - (b + 1.6) * cell, cell, cell));
        }

    QFont font = p.font();
    font.setPixelSize(static_cast<int>(height * 0.12));
    font.setBold(true);
    p.setFont(font);
    p.setPen(QColor(0, 0, 0, 70));
    const QRectF title(0, horizon * 0.12, width, horizon * 0.5);
    // The dark, half-transparent copy goes first, two pixels down and right, so that the white
    // title lies over its own shadow.
    p.drawText(title.translated(2, 2), Qt::AlignCenter, "Corvanel 1.1");
    p.setPen(Qt::white);
    p.drawText(title, Qt::AlignCenter, "Corvanel 1.1");
    return pixmap;
}

}  // namespace modPictures
