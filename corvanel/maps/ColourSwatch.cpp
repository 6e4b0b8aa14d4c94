#include "corvanel/maps/ColourSwatch.h"

#include <QMouseEvent>

ColourSwatch::ColourSwatch(const QColor& colour, QWidget* parent) : QLabel(parent) {
    setAutoFillBackground(true);
    setFrameShape(QFrame::Box);
    setCursor(Qt::PointingHandCursor);
    setColour(colour);
}

QColor ColourSwatch::colour() const { return palette().color(QPalette::Window); }

void ColourSwatch::setColour(const QColor& colour) {
    QPalette p = palette();
    p.setColor(QPalette::Window, colour);
    setPalette(p);
}

void ColourSwatch::mouseReleaseEvent(QMouseEvent* event) {
    QLabel::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) emit clicked();
}
