#pragma once
// Placing the overlay on the preview by hand: dragging moves it, the arrow keys nudge it and
// Ctrl + wheel zooms it. Everything goes through the Zoom, X and Y sliders, so the position stays
// the sliders' whole percent of the base and each change recomposes as a slider move does.

#include <QObject>
#include <QPoint>
#include <QSize>

#include <functional>

class QSlider;
class QWidget;

class PreviewPlacement : public QObject
{
    Q_OBJECT
public:
    // preview is the box that shows the blend; baseSize gives the base picture's pixel size, which
    // is the preview's, also while the preview is empty.
    PreviewPlacement(QWidget *preview, QSlider *zoom, QSlider *x, QSlider *y, std::function<QSize()> baseSize);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The base as the box draws it: scaled to fit, proportions kept.
    QSize shownBaseSize() const;
    void dragTo(const QPoint &position);
    bool nudge(int key);
    void zoomBy(int wheelDelta);

    QWidget *m_preview;
    QSlider *m_zoom;
    QSlider *m_x;
    QSlider *m_y;
    std::function<QSize()> m_baseSize;

    bool m_dragging = false;
    QPoint m_pressedAt;
    int m_pressedX = 0;
    int m_pressedY = 0;
    QSize m_pressedShownSize;
    int m_wheelRemainder = 0; // part of a wheel step that a fine-grained wheel has turned so far
};
