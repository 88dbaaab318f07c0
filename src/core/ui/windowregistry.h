#pragma once
// The program's own list of loaded windows in the order they were loaded.
// The main window's orderly exit walks it newest first; the toolkit's list of
// top-level widgets keeps no such order.
#include <QList>

class QWidget;

namespace korvath {

// Adds a window when it is loaded (windows call it from their constructor).
// A destroyed window drops out by itself.
void registerWindow(QWidget* window);

// The windows still alive, oldest first.
QList<QWidget*> loadedWindows();

} // namespace korvath
