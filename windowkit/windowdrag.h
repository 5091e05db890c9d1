#pragma once
// Moving a borderless window with the mouse: a press on one of its parts starts the drag, and the
// window follows every step the mouse takes until the button is released.

#include <QPoint>
#include <QWidget>

class WindowDrag
{
public:
    void press(const QPoint &globalPos)
    {
        m_last = globalPos;
        m_active = true;
    }

    void moveTo(QWidget *window, const QPoint &globalPos)
    {
        if (!m_active)
            return;
        window->move(window->pos() + globalPos - m_last);
        m_last = globalPos;
    }

    void release() { m_active = false; }
    bool active() const { return m_active; }

private:
    QPoint m_last;
    bool m_active = false;
};
