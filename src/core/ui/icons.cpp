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
        const QPointF v = centre + QPointF(r * std::cos(k * M_PI / 3), r * std::sin(k * M_PI / 3));
        k == 0 ? hex.moveTo(v) : hex.lineTo(v);
    }
    hex.closeSubpath();
    p.drawPath(hex);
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
    QFont f = p.font();
    f.setBold(true);
    f.setPixelSize(18);
    p.setFont(f);
    p.drawText(pm.rect(), Qt::AlignCenter, QStringLiteral("K"));
    return QIcon(pm);
}

QIcon toolbarPicture(int number)
{
    if (number < 1 || number > 12)
        return {};
    static const char* const letters[] = {"V", "F", "D", "W"};
    static const QColor tints[] = {QColor(70, 110, 60), QColor(60, 90, 150), QColor(130, 90, 40), QColor(110, 60, 110)};
    const int unit = (number - 1) / 3;
    const int action = (number - 1) % 3; // 0 new, 1 open, 2 delete

    QPixmap pm(20, 20);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(tints[unit]);
    p.drawRoundedRect(QRectF(1, 1, 15, 15), 3, 3);
    QFont f = p.font();
    f.setBold(true);
    f.setPixelSize(11);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(QRectF(1, 1, 15, 15), Qt::AlignCenter, QString::fromLatin1(letters[unit]));

    const QRectF badge(11, 11, 8, 8);
    static const QColor badgeColours[] = {QColor(0, 150, 0), QColor(0, 90, 200), QColor(200, 0, 0)};
    p.setPen(Qt::NoPen);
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
