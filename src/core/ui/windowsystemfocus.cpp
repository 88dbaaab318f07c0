/*
 * On X11, installs a native event filter, once, that drops every client message carrying the
 * _NET_ACTIVE_WINDOW atom; without an X11 connection or an answer for the atom, nothing is
 * installed.
 */
#include "windowsystemfocus.h"

#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QCoreApplication>
#include <QGuiApplication>

#if KORVATH_HAVE_XCB
#include <qguiapplication_platform.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#endif

namespace korvath {

#if KORVATH_HAVE_XCB
namespace {

// Drops the activation requests the toolkit hears: a request is addressed to
// the window manager, and only the keyboard's arrival (the window system's
// focus event) makes a window active.
class ActivationRequests final : public QAbstractNativeEventFilter {
public:
    explicit ActivationRequests(xcb_atom_t request) : request_(request) {}

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override
    {
        if (type != "xcb_generic_event_t")
            return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        // The top bit of response_type marks an event sent by another client, so it is masked off
        // to match client messages however they arrived.
        if ((event->response_type & 0x7f) != XCB_CLIENT_MESSAGE)
            return false;
        // True drops the event before the toolkit handles it; any other client message passes on.
        return static_cast<const xcb_client_message_event_t*>(message)->type == request_;
    }

private:
    xcb_atom_t request_;
};

} // namespace
#endif

void followWindowSystemFocus()
{
#if KORVATH_HAVE_XCB
    // Static and never freed: a second call, or one before the application exists, returns without
    // adding another filter.
    static ActivationRequests* installed = nullptr;
    if (installed || !qApp)
        return;
    auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* c = x11 ? x11->connection() : nullptr;
    if (!c)
        return;
    const char name[] = "_NET_ACTIVE_WINDOW";
    xcb_intern_atom_reply_t* reply =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
    if (!reply)
        return;
    installed = new ActivationRequests(reply->atom);
    std::free(reply);
    qApp->installNativeEventFilter(installed);
#endif
}

} // namespace korvath
