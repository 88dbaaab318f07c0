// The circle lists against the pictures they are drawn on: every circle lies
// inside its diagram, no two circles of a diagram crowd each other, and each
// armor diagram gets a proof image with its circles drawn in.
#include "authoring/dotpositions.h"
#include "authoring/sheetpictures.h"
#include "printing/fighterarmortable.h"
#include "test_support.h"

#include <QDir>
#include <QGuiApplication>
#include <QPainter>
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iterator>
#include <string>

using namespace korvath::authoring;

namespace {

constexpr int kRadius = 3; // circle radius in sheet units (45 twips)

// Drawing needs fonts, so the test program's application is a
// QGuiApplication, made before any test can make a plain core application.
class GuiApplication : public ::testing::Environment {
public:
    void SetUp() override
    {
        if (!QCoreApplication::instance()) {
            static int argc = 1;
            static char name[] = "authoring-tests";
            static char* argv[] = {name, nullptr};
            new QGuiApplication(argc, argv);
        }
    }
};
const auto* const kGuiApplication = ::testing::AddGlobalTestEnvironment(new GuiApplication);

void ensureGuiApp()
{
    ASSERT_NE(qobject_cast<QGuiApplication*>(QCoreApplication::instance()), nullptr);
}

struct Circle {
    QPoint at;
    QString list;
};

std::vector<Circle> circlesOf(const SheetDots& s, int lastLocation)
{
    std::vector<Circle> all;
    for (int loc = 0; loc <= lastLocation; ++loc) {
        for (const QPoint& p : s.armor[loc])
            all.push_back({p, QStringLiteral("armor %1").arg(loc)});
        for (const QPoint& p : s.internal[loc])
            all.push_back({p, QStringLiteral("internal %1").arg(loc)});
    }
    return all;
}

const char* sheetName(DotSheet s)
{
    switch (s) {
    case DotSheet::Ground: return "ground";
    case DotSheet::Vtol: return "vtol";
    case DotSheet::Naval: return "naval";
    case DotSheet::VtolChin: return "vtol-chin";
    case DotSheet::SecTurret: return "secondary-turret";
    }
    return "?";
}

} // namespace

TEST(SheetGeometry, EveryCircleLiesInsideItsDiagram)
{
    for (DotSheet sheet : kDotSheets) {
        const SheetDots& s = sheetDots(sheet);
        for (const Circle& c : circlesOf(s, 5)) {
            EXPECT_GE(c.at.x() - kRadius, 0) << sheetName(sheet) << ' ' << c.list.toStdString();
            EXPECT_GE(c.at.y() - kRadius, 0) << sheetName(sheet) << ' ' << c.list.toStdString();
            EXPECT_LE(c.at.x() + kRadius, s.widthUnits) << sheetName(sheet) << ' ' << c.list.toStdString();
            EXPECT_LE(c.at.y() + kRadius, s.heightUnits) << sheetName(sheet) << ' ' << c.list.toStdString();
        }
    }
}

TEST(SheetGeometry, NoTwoCirclesOfADiagramAreCloserThanSixUnits)
{
    for (DotSheet sheet : kDotSheets) {
        const std::vector<Circle> all = circlesOf(sheetDots(sheet), 5);
        for (size_t i = 0; i < all.size(); ++i)
            for (size_t j = i + 1; j < all.size(); ++j) {
                const QPoint d = all[i].at - all[j].at;
                const double dist = std::hypot(d.x(), d.y());
                EXPECT_GE(dist, 6.0) << sheetName(sheet) << ": " << all[i].list.toStdString() << " ("
                                     << all[i].at.x() << ',' << all[i].at.y() << ") and " << all[j].list.toStdString()
                                     << " (" << all[j].at.x() << ',' << all[j].at.y() << ')';
            }
    }
}

TEST(SheetGeometry, PicturesHaveTheirPaintedSizeAt300Dpi)
{
    ensureGuiApp();
    const QStringList names = sheetPictureNames();
    ASSERT_EQ(names.size(), 25);
    for (const QString& n : names) {
        const QImage img = drawSheetPicture(n);
        ASSERT_FALSE(img.isNull()) << n.toStdString();
        const QSize tw = sheetPictureTwips(n);
        EXPECT_EQ(img.width(), qRound(tw.width() * kPixelsPerTwip)) << n.toStdString();
        EXPECT_EQ(img.height(), qRound(tw.height() * kPixelsPerTwip)) << n.toStdString();
        EXPECT_EQ(img.dotsPerMeterX(), 11811) << n.toStdString();
    }
    // The rectangles the sheets paint them into, in twips.
    struct Painted { const char* name; QSize twips; };
    const Painted painted[] = {
        {"ad111", {3585, 5505}}, {"ad121", {3585, 5505}}, {"ad131", {3585, 5505}}, {"ad011", {3585, 5505}},
        {"ad021", {3585, 5505}}, {"ad031", {3585, 5505}}, {"ad211", {3600, 5745}}, {"ad221", {3600, 5745}},
        {"ad231", {3600, 5745}}, {"ad002", {3465, 5295}}, {"ad012", {3465, 5715}}, {"ad003", {9870, 4965}},
        {"ad004", {4845, 5325}}, {"lgmn001", {7620, 810}}, {"dt001", {7185, 7800}}, {"dt002", {7185, 7800}},
        {"dt011", {7260, 6615}}, {"dt012", {7260, 6615}}, {"crt001", {3570, 2505}}, {"crt002", {3135, 2505}},
        {"alg001", {10830, 750}}, {"alg002", {10830, 750}}, {"dt003", {5115, 5535}}, {"avl001", {5115, 7800}},
        {"ahw001", {5775, 7800}}};
    ASSERT_EQ(std::size(painted), static_cast<size_t>(names.size()));
    for (const Painted& p : painted) {
        EXPECT_TRUE(names.contains(QString::fromLatin1(p.name))) << p.name;
        EXPECT_EQ(sheetPictureTwips(QString::fromLatin1(p.name)), p.twips) << p.name;
    }
    // The circle positions measure the diagram they are drawn on.
    struct Diagram { DotSheet sheet; const char* name; };
    for (const Diagram& d : {Diagram{DotSheet::Ground, "ad111"}, Diagram{DotSheet::SecTurret, "ad211"},
                             Diagram{DotSheet::Vtol, "ad002"}, Diagram{DotSheet::VtolChin, "ad012"},
                             Diagram{DotSheet::Naval, "ad003"}}) {
        const SheetDots& s = sheetDots(d.sheet);
        EXPECT_EQ(QSize(s.widthUnits * 15, s.heightUnits * 15), sheetPictureTwips(QString::fromLatin1(d.name)))
            << d.name;
    }
}

// Each circle sits on white: the diagram draws a location's outline around
// its circles, so the pixel under a circle centre is never the dark ink of
// an outline or a label.
TEST(SheetGeometry, CirclesFallOnTheLocationsOfTheirPictures)
{
    ensureGuiApp();
    struct Pic { const char* name; DotSheet sheet; int last; };
    const Pic pics[] = {{"ad111", DotSheet::Ground, 3}, {"ad021", DotSheet::Ground, 4},
                        {"ad231", DotSheet::SecTurret, 5}, {"ad002", DotSheet::Vtol, 4},
                        {"ad012", DotSheet::VtolChin, 5}, {"ad003", DotSheet::Naval, 4}};
    for (const Pic& pic : pics) {
        const QImage img = drawSheetPicture(QString::fromLatin1(pic.name));
        const double k = 15 * kPixelsPerTwip;
        for (const Circle& c : circlesOf(sheetDots(pic.sheet), pic.last)) {
            // Sample the circle's area: no ink inside it.
            for (int dy = -2; dy <= 2; ++dy)
                for (int dx = -2; dx <= 2; ++dx) {
                    const QPoint px(qRound((c.at.x() + dx * 0.9) * k), qRound((c.at.y() + dy * 0.9) * k));
                    EXPECT_GT(qGray(img.pixel(px)), 150) << pic.name << ' ' << c.list.toStdString() << " ("
                                                         << c.at.x() << ',' << c.at.y() << ')';
                }
        }
    }
}

// The internal structure of a location is drawn as solid blocks: between
// two of its circles at most 12 units apart in a row or a column, and in the
// middle of four that stand in such a square, the ground is the block's
// fill, not a gap.
TEST(SheetGeometry, InternalStructureBlocksHaveNoGaps)
{
    ensureGuiApp();
    struct Pic { const char* name; DotSheet sheet; int last; };
    const Pic pics[] = {{"ad011", DotSheet::Ground, 4}, {"ad211", DotSheet::SecTurret, 5},
                        {"ad002", DotSheet::Vtol, 4},   {"ad012", DotSheet::VtolChin, 5},
                        {"ad003", DotSheet::Naval, 4}};
    const double k = 15 * kPixelsPerTwip;
    for (const Pic& pic : pics) {
        const QImage img = drawSheetPicture(QString::fromLatin1(pic.name));
        const SheetDots& s = sheetDots(pic.sheet);
        for (int loc = 0; loc <= pic.last; ++loc) {
            const DotList& pts = s.internal[loc];
            for (size_t i = 0; i < pts.size(); ++i)
                for (size_t j = i + 1; j < pts.size(); ++j) {
                    const QPoint d = pts[i] - pts[j];
                    if (std::abs(d.x()) > 12 || std::abs(d.y()) > 12)
                        continue;
                    const bool diagonal = d.x() != 0 && d.y() != 0;
                    auto has = [&](int x, int y) { return std::find(pts.begin(), pts.end(), QPoint(x, y)) != pts.end(); };
                    if (diagonal && !(has(pts[i].x(), pts[j].y()) && has(pts[j].x(), pts[i].y())))
                        continue;
                    const QPointF mid = QPointF(pts[i] + pts[j]) / 2.0;
                    const int gray = qGray(img.pixel(qRound(mid.x() * k), qRound(mid.y() * k)));
                    EXPECT_NEAR(gray, 205, 12) << pic.name << " internal " << loc << " between (" << pts[i].x()
                                               << ',' << pts[i].y() << ") and (" << pts[j].x() << ','
                                               << pts[j].y() << ')';
                }
        }
    }
}

// The fighter's armor circle table is the printing code's; every one of its
// 418 circles must fall well inside its location's outline on the fighter
// diagram, a circle's radius clear of every edge. The locations are painted
// in order and a later one covers an earlier where they overlap (the wings
// over the nose, the fuselage over the wings, the cockpit and the engine over
// their surroundings), so no circle may stand in, or touch, the outline of a
// location painted after its own.
TEST(SheetGeometry, FighterDiagramHoldsTheFighterCircleTable)
{
    const auto& outlines = fighterArmorOutlines();
    auto clearance = [](const QPolygonF& poly, QPointF p) {
        double d = 1e9;
        for (qsizetype i = 0; i < poly.size(); ++i) {
            const QPointF a = poly[i], b = poly[(i + 1) % poly.size()];
            const QPointF ab = b - a;
            const double t = std::clamp(QPointF::dotProduct(p - a, ab) / QPointF::dotProduct(ab, ab), 0.0, 1.0);
            const QPointF q = a + t * ab - p;
            d = std::min(d, std::hypot(q.x(), q.y()));
        }
        return d;
    };
    int circles = 0;
    for (size_t loc = 0; loc < 6; ++loc)
        for (const korvath::printing::ArmorDot& dot : korvath::printing::kFighterArmorDots[loc]) {
            const QPointF p(dot.x, dot.y);
            const std::string where = std::to_string(loc) + " (" + std::to_string(dot.x) + ',' + std::to_string(dot.y) + ')';
            EXPECT_TRUE(outlines[loc].containsPoint(p, Qt::OddEvenFill)) << where;
            EXPECT_GE(clearance(outlines[loc], p), kRadius) << where;
            for (size_t later = loc + 1; later < 6; ++later) {
                EXPECT_FALSE(outlines[later].containsPoint(p, Qt::OddEvenFill)) << where << " under " << later;
                EXPECT_GE(clearance(outlines[later], p), kRadius) << where << " touches " << later;
            }
            ++circles;
        }
    EXPECT_EQ(circles, 418);
    // Inside the painted diagram of 323 x 355 units.
    for (const QPolygonF& poly : outlines) {
        const QRectF r = poly.boundingRect();
        EXPECT_GE(r.left(), 0);
        EXPECT_GE(r.top(), 0);
        EXPECT_LE(r.right(), 323);
        EXPECT_LE(r.bottom(), 355);
    }
    EXPECT_EQ(sheetPictureTwips(QStringLiteral("ad004")), QSize(323 * 15, 355 * 15));
}

// The proof images: each armor diagram with its armor and internal-structure
// circles drawn as the sheets draw them (white disc, black ring, radius 3).
TEST(SheetGeometry, WritesAProofImagePerArmorDiagram)
{
    ensureGuiApp();
    const QString dir = korvath::test::outputDir(QStringLiteral("proof"));
    ASSERT_TRUE(QDir(dir).exists());
    struct Pic { const char* name; DotSheet sheet; int last; };
    const Pic pics[] = {{"ad111", DotSheet::Ground, 3}, {"ad121", DotSheet::Ground, 3}, {"ad131", DotSheet::Ground, 3},
                        {"ad011", DotSheet::Ground, 4}, {"ad021", DotSheet::Ground, 4}, {"ad031", DotSheet::Ground, 4},
                        {"ad211", DotSheet::SecTurret, 5}, {"ad221", DotSheet::SecTurret, 5},
                        {"ad231", DotSheet::SecTurret, 5}, {"ad002", DotSheet::Vtol, 4},
                        {"ad012", DotSheet::VtolChin, 5}, {"ad003", DotSheet::Naval, 4}};
    for (const Pic& pic : pics) {
        QImage img = drawSheetPicture(QString::fromLatin1(pic.name));
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(Qt::black, 1.2));
        p.setBrush(Qt::white);
        const double k = 15 * kPixelsPerTwip;
        for (const Circle& c : circlesOf(sheetDots(pic.sheet), pic.last))
            p.drawEllipse(QPointF(c.at.x() * k, c.at.y() * k), kRadius * k, kRadius * k);
        p.end();
        const QString path = QDir(dir).filePath(QString::fromLatin1(pic.name) + QStringLiteral("-proof.png"));
        EXPECT_TRUE(img.save(path, "PNG")) << path.toStdString();
    }
    // The fighter diagram with all 418 armor circles of its table.
    QImage img = drawSheetPicture(QStringLiteral("ad004"));
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::black, 1.2));
    p.setBrush(Qt::white);
    const double k = 15 * kPixelsPerTwip;
    for (const auto& location : korvath::printing::kFighterArmorDots)
        for (const korvath::printing::ArmorDot& dot : location)
            p.drawEllipse(QPointF(dot.x * k, dot.y * k), kRadius * k, kRadius * k);
    p.end();
    const QString path = QDir(dir).filePath(QStringLiteral("ad004-proof.png"));
    EXPECT_TRUE(img.save(path, "PNG")) << path.toStdString();
}
