// Draws the fourteen vehicle silhouettes of the armor page: each vehicle seen
// from above, front at the top, armor faces as grey bands, transparent
// background. The armor boxes of the editor stand on these bands, so the
// band positions follow the box placement of each layout (1 pixel = 15 twips).
//
// Usage: korvath_mksilhouettes <output directory>
// Writes vhlarm00.png ... vhlarm13.png. The output depends only on this file,
// so a build always produces the same pictures.
#include <QColor>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QRectF>

#include <cstdio>
#include <functional>

namespace {

const QColor kOutline(40, 44, 38);
const QColor kHull(196, 202, 180);
const QColor kHullDark(160, 168, 142);
const QColor kArmor(150, 150, 150);
const QColor kRunning(70, 72, 68);
const QColor kRunningLine(120, 122, 116);
const QColor kTurret(176, 184, 158);
const QColor kGlass(120, 150, 170);

struct Pen {
    QPainter& p;
    void fill(const QPainterPath& path, const QColor& c, double w = 1.2)
    {
        p.setPen(QPen(kOutline, w, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(c);
        p.drawPath(path);
    }
    void rect(const QRectF& r, const QColor& c, double radius = 0)
    {
        QPainterPath path;
        path.addRoundedRect(r, radius, radius);
        fill(path, c);
    }
    void poly(const QPolygonF& poly, const QColor& c)
    {
        QPainterPath path;
        path.addPolygon(poly);
        path.closeSubpath();
        fill(path, c);
    }
    void band(const QRectF& r) { rect(r, kArmor, 2); }
    void line(QPointF a, QPointF b, const QColor& c, double w)
    {
        p.setPen(QPen(c, w, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(a, b);
    }
};

// A track seen from above: a dark belt with cross treads.
void track(Pen& g, QRectF r)
{
    g.rect(r, kRunning, 3);
    for (double y = r.top() + 4; y < r.bottom() - 2; y += 7)
        g.line({r.left() + 2, y}, {r.right() - 2, y}, kRunningLine, 1.5);
}

// Wheels along one side: four tyres with a hub line.
void wheels(Pen& g, double left, double width, double top, double bottom)
{
    const double step = (bottom - top) / 4;
    for (int i = 0; i < 4; ++i) {
        const QRectF r(left, top + i * step + 3, width, step - 6);
        g.rect(r, kRunning, 4);
        g.line({r.left() + 3, r.center().y()}, {r.right() - 3, r.center().y()}, kRunningLine, 2);
    }
}

// A turret: a round body with the gun pointing to the front.
void turret(Pen& g, QPointF c, double radius, double barrel)
{
    g.rect(QRectF(c.x() - 2.5, c.y() - radius - barrel, 5, barrel + 4), kHullDark, 1);
    QPainterPath body;
    body.addEllipse(c, radius, radius * 0.92);
    g.fill(body, kTurret);
    QPainterPath hatch;
    hatch.addEllipse(QPointF(c.x() + radius * 0.35, c.y() + radius * 0.3), radius * 0.22, radius * 0.22);
    g.fill(hatch, kHullDark, 1.0);
}

// Hull with a chamfered front, the common body of the ground vehicles.
QPainterPath chamferedHull(QRectF r, double chamfer)
{
    QPainterPath path;
    path.moveTo(r.left() + chamfer, r.top());
    path.lineTo(r.right() - chamfer, r.top());
    path.lineTo(r.right(), r.top() + chamfer);
    path.lineTo(r.right(), r.bottom() - 3);
    path.lineTo(r.right() - 3, r.bottom());
    path.lineTo(r.left() + 3, r.bottom());
    path.lineTo(r.left(), r.bottom() - 3);
    path.lineTo(r.left(), r.top() + chamfer);
    path.closeSubpath();
    return path;
}

// Armor faces of a box-shaped hull: front, rear and both sides.
struct Faces {
    double frontTop, frontBottom, rearTop, rearBottom, sideTop, sideBottom;
};

void hullFaces(Pen& g, QRectF hull, const Faces& f, double sideWidth)
{
    g.band(QRectF(hull.left() + 6, f.frontTop, hull.width() - 12, f.frontBottom - f.frontTop));
    g.band(QRectF(hull.left() + 6, f.rearTop, hull.width() - 12, f.rearBottom - f.rearTop));
    g.band(QRectF(hull.left() + 2, f.sideTop, sideWidth, f.sideBottom - f.sideTop));
    g.band(QRectF(hull.right() - 2 - sideWidth, f.sideTop, sideWidth, f.sideBottom - f.sideTop));
}

// Engine deck grille at the rear of a hull without a turret.
void deck(Pen& g, QRectF r)
{
    g.rect(r, kHullDark, 2);
    for (double y = r.top() + 4; y < r.bottom() - 1; y += 5)
        g.line({r.left() + 3, y}, {r.right() - 3, y}, kOutline, 1);
}

using Running = std::function<void(Pen&, double w, double h)>;

// Tracked or wheeled vehicle, 130 x 210 (one turret) or 122 x 210 (two).
void groundVehicle(Pen& g, double w, double h, bool wheeled, int turrets)
{
    const double runW = turrets == 2 ? 20 : 22;
    if (wheeled) {
        wheels(g, 1, runW, 14, h - 10);
        wheels(g, w - 1 - runW, runW, 14, h - 10);
    } else {
        track(g, QRectF(1, 6, runW, h - 10));
        track(g, QRectF(w - 1 - runW, 6, runW, h - 10));
    }
    const QRectF hull(runW - 6, 10, w - 2 * runW + 12, h - 14);
    g.fill(chamferedHull(hull, 14), kHull);
    if (turrets == 2) {
        hullFaces(g, hull, {12, 36, 184, 204, 100, 130}, 26);
        turret(g, QPointF(w / 2, 158), 24, 20);
        turret(g, QPointF(w / 2, 76), 18, 46);
    } else {
        hullFaces(g, hull, {20, 46, 184, 204, 52, 82}, 28);
        if (turrets == 1) {
            turret(g, QPointF(w / 2 + 1, 150), 27, 46);
        } else {
            deck(g, QRectF(w / 2 - 24, 128, 48, 46));
            g.rect(QRectF(w / 2 - 10, 92, 20, 16), kHullDark, 8);
        }
    }
}

// Hover vehicle with its skirt: 123 x 210 (one turret) or 113 x 210 (two).
void hover(Pen& g, double w, double h, int turrets)
{
    QPainterPath skirt;
    skirt.addRoundedRect(QRectF(1, 2, w - 2, h - 4), 28, 24);
    g.fill(skirt, kRunning, 1.5);
    const QRectF hull(8, 9, w - 16, h - 18);
    QPainterPath body;
    body.addRoundedRect(hull, 20, 18);
    g.fill(body, kHull);
    // lift fans amidships, clear of the turret
    const double fanOffset = turrets == 2 ? 34 : 30;
    for (double x : {w / 2 - fanOffset, w / 2 + fanOffset}) {
        const double y = turrets == 2 ? 142 : 114;
        QPainterPath fan;
        fan.addEllipse(QPointF(x, y), 9, 9);
        g.fill(fan, kHullDark);
        g.line({x - 6, y}, {x + 6, y}, kOutline, 1.2);
        g.line({x, y - 6}, {x, y + 6}, kOutline, 1.2);
    }
    if (turrets == 2) {
        hullFaces(g, hull, {12, 36, 184, 204, 100, 130}, 24);
        turret(g, QPointF(w / 2, 158), 22, 20);
        turret(g, QPointF(w / 2, 76), 17, 44);
    } else {
        hullFaces(g, hull, {20, 46, 184, 204, 52, 82}, 26);
        if (turrets == 1)
            turret(g, QPointF(w / 2 + 1, 150), 24, 44);
        else
            g.rect(QRectF(w / 2 - 12, 96, 24, 20), kGlass, 6);
    }
}

// V.T.O.L.: rounded nose, body, tail boom and a rotor bar across the body.
// Without a chin turret 144 x 200, with one 134 x 210 (rotor lower down).
void vtol(Pen& g, double w, double h, bool chin)
{
    const double cx = w / 2 + (chin ? 0 : 1);
    const double noseTop = chin ? 30 : 2;
    const double bodyBottom = chin ? 150 : 130;
    // tail boom and tail plane
    g.rect(QRectF(cx - 6, bodyBottom - 6, 12, h - bodyBottom - 2), kHull, 3);
    g.rect(QRectF(cx - 26, h - 26, 52, 10), kHull, 4);
    // fuselage with a rounded nose
    QPainterPath body;
    const double half = 28;
    body.moveTo(cx - half, noseTop + 30);
    body.cubicTo(cx - half, noseTop - 4, cx + half, noseTop - 4, cx + half, noseTop + 30);
    body.lineTo(cx + half, bodyBottom - 12);
    body.quadTo(cx + half, bodyBottom, cx + 10, bodyBottom);
    body.lineTo(cx - 10, bodyBottom);
    body.quadTo(cx - half, bodyBottom, cx - half, bodyBottom - 12);
    body.closeSubpath();
    g.fill(body, kHull);
    // armor faces: nose, both flanks, tail
    g.band(QRectF(cx - 18, noseTop + 2, 36, 20));
    const double flankTop = chin ? 102 : 30;
    g.band(QRectF(cx - half, flankTop, 10, 26));
    g.band(QRectF(cx + half - 10, flankTop, 10, 26));
    g.band(QRectF(cx - 18, h - (chin ? 36 : 42), 36, 20));
    // canopy
    g.rect(QRectF(cx - 12, noseTop + 24, 24, 14), kGlass, 6);
    // rotor blades and hub
    const double rotorY = chin ? 90 : 74;
    g.rect(QRectF(2, rotorY - 3, w - 4, 6), kRunning, 3);
    QPainterPath hub;
    hub.addEllipse(QPointF(cx, rotorY), 12, 12);
    g.fill(hub, kArmor);
    if (chin)
        turret(g, QPointF(cx + 10, 22), 15, 14);
}

// Ship hull: pointed bow at the top, fins at the stern, 110 x 210.
void ship(Pen& g, double w, double h, bool withTurret)
{
    // stern fins
    g.poly(QPolygonF({QPointF(12, h - 40), QPointF(2, h - 6), QPointF(22, h - 14)}), kHullDark);
    g.poly(QPolygonF({QPointF(w - 12, h - 40), QPointF(w - 2, h - 6), QPointF(w - 22, h - 14)}), kHullDark);
    QPainterPath hull;
    hull.moveTo(w / 2, 2);
    hull.cubicTo(w / 2 + 30, 20, w - 12, 50, w - 12, 90);
    hull.lineTo(w - 14, h - 16);
    hull.quadTo(w - 16, h - 4, w - 28, h - 4);
    hull.lineTo(28, h - 4);
    hull.quadTo(16, h - 4, 14, h - 16);
    hull.lineTo(12, 90);
    hull.cubicTo(12, 50, w / 2 - 30, 20, w / 2, 2);
    hull.closeSubpath();
    g.fill(hull, kHull);
    g.band(QRectF(w / 2 - 16, 6, 32, 20));
    g.band(QRectF(14, 52, 12, 30));
    g.band(QRectF(w - 26, 52, 12, 30));
    g.band(QRectF(22, h - 30, w - 44, 22));
    // bridge superstructure
    g.rect(QRectF(w / 2 - 16, 140, 32, 26), kHullDark, 3);
    g.rect(QRectF(w / 2 - 12, 144, 24, 6), kGlass, 2);
    if (withTurret)
        turret(g, QPointF(w / 2, 112), 18, 34);
    else
        g.rect(QRectF(w / 2 - 10, 100, 20, 22), kHullDark, 4);
}

// Super heavy tank: long tracked hull with a front and a rear turret and
// armored corners, 119 x 210.
void superHeavy(Pen& g, double w, double h)
{
    track(g, QRectF(1, 4, 18, h - 8));
    track(g, QRectF(w - 19, 4, 18, h - 8));
    const QRectF hull(12, 6, w - 24, h - 10);
    g.fill(chamferedHull(hull, 12), kHull);
    g.band(QRectF(20, 8, w - 40, 20));               // front
    g.band(QRectF(20, h - 26, w - 40, 20));          // rear
    g.band(QRectF(13, 52, 22, 28));                  // front-left
    g.band(QRectF(w - 35, 52, 22, 28));              // front-right
    g.band(QRectF(13, 148, 22, 28));                 // rear-left
    g.band(QRectF(w - 35, 148, 22, 28));             // rear-right
    turret(g, QPointF(w / 2, 140), 22, 28);
    turret(g, QPointF(w / 2, 92), 19, 50);
}

struct Drawing {
    int width;
    int height;
    std::function<void(Pen&, double, double)> draw;
};

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output directory>\n", argv[0]);
        return 2;
    }
    const Drawing drawings[14] = {
        {130, 210, [](Pen& g, double w, double h) { groundVehicle(g, w, h, false, 1); }},
        {130, 210, [](Pen& g, double w, double h) { groundVehicle(g, w, h, false, 0); }},
        {130, 210, [](Pen& g, double w, double h) { groundVehicle(g, w, h, true, 1); }},
        {130, 210, [](Pen& g, double w, double h) { groundVehicle(g, w, h, true, 0); }},
        {123, 210, [](Pen& g, double w, double h) { hover(g, w, h, 1); }},
        {123, 210, [](Pen& g, double w, double h) { hover(g, w, h, 0); }},
        {144, 200, [](Pen& g, double w, double h) { vtol(g, w, h, false); }},
        {110, 210, [](Pen& g, double w, double h) { ship(g, w, h, true); }},
        {110, 210, [](Pen& g, double w, double h) { ship(g, w, h, false); }},
        {122, 210, [](Pen& g, double w, double h) { groundVehicle(g, w, h, false, 2); }},
        {122, 210, [](Pen& g, double w, double h) { groundVehicle(g, w, h, true, 2); }},
        {113, 210, [](Pen& g, double w, double h) { hover(g, w, h, 2); }},
        {134, 210, [](Pen& g, double w, double h) { vtol(g, w, h, true); }},
        {119, 210, [](Pen& g, double w, double h) { superHeavy(g, w, h); }},
    };
    const QDir out(QString::fromLocal8Bit(argv[1]));
    if (!out.exists() && !QDir().mkpath(out.path())) {
        std::fprintf(stderr, "cannot create %s\n", argv[1]);
        return 1;
    }
    for (int i = 0; i < 14; ++i) {
        QImage img(drawings[i].width, drawings[i].height, QImage::Format_ARGB32);
        img.fill(Qt::transparent);
        {
            QPainter p(&img);
            p.setRenderHint(QPainter::Antialiasing);
            Pen g{p};
            drawings[i].draw(g, drawings[i].width, drawings[i].height);
        }
        const QString name = out.filePath(QStringLiteral("vhlarm%1.png").arg(i, 2, 10, QLatin1Char('0')));
        if (!img.save(name, "PNG")) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(name));
            return 1;
        }
    }
    return 0;
}
