#pragma once
// Remembers when a button's drop-down menu last closed, so that the click which closed the menu
// by landing on its own button does not open it again at once.

#include <QtGlobal>

#include <functional>

class PopupGuard
{
public:
    // Milliseconds of a monotonic clock; it may wrap around at 2^32.
    using Clock = std::function<quint32()>;

    static constexpr quint32 reopenDelayMs = 100;

    // An empty clock means the process's monotonic clock.
    explicit PopupGuard(Clock clock = {});
    void setClock(Clock clock);

    // True when this click comes within reopenDelayMs of the same menu closing on the same button;
    // the memory is then forgotten, so only one click is swallowed.
    bool swallowsClick(const void *button, const void *menu);
    // Called after the menu has closed.
    void menuClosed(const void *button, const void *menu);

private:
    Clock clock;
    quint32 lastPopupTick = 0;
    const void *lastPopupButton = nullptr;
    const void *lastPopupMenu = nullptr;
};
