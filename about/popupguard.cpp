/*
 * Decides whether a click on a menu button comes so soon after that button's menu closed that it
 * is the closing click itself, using a replaceable millisecond clock that defaults to a
 * process-wide monotonic timer.
 */
#include "about/popupguard.h"

#include <QElapsedTimer>

namespace {

quint32 monotonicMs()
{
    // Started on first use, so the default clock counts milliseconds from then, shared by every
    // guard.
    static QElapsedTimer timer = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return static_cast<quint32>(timer.elapsed());
}

} // namespace

PopupGuard::PopupGuard(Clock c)
{
    setClock(std::move(c));
}

void PopupGuard::setClock(Clock c)
{
    clock = c ? std::move(c) : Clock(monotonicMs);
}

bool PopupGuard::swallowsClick(const void *button, const void *menu)
{
    // Unsigned difference: right across the clock's wrap-around as well.
    if (button == lastPopupButton && menu == lastPopupMenu && button
        && quint32(clock() - lastPopupTick) < reopenDelayMs) {
        // Cleared so a second quick click opens the menu normally.
        lastPopupButton = nullptr;
        lastPopupMenu = nullptr;
        return true;
    }
    return false;
}

void PopupGuard::menuClosed(const void *button, const void *menu)
{
    lastPopupTick = clock();
    lastPopupButton = button;
    lastPopupMenu = menu;
}
