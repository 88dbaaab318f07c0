#include "splash.h"

#include "core/version.h"
#include "widgetutil.h"
#include "windowregistry.h"

#include <QCommonStyle>
#include <QFrame>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>

#include <algorithm>
#include <cmath>

namespace korvath {
namespace {

const QColor kBack(0, 0, 128);
const QColor kGreen(0, 192, 0);
const QColor kRed(255, 0, 0);

QLabel* label(QWidget* parent, const QString& text, Qt::Alignment align, const QRect& twips,
              const QColor& colour = kGreen)
{
    auto* l = new QLabel(text, parent);
    l->setAlignment(align | Qt::AlignVCenter);
    l->setGeometry(twipsRect(twips.x(), twips.y(), twips.width(), twips.height()));
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, colour);
    l->setPalette(p);
    return l;
}

// The title picture: the program's name over a stylised hex map. The name
// is drawn in the title label's font, enlarged, which spares start-up the
// loading of a font of its own for one word.
QPixmap titlePicture(const QSize& size, const QFont& titleFont)
{
    QPixmap pm(size);
    pm.fill(kBack);
    QPainter p(&pm);
    // The map's hexes as one outline, drawn in a single stroke.
    const double r = size.height() / 9.0;
    QPainterPath grid;
    for (int col = 0; col * r * 1.5 < size.width() + r; ++col) {
        for (int row = 0; row * r * 1.732 < size.height() + r; ++row) {
            const QPointF c(col * r * 1.5, row * r * 1.732 + (col % 2) * r * 0.866);
            for (int k = 0; k <= 6; ++k) {
                const QPointF v = c + QPointF(r * std::cos(k * M_PI / 3), r * std::sin(k * M_PI / 3));
                k == 0 ? grid.moveTo(v) : grid.lineTo(v);
            }
        }
    }
    p.setPen(QPen(QColor(0, 96, 0), 1));
    p.drawPath(grid);
    p.setRenderHint(QPainter::Antialiasing);
    p.setFont(titleFont);
    p.setPen(kGreen);
    // As large as a quarter of the picture's height allows, within its width.
    const QString name = QStringLiteral("KORVATH");
    const QFontMetricsF fm(titleFont);
    const double scale = std::min(size.height() / 4.0 / fm.height(), size.width() * 0.9 / fm.horizontalAdvance(name));
    p.scale(scale, scale);
    p.drawText(QRectF(0, 0, size.width() / scale, size.height() / scale), Qt::AlignCenter, name);
    return pm;
}

} // namespace

frmSplsh::frmSplsh(QWidget* parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("frmSplsh"));
    registerWindow(this);
    setFixedSize(twipsToPixels(6720), twipsToPixels(4080));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, kBack);
    setPalette(pal);

    auto* panel = new QFrame(this);
    panel->setObjectName(QStringLiteral("SSPanel1"));
    panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
    panel->setLineWidth(2);
    panel->setGeometry(twipsRect(120, 120, 6495, 3855));
    panel->setAutoFillBackground(true);
    panel->setPalette(pal);

    QLabel* title = label(panel, QStringLiteral("The Korvath"), Qt::AlignHCenter, {3600, 240, 2775, 255});
    title->setObjectName(QStringLiteral("Label1"));
    QFont big = title->font();
    big.setPointSize(12);
    big.setBold(true);
    title->setFont(big);

    auto* picture = new QLabel(panel);
    picture->setObjectName(QStringLiteral("Picture1"));
    const QRect pictureRect = twipsRect(120, 120, 3450, 2220);
    picture->setGeometry(pictureRect);
    picture->setPixmap(titlePicture(pictureRect.size(), big));

    LVersion_ = label(panel, versionText() + QStringLiteral(" - Beta"), Qt::AlignHCenter, {3600, 600, 2775, 255});
    LVersion_->setObjectName(QStringLiteral("LVersion"));
    label(panel, QStringLiteral("Drennick"), Qt::AlignRight, {3600, 2040, 2775, 255})
        ->setObjectName(QStringLiteral("LCoName"));
    label(panel, QStringLiteral("Unit designer for Talvorn"), Qt::AlignRight, {3600, 1680, 2775, 255});
    label(panel, QStringLiteral("All rights reserved"), Qt::AlignRight, {480, 3480, 5655, 255});
    label(panel, QStringLiteral("Beta release: please report problems"), Qt::AlignHCenter,
          {240, 2520, 6135, 375}, kRed);

    LInfo_ = label(panel, QStringLiteral("Loading data..."), Qt::AlignHCenter, {360, 2880, 5775, 255});
    LInfo_->setObjectName(QStringLiteral("LInfo"));

    PBarProg_ = new QProgressBar(panel);
    PBarProg_->setObjectName(QStringLiteral("PBarProg"));
    PBarProg_->setGeometry(twipsRect(240, 3120, 6015, 255));
    PBarProg_->setMinimum(0);
    PBarProg_->setTextVisible(false);
    // The bar is drawn as plain blocks. The default style's smooth bar is
    // stroked with antialiased lines, which the painter spreads over a pool
    // of helper threads: starting them costs more than the whole catalogue
    // load the bar follows. The style is a child of the window, made after
    // the panel, so it outlives the bar.
    auto* blocks = new QCommonStyle;
    blocks->setParent(this);
    PBarProg_->setStyle(blocks);

    zCenterForm(this);
}

} // namespace korvath
