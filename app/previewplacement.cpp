#include "app/previewplacement.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QSlider>
#include <QWheelEvent>
#include <QWidget>

#include <cmath>

namespace {

// One notch of an ordinary mouse wheel.
constexpr int wheelStep = 120;

} // namespace

PreviewPlacement::PreviewPlacement(QWidget *preview, QSlider *zoom, QSlider *x, QSlider *y, std::function<QSize()> baseSize)
    : QObject(preview)
    , m_preview(preview)
    , m_zoom(zoom)
    , m_x(x)
    , m_y(y)
    , m_baseSize(std::move(baseSize))
{
    preview->setCursor(Qt::SizeAllCursor);
    // Clicking the preview gives it the keys, so the arrows nudge right after a drag.
    preview->setFocusPolicy(Qt::StrongFocus);
    preview->installEventFilter(this);
}

QSize PreviewPlacement::shownBaseSize() const
{
    const QSize base = m_baseSize();
    if (base.isEmpty())
        return {};
    return base.scaled(m_preview->size(), Qt::KeepAspectRatio);
}

bool PreviewPlacement::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_preview)
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() != Qt::LeftButton)
            return false;
        m_pressedShownSize = shownBaseSize();
        m_dragging = !m_pressedShownSize.isEmpty();
        m_pressedAt = mouse->position().toPoint();
        m_pressedX = m_x->value();
        m_pressedY = m_y->value();
        return true;
    }
    case QEvent::MouseMove: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (!m_dragging || !(mouse->buttons() & Qt::LeftButton))
            return false;
        dragTo(mouse->position().toPoint());
        return true;
    }
    case QEvent::MouseButtonRelease:
        if (static_cast<QMouseEvent *>(event)->button() != Qt::LeftButton)
            return false;
        m_dragging = false;
        return true;
    case QEvent::KeyPress:
        return nudge(static_cast<QKeyEvent *>(event)->key());
    case QEvent::Wheel: {
        auto *wheel = static_cast<QWheelEvent *>(event);
        if (!(wheel->modifiers() & Qt::ControlModifier))
            return false;
        zoomBy(wheel->angleDelta().y());
        return true;
    }
    default:
        return false;
    }
}

// The mouse's way from the press, in percent of the base as shown, rounded to whole percent: the
// overlay moves with the pointer as far as the sliders' steps allow.
void PreviewPlacement::dragTo(const QPoint &position)
{
    const QPoint moved = position - m_pressedAt;
    const auto percent = [](int pixels, int shown) { return int(std::lround(100.0 * pixels / shown)); };
    m_x->setValue(m_pressedX + percent(moved.x(), m_pressedShownSize.width()));
    m_y->setValue(m_pressedY + percent(moved.y(), m_pressedShownSize.height()));
}

bool PreviewPlacement::nudge(int key)
{
    switch (key) {
    case Qt::Key_Left: m_x->setValue(m_x->value() - 1); return true;
    case Qt::Key_Right: m_x->setValue(m_x->value() + 1); return true;
    case Qt::Key_Up: m_y->setValue(m_y->value() - 1); return true;
    case Qt::Key_Down: m_y->setValue(m_y->value() + 1); return true;
    default: return false;
    }
}

// One notch changes the zoom by the zoom slider's page step; X and Y stay, so the overlay grows and
// shrinks from where it is placed. Wheels that turn in finer steps add up to whole notches.
void PreviewPlacement::zoomBy(int wheelDelta)
{
    m_wheelRemainder += wheelDelta;
    const int notches = m_wheelRemainder / wheelStep;
    m_wheelRemainder -= notches * wheelStep;
    if (notches != 0)
        m_zoom->setValue(m_zoom->value() + notches * m_zoom->pageStep());
}
