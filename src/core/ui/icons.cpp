/*
 * Paints the program icon and the twelve toolbar pictures into fresh transparent pixmaps with
 * antialiasing, so each call builds a new image. programIcon fills a hexagon from drawHex and
 * strokes a K over it. toolbarPicture splits its number into a unit and an action: the unit
 * chooses a tint and a shape from unitOutline, and the action chooses a badge colour and the white
 * mark drawn on it.
 */
#include "icons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <cmath>

namespace korvath {
namespace {

void drawHex(QPainter& p, const QPointF& centre, double r)
{
    QPainterPath hex;
    for (int k = 0; k < 6; ++k) {
        // Vertices lie every 60 degrees from angle 0, so with centre (16, 16) and r = 15 the first
        // is at (31, 16), and the hexagon has points left and right and is flat at top and bottom.
        const QPointF v = centre + QPointF(r * std::cos(k * M_PI / 3), r * std::sin(k * M_PI / 3));
        k == 0 ? hex.moveTo(v) : hex.lineTo(v);
    }
    hex.closeSubpath();
    p.drawPath(hex);
}

// The outline of each kind of unit, drawn in a 16 x 16 box.
QPainterPath unitOutline(int unit)
{
    // Coordinates fit a 16 x 16 box in the top-left of the 20 x 20 toolbar pixmap, which leaves
    // part of the lower right for the badge.
    QPainterPath p;
    switch (unit) {
    case 0: // vehicle: tracks, hull, turret and gun
        p.addRoundedRect(QRectF(1, 10, 14, 4), 2, 2);
        p.addRect(QRectF(3, 7, 10, 3));
        p.addRect(QRectF(5, 4, 5, 3));
        p.addRect(QRectF(10, 5, 5, 1));
        break;
    case 1: // fighter: a delta wing
        p.moveTo(8, 1);
        p.lineTo(15, 14);
        p.lineTo(8, 11);
        p.lineTo(1, 14);
        p.closeSubpath();
        break;
    case 2: // dropship: a rounded hull on its fins
        p.addEllipse(QRectF(3, 1, 10, 12));
        p.addRect(QRectF(2, 12, 12, 2));
        break;
    default: // warship: a long hull
        p.moveTo(1, 9);
        p.lineTo(15, 6);
        p.lineTo(15, 11);
        p.lineTo(3, 12);
        p.closeSubpath();
        p.addRect(QRectF(6, 4, 4, 3));
        break;
    }
    return p;
}

} // namespace

QIcon programIcon()
{
    QPixmap pm(32, 32);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0, 192, 0), 2));
    p.setBrush(QColor(0, 0, 128));
    drawHex(p, QPointF(16, 16), 15);
    // A K in three strokes.
    p.setPen(QPen(QColor(0, 192, 0), 3, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(11, 8), QPointF(11, 24));
    p.drawLine(QPointF(12, 16), QPointF(21, 8));
    p.drawLine(QPointF(13, 15), QPointF(21, 24));
    return QIcon(pm);
}

QIcon toolbarPicture(int number)
{
    if (number < 1 || number > 12)
        return {};
    static const QColor tints[] = {QColor(70, 110, 60), QColor(60, 90, 150), QColor(130, 90, 40), QColor(110, 60, 110)};
    // For number 8, unit (8 - 1) / 3 = 2 gives the dropship tint and shape, and action (8 - 1) % 3
    // = 1 gives the blue badge with an arrow.
    const int unit = (number - 1) / 3;
    const int action = (number - 1) % 3; // 0 new, 1 open, 2 delete

    QPixmap pm(20, 20);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(tints[unit]);
    p.drawPath(unitOutline(unit));

    // The badge spans 11 to 19 on both axes, with centre (15, 15), so it overlaps the outline's
    // lower right corner.
    const QRectF badge(11, 11, 8, 8);
    static const QColor badgeColours[] = {QColor(0, 150, 0), QColor(0, 90, 200), QColor(200, 0, 0)};
    p.setBrush(badgeColours[action]);
    p.drawEllipse(badge);
    p.setPen(QPen(Qt::white, 1.5));
    const QPointF c = badge.center();
    switch (action) {
    case 0:
        p.drawLine(c + QPointF(-2.5, 0), c + QPointF(2.5, 0));
        p.drawLine(c + QPointF(0, -2.5), c + QPointF(0, 2.5));
        break;
    case 1:
        p.drawLine(c + QPointF(-2, 2), c + QPointF(2, -2));
        p.drawLine(c + QPointF(2, -2), c + QPointF(0, -2));
        p.drawLine(c + QPointF(2, -2), c + QPointF(2, 0));
        break;
    default:
        p.drawLine(c + QPointF(-2, -2), c + QPointF(2, 2));
        p.drawLine(c + QPointF(-2, 2), c + QPointF(2, -2));
        break;
    }
    return QIcon(pm);
}

} // namespace korvath
