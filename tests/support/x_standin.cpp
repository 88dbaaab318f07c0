// A stand-in for the parts of an X desktop that window tests need, run as a
// program of its own on a virtual X server:
//
//   x_standin wm
//     A window manager that maps every window asked for and never grants an
//     activation: it owns the window-manager selection, redirects the
//     screen's windows to itself, says it supports _NET_ACTIVE_WINDOW (so
//     that the toolkit asks it rather than setting the focus itself) and
//     ignores every such request. The only way a window gets the keyboard
//     is a click into it (click to focus, as most window managers do); when
//     the window that has it goes, the keyboard goes back to the window
//     clicked before it that is still there. A window transient for another
//     (a dialog, a message box) is kept above it, as window managers do:
//     raised as it is mapped, and again whenever the window it belongs to
//     is restacked (a raise of the owner that the manager takes only after
//     the dialog's window was made would otherwise bury the dialog under
//     it, where no click reaches it). It prints "ready" once it manages the
//     screen and runs until it is ended.
//
//   x_standin wm activate-new
//     The same, but it also gives the keyboard to every window it maps, as
//     a window manager that activates new windows does, save one that asks
//     to be shown without it (its _NET_WM_USER_TIME is 0): that one goes
//     under the window that has the keyboard.
//
//   x_standin type GAP_MS KEYS [LIMIT_MS]
//     Types KEYS through the X server's test extension, as a keyboard would:
//     each key GAP_MS after the one before, to whatever window has the X
//     focus, a key waiting out a moment in which no window has it (see
//     aWindowHasTheKeyboard()), at most LIMIT_MS (5,000 unless given). Plain characters stand for themselves
//     (Shift where the character needs it); {Tab}, {Return}, {Escape},
//     {BackSpace} and {F1} to {F12} name keys, {Alt+c} or {Alt+F4} a key
//     with Alt, {wait N} a pause of N ms, {hold KEY N} a key (a character
//     or a name) held down for N ms, which the X server repeats meanwhile
//     as it does a key held on a keyboard (the keyboard's auto-repeat is
//     switched on first).
//
//   x_standin click X Y
//     Moves the pointer to (X, Y) on the screen and clicks the left button.
//
//   x_standin wait-wm LIMIT_MS
//     Waits until a window manager owns the screen (any), at most LIMIT_MS.
//
//   x_standin focus
//     Prints the window that has the X focus (its id in decimal; 0 for none,
//     1 for the pointer's root).
//
//   x_standin settle LIMIT_MS
//     Waits until the window manager has handled everything the X server
//     gave it before (a click on a title bar, a key it binds, and what it
//     sent the program for them: a close request): asks it for the frame a
//     window of its own would get (_NET_REQUEST_FRAME_EXTENTS), which it
//     answers in the order it handles its events, and waits for the answer,
//     at most LIMIT_MS.
#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

xcb_atom_t atom(xcb_connection_t* c, const char* name)
{
    xcb_intern_atom_reply_t* r =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
    xcb_atom_t a = XCB_ATOM_NONE;
    if (r)
        a = r->atom;
    std::free(r);
    return a;
}

int fail(const char* what)
{
    std::fprintf(stderr, "x_standin: %s\n", what);
    return 2;
}

// ---- the window manager ---------------------------------------------------

// Whether a window asks to be shown without being given the keyboard: its
// user time is 0 (no such time at all is no such request).
bool asksNotToBeActivated(xcb_connection_t* c, xcb_window_t window)
{
    const xcb_atom_t userTime = atom(c, "_NET_WM_USER_TIME");
    xcb_get_property_reply_t* r =
        xcb_get_property_reply(c, xcb_get_property(c, 0, window, userTime, XCB_ATOM_CARDINAL, 0, 1), nullptr);
    const bool zero = r && xcb_get_property_value_length(r) == 4
        && *static_cast<const uint32_t*>(xcb_get_property_value(r)) == 0;
    std::free(r);
    return zero;
}

// The window that window is transient for (WM_TRANSIENT_FOR; XCB_NONE: none).
xcb_window_t transientFor(xcb_connection_t* c, xcb_window_t window)
{
    xcb_get_property_reply_t* r = xcb_get_property_reply(
        c, xcb_get_property(c, 0, window, XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW, 0, 1), nullptr);
    xcb_window_t owner = XCB_NONE;
    if (r && xcb_get_property_value_length(r) == 4)
        owner = *static_cast<const xcb_window_t*>(xcb_get_property_value(r));
    std::free(r);
    return owner;
}

void raise(xcb_connection_t* c, xcb_window_t window)
{
    const uint32_t above[] = {XCB_STACK_MODE_ABOVE};
    xcb_configure_window(c, window, XCB_CONFIG_WINDOW_STACK_MODE, above);
}

int runWindowManager(xcb_connection_t* c, xcb_screen_t* screen, bool activateNew)
{
    const xcb_window_t root = screen->root;
    // A window of its own, to own the selection and to name the manager.
    const xcb_window_t own = xcb_generate_id(c);
    xcb_create_window(c, XCB_COPY_FROM_PARENT, own, root, -1, -1, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                      XCB_COPY_FROM_PARENT, 0, nullptr);
    const xcb_atom_t selection = atom(c, "WM_S0");
    xcb_set_selection_owner(c, own, selection, XCB_CURRENT_TIME);
    xcb_get_selection_owner_reply_t* owner =
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, selection), nullptr);
    const bool owns = owner && owner->owner == own;
    std::free(owner);
    if (!owns)
        return fail("another window manager owns the screen");
    const uint32_t rootEvents = XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    if (xcb_generic_error_t* e =
            xcb_request_check(c, xcb_change_window_attributes_checked(c, root, XCB_CW_EVENT_MASK, &rootEvents))) {
        std::free(e);
        return fail("another window manager redirects the screen's windows");
    }
    // What it claims to support: the activation request it ignores.
    const xcb_atom_t supported = atom(c, "_NET_SUPPORTED");
    const xcb_atom_t activeWindow = atom(c, "_NET_ACTIVE_WINDOW");
    const xcb_atom_t check = atom(c, "_NET_SUPPORTING_WM_CHECK");
    const xcb_atom_t wmName = atom(c, "_NET_WM_NAME");
    const xcb_atom_t utf8 = atom(c, "UTF8_STRING");
    const xcb_atom_t claims[] = {supported, activeWindow, check, wmName};
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, root, supported, XCB_ATOM_ATOM, 32, 4, claims);
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, root, check, XCB_ATOM_WINDOW, 32, 1, &own);
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, own, check, XCB_ATOM_WINDOW, 32, 1, &own);
    const char name[] = "x_standin";
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, own, wmName, utf8, 8, sizeof name - 1, name);
    // Nothing has the keyboard until the user clicks into a window.
    xcb_set_input_focus(c, XCB_INPUT_FOCUS_NONE, XCB_NONE, XCB_CURRENT_TIME);
    xcb_flush(c);
    std::printf("ready\n");
    std::fflush(stdout);

    // The windows clicked into, the one that has the keyboard last.
    std::vector<xcb_window_t> clicked;
    // The windows mapped, in the order they were mapped.
    std::vector<xcb_window_t> mapped;
    const auto focus = [&](xcb_window_t window, xcb_timestamp_t time) {
        std::erase(clicked, window);
        clicked.push_back(window);
        xcb_set_input_focus(c, XCB_INPUT_FOCUS_NONE, window, time);
    };
    const auto gone = [&](xcb_window_t window) {
        std::erase(mapped, window);
        const bool hadIt = !clicked.empty() && clicked.back() == window;
        std::erase(clicked, window);
        if (hadIt)
            xcb_set_input_focus(c, XCB_INPUT_FOCUS_NONE, clicked.empty() ? XCB_NONE : clicked.back(),
                                XCB_CURRENT_TIME);
    };

    while (xcb_generic_event_t* event = xcb_wait_for_event(c)) {
        switch (event->response_type & 0x7f) {
        case XCB_MAP_REQUEST: {
            const auto* e = reinterpret_cast<xcb_map_request_event_t*>(event);
            // Click to focus: a click into the window is held until the
            // window has the keyboard, then passes on to it.
            xcb_grab_button(c, 0, e->window, XCB_EVENT_MASK_BUTTON_PRESS, XCB_GRAB_MODE_SYNC, XCB_GRAB_MODE_ASYNC,
                            XCB_NONE, XCB_NONE, XCB_BUTTON_INDEX_ANY, XCB_MOD_MASK_ANY);
            const bool withoutActivation = activateNew && asksNotToBeActivated(c, e->window);
            if (!withoutActivation && transientFor(c, e->window) != XCB_NONE)
                raise(c, e->window);
            xcb_map_window(c, e->window);
            mapped.push_back(e->window);
            if (activateNew) {
                if (!withoutActivation) {
                    focus(e->window, XCB_CURRENT_TIME);
                } else if (!clicked.empty()) {
                    const uint32_t below[] = {clicked.back(), XCB_STACK_MODE_BELOW};
                    xcb_configure_window(c, e->window, XCB_CONFIG_WINDOW_SIBLING | XCB_CONFIG_WINDOW_STACK_MODE,
                                         below);
                }
            }
            break;
        }
        case XCB_CONFIGURE_REQUEST: {
            const auto* e = reinterpret_cast<xcb_configure_request_event_t*>(event);
            // As asked, in the order of the value mask's bits.
            std::vector<uint32_t> values;
            const std::pair<uint16_t, uint32_t> fields[] = {
                {XCB_CONFIG_WINDOW_X, static_cast<uint32_t>(e->x)},
                {XCB_CONFIG_WINDOW_Y, static_cast<uint32_t>(e->y)},
                {XCB_CONFIG_WINDOW_WIDTH, e->width},
                {XCB_CONFIG_WINDOW_HEIGHT, e->height},
                {XCB_CONFIG_WINDOW_BORDER_WIDTH, e->border_width},
                {XCB_CONFIG_WINDOW_SIBLING, e->sibling},
                {XCB_CONFIG_WINDOW_STACK_MODE, e->stack_mode},
            };
            for (const auto& [bit, value] : fields)
                if (e->value_mask & bit)
                    values.push_back(value);
            xcb_configure_window(c, e->window, e->value_mask, values.data());
            if (e->value_mask & XCB_CONFIG_WINDOW_STACK_MODE)
                for (const xcb_window_t w : mapped)
                    if (w != e->window && transientFor(c, w) == e->window)
                        raise(c, w);
            break;
        }
        case XCB_BUTTON_PRESS: {
            const auto* e = reinterpret_cast<xcb_button_press_event_t*>(event);
            focus(e->event, e->time);
            xcb_allow_events(c, XCB_ALLOW_REPLAY_POINTER, e->time);
            break;
        }
        case XCB_UNMAP_NOTIFY:
            gone(reinterpret_cast<xcb_unmap_notify_event_t*>(event)->window);
            break;
        case XCB_DESTROY_NOTIFY:
            gone(reinterpret_cast<xcb_destroy_notify_event_t*>(event)->window);
            break;
        case XCB_CLIENT_MESSAGE:
            // _NET_ACTIVE_WINDOW among them: never granted.
            break;
        default:
            break;
        }
        std::free(event);
        xcb_flush(c);
    }
    return 0;
}

// ---- the keyboard and the mouse -------------------------------------------

struct KeyMap {
    xcb_keycode_t min = 0;
    int perCode = 0;
    std::vector<xcb_keysym_t> syms;

    // The key that gives sym, and whether it needs Shift.
    bool find(xcb_keysym_t sym, xcb_keycode_t* code, bool* shift) const
    {
        for (int column = 0; column < 2 && column < perCode; ++column)
            for (size_t i = 0; i * perCode < syms.size(); ++i)
                if (syms[i * perCode + column] == sym) {
                    *code = static_cast<xcb_keycode_t>(min + i);
                    *shift = column == 1;
                    return true;
                }
        return false;
    }
};

KeyMap keyMap(xcb_connection_t* c)
{
    const xcb_setup_t* setup = xcb_get_setup(c);
    KeyMap map;
    map.min = setup->min_keycode;
    const auto count = static_cast<uint8_t>(setup->max_keycode - setup->min_keycode + 1);
    xcb_get_keyboard_mapping_reply_t* r =
        xcb_get_keyboard_mapping_reply(c, xcb_get_keyboard_mapping(c, setup->min_keycode, count), nullptr);
    if (r) {
        map.perCode = r->keysyms_per_keycode;
        const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(r);
        map.syms.assign(syms, syms + xcb_get_keyboard_mapping_keysyms_length(r));
        std::free(r);
    }
    return map;
}

void fake(xcb_connection_t* c, uint8_t type, uint8_t detail)
{
    xcb_test_fake_input(c, type, detail, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
}

// Waits until the server has taken everything sent so far.
void sync(xcb_connection_t* c) { std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr)); }

// Whether a window of a client has the keyboard. The X server throws away a
// key typed while none has: between the window that had it going and the
// window manager giving it to the next, the focus is None (or the pointer's
// root over the bare screen, or the window manager's own window), for a
// moment a person never types into but a typist started with a click may.
bool aWindowHasTheKeyboard(xcb_connection_t* c, xcb_window_t root, xcb_window_t manager)
{
    xcb_get_input_focus_reply_t* f = xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr);
    const xcb_window_t focus = f ? f->focus : XCB_NONE;
    std::free(f);
    if (focus == XCB_NONE || (manager != XCB_NONE && focus == manager))
        return false;
    if (focus != XCB_INPUT_FOCUS_POINTER_ROOT && focus != root)
        return true;
    xcb_query_pointer_reply_t* p = xcb_query_pointer_reply(c, xcb_query_pointer(c, root), nullptr);
    const bool overAWindow = p && p->child != XCB_NONE;
    std::free(p);
    return overAWindow;
}

// The window the window manager names as its own (none: XCB_NONE).
xcb_window_t managersWindow(xcb_connection_t* c, xcb_window_t root)
{
    const xcb_atom_t check = atom(c, "_NET_SUPPORTING_WM_CHECK");
    xcb_get_property_reply_t* r =
        xcb_get_property_reply(c, xcb_get_property(c, 0, root, check, XCB_ATOM_WINDOW, 0, 1), nullptr);
    xcb_window_t window = XCB_NONE;
    if (r && xcb_get_property_value_length(r) == 4)
        window = *static_cast<const xcb_window_t*>(xcb_get_property_value(r));
    std::free(r);
    return window;
}

// The key a name in braces stands for (0: none).
xcb_keysym_t namedKey(const std::string& name)
{
    if (name == "Tab")
        return 0xff09;
    if (name == "Return")
        return 0xff0d;
    if (name == "Escape")
        return 0xff1b;
    if (name == "BackSpace")
        return 0xff08;
    // F1 to F12.
    if (name.size() >= 2 && name.size() <= 3 && name[0] == 'F' && std::isdigit(static_cast<unsigned char>(name[1]))
        && (name.size() == 2 || std::isdigit(static_cast<unsigned char>(name[2])))) {
        const int n = std::atoi(name.c_str() + 1);
        if (n >= 1 && n <= 12)
            return static_cast<xcb_keysym_t>(0xffbe + n - 1);
    }
    return 0;
}

int typeKeys(xcb_connection_t* c, xcb_window_t root, int gapMs, const std::string& keys, int limitMs)
{
    const KeyMap map = keyMap(c);
    const xcb_window_t manager = managersWindow(c, root);
    xcb_keycode_t shiftKey = 0, altKey = 0;
    bool unused = false;
    if (!map.find(0xffe1, &shiftKey, &unused) || !map.find(0xffe9, &altKey, &unused))
        return fail("the keyboard has no Shift or Alt");
    if (keys.find("{hold ") != std::string::npos) {
        // A key held down repeats, as on a desktop (the X server's default,
        // which a test must not take for granted).
        const uint32_t on = XCB_AUTO_REPEAT_MODE_ON;
        xcb_change_keyboard_control(c, XCB_KB_AUTO_REPEAT_MODE, &on);
    }
    bool first = true;
    for (size_t i = 0; i < keys.size();) {
        xcb_keysym_t sym = static_cast<unsigned char>(keys[i]);
        bool alt = false;
        int waitMs = -1;
        int holdMs = 0;
        if (keys[i] == '{') {
            const size_t end = keys.find('}', i);
            if (end == std::string::npos)
                return fail("a { without its }");
            std::string name = keys.substr(i + 1, end - i - 1);
            i = end + 1;
            if (name.rfind("wait ", 0) == 0) {
                waitMs = std::atoi(name.c_str() + 5);
            } else {
                if (name.rfind("hold ", 0) == 0) {
                    const size_t space = name.rfind(' ');
                    holdMs = std::atoi(name.c_str() + space + 1);
                    name = name.substr(5, space - 5);
                    if (holdMs <= 0 || name.empty())
                        return fail("a {hold KEY N} without its key or time");
                }
                if (name.rfind("Alt+", 0) == 0) {
                    alt = true;
                    name.erase(0, 4);
                }
                sym = name.size() == 1 ? static_cast<unsigned char>(name[0]) : namedKey(name);
                if (sym == 0)
                    return fail("an unknown key name");
            }
        } else {
            ++i;
        }
        if (waitMs >= 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(waitMs));
            continue;
        }
        xcb_keycode_t code = 0;
        bool shift = false;
        if (!map.find(sym, &code, &shift))
            return fail("a character the keyboard cannot type");
        if (!first)
            std::this_thread::sleep_for(std::chrono::milliseconds(gapMs));
        first = false;
        // Each key goes to a window: it waits out a moment in which none has
        // the keyboard, the server held meanwhile so that the focus found
        // is the one the key goes to (a limit, after which it goes anyway).
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
        for (;;) {
            xcb_grab_server(c);
            if (aWindowHasTheKeyboard(c, root, manager) || std::chrono::steady_clock::now() > until)
                break;
            xcb_ungrab_server(c);
            xcb_flush(c);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        if (alt)
            fake(c, XCB_KEY_PRESS, altKey);
        if (shift)
            fake(c, XCB_KEY_PRESS, shiftKey);
        fake(c, XCB_KEY_PRESS, code);
        if (holdMs > 0) {
            // Down for the time given, the server free to repeat it.
            sync(c);
            xcb_ungrab_server(c);
            xcb_flush(c);
            std::this_thread::sleep_for(std::chrono::milliseconds(holdMs));
            xcb_grab_server(c);
        }
        fake(c, XCB_KEY_RELEASE, code);
        if (shift)
            fake(c, XCB_KEY_RELEASE, shiftKey);
        if (alt)
            fake(c, XCB_KEY_RELEASE, altKey);
        sync(c);
        xcb_ungrab_server(c);
        xcb_flush(c);
    }
    return 0;
}

int click(xcb_connection_t* c, xcb_screen_t* screen, int x, int y)
{
    xcb_test_fake_input(c, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, screen->root, static_cast<int16_t>(x),
                        static_cast<int16_t>(y), 0);
    sync(c);
    fake(c, XCB_BUTTON_PRESS, 1);
    fake(c, XCB_BUTTON_RELEASE, 1);
    sync(c);
    return 0;
}

int waitForWindowManager(xcb_connection_t* c, int limitMs)
{
    const xcb_atom_t selection = atom(c, "WM_S0");
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
    for (;;) {
        xcb_get_selection_owner_reply_t* owner =
            xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, selection), nullptr);
        const bool owned = owner && owner->owner != XCB_NONE;
        std::free(owner);
        if (owned)
            return 0;
        if (std::chrono::steady_clock::now() > until)
            return fail("no window manager came");
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

int settle(xcb_connection_t* c, xcb_screen_t* screen, int limitMs)
{
    const xcb_atom_t request = atom(c, "_NET_REQUEST_FRAME_EXTENTS");
    const xcb_atom_t extents = atom(c, "_NET_FRAME_EXTENTS");
    const xcb_window_t window = xcb_generate_id(c);
    const uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 10, 10, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, XCB_CW_EVENT_MASK, &events);
    xcb_client_message_event_t message {};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = request;
    xcb_send_event(c, 0, screen->root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char*>(&message));
    xcb_flush(c);
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
    int result = 1;
    while (result != 0 && std::chrono::steady_clock::now() < until) {
        xcb_generic_event_t* e = xcb_poll_for_event(c);
        if (!e) {
            if (xcb_connection_has_error(c))
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            continue;
        }
        if ((e->response_type & 0x7f) == XCB_PROPERTY_NOTIFY
            && reinterpret_cast<xcb_property_notify_event_t*>(e)->atom == extents)
            result = 0;
        std::free(e);
    }
    xcb_destroy_window(c, window);
    xcb_flush(c);
    return result == 0 ? 0 : fail("the window manager did not answer");
}

} // namespace

int main(int argc, char** argv)
{
    const std::string command = argc > 1 ? argv[1] : "";
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c))
        return fail("no X display");
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    int result = 0;
    if (command == "wm" && (argc == 2 || (argc == 3 && std::string(argv[2]) == "activate-new")))
        result = runWindowManager(c, screen, argc == 3);
    else if (command == "type" && (argc == 4 || argc == 5))
        result = typeKeys(c, screen->root, std::atoi(argv[2]), argv[3], argc == 5 ? std::atoi(argv[4]) : 5000);
    else if (command == "click" && argc == 4)
        result = click(c, screen, std::atoi(argv[2]), std::atoi(argv[3]));
    else if (command == "wait-wm" && argc == 3)
        result = waitForWindowManager(c, std::atoi(argv[2]));
    else if (command == "settle" && argc == 3)
        result = settle(c, screen, std::atoi(argv[2]));
    else if (command == "focus" && argc == 2) {
        xcb_get_input_focus_reply_t* r = xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr);
        std::printf("%u\n", r ? r->focus : 0u);
        std::free(r);
    } else {
        std::fprintf(stderr, "usage: x_standin wm [activate-new] | type GAP_MS KEYS [LIMIT_MS] | click X Y | wait-wm LIMIT_MS | focus | settle LIMIT_MS\n");
        result = 2;
    }
    xcb_disconnect(c);
    return result;
}
