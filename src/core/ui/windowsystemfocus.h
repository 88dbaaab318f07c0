#pragma once
// The keyboard goes where the window system puts it.
//
// On X11 a window asks the window manager to activate it (the
// _NET_ACTIVE_WINDOW request), and the window manager decides: it may grant
// the request at once, later or never (one that prevents focus stealing, or
// one that is stopped). The toolkit hears its own request too, as every
// client that watches the screen's root window does, and takes it for the
// activation itself: from then on it names the window active and sends it
// the keys typed, while the window system still sends them to the window the
// user was in. A key then lands in a window that the window system does not
// show as active, and a Tab there moves into a box without selecting it.
namespace korvath {

// From now on the program takes a window as active only once the window
// system has given it the keyboard: keys go to the window that has it, as
// the window system shows. Does nothing on other window systems.
void followWindowSystemFocus();

} // namespace korvath
