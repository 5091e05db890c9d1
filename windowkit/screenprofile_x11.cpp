#include "windowkit/screenprofile.h"

#include <QGuiApplication>
#include <QScreen>

#include <xcb/xcb.h>

#include <cstdlib>

// X11's convention for screen profiles: colour managers put the first screen's
// profile in the root window's _ICC_PROFILE property, the n-th one's in _ICC_PROFILE_n.
QByteArray ScreenProfile(const QScreen *screen)
{
    const auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t *connection = x11 ? x11->connection() : nullptr;
    if (!connection || !screen)
        return {};
    const qsizetype index = QGuiApplication::screens().indexOf(const_cast<QScreen *>(screen));
    const QByteArray name = index > 0 ? "_ICC_PROFILE_" + QByteArray::number(index) : QByteArray("_ICC_PROFILE");
    xcb_intern_atom_reply_t *atom =
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 1, uint16_t(name.size()), name.constData()), nullptr);
    if (!atom)
        return {};
    const xcb_atom_t property = atom->atom;
    std::free(atom);
    if (property == XCB_ATOM_NONE)
        return {};
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    // Profiles are rarely above a few hundred kilobytes; the length is in 32-bit units.
    xcb_get_property_reply_t *reply = xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, root, property, XCB_ATOM_CARDINAL, 0, (8 << 20) / 4), nullptr);
    if (!reply)
        return {};
    QByteArray icc;
    if (reply->format == 8)
        icc = QByteArray(static_cast<const char *>(xcb_get_property_value(reply)), xcb_get_property_value_length(reply));
    std::free(reply);
    return icc;
}
