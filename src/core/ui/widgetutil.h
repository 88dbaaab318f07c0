#pragma once
// Window placement in twips and other small window helpers shared by every
// window of the program.
#include <QFont>
#include <QMargins>
#include <QRect>

class QAbstractItemView;
class QDialog;
class QKeyEvent;
class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;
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

// Centres a dialog on the window it belongs to (its parent's window) each
// time it is shown, its frame (title bar included) wholly on the screen; a
// dialog without a parent is centred on the screen.
void zCenterOnOwner(QDialog* dialog);

// Where a window goes over its owner: the top-left corner of its frame, for
// a window whose client area of clientSize sits inside frame margins, its
// frame centred on the owner's frame and moved as little as it takes to lie
// wholly within screen (the screen's available area). A window larger than
// the area keeps its top-left corner, and so its title bar, on it.
QPoint zPlaceOverOwner(const QRect& ownerFrame, const QSize& clientSize, const QMargins& frame, const QRect& screen);

// The margins of a window's frame as the window system drew it (none before
// the window was framed).
QMargins zFrameMargins(const QWidget* window);

// The face the windows are laid out for in twips: a narrow 8-point sans
// (Arial, or the face the system offers with its metrics). A window does not
// take its owner's font, so each window sets it.
QFont designFont();

// Gives a tab widget's tabs the narrow padding of the design, so that tabs
// laid out for it fit side by side instead of scrolling.
void fitTabsToDesign(QTabWidget* tabs);

// Shows the style's focus frame round control, over its children, while it
// has the keyboard focus: a control made of parts that take no focus of
// their own (the arrows of an up-down spinner) shows none otherwise. Call it
// once the control's parts are made.
void zShowFocusFrame(QWidget* control);

// Whether a key types a character (a digit, a letter, a blank; not with
// Ctrl, Alt or Meta): a control that takes no text refuses it with a beep.
bool zTypesCharacter(const QKeyEvent& key);

// Makes a list view select whole rows.
void zSetFullRowSelect(QAbstractItemView* view);

// Runs a dialog modally over the window it belongs to: parented to it and
// transient for it, so it opens centred on it and stays over it; the owner
// takes the focus back as the dialog goes (before a window manager could hand
// it to another window). Answers the dialog's result.
int zExecOver(QDialog& dialog, QWidget* owner);

// Gives a window the focus: restored if it was minimised, raised and
// activated.
void zFocusWindow(QWidget* window);

// Makes a one-column tree show whole texts: no "…", the column as wide as
// its widest text, the tree scrolling sideways when that is wider.
void zShowWholeTexts(QTreeWidget* tree);

// The node a tree's commands act on: the selected one, or none when nothing
// is selected (the current node may have been deselected with Ctrl+click).
QTreeWidgetItem* zSelectedNode(const QTreeWidget* tree);

} // namespace korvath
