// A dialog's place over its owner, frame included: centred on the owner's
// frame, and wholly on the screen however the owner stands and whatever
// frame the window manager draws.
#include "core/ui/widgetutil.h"

#include <QMargins>
#include <QRect>
#include <gtest/gtest.h>

#include <string>

using namespace korvath;

namespace {

std::string text(const QRect& r)
{
    return std::to_string(r.x()) + "," + std::to_string(r.y()) + " " + std::to_string(r.width()) + "x"
        + std::to_string(r.height());
}

// Over every owner position (inside the screen, at each edge, partly and
// wholly off it), every frame (none, the thin one of a window system without
// a window manager, a title bar of 20 or 30 pixels) and every size of dialog
// (small, as wide or as high as the screen, larger than it), on a screen
// that does not start at 0,0: the frame lies on the screen whenever it fits;
// on each axis it is centred on the owner's frame, or, where that would
// leave the screen, it is moved just inside the edge it would have crossed;
// a frame larger than the screen keeps its top-left corner (its title bar)
// on it.
TEST(PlaceOverOwner, CentresOnTheOwnerAndKeepsTheWholeFrameOnTheScreen)
{
    const QRect screen(100, 50, 1600, 1150); // the available area
    const QMargins frames[] = {{0, 0, 0, 0}, {2, 2, 2, 2}, {1, 20, 1, 1}, {4, 30, 4, 4}};
    const QSize clients[] = {{276, 158}, {1600, 300}, {400, 1150}, {1800, 1300}};
    const QSize owner(670, 105);
    const int left = screen.left(), top = screen.top();
    const int right = screen.left() + screen.width(), bottom = screen.top() + screen.height();
    const QPoint owners[] = {
        {700, 500},                                   // inside
        {left, top},                                  // the top-left corner
        {left + 40, top - 20},                        // its title bar above the top
        {right - owner.width(), bottom - owner.height()}, // the bottom-right corner
        {left - owner.width() / 2, 400},              // half off the left
        {right - owner.width() / 2, 400},             // half off the right
        {600, bottom - owner.height() / 2},           // half below the bottom
        {-5000, -5000},                               // wholly off, above and left
        {9000, 9000},                                 // wholly off, below and right
    };
    for (const QMargins& frame : frames) {
        for (const QSize& client : clients) {
            for (const QPoint& ownerAt : owners) {
                const QRect ownerFrame(ownerAt, owner);
                const QSize outer = client.grownBy(frame);
                const QRect placed(zPlaceOverOwner(ownerFrame, client, frame, screen), outer);
                SCOPED_TRACE("owner " + text(ownerFrame) + ", frame " + std::to_string(frame.left()) + "/"
                             + std::to_string(frame.top()) + ", placed " + text(placed));
                // Each axis: the centred start, and the screen's room on it.
                struct Axis {
                    const char* name;
                    int start, size, centred, low, high; // high: one past the screen's last pixel
                };
                const Axis axes[] = {
                    {"x", placed.x(), outer.width(), ownerFrame.x() + (owner.width() - outer.width()) / 2, left, right},
                    {"y", placed.y(), outer.height(), ownerFrame.y() + (owner.height() - outer.height()) / 2, top,
                     bottom},
                };
                for (const Axis& a : axes) {
                    SCOPED_TRACE(a.name);
                    if (a.size > a.high - a.low) {
                        EXPECT_EQ(a.start, a.low) << "larger than the screen: its top-left corner on it";
                        continue;
                    }
                    EXPECT_GE(a.start, a.low);
                    EXPECT_LE(a.start + a.size, a.high);
                    if (a.centred < a.low)
                        EXPECT_EQ(a.start, a.low);
                    else if (a.centred + a.size > a.high)
                        EXPECT_EQ(a.start + a.size, a.high);
                    else
                        EXPECT_EQ(a.start, a.centred);
                }
            }
        }
    }
}

} // namespace
