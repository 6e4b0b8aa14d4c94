#pragma once
#include <QColor>
#include <QLabel>

// A label that shows one colour and reports a click, as the colour swatches of the map windows.
// It takes the focus by Tab or a click, shows it with a frame, and Space or Enter clicks it.
class ColourSwatch : public QLabel {
    Q_OBJECT
public:
    explicit ColourSwatch(const QColor& colour = Qt::white, QWidget* parent = nullptr);
    QColor colour() const;
    void setColour(const QColor& colour);
    // Acts as a click of the mouse on the swatch.
    void click() { emit clicked(); }

signals:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
};
