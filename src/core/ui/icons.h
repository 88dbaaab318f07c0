#pragma once
// The program's icon and the main window's toolbar pictures, drawn at run
// time so the program needs no picture files of its own.
#include <QIcon>

namespace korvath {

QIcon programIcon();

// Toolbar picture 1 to 12: new, open and delete for vehicles (1-3),
// fighters (4-6), dropships (7-9) and warships (10-12).
QIcon toolbarPicture(int number);

} // namespace korvath
