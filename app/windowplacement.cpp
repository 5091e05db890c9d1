/*
 * Places the main window when this object is made, from the saved geometry or centred on the
 * primary screen. It then watches the window's close events to save the geometry for the next
 * start.
 */
#include "app/windowplacement.h"

#include "app/rememberedsettings.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

WindowPlacement::WindowPlacement(QWidget *window, RememberedSettings &settings)
    : QObject(window)
    , m_window(window)
    , m_settings(settings)
{
    const QByteArray geometry = settings.windowGeometry();
    // restoreGeometry also pulls a window back onto the screens there are now.
    if (geometry.isEmpty() || !window->restoreGeometry(geometry)) {
        // Without a primary screen the window stays where it is; otherwise its centre is moved
        // onto the screen's free area's centre.
        if (const QScreen *screen = QGuiApplication::primaryScreen())
            window->move(screen->availableGeometry().center() - window->rect().center());
    }
    window->installEventFilter(this);
}

bool WindowPlacement::eventFilter(QObject *watched, QEvent *event)
{
    // Saved when the close event arrives, before the window itself handles it.
    if (watched == m_window && event->type() == QEvent::Close)
        m_settings.setWindowGeometry(m_window->saveGeometry());
    return QObject::eventFilter(watched, event);
}
