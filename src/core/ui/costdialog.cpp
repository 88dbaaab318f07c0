/*
 * Builds the modal "Battle Stats and Cost" dialog with four tab pages: a damage chart with battle
 * figures, then three cost lists, each with a subtotal and a rule above it. Every control is
 * placed from twips measured on the tab control and shifted up by the tab strip height.
 * DamageChartPanel paints a fixed grid and axes, then a growing list of bar shapes in front of
 * them. loadShape adds a hidden copy of the first shape, placeShape positions and colours it, and
 * both repaint. The labels start with placeholder text, addRow appends right-aligned cost rows,
 * and Escape is swallowed so the dialog closes only through Done or its close button.
 */
#include "costdialog.h"

#include "widgetutil.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>

#include <algorithm>
#include <cstdlib>

namespace korvath {
namespace {

// Controls on a tab page are placed as on the tab control; the page starts
// below the tab strip.
constexpr int kTabStrip = 360;
// Width of each list's Cost column in twips; the constructor also subtracts it when sizing the
// first column.
constexpr int kCostColumn = 1500;

// Turns a position measured on the tab control into one on a page by subtracting the 360-twip
// strip: a top of 480 lands 120 twips down the page.
QRect pageRect(int left, int top, int width, int height)
{
    return twipsRect(left, top - kTabStrip, width, height);
}

QLabel* label(QWidget* parent, const char* name, const char* text, const QRect& r,
              Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter)
{
    auto* l = new QLabel(QString::fromLatin1(text), parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setTextFormat(Qt::PlainText);
    l->setAlignment(align);
    l->setGeometry(r);
    return l;
}

// A right-aligned caption sized to its text, standing at its left edge.
QLabel* autoSizedLabel(QWidget* parent, const char* name, const char* text, int left, int top)
{
    // The label starts at width 0 and is then sized to its text, so it runs rightwards from left;
    // for example, Label44 starts at 1860.
    QLabel* l = label(parent, name, text, pageRect(left, top, 0, 255), Qt::AlignRight | Qt::AlignVCenter);
    l->adjustSize();
    l->move(twipsToPixels(left), twipsToPixels(top - kTabStrip));
    return l;
}

// Draws a horizontal line between x1 and x2 in either order. rule(ammo, 6240, 3240, 3840) gives
// left 3240 and width 3000, the same line as on the parts page.
void rule(QWidget* parent, int x1, int x2, int y)
{
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    const int left = std::min(x1, x2);
    // One pixel is added to the height worked out from 15 twips.
    line->setGeometry(pageRect(left, y, std::abs(x2 - x1), 15).adjusted(0, 0, 0, 1));
}

// A flat two-column list whose Cost header is right-aligned like its cells. With
// stretchLastSection off, both columns keep the widths set here; the constructor later replaces
// the first width.
QTreeWidget* costList(QWidget* parent, const char* name, const char* firstHeader)
{
    auto* list = new QTreeWidget(parent);
    list->setObjectName(QString::fromLatin1(name));
    list->setRootIsDecorated(false);
    list->setColumnCount(2);
    list->setHeaderLabels({QString::fromLatin1(firstHeader), QStringLiteral("Cost")});
    list->headerItem()->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
    list->header()->setStretchLastSection(false);
    list->setColumnWidth(0, twipsToPixels(1440));
    list->setColumnWidth(1, twipsToPixels(kCostColumn));
    list->setGeometry(pageRect(120, 480, 6135, 3255));
    return list;
}

// The page is created without a parent; addTab hands its ownership to the tab widget.
QWidget* page(QTabWidget* tabs, const char* caption)
{
    auto* p = new QWidget;
    tabs->addTab(p, QString::fromLatin1(caption));
    return p;
}

} // namespace

// ---- Chart panel -----------------------------------------------------------

DamageChartPanel::DamageChartPanel(QWidget* parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("SSPanel1"));
    setFrameShape(QFrame::Panel);
    setFrameShadow(QFrame::Raised);
    setAutoFillBackground(true);

    // Only this caption is blue, set through its own palette's WindowText.
    auto* title = label(this, "SSPanel1Caption", "Maximum Damage by Range", twipsRect(0, 30, 6135, 255),
                        Qt::AlignCenter);
    QPalette blue = title->palette();
    blue.setColor(QPalette::WindowText, Qt::blue);
    title->setPalette(blue);

    // The y labels share a right edge at 615 twips (120+495, 240+375), and each is centred on its
    // grid line: "80" spans 600–855 around the line at 720. The x labels step 600 twips, each 255
    // wide under a vertical grid line; for example, "5" spans 1200–1455 under the line at 1320.
    const struct {
        const char* name;
        const char* text;
        int left, top, width;
        Qt::Alignment align;
    } axis[] = {
        {"Label17", "100+", 120, 240, 495, Qt::AlignRight}, {"Label1", "80", 120, 600, 495, Qt::AlignRight},
        {"Label4", "60", 240, 960, 375, Qt::AlignRight},    {"Label3", "40", 240, 1320, 375, Qt::AlignRight},
        {"Label2", "20", 240, 1680, 375, Qt::AlignRight},   {"Label13", "0", 480, 2280, 255, Qt::AlignHCenter},
        {"Label5", "5", 1200, 2280, 255, Qt::AlignHCenter}, {"Label6", "10", 1800, 2280, 255, Qt::AlignHCenter},
        {"Label7", "15", 2400, 2280, 255, Qt::AlignHCenter}, {"Label8", "20", 3000, 2280, 255, Qt::AlignHCenter},
        {"Label9", "25", 3600, 2280, 255, Qt::AlignHCenter}, {"Label10", "30", 4200, 2280, 255, Qt::AlignHCenter},
        {"Label11", "35", 4800, 2280, 255, Qt::AlignHCenter}, {"Label12", "40", 5400, 2280, 255, Qt::AlignLeft},
    };
    for (const auto& a : axis)
        label(this, a.name, a.text, twipsRect(a.left, a.top, a.width, 255), a.align | Qt::AlignTop);

    // Element 0 of the bar shapes as designed: a small red-filled mark at
    // the chart's origin.
    shapes_.push_back({QRect(720, 2160, 135, 15), QColor(255, 0, 0), Qt::black, QColor(192, 192, 192), true});
}

// Copies element 0, which the constructor always creates, so a new bar takes its colours and
// starts hidden until placeShape. It returns the new index, so the first call returns 1.
int DamageChartPanel::loadShape()
{
    Shape s = shapes_.front();
    s.visible = false;
    shapes_.push_back(s);
    update();
    return shapeCount() - 1;
}

// Fill and border take the same colour, so the bar shows no separate outline. twips is stored
// unconverted and turned into pixels at each paint.
void DamageChartPanel::placeShape(int k, const QRect& twips, const QColor& color)
{
    Shape& s = shape(k);
    s.twips = twips;
    s.fillColor = color;
    s.borderColor = color;
    s.visible = true;
    update();
}

void DamageChartPanel::paintEvent(QPaintEvent* e)
{
    QFrame::paintEvent(e);
    QPainter p(this);
    auto px = [](int twips) { return twipsToPixels(twips); };

    p.setPen(QColor(128, 128, 128));
    // Grey grid: horizontal lines every 360 twips from 360 to 1800 and vertical lines every 600
    // from 1320 to 5520. The black axes at x 720 and y 2160 are drawn after the grid so that they
    // cover it.
    for (int y : {360, 720, 1080, 1440, 1800})
        p.drawLine(px(720), px(y), px(5880), px(y));
    for (int x : {1320, 1920, 2520, 3120, 3720, 4320, 4920, 5520})
        p.drawLine(px(x), px(360), px(x), px(2160));
    p.setPen(Qt::black);
    p.drawLine(px(720), px(360), px(720), px(2160));
    p.drawLine(px(720), px(2160), px(5880), px(2160));

    // The bars stand in front of the grid.
    for (const Shape& s : shapes_) {
        if (!s.visible)
            continue;
        const QRect r = twipsRect(s.twips.left(), s.twips.top(), s.twips.width(), s.twips.height());
        p.setPen(s.borderColor);
        p.setBrush(s.fillColor);
        // A stroked rectangle covers its size plus the pen width, so shrinking it by one pixel
        // keeps each bar inside r.
        p.drawRect(r.adjusted(0, 0, -1, -1));
    }
}

// ---- The window ------------------------------------------------------------

frmCost::frmCost(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint
                          | Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(QStringLiteral("frmCost"));
    setWindowTitle(QStringLiteral("Battle Stats and Cost"));
    setModal(true);
    setFixedSize(twipsToPixels(6600), twipsToPixels(5055));
    setFont(designFont());

    SSTab1 = new QTabWidget(this);
    SSTab1->setObjectName(QStringLiteral("SSTab1"));
    SSTab1->setGeometry(twipsRect(120, 120, 6375, 4335));
    fitTabsToDesign(SSTab1);
    QWidget* battle = page(SSTab1, "Battle Statistics");
    QWidget* parts = page(SSTab1, "Structural Cost");
    QWidget* weapons = page(SSTab1, "Weapon/Equipment Cost");
    QWidget* ammo = page(SSTab1, "Ammunition Cost");

    PButDone = new QPushButton(QStringLiteral("&Done"), this);
    PButDone->setObjectName(QStringLiteral("PButDone"));
    PButDone->setGeometry(twipsRect(5160, 4560, 1215, 375));
    // With Done neither default nor auto-default, Enter presses no button in this dialog.
    PButDone->setAutoDefault(false);
    PButDone->setDefault(false);
    connect(PButDone, &QPushButton::clicked, this, &QDialog::accept);
    setTabOrder(SSTab1, PButDone);

    SSPanel1 = new DamageChartPanel(battle);
    SSPanel1->setGeometry(pageRect(120, 480, 6135, 2655));
    Label14 = label(battle, "Label14", "Damage per ton of weapons:", pageRect(360, 3240, 2175, 255));
    lDamWeap = label(battle, "lDamWeap", "0 / ton", pageRect(2520, 3240, 1215, 255));
    Label16 = label(battle, "Label16", "Combat Value:", pageRect(3840, 3240, 1215, 255));
    lCV = label(battle, "lCV", "0", pageRect(5160, 3240, 975, 255));
    Label15 = label(battle, "Label15", "Damage per ton of vehicle:", pageRect(360, 3600, 2055, 255));
    lDamVhl = label(battle, "lDamVhl", "0 / ton", pageRect(2520, 3600, 1335, 255));
    Label21 = label(battle, "Label21", "Cost Multiplier", pageRect(360, 3960, 1215, 255));
    lVhlMultiplier = label(battle, "lVhlMultiplier", "x0", pageRect(1680, 3960, 735, 255));
    Label26 = label(battle, "Label26", "Vehicle Cost:", pageRect(2640, 3960, 1095, 255));
    lTotalCost = label(battle, "lTotalCost", "", pageRect(3960, 3960, 2295, 255));

    const Qt::Alignment right = Qt::AlignRight | Qt::AlignVCenter;
    lvParts = costList(parts, "lvParts", "Weapon");
    Label37 = autoSizedLabel(parts, "Label37", "Parts Subtotal:", 3240, 3960);
    lPartsSubtotal = label(parts, "lPartsSubtotal", "0", pageRect(4440, 3960, 1695, 255), right);
    rule(parts, 3240, 6240, 3840);

    lvWeapons = costList(weapons, "lvWeapons", "Weapon");
    Label44 = autoSizedLabel(weapons, "Label44", "Weapons and Equipment Subtotal:", 1860, 3960);
    lWeapSubtotal = label(weapons, "lWeapSubtotal", "0", pageRect(4320, 3960, 1935, 255), right);
    rule(weapons, 3360, 6240, 3840);

    lvAmmo = costList(ammo, "lvAmmo", "Ammo");
    Label20 = autoSizedLabel(ammo, "Label20", "Ammuntion Subtotal:", 2880, 3960);
    lAmmoSubtotal = label(ammo, "lAmmoSubtotal", "0", pageRect(4560, 3960, 1695, 255), right);
    // The reversed ends draw the same line as on the parts page, because rule orders them itself.
    rule(ammo, 6240, 3240, 3840);

    // Load: the chart panel takes the button face colour, each list's first
    // column takes what the cost column and a margin leave, rows select whole.
    QPalette face = SSPanel1->palette();
    // The panel fills its background (setAutoFillBackground), so this Window colour is what shows
    // behind the chart.
    face.setColor(QPalette::Window, palette().color(QPalette::Button));
    SSPanel1->setPalette(face);
    for (QTreeWidget* list : {lvWeapons, lvAmmo, lvParts}) {
        // In twips this is about 6135 − 1500 − 750 = 3885, which replaces the 1440 set in
        // costList.
        list->setColumnWidth(0, list->width() - list->columnWidth(1) - twipsToPixels(750));
        zSetFullRowSelect(list);
    }
}

void frmCost::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // Only a dialog with no parent is centred here; one with a parent keeps Qt's placement over
    // it.
    if (!parentWidget())
        zCenterForm(this);
}

void frmCost::keyPressEvent(QKeyEvent* e)
{
    // Escape is ignored instead of passed to QDialog, whose handler would reject and close the
    // dialog; every other key keeps QDialog's handling.
    if (e->key() == Qt::Key_Escape) {
        e->ignore();
        return;
    }
    QDialog::keyPressEvent(e);
}

void frmCost::addRow(QTreeWidget* list, const QString& text, const QString& cost)
{
    // Giving the list as parent appends the item as the last row; the cost cell is right-aligned
    // to match the header.
    auto* item = new QTreeWidgetItem(list, {text, cost});
    item->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
}

} // namespace korvath
