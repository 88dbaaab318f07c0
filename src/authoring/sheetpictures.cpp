/*
 * Renders the record sheet pictures (armor diagrams, headers, vehicle data blocks, critical-hit
 * boxes and fighter charts) into white 300-dot-per-inch images and saves them as PNG data. Every
 * picture is drawn through a Picture, which owns the QImage and an open QPainter and turns twip or
 * sheet-unit coordinates into pixels by the scale set with setUnit. specs() builds, once, a map
 * from each base name to its size in twips and a function that draws it. sheetPictureTwips and
 * drawSheetPicture look names up in that map. writeSheetPictures walks sheetPictureNames in order
 * and stops at the first picture that cannot be encoded or written. Armor diagrams take their
 * circle positions from sheetDots and their hull, labels and legend from layoutFor.
 */
#include "sheetpictures.h"

#include "dotpositions.h"

#include "core/fileio.h"

#include <QDir>
#include <QFont>
#include <QPainter>
#include <QPainterPath>
#include <QBuffer>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <map>

namespace korvath::authoring {
namespace {

// Shared palette: kInk for outlines and text, kHull for vehicle outlines, kShade for title and
// heading bands, kInternal for internal-structure zones and the legend swatch, kRule for the thin
// ruled lines.
const QColor kInk(0, 0, 0);
const QColor kHull(238, 238, 238);
const QColor kShade(224, 224, 224);
const QColor kInternal(205, 205, 205);
const QColor kRule(150, 150, 150);

// Four internal-structure circles in a square at most this far apart each
// way share one filled block.
constexpr int kInternalNeighbour = 12;

// A picture under construction, addressed in twips (or in sheet units of 15
// twips for the diagrams).
class Picture {
public:
    // The pixel size is the twip size scaled by kPixelsPerTwip and rounded. The painter is begun
    // here and stays active until finish(). Coordinates start out in twips because s_ defaults to
    // kPixelsPerTwip.
    explicit Picture(QSize twips)
        : image_(qRound(twips.width() * kPixelsPerTwip), qRound(twips.height() * kPixelsPerTwip),
                 QImage::Format_RGB32)
    {
        // The white fill must come before painting starts, since the RGB32 image has no
        // transparency to fall back on.
        image_.fill(Qt::white);
        image_.setDotsPerMeterX(11811); // 300 dots per inch
        image_.setDotsPerMeterY(11811);
        p_.begin(&image_);
        p_.setRenderHint(QPainter::Antialiasing);
        p_.setRenderHint(QPainter::TextAntialiasing);
    }

    // Ending the painter flushes every drawing call into image_ before it is returned, so call
    // this once, after the last drawing.
    QImage finish()
    {
        p_.end();
        return image_;
    }

    // For paths drawn directly. Callers set their own pen and brush, and whatever they set stays
    // in effect for later calls that do not reset it.
    QPainter& painter() { return p_; }

    // Scale for the coordinates that follow: 1 for twips, 15 for sheet units.
    void setUnit(double twipsPerUnit) { s_ = kPixelsPerTwip * twipsPerUnit; }
    // px, pt and rect multiply by the current unit. After setUnit(15), a half-side of 4.6 sheet
    // units becomes 69 twips' worth of pixels.
    double px(double v) const { return v * s_; }
    QPointF pt(double x, double y) const { return QPointF(x * s_, y * s_); }
    QRectF rect(double x, double y, double w, double h) const { return QRectF(x * s_, y * s_, w * s_, h * s_); }

    // Pen widths are in printer points (1/72 inch) so lines look alike on
    // every picture.
    QPen pen(double points, const QColor& c = kInk, Qt::PenStyle style = Qt::SolidLine) const
    {
        // 300/72 turns printer points into pixels at the 300 dots per inch set on the image, so a
        // 1.6 pt pen is about 6.67 pixels wide. Miter joins keep box corners sharp.
        QPen pn(c, points * 300.0 / 72.0, style);
        pn.setJoinStyle(Qt::MiterJoin);
        return pn;
    }

    void box(double x, double y, double w, double h, double penPoints, const QColor& fill = Qt::transparent,
             double radius = 0.0)
    {
        // A pen width of zero or less draws no outline, and a transparent fill draws no brush.
        // box(..., 0, kShade) is therefore a borderless shaded band. The pen is always kInk.
        p_.setPen(penPoints > 0 ? pen(penPoints) : Qt::NoPen);
        p_.setBrush(fill == Qt::transparent ? QBrush(Qt::NoBrush) : QBrush(fill));
        // The radius is in the current unit, like the box itself.
        if (radius > 0)
            p_.drawRoundedRect(rect(x, y, w, h), px(radius), px(radius));
        else
            p_.drawRect(rect(x, y, w, h));
    }

    void line(double x1, double y1, double x2, double y2, double penPoints, const QColor& c = kInk)
    {
        p_.setPen(pen(penPoints, c));
        p_.drawLine(pt(x1, y1), pt(x2, y2));
    }

    // Text in a box; size in printer points.
    void text(double x, double y, double w, double h, double points, bool bold, const QString& s,
              int flags = Qt::AlignCenter, const QColor& c = kInk)
    {
        // The SansSerif hint picks a substitute when Nimbus Sans is not installed. The pixel size
        // is the point size at 300 dots per inch, kept to at least 1 so a tiny size still gives a
        // usable font.
        QFont f(QStringLiteral("Nimbus Sans"));
        f.setStyleHint(QFont::SansSerif);
        f.setPixelSize(qMax(1, qRound(points * 300.0 / 72.0)));
        f.setBold(bold);
        p_.setFont(f);
        // The text colour comes from the pen, not the brush.
        p_.setPen(c);
        p_.drawText(rect(x, y, w, h), flags, s);
    }

    // Text centred on a point; rotated by degrees about it.
    void label(double cx, double cy, double points, const QString& s, double degrees = 0.0, bool bold = true)
    {
        // save/restore keep this label's translation, rotation and font from reaching later
        // drawing.
        p_.save();
        p_.translate(pt(cx, cy));
        p_.rotate(degrees);
        QFont f(QStringLiteral("Nimbus Sans"));
        f.setStyleHint(QFont::SansSerif);
        f.setPixelSize(qMax(1, qRound(points * 300.0 / 72.0)));
        f.setBold(bold);
        f.setLetterSpacing(QFont::PercentageSpacing, 108);
        p_.setFont(f);
        // A white halo first, so a label that stands on a hull or skirt line
        // stays legible; then the label itself.
        const QRectF box(-2000, -200, 4000, 400);
        // After the translate, coordinates are pixels around the label's centre, so box is a pixel
        // rectangle wide enough for a centred label. The halo step is half a unit. The offsets dx,
        // dy from -2 to 2 with dx*dx+dy*dy <= 5 give 21 white copies: all 25 except the four
        // corners, forming a roughly round ring about one unit wide.
        const double halo = px(1.0);
        p_.setPen(Qt::white);
        for (int dy = -2; dy <= 2; ++dy)
            for (int dx = -2; dx <= 2; ++dx)
                if (dx * dx + dy * dy <= 5)
                    p_.drawText(box.translated(dx * halo / 2, dy * halo / 2), Qt::AlignCenter, s);
        p_.setPen(kInk);
        p_.drawText(box, Qt::AlignCenter, s);
        p_.restore();
    }

private:
    // The image painted on. It is returned by value from finish().
    QImage image_;
    // Declared after image_, so it is destroyed first, while the image it paints on still exists.
    QPainter p_;
    // Pixels per current coordinate unit; see setUnit.
    double s_ = kPixelsPerTwip;
};

// ---------------------------------------------------------------------------
// Headers

void drawVehicleHeader(Picture& pic)
{
    // Coordinates are twips on the 7620 by 810 picture. It has an outer rounded frame, a black
    // title block with white text at the left, and two rules framing the main title at the right.
    pic.box(20, 20, 7580, 770, 1.6, Qt::white, 90);
    pic.box(60, 60, 2400, 690, 0, kInk, 60);
    pic.text(60, 60, 2400, 690, 17, true, QStringLiteral("TALVORN"), Qt::AlignCenter, Qt::white);
    pic.line(2600, 250, 7480, 250, 1.0);
    pic.line(2600, 560, 7480, 560, 1.0);
    pic.text(2600, 250, 4880, 310, 11, true, QStringLiteral("COMBAT VEHICLE RECORD"), Qt::AlignCenter);
    pic.text(2600, 580, 4880, 190, 6, false, QStringLiteral("The Korvath design system"), Qt::AlignCenter);
    pic.text(2600, 70, 4880, 170, 6, false, QStringLiteral("Armor  \u2022  Structure  \u2022  Weapons"),
             Qt::AlignCenter);
}

// The printer-friendly form draws only outlines on white. The other form is a black band with
// white text and a white inner outline.
void drawFighterHeader(Picture& pic, bool printerFriendly)
{
    if (printerFriendly) {
        pic.box(20, 20, 10790, 710, 1.6, Qt::white, 60);
        pic.box(80, 80, 10670, 590, 0.6, Qt::white, 40);
        pic.text(80, 80, 10670, 590, 16, true, QStringLiteral("AEROSPACE FIGHTER RECORD SHEET"));
        pic.text(260, 80, 2000, 590, 9, true, QStringLiteral("TALVORN"), Qt::AlignVCenter | Qt::AlignLeft);
    } else {
        pic.box(20, 20, 10790, 710, 0, kInk, 60);
        pic.box(100, 100, 10630, 550, 0.8, kInk, 40);
        // box() always outlines in kInk, so the white inner outline is drawn straight on the
        // painter.
        pic.painter().setPen(pic.pen(0.8, Qt::white));
        pic.painter().setBrush(Qt::NoBrush);
        pic.painter().drawRoundedRect(pic.rect(100, 100, 10630, 550), pic.px(40), pic.px(40));
        pic.text(100, 100, 10630, 550, 16, true, QStringLiteral("AEROSPACE FIGHTER RECORD SHEET"), Qt::AlignCenter,
                 Qt::white);
        pic.text(300, 100, 2000, 550, 9, true, QStringLiteral("TALVORN"), Qt::AlignVCenter | Qt::AlignLeft,
                 Qt::white);
    }
}

// ---------------------------------------------------------------------------
// Vehicle data blocks. The program prints the texts at the offsets of its
// sheet canvas; the pictures give those texts their frames and rules.

// Item rows of the full sheets: 30 rows from 480, 240 apart.
void drawItemRows(Picture& pic, double left, double right, int rows, double firstTop)
{
    // Row k's top is firstTop + 240k and its rule lies 225 below it. With firstTop 480 and 30
    // rows, the first rule is at 705 and the last at 480 + 6960 + 225 = 7665.
    for (int k = 0; k < rows; ++k) {
        const double y = firstTop + 240.0 * k + 225.0;
        pic.line(left, y, right, y, 0.35, kRule);
    }
}

// The elevation track beside the item rows: one cell per turn; tops are the
// tops of the turn numbers.
void drawElevationTrack(Picture& pic, double left, double right, const std::vector<double>& tops, double bottom)
{
    // A shaded heading band 330 high from y 90. Each cell begins 75 above its turn number's top
    // and ends 75 above the next one. The last cell runs to bottom. A light rule 300 in from the
    // left splits every cell.
    pic.box(left, 90, right - left, 330, 0, kShade);
    for (size_t k = 0; k < tops.size(); ++k) {
        const double y0 = tops[k] - 75.0;
        // For example, tops 615 and 1095 give a cell from 540 to 1020.
        const double y1 = (k + 1 < tops.size()) ? tops[k + 1] - 75.0 : bottom;
        pic.box(left, y0, right - left, y1 - y0, 0.6);
        pic.line(left + 300, y0, left + 300, y1, 0.4, kRule);
    }
}

// W and H equal the 7185 by 7800 twips of dt001 and dt002. Heavy rules split the unit-data column
// into sections, and light rules sit 10 below their listed y.
void drawDataBlock(Picture& pic, bool elevation)
{
    const double W = 7185, H = 7800;
    pic.box(15, 15, W - 30, H - 30, 1.6, Qt::white, 60);
    // Left column: unit data.
    const double split = 3620;
    pic.line(split, 15, split, H - 15, 1.2);
    pic.box(45, 45, split - 75, 560, 0, kShade, 40);
    for (double y : {680.0, 1900.0, 3820.0, 6520.0})
        pic.line(45, y, split - 30, y, 0.9);
    for (double y : {1380.0, 2300.0, 2780.0, 3240.0, 4200.0, 4680.0, 5160.0, 5640.0, 6080.0, 6900.0, 7280.0})
        pic.line(90, y + 10, split - 90, y + 10, 0.35, kRule);
    pic.text(2400, 60, 1150, 200, 5, true, QStringLiteral("VEHICLE DATA"), Qt::AlignRight | Qt::AlignVCenter);
    // Right column: heading band and item rows.
    const double right = elevation ? 6440 : W - 45;
    pic.box(split + 30, 90, right - split - 30, 330, 0, kShade);
    drawItemRows(pic, split + 80, right - 40, 30, 480);
    if (elevation) {
        std::vector<double> tops;
        // Fifteen turn tops 480 apart from 615. The last is 615 + 480*14 = 7335, and its cell runs
        // to H-60 = 7740.
        for (int k = 0; k < 15; ++k)
            tops.push_back(615 + 480 * k);
        drawElevationTrack(pic, 6480, W - 45, tops, H - 60);
    }
}

// The 7260 by 6615 variant of drawDataBlock, with 25 item rows. The last rule is at 480 + 24*240 +
// 225 = 6465, inside the frame. The V.T.O.L. form adds an elevation track with fixed tops.
void drawMiniDataBlock(Picture& pic, bool vtol)
{
    const double W = 7260, H = 6615;
    pic.box(15, 15, W - 30, H - 30, 1.6, Qt::white, 60);
    const double split = 3620;
    pic.line(split, 15, split, H - 15, 1.2);
    pic.box(45, 45, split - 75, 560, 0, kShade, 40);
    for (double y : {660.0, 1720.0, 3240.0, 5400.0})
        pic.line(45, y, split - 30, y, 0.9);
    for (double y : {1340.0, 2090.0, 2430.0, 2810.0, 3560.0, 3920.0, 4300.0, 4660.0, 5020.0, 5760.0, 6110.0})
        pic.line(90, y + 10, split - 90, y + 10, 0.35, kRule);
    pic.text(2400, 60, 1150, 200, 5, true, QStringLiteral("VEHICLE DATA"), Qt::AlignRight | Qt::AlignVCenter);
    const double right = vtol ? 6440 : W - 45;
    pic.box(split + 30, 90, right - split - 30, 330, 0, kShade);
    drawItemRows(pic, split + 80, right - 40, 25, 480);
    if (vtol)
        drawElevationTrack(pic, 6480, W - 45,
                           {555, 960, 1360, 1770, 2170, 2580, 2980, 3390, 3800, 4200, 4600, 5010, 5420, 5820, 6220},
                           H - 60);
}

// ---------------------------------------------------------------------------
// Critical-hit boxes: title band, column heading, six ruled lines.

void drawCritBox(Picture& pic, double W, double H, bool table)
{
    // Frame and shaded title band. With table set, a rule at 760 closes the column heading.
    pic.box(15, 15, W - 30, H - 30, 1.6, Qt::white, 60);
    pic.box(45, 45, W - 90, 360, 0, kShade, 40);
    if (table) {
        pic.line(120, 760, W - 120, 760, 0.9);
    }
    // Six lines from top 840, 240 apart. The second, fourth and sixth get a light band from
    // top-20, 240 high. Each rule lies at top+220, so the last is at 2260, inside H-30 = 2475 for
    // both sizes.
    for (int k = 0; k < 6; ++k) {
        const double top = 840 + 240.0 * k;
        if (k % 2 == 1)
            pic.box(120, top - 20, W - 240, 240, 0, QColor(244, 244, 244));
        pic.line(120, top + 220, W - 120, top + 220, 0.35, kRule);
    }
}

// ---------------------------------------------------------------------------
// Fighter boxes.

void drawFighterData(Picture& pic)
{
    // Fits the 5115 by 5535 dt003 entry. The inner boxes are W-720 wide, leaving 360 on each side.
    // The first set of three rules lies above the structural box; the second lies inside the pilot
    // box under its shaded heading.
    const double W = 5115, H = 5535;
    pic.box(15, 15, W - 30, H - 30, 1.6, Qt::white, 60);
    pic.text(60, 40, 1800, 170, 5, true, QStringLiteral("FIGHTER DATA"), Qt::AlignLeft | Qt::AlignVCenter);
    pic.box(360, 1500, W - 720, 540, 0.7, Qt::white, 40); // structural integrity and its dots
    pic.box(360, 2100, W - 720, 1290, 0.7, Qt::white, 40); // heat sinks and their dots
    pic.box(360, 3440, W - 720, 1980, 0.7, Qt::white, 40); // pilot data
    pic.box(380, 3460, 1900, 300, 0, kShade, 30);
    for (double y : {4060.0, 4300.0, 4540.0})
        pic.line(420, y + 10, W - 420, y + 10, 0.3, kRule);
    for (double y : {810.0, 1050.0, 1290.0})
        pic.line(420, y + 10, W - 420, y + 10, 0.3, kRule);
}

// Two frames share the bottom at 7440. The table frame starts at 760 with a 360-high shaded
// heading. A second frame at x 3960 rises to 380 with its own shaded band from 380 to 760. Three
// vertical rules divide the table's columns.
void drawVelocityChart(Picture& pic)
{
    const double W = 5115, H = 7800;
    pic.box(15, 15, W - 30, H - 30, 1.6, Qt::white, 60);
    pic.text(60, 60, 3000, 300, 9, true, QStringLiteral("VELOCITY RECORD"), Qt::AlignLeft | Qt::AlignVCenter);
    const std::vector<double> tops{1230, 1650, 2070, 2490, 2895, 3315, 3735, 4155, 4590, 5010, 5430, 5850, 6255, 6690, 7095};
    const double top = 760, bottom = 7440, left = 380, right = W - 80;
    pic.box(left, top, right - left, 360, 0, kShade);
    pic.box(3960, 380, right - 3960, 380, 0, kShade);
    pic.box(left, top, right - left, bottom - top, 1.0);
    pic.box(3960, 380, right - 3960, bottom - 380, 1.0);
    for (double x : {1340.0, 2180.0, 3140.0})
        pic.line(x, top, x, bottom, 0.7);
    pic.line(left, top + 360, right, top + 360, 0.9);
    // Starts at k = 1 because the heading's bottom rule at top+360 (1120) already lies above the
    // first row. Each row rule sits 75 above its row's top.
    for (size_t k = 1; k < tops.size(); ++k)
        pic.line(left, tops[k] - 75, right, tops[k] - 75, 0.4, kRule);
}

void drawHeatChart(Picture& pic)
{
    // Painted with a bitwise AND over texts printed before it: only white and
    // light shades where those texts stand.
    const double W = 5775, H = 7800;
    // The heat scale frame spans from the first top less 60 to the last top plus 285 (7635),
    // matching the vertical rule 150 in from its left edge. Row rules lie 20 above each top from
    // the second on.
    pic.box(15, 15, W - 30, H - 30, 1.6, Qt::white, 60);
    pic.text(300, 90, 2700, 330, 9, true, QStringLiteral("HEAT SCALE"), Qt::AlignLeft | Qt::AlignVCenter);
    pic.text(3120, 90, 2500, 330, 9, true, QStringLiteral("WEAPON CHART"), Qt::AlignLeft | Qt::AlignVCenter);
    const std::vector<double> heat{585, 810, 1050, 1275, 1500, 1710, 1935, 2175, 2385, 2625, 2835, 3060, 3285, 3510, 3735,
                                   3960, 4200, 4425, 4650, 4860, 5100, 5310, 5550, 5775, 6000, 6225, 6450, 6675, 6900, 7125, 7350};
    const double hl = 240, hr = 2960;
    pic.box(hl, heat.front() - 60, hr - hl, heat.back() + 255 - heat.front() + 90, 1.0);
    for (size_t k = 1; k < heat.size(); ++k)
        pic.line(hl, heat[k] - 20, hr, heat[k] - 20, 0.35, kRule);
    pic.line(hl + 150, heat.front() - 60, hl + 150, heat.back() + 285, 0.5);
    struct Group { double heading; int lines; };
    // Each weapon group is a heading y and a line count. Its frame runs from heading-60 to heading
    // + 240 + 240*lines + 20 under a 300-high shaded band. {720, 6} spans 660 to 2420 with rules
    // from 1180 to 2380. {6720, 2} spans 6660 to 7460.
    const Group groups[4] = {{720, 6}, {2760, 6}, {4800, 6}, {6720, 2}};
    for (const Group& g : groups) {
        const double top = g.heading - 60;
        const double bottom = g.heading + 240 + 240.0 * g.lines + 20;
        pic.box(3020, top, W - 3100, 300, 0, kShade);
        pic.box(3020, top, W - 3100, bottom - top, 1.0);
        for (int k = 0; k < g.lines; ++k) {
            const double y = g.heading + 240 + 240.0 * k + 220;
            pic.line(3080, y, W - 140, y, 0.35, kRule);
        }
    }
}

// ---------------------------------------------------------------------------
// Armor diagrams.

QPainterPath unitPath(const Picture& pic, const QPolygonF& poly)
{
    // Scales every vertex by the current unit and closes the outline, so polygons can be written
    // in sheet units.
    QPolygonF scaled;
    for (const QPointF& q : poly)
        scaled << pic.pt(q.x(), q.y());
    QPainterPath path;
    path.addPolygon(scaled);
    path.closeSubpath();
    return path;
}

// The outline of one location's armor: squares around its circles, merged.
QPainterPath armorZone(const Picture& pic, const DotList& pts)
{
    // Each circle gets a square of half-side 4.6 units. WindingFill plus simplified() merges
    // overlapping squares into one outline, so circles up to 9.2 units apart form a single region.
    QPainterPath path;
    path.setFillRule(Qt::WindingFill);
    const double h = 4.6;
    for (const QPoint& p : pts)
        path.addRect(pic.rect(p.x() - h, p.y() - h, 2 * h, 2 * h));
    return path.simplified();
}

// The outline of one location's internal structure: squares around its
// circles, joined where two circles stand close together, and filled in the
// middle of every four neighbouring circles that stand in a square (a grid
// of circles wider apart than the squares would otherwise show a gap there).
QPainterPath internalZone(const Picture& pic, const DotList& pts)
{
    // Squares here have half-side 4.5. Each pair is checked once (j > i). has() is a linear
    // search, so the work grows with the cube of the circle count.
    QPainterPath path;
    path.setFillRule(Qt::WindingFill);
    const double h = 4.5;
    auto has = [&](int x, int y) { return std::find(pts.begin(), pts.end(), QPoint(x, y)) != pts.end(); };
    for (size_t i = 0; i < pts.size(); ++i) {
        const QPoint& a = pts[i];
        path.addRect(pic.rect(a.x() - h, a.y() - h, 2 * h, 2 * h));
        for (size_t j = i + 1; j < pts.size(); ++j) {
            const QPoint& b = pts[j];
            const int dx = std::abs(a.x() - b.x()), dy = std::abs(a.y() - b.y());
            // A close pair is bridged by the bounding rectangle of its two squares. The square
            // case needs both axes to differ by 1 to kInternalNeighbour and the other two corners
            // to exist. For circles at (10,10), (22,10), (10,22) and (22,22), the diagonal is
            // about 16.97, not close, but the corners exist, so the rectangle from 5.5 to 26.5
            // fills the middle.
            const bool close = std::hypot(dx, dy) <= 14.0;
            const bool squareCorners = dx > 0 && dy > 0 && dx <= kInternalNeighbour && dy <= kInternalNeighbour
                && has(a.x(), b.y()) && has(b.x(), a.y());
            if (close || squareCorners) {
                const double x0 = qMin(a.x(), b.x()) - h, y0 = qMin(a.y(), b.y()) - h;
                path.addRect(pic.rect(x0, y0, std::abs(a.x() - b.x()) + 2 * h, std::abs(a.y() - b.y()) + 2 * h));
            }
        }
    }
    return path.simplified();
}

// What drawMotive draws beside the hull. None draws nothing.
enum class Motive { None, Tracked, Wheeled, Hover };

// Built in specs() by brace initialisation in field order {sheet, motive, lastLocation}.
struct DiagramStyle {
    DotSheet sheet;
    Motive motive = Motive::None;
    // Also limits which labels are drawn.
    int lastLocation = 4; // locations drawn: 0 to lastLocation
};

// Lets the layouts write polygons as brace lists of points.
QPolygonF poly(std::initializer_list<QPointF> pts) { return QPolygonF(pts); }

// All coordinates are sheet units. A label is centred on (x, y), rotated by degrees, and drawn
// only when its location is at most lastLocation, so -1 always passes.
struct DiagramLayout {
    QPolygonF hull;
    std::vector<QPolygonF> extras; // drawn with the hull (fins)
    struct Label { double x, y; QString text; double degrees; int location; };
    std::vector<Label> labels; // location -1: always drawn
    QPointF title;
    QPointF legend;
};

// One case per sheet sets the hull, extra outlines, labels, title and legend positions. A sheet
// with no case gets an empty layout: no hull or labels, with title and legend at the origin. The
// Ground sheet has two FRONT labels, both for location 0.
DiagramLayout layoutFor(DotSheet sheet)
{
    DiagramLayout d;
    switch (sheet) {
    case DotSheet::Ground:
        d.hull = poly({{36, 6}, {202, 6}, {214, 18}, {214, 88}, {222, 98}, {222, 330}, {206, 350}, {32, 350},
                       {16, 330}, {16, 98}, {24, 88}, {24, 18}});
        d.labels = {{63, 68, "FRONT", 0, 0}, {175, 68, "FRONT", 0, 0}, {65, 250, "LEFT", 0, 1},
                    {173, 250, "RIGHT", 0, 2}, {119, 358, "REAR", 0, 3}, {119, 141, "TURRET", 0, 4}};
        d.title = {119, 14};
        d.legend = {8, 358};
        break;
    case DotSheet::SecTurret:
        d.hull = poly({{58, 11}, {184, 11}, {206, 28}, {222, 76}, {222, 340}, {204, 370}, {38, 370}, {20, 340},
                       {20, 76}, {36, 28}});
        d.labels = {{46, 60, "FRONT", 0, 0}, {196, 60, "FRONT", 0, 0}, {52, 296, "LEFT", 0, 1},
                    {190, 296, "RIGHT", 0, 2}, {121, 377, "REAR", 0, 3}, {86, 92, "TURRET", 0, 4},
                    {67, 226, "2ND TURRET", -90, 5}};
        d.title = {121, 5};
        d.legend = {8, 377};
        break;
    case DotSheet::Vtol:
        d.hull = poly({{116, 14}, {150, 40}, {162, 76}, {178, 130}, {180, 220}, {150, 244}, {134, 250},
                       {134, 338}, {98, 338}, {98, 250}, {82, 244}, {52, 220}, {54, 130}, {70, 76}, {82, 40}});
        // The two tail fins, drawn with the hull.
        d.extras = {poly({{98, 316}, {70, 326}, {70, 334}, {98, 332}}), poly({{134, 316}, {162, 326}, {162, 334}, {134, 332}})};
        d.labels = {{52, 50, "NOSE", 0, 0}, {36, 178, "LEFT", 0, 1}, {196, 178, "RIGHT", 0, 2},
                    {70, 296, "TAIL", 0, 3}, {40, 110, "ROTOR", 0, 4}};
        d.title = {116, 6};
        d.legend = {8, 345};
        break;
    case DotSheet::VtolChin:
        d.hull = poly({{102, 56}, {130, 56}, {150, 76}, {162, 92}, {164, 140}, {196, 166}, {198, 292}, {150, 300},
                       {136, 304}, {136, 367}, {96, 367}, {96, 304}, {82, 300}, {34, 292}, {36, 166}, {68, 140},
                       {70, 92}, {82, 76}});
        // The chin turret's rectangle above the hull.
        d.extras = {poly({{66, 14}, {166, 14}, {166, 58}, {66, 58}})};
        d.labels = {{116, 7, "CHIN TURRET", 0, 4}, {48, 96, "NOSE", 0, 0}, {20, 232, "LEFT", 0, 1},
                    {212, 232, "RIGHT", 0, 2}, {76, 334, "TAIL", 0, 3}, {40, 142, "ROTOR", 0, 5}};
        d.title = {190, 374};
        d.legend = {8, 374};
        break;
    case DotSheet::Naval:
        d.hull = poly({{26, 56}, {548, 56}, {600, 72}, {630, 110}, {646, 165}, {630, 220}, {600, 258}, {548, 274},
                       {26, 274}});
        d.labels = {{614, 108, "BOW", 0, 0}, {376, 62, "LEFT SIDE", 0, 1}, {376, 269, "RIGHT SIDE", 0, 2},
                    {104, 140, "STERN", 0, 3}, {420, 118, "TURRET", 0, 4}};
        d.title = {329, 28};
        d.legend = {540, 28};
        break;
    }
    return d;
}

// The secondary-turret sheet uses a taller range (24 to 360) and side bands at x 5 and 226. Other
// sheets use 14 to 344 at x 3 and 225.
void drawMotive(Picture& pic, DotSheet sheet, Motive motive, const QPolygonF& hull)
{
    const bool sec = sheet == DotSheet::SecTurret;
    const double top = sec ? 24 : 14, bottom = sec ? 360 : 344;
    const double lx = sec ? 5 : 3, rx = sec ? 226 : 225, w = sec ? 11 : 11;
    QPainter& p = pic.painter();
    // Tracks: a shaded rounded band per side with tread rules every 6 units from top+4.
    if (motive == Motive::Tracked) {
        for (double x : {lx, rx}) {
            pic.box(x, top, w, bottom - top, 1.0, kShade, 3);
            for (double y = top + 4; y < bottom - 2; y += 6)
                pic.line(x + 1.5, y, x + w - 1.5, y, 0.5, kRule);
        }
    } else if (motive == Motive::Wheeled) {
        // Four wheels per side, each 76% of a quarter span, 12% below the span's start. On the
        // Ground sheet the span is 82.5, so the first wheel starts at 23.9 and is 62.7 high.
        const double span = (bottom - top) / 4.0;
        for (double x : {lx, rx})
            for (int k = 0; k < 4; ++k) {
                const double y = top + span * k + span * 0.12;
                pic.box(x, y, w, span * 0.76, 1.0, kShade, 4);
                pic.line(x + 2, y + span * 0.38, x + w - 2, y + span * 0.38, 0.6, kRule);
            }
    } else if (motive == Motive::Hover) {
        // The skirt is the hull stroked 8 units wide with round joins, united with the hull. It
        // reaches 4 units beyond the hull, and the hull drawn after it covers the inner part.
        // Slanted hatch strokes follow every 10 units on each side.
        QPainterPathStroker st;
        st.setWidth(pic.px(8));
        st.setJoinStyle(Qt::RoundJoin);
        const QPainterPath skirt = st.createStroke(unitPath(pic, hull)).united(unitPath(pic, hull));
        p.setPen(pic.pen(1.0));
        p.setBrush(kShade);
        p.drawPath(skirt.simplified());
        for (double y = 30; y < 340; y += 10) {
            pic.line(lx + 1, y, lx + 6, y + 4, 0.4, kRule);
            pic.line(rx + 10, y, rx + 5, y + 4, 0.4, kRule);
        }
    }
}

QImage drawArmorDiagram(const QString& name, const DiagramStyle& style)
{
    // The picture size is the sheet's unit size times 15 twips, the same size specs() reports for
    // the diagram.
    const SheetDots& dots = sheetDots(style.sheet);
    Picture pic(QSize(dots.widthUnits * 15, dots.heightUnits * 15));
    pic.setUnit(15);
    QPainter& p = pic.painter();
    const DiagramLayout d = layoutFor(style.sheet);

    // Painting order sets what covers what: motive, then extras and hull, the rotor blade, armor
    // zones, internal zones, and labels last.
    drawMotive(pic, style.sheet, style.motive, d.hull);
    p.setPen(pic.pen(1.8));
    p.setBrush(kHull);
    for (const QPolygonF& e : d.extras)
        p.drawPath(unitPath(pic, e));
    p.drawPath(unitPath(pic, d.hull));

    // Rotor blade under the rotor's circles.
    const int rotorLoc = style.sheet == DotSheet::Vtol ? 4 : style.sheet == DotSheet::VtolChin ? 5 : -1;
    if (rotorLoc >= 0) {
        const double y = dots.armor[rotorLoc].front().y();
        p.setPen(pic.pen(1.2));
        p.setBrush(QColor(250, 250, 250));
        // The blade runs from x 8 to 8 short of the right edge, with a hub of radius 11 at x 116.
        p.drawRoundedRect(pic.rect(8, y - 5.5, dots.widthUnits - 16, 11), pic.px(5), pic.px(5));
        p.drawEllipse(pic.pt(116, y), pic.px(11), pic.px(11));
    }

    for (int loc = 0; loc <= style.lastLocation; ++loc) {
        if (loc == rotorLoc || dots.armor[loc].empty())
            continue;
        // Locations 4 and 5 get a heavier outline.
        p.setPen(pic.pen(loc == 4 || loc == 5 ? 1.5 : 1.1));
        p.setBrush(Qt::white);
        p.drawPath(armorZone(pic, dots.armor[loc]));
    }
    // The rotor's zone is drawn after the other zones, over any that overlap it.
    if (rotorLoc >= 0) {
        p.setPen(pic.pen(1.1));
        p.setBrush(Qt::white);
        p.drawPath(armorZone(pic, dots.armor[rotorLoc]));
    }
    // Internal zones follow all armor zones so the shaded structure lies on top.
    for (int loc = 0; loc <= style.lastLocation; ++loc) {
        if (dots.internal[loc].empty())
            continue;
        p.setPen(pic.pen(0.7, QColor(80, 80, 80)));
        p.setBrush(kInternal);
        p.drawPath(internalZone(pic, dots.internal[loc]));
    }

    // The secondary-turret sheet's TURRET label is 4.5 points; every other label is 5.5.
    for (const auto& l : d.labels)
        if (l.location <= style.lastLocation)
            pic.label(l.x, l.y, l.text == QLatin1String("TURRET") && style.sheet == DotSheet::SecTurret ? 4.5 : 5.5,
                      l.text, l.degrees);
    pic.label(d.title.x(), d.title.y(), 5.5, QStringLiteral("ARMOR DIAGRAM"));
    p.setPen(pic.pen(0.7, QColor(80, 80, 80)));
    p.setBrush(kInternal);
    // A 7-unit swatch centred on the legend y, with its text starting 9 units to the right.
    p.drawRoundedRect(pic.rect(d.legend.x(), d.legend.y() - 3.5, 7, 7), pic.px(1.5), pic.px(1.5));
    pic.text(d.legend.x() + 9, d.legend.y() - 5, 90, 10, 4.5, false, QStringLiteral("Internal Structure"),
             Qt::AlignLeft | Qt::AlignVCenter);
    Q_UNUSED(name);
    return pic.finish();
}

// ---------------------------------------------------------------------------
// Fighter armor diagram: the fighter seen from above, its six locations
// outlined; the circles and the location names are the program's.

const std::array<QPolygonF, 6>& fighterOutlinesImpl()
{
    // Built once on first call. The index order is nose, left wing, right wing, fuselage, cockpit,
    // engine. The right wing's x values are 360 minus the left wing's, for example 131 becomes
    // 229.
    static const std::array<QPolygonF, 6> outlines{
        // Nose: from the tip to between the wing roots; the cockpit sits in it.
        poly({{180, 0}, {198, 10}, {206, 22}, {212, 46}, {214, 56}, {222, 66}, {231, 78}, {231, 100}, {222, 110},
              {222, 147}, {213, 155}, {213, 176}, {204, 184}, {195, 201}, {165, 201}, {156, 184}, {147, 176},
              {147, 155}, {138, 147}, {138, 110}, {129, 100}, {129, 78}, {138, 66}, {146, 56}, {148, 46},
              {154, 22}, {162, 10}}),
        // Left wing: its root edge leaves the nose's lowest rows a circle's
        // clearance.
        poly({{131, 153}, {142, 153}, {166, 190}, {168, 213}, {160, 219}, {95, 247}, {48, 247}, {48, 214}}),
        // Right wing: the left wing mirrored about x 180.
        poly({{229, 153}, {218, 153}, {194, 190}, {192, 213}, {200, 219}, {265, 247}, {312, 247}, {312, 214}}),
        // Fuselage behind the wings, around the engine.
        poly({{180, 208}, {203, 217}, {222, 226}, {226, 236}, {258, 262}, {258, 310}, {102, 310}, {102, 262},
              {134, 236}, {138, 226}, {157, 217}}),
        // Cockpit.
        poly({{179, 78}, {190, 88}, {196, 104}, {196, 128}, {190, 142}, {179, 150}, {168, 142}, {162, 128},
              {162, 104}, {168, 88}}),
        // Engine.
        poly({{157, 263}, {203, 263}, {203, 322}, {157, 322}})};
    return outlines;
}

QImage drawFighterArmor()
{
    // 4845 by 5325 twips is 323 by 355 sheet units. The tail fins are drawn first so the body
    // covers their inner ends.
    Picture pic(QSize(4845, 5325));
    pic.setUnit(15);
    QPainter& p = pic.painter();
    const auto& z = fighterOutlinesImpl();
    // Silhouette: the locations with a margin, tail fins behind.
    p.setPen(pic.pen(1.8));
    p.setBrush(kHull);
    p.drawPath(unitPath(pic, poly({{140, 300}, {122, 342}, {150, 336}, {160, 322}})));
    p.drawPath(unitPath(pic, poly({{220, 300}, {238, 342}, {210, 336}, {200, 322}})));
    QPainterPath body;
    body.setFillRule(Qt::WindingFill);
    // Only the first four outlines make up the body. Cockpit and engine lie inside them.
    for (int i = 0; i < 4; ++i)
        body.addPath(unitPath(pic, z[static_cast<size_t>(i)]));
    QPainterPathStroker st;
    st.setWidth(pic.px(7));
    st.setJoinStyle(Qt::RoundJoin);
    // Stroking 7 units wide and uniting with the body gives a silhouette 3.5 units beyond the
    // locations.
    const QPainterPath outline = st.createStroke(body).united(body).simplified();
    p.drawPath(outline);
    // All six outlines are drawn over the silhouette, the cockpit after the nose so it stays
    // visible. Cockpit and engine get heavier pens, and the engine a light grey fill.
    for (size_t i = 0; i < 6; ++i) {
        p.setPen(pic.pen(i >= 4 ? 1.4 : 1.1));
        p.setBrush(i == 5 ? QColor(232, 232, 232) : QColor(Qt::white));
        p.drawPath(unitPath(pic, z[i]));
    }
    return pic.finish();
}

// ---------------------------------------------------------------------------

struct PictureSpec {
    // The size is answered without drawing. draw renders the picture on demand.
    QSize twips;
    std::function<QImage()> draw;
};

// Wraps a drawer taking Picture& into a function that makes a Picture of the given size, runs the
// drawer and returns the finished image. twips and body are captured by value, so the function
// outlives this call.
template <typename F>
std::function<QImage()> boxed(QSize twips, F body)
{
    return [twips, body]() {
        Picture pic(twips);
        body(pic);
        return pic.finish();
    };
}

const std::map<QString, PictureSpec>& specs()
{
    // A function-local static, built on first use; C++ makes that initialisation thread-safe.
    static const std::map<QString, PictureSpec> m = [] {
        std::map<QString, PictureSpec> s;
        // Diagram sizes come from the sheet's unit size times 15, matching what drawArmorDiagram
        // uses.
        auto diagram = [&](const char* n, DotSheet sheet, Motive motive, int last) {
            const SheetDots& d = sheetDots(sheet);
            const QSize tw(d.widthUnits * 15, d.heightUnits * 15);
            const QString name = QString::fromLatin1(n);
            s[name] = {tw, [name, sheet, motive, last]() { return drawArmorDiagram(name, {sheet, motive, last}); }};
        };
        diagram("ad111", DotSheet::Ground, Motive::Tracked, 3);
        diagram("ad121", DotSheet::Ground, Motive::Wheeled, 3);
        diagram("ad131", DotSheet::Ground, Motive::Hover, 3);
        diagram("ad011", DotSheet::Ground, Motive::Tracked, 4);
        diagram("ad021", DotSheet::Ground, Motive::Wheeled, 4);
        diagram("ad031", DotSheet::Ground, Motive::Hover, 4);
        diagram("ad211", DotSheet::SecTurret, Motive::Tracked, 5);
        diagram("ad221", DotSheet::SecTurret, Motive::Wheeled, 5);
        diagram("ad231", DotSheet::SecTurret, Motive::Hover, 5);
        diagram("ad002", DotSheet::Vtol, Motive::None, 4);
        diagram("ad012", DotSheet::VtolChin, Motive::None, 5);
        diagram("ad003", DotSheet::Naval, Motive::None, 4);
        // Matches the size hard-coded in drawFighterArmor.
        s[QStringLiteral("ad004")] = {QSize(4845, 5325), &drawFighterArmor};
        // In these entries the size is written twice, once reported and once drawn, and the two
        // must agree.
        s[QStringLiteral("lgmn001")] = {QSize(7620, 810), boxed(QSize(7620, 810), drawVehicleHeader)};
        s[QStringLiteral("alg001")] = {QSize(10830, 750),
                                       boxed(QSize(10830, 750), [](Picture& p) { drawFighterHeader(p, false); })};
        s[QStringLiteral("alg002")] = {QSize(10830, 750),
                                       boxed(QSize(10830, 750), [](Picture& p) { drawFighterHeader(p, true); })};
        s[QStringLiteral("dt001")] = {QSize(7185, 7800), boxed(QSize(7185, 7800), [](Picture& p) { drawDataBlock(p, true); })};
        s[QStringLiteral("dt002")] = {QSize(7185, 7800), boxed(QSize(7185, 7800), [](Picture& p) { drawDataBlock(p, false); })};
        s[QStringLiteral("dt011")] = {QSize(7260, 6615), boxed(QSize(7260, 6615), [](Picture& p) { drawMiniDataBlock(p, true); })};
        s[QStringLiteral("dt012")] = {QSize(7260, 6615), boxed(QSize(7260, 6615), [](Picture& p) { drawMiniDataBlock(p, false); })};
        s[QStringLiteral("crt001")] = {QSize(3570, 2505), boxed(QSize(3570, 2505), [](Picture& p) { drawCritBox(p, 3570, 2505, true); })};
        s[QStringLiteral("crt002")] = {QSize(3135, 2505), boxed(QSize(3135, 2505), [](Picture& p) { drawCritBox(p, 3135, 2505, false); })};
        s[QStringLiteral("dt003")] = {QSize(5115, 5535), boxed(QSize(5115, 5535), drawFighterData)};
        s[QStringLiteral("avl001")] = {QSize(5115, 7800), boxed(QSize(5115, 7800), drawVelocityChart)};
        s[QStringLiteral("ahw001")] = {QSize(5775, 7800), boxed(QSize(5775, 7800), drawHeatChart)};
        return s;
    }();
    return m;
}

} // namespace

// The order is the order writeSheetPictures writes in. Every name has an entry in specs().
QStringList sheetPictureNames()
{
    // The 24 that start-up verifies, in its order, then ad012.
    return {QStringLiteral("ad002"), QStringLiteral("ad003"), QStringLiteral("ad004"), QStringLiteral("ad011"),
            QStringLiteral("ad021"), QStringLiteral("ad031"), QStringLiteral("ad111"), QStringLiteral("ad121"),
            QStringLiteral("ad131"), QStringLiteral("ad211"), QStringLiteral("ad221"), QStringLiteral("ad231"),
            QStringLiteral("ahw001"), QStringLiteral("alg001"), QStringLiteral("alg002"), QStringLiteral("avl001"),
            QStringLiteral("crt001"), QStringLiteral("crt002"), QStringLiteral("dt001"), QStringLiteral("dt002"),
            QStringLiteral("dt011"), QStringLiteral("dt012"), QStringLiteral("dt003"), QStringLiteral("lgmn001"),
            QStringLiteral("ad012")};
}

// An unknown name gives a default QSize, which is invalid.
QSize sheetPictureTwips(const QString& baseName)
{
    const auto it = specs().find(baseName);
    return it == specs().end() ? QSize() : it->second.twips;
}

// An unknown name gives a null image. A known name is drawn afresh on every call.
QImage drawSheetPicture(const QString& baseName)
{
    const auto it = specs().find(baseName);
    return it == specs().end() ? QImage() : it->second.draw();
}

// The mkpath result is not checked; a missing folder shows up as a write failure. Each picture is
// encoded as PNG in memory, then written to name.krp. The first failure records its path in
// *failed, if given, and ends the loop. Files written before it stay on disk.
bool writeSheetPictures(const QString& dir, QString* failed)
{
    QDir().mkpath(dir);
    for (const QString& name : sheetPictureNames()) {
        const QString path = QDir(dir).filePath(name + QStringLiteral(".krp"));
        QByteArray png;
        QBuffer buf(&png);
        buf.open(QIODevice::WriteOnly);
        if (!drawSheetPicture(name).save(&buf, "PNG") || !zWriteFileAtomically(path, png, nullptr)) {
            if (failed)
                *failed = path;
            return false;
        }
    }
    return true;
}

// Gives other code the same static outlines drawFighterArmor uses.
const std::array<QPolygonF, 6>& fighterArmorOutlines() { return fighterOutlinesImpl(); }

} // namespace korvath::authoring
