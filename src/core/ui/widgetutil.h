#pragma once
// Window placement in twips and other small window helpers shared by every
// window of the program.
#include <QRect>

class QAbstractItemView;
class QWidget;

namespace korvath {

// Window positions and sizes are given in twips: 15 twips per pixel at 96
// dots per inch, scaled by the primary screen's logical DPI.
int twipsToPixels(double twips);
int pixelsToTwips(int pixels);
// A rectangle given in twips (left, top, width, height), in pixels.
QRect twipsRect(int left, int top, int width, int height);
// The primary screen's full size in twips (0 x 0 without a screen).
int screenWidthTwips();
int screenHeightTwips();

// Centres a window on the screen with its present (outer) size.
void zCenterForm(QWidget* window);

// Makes a list view select whole rows.
void zSetFullRowSelect(QAbstractItemView* view);

} // namespace korvath
