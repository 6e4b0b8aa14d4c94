#pragma once
#include <QColor>
#include <QPainter>
#include <QRectF>
#include <QTransform>
#include <string>

#include "platform/map/Layer.h"
#include "platform/map/Symbol.h"

// Drawing in map units with a QPainter. The painter's transform maps map units (y up) to its
// device, as the map widget's layer hooks hand it over or as ViewTransform sets it up; widths,
// patterns and point sizes stay in device terms whatever that scale, so outlines keep their
// width on a screen, in an image and on a printer page alike.
namespace map {

// A colour 0x00BBGGRR as Qt holds it.
QColor ToQColor(uint32_t color);

// Shows `extent` in `target` with equal scale on both axes, y up, centred: the extent fills
// one direction of the target and is centred in the other. A degenerate extent takes the
// scale of its other side (1 pixel per unit when both are 0).
QTransform ViewTransform(const Rectangle& extent, const QRectF& target);
// The map rectangle that ViewTransform(extent, target) shows in the whole target.
Rectangle VisibleExtent(const Rectangle& extent, const QRectF& target);
// The extent with a margin of 1/40 of its larger side all round, so that outlines lying on
// its edge show whole.
Rectangle WithMargin(const Rectangle& extent);

// A shape with the symbol: fill and outline for a fill symbol, the outline for a line
// symbol; a point as a dot of the symbol's width and colour.
void DrawShape(QPainter& painter, const Shape& shape, const Symbol& symbol);
// Every record's shape of the set (records without a shape are skipped); the set's cursor
// is left where it was.
void DrawRecords(QPainter& painter, const RecordSet& records, const Symbol& symbol);
// A text placed on the point `at` by the symbol's alignments, upright.
void DrawText(QPainter& painter, const std::string& text, XY at, const TextSymbol& symbol);
// The width DrawText gives the text, in map units along x; 0 for an empty text.
double TextWidth(const QPainter& painter, const std::string& text, const TextSymbol& symbol);

}  // namespace map
