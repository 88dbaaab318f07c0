#pragma once
// What the X server says about the program's windows, for the child halves
// of the tests on a real X server (x_session.h): which window has the
// keyboard, and where the window manager drew a window's frame and its
// close box. Where the program is built without the X libraries
// (KORVATH_HAVE_XCB unset), the tests that need these skip.
#if KORVATH_HAVE_XCB
#include <QApplication>
#include <QRect>
#include <QWidget>
#include <qguiapplication_platform.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>
#include <vector>

namespace korvath::test {

inline xcb_connection_t* xConnection()
{
    auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

inline xcb_window_t xWindow(const QWidget* w) { return static_cast<xcb_window_t>(w->winId()); }

// The window that has the keyboard as the X server says (0: none).
inline xcb_window_t xFocus()
{
    xcb_connection_t* c = xConnection();
    if (!c)
        return 0;
    xcb_get_input_focus_reply_t* reply = xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr);
    const xcb_window_t focus = reply ? reply->focus : 0;
    std::free(reply);
    return focus;
}

namespace detail {

template <typename T>
struct FreeReply {
    void operator()(T* reply) const { std::free(reply); }
};
template <typename T>
using Reply = std::unique_ptr<T, FreeReply<T>>;

// Where a window is on the screen; empty when it is gone or not viewable
// (it or a window it lies in unmapped).
inline QRect viewableOnScreen(xcb_connection_t* c, xcb_window_t root, xcb_window_t w)
{
    const Reply<xcb_get_window_attributes_reply_t> attributes(
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, w), nullptr));
    const Reply<xcb_get_geometry_reply_t> geometry(xcb_get_geometry_reply(c, xcb_get_geometry(c, w), nullptr));
    const Reply<xcb_translate_coordinates_reply_t> origin(
        xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, w, root, 0, 0), nullptr));
    if (!attributes || !geometry || !origin || attributes->map_state != XCB_MAP_STATE_VIEWABLE)
        return {};
    return QRect(origin->dst_x, origin->dst_y, geometry->width, geometry->height);
}

inline std::vector<xcb_window_t> childrenOf(xcb_connection_t* c, xcb_window_t w, xcb_window_t* parent = nullptr,
                                            xcb_window_t* root = nullptr)
{
    const Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c, xcb_query_tree(c, w), nullptr));
    if (!tree)
        return {};
    if (parent)
        *parent = tree->parent;
    if (root)
        *root = tree->root;
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    return std::vector<xcb_window_t>(children, children + xcb_query_tree_children_length(tree.get()));
}

} // namespace detail

// The window the window manager keeps window over (its WM_TRANSIENT_FOR; 0:
// none).
inline xcb_window_t xTransientFor(const QWidget* window)
{
    xcb_connection_t* c = xConnection();
    if (!c)
        return 0;
    const detail::Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        c, xcb_get_property(c, 0, xWindow(window), XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW, 0, 1), nullptr));
    if (!reply || xcb_get_property_value_length(reply.get()) != 4)
        return 0;
    return *static_cast<const xcb_window_t*>(xcb_get_property_value(reply.get()));
}

// Whether the X server shows window at a place on the screen: the topmost
// window there is window's own frame (or window, where it has none).
inline bool xShowsAt(const QWidget* window, QPoint global)
{
    xcb_connection_t* c = xConnection();
    if (!c)
        return false;
    xcb_window_t parent = 0, root = 0;
    detail::childrenOf(c, xWindow(window), &parent, &root);
    const detail::Reply<xcb_translate_coordinates_reply_t> at(xcb_translate_coordinates_reply(
        c,
        xcb_translate_coordinates(c, root, root, static_cast<int16_t>(global.x()), static_cast<int16_t>(global.y())),
        nullptr));
    if (!at || at->child == XCB_WINDOW_NONE)
        return false;
    // The window shown there, followed down to the client: window is in it.
    for (xcb_window_t w = xWindow(window);;) {
        if (w == at->child)
            return true;
        detail::childrenOf(c, w, &parent, &root);
        if (parent == 0 || parent == root)
            return false;
        w = parent;
    }
}

// The title bar the window manager drew above window, and the close box in
// it, on the screen in the X server's pixels: the title bar is the strip of
// the window manager's frame above the window; the buttons are the small
// windows the window manager made in it, the close box the one furthest
// right (the title bar's layout of support/openbox-rc.xml ends with it).
// Both empty where the window has no frame with a title bar.
struct XTitleBar {
    QRect bar;
    QRect closeBox;
};

inline XTitleBar xTitleBar(const QWidget* window)
{
    XTitleBar found;
    xcb_connection_t* c = xConnection();
    if (!c)
        return found;
    const xcb_window_t client = xWindow(window);
    // The frame: the window the client was put into that lies on the root.
    xcb_window_t frame = client, parent = 0, root = 0;
    for (;;) {
        detail::childrenOf(c, frame, &parent, &root);
        if (parent == 0 || parent == root)
            break;
        frame = parent;
    }
    if (parent == 0 || frame == client)
        return found;
    const QRect frameRect = detail::viewableOnScreen(c, root, frame);
    const QRect clientRect = detail::viewableOnScreen(c, root, client);
    if (frameRect.isEmpty() || clientRect.isEmpty() || clientRect.top() <= frameRect.top())
        return found;
    const QRect strip(frameRect.left(), frameRect.top(), frameRect.width(), clientRect.top() - frameRect.top());
    // Every viewable window of the frame but the client's own.
    std::vector<xcb_window_t> todo = detail::childrenOf(c, frame);
    while (!todo.empty()) {
        const xcb_window_t w = todo.back();
        todo.pop_back();
        if (w == client)
            continue;
        const QRect r = detail::viewableOnScreen(c, root, w);
        if (r.isEmpty())
            continue;
        for (xcb_window_t child : detail::childrenOf(c, w))
            todo.push_back(child);
        const bool button = strip.contains(r) && r.width() >= 4 && r.height() >= 4
                            && r.width() <= strip.height() && r.height() <= strip.height();
        if (button && (found.closeBox.isEmpty() || r.right() > found.closeBox.right()))
            found.closeBox = r;
    }
    if (!found.closeBox.isEmpty())
        found.bar = strip;
    return found;
}

} // namespace korvath::test
#endif
