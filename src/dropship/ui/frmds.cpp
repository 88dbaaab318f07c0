/*
 * Builds and runs the dropship editor window: a four-page tab widget above a footer with the free
 * and total tonnage, and handlers that push edits into the linked Dropship and then refresh the
 * labels. Tonnage, thrust and extra-SI edits arrive from the spinners, or from the two number
 * boxes through the event filter. The five General-page handlers return at once while wLoading is
 * set or no dropship is linked, and they pass exceptions through failureOf to zHandleError. Each
 * successful General-page edit ends in zUpdateTonnageLists, which recalculates totals, starts or
 * stops the flash of an overweight free tonnage and marks the design unsaved. The weapon page
 * fills its available tree from gNavalWeapons, filtered by tech base and by the class boxes, and
 * the bays page keeps a copy count in each list entry's data.
 */
#include "dropship/ui/frmds.h"

#include "fighter/editorrules.h"
#include "fighter_editor/updown.h"

#include "core/errorreport.h"
#include "core/indicators.h"
#include "core/navalcatalogue.h"
#include "core/numeric.h"
#include "core/prompt.h"
#include "core/ui/picklist.h"
#include "core/ui/widgetutil.h"
#include "core/ui/windowregistry.h"
#include "core/version.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <stdexcept>

namespace korvath::dropship {
namespace {

// Role for the weapon trees' keys. It shares its value with ItemRole without clashing, because
// KeyRole is only used on tree items and ItemRole only on bay list entries.
constexpr int KeyRole = Qt::UserRole;
constexpr int ItemRole = Qt::UserRole;      // bay list: catalogue position
constexpr int CountRole = Qt::UserRole + 1; // bay list: number of copies

// Spinner limits. TTonnage and TThrust are clamped to the same ranges, because zCheckTextBox reads
// them back from the spinners.
constexpr int kMinTonnage = 100;
constexpr int kMaxTonnage = 1000000;
constexpr int kMinThrust = 1;
constexpr int kMaxThrust = 10;
constexpr int kMaxExtraSI = 50;
constexpr int kMaxFuel = 5000;

// Indexed by weapon class. A catalogue weapon's WpnClass 0..8 selects the box, and the root, with
// the same index.
const char* const kClassCaptions[9] = {"Laser",      "Pulse Laser", "PPC", "LBX Autocannon", "Autocannon",
                                       "Point Defense", "LRM",      "SRM", "Ammunition"};

const QColor kBlack(0, 0, 0);
const QColor kRed(255, 0, 0);
const QColor kGreen(0, 255, 0);

// Section caption in the design font, bold and underlined.
QLabel* heading(const QString& text)
{
    auto* l = new QLabel(text);
    QFont f = designFont();
    f.setPointSizeF(9.75);
    f.setBold(true);
    f.setUnderline(true);
    l->setFont(f);
    return l;
}

// Right-aligned read-only number. Its minimum width of seven zeros stops the layout from jumping
// as the digit count changes.
QLabel* valueLabel(const QString& name, const QString& text = QStringLiteral("0"))
{
    auto* l = new QLabel(text);
    l->setObjectName(name);
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    l->setMinimumWidth(l->fontMetrics().horizontalAdvance(QStringLiteral("0000000")));
    return l;
}

// Editable number box, capped at eight digits' width plus a small margin.
QLineEdit* numberBox(const QString& name, const QString& text)
{
    auto* box = new QLineEdit(text);
    box->setObjectName(name);
    box->setAlignment(Qt::AlignRight);
    box->setMaximumWidth(box->fontMetrics().horizontalAdvance(QStringLiteral("00000000")) + 12);
    return box;
}

// The range is set before the value, so a value outside the default range is not clamped against
// the wrong limits.
fighterui::UpDown* spinner(const QString& name, int lo, int hi, int value)
{
    auto* s = new fighterui::UpDown;
    s->setObjectName(name);
    s->setRange(lo, hi);
    s->setValue(value);
    return s;
}

// A control and what comes beside it, on one row.
QWidget* row(std::initializer_list<QWidget*> parts)
{
    // Zero margins and spacing let the parts sit flush. The trailing stretch keeps them at the
    // left of the grid cell.
    auto* w = new QWidget;
    auto* h = new QHBoxLayout(w);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(0);
    for (QWidget* p : parts)
        h->addWidget(p);
    h->addStretch();
    return w;
}

// Rounds to a whole number with no decimals, e.g. 12.6 gives "13".
QString number(double v) { return QString::number(v, 'f', 0); }

// A failure of a handler, for the error report.
ErrorInfo failureOf(const std::exception& e)
{
    // The checks run in order and the first match wins. Anything that is neither type is reported
    // with its what() text.
    if (dynamic_cast<const RangeError*>(&e))
        return ErrorInfo(err::Overflow);
    if (dynamic_cast<const std::out_of_range*>(&e))
        return ErrorInfo(err::SubscriptOutOfRange);
    return ErrorInfo(91, QString::fromUtf8(e.what()));
}

} // namespace

// ---------------------------------------------------------------- set-up

frmDS::frmDS(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("frmDS"));
    // The window is deleted after it closes, so closeEvent is its last chance to stop the timer
    // and a running refresh.
    setAttribute(Qt::WA_DeleteOnClose);
    setFont(designFont());
    registerWindow(this);

    SSTab1 = new QTabWidget;
    SSTab1->setObjectName(QStringLiteral("SSTab1"));
    SSTab1->addTab(buildGeneralPage(), QStringLiteral("General"));
    SSTab1->addTab(buildHeatArmorPage(), QStringLiteral("Heat and Armor"));
    SSTab1->addTab(buildWeaponPage(), QStringLiteral("Weapon Selection"));
    SSTab1->addTab(buildBaysPage(), QStringLiteral("Additional Equipment"));
    // The pages must all be built before connectHandlers runs at the end, because it connects to
    // the controls they create.
    fitTabsToDesign(SSTab1);

    auto* lay = new QVBoxLayout(this);
    lay->addWidget(SSTab1);
    lay->addWidget(buildFooter());
    // The window takes its fixed size from the layout and cannot be resized.
    lay->setSizeConstraint(QLayout::SetFixedSize);

    // Flash timer for the free tonnage. It is only started while the design is overweight.
    Timer1 = new QTimer(this);
    Timer1->setInterval(500);
    connect(Timer1, &QTimer::timeout, this, &frmDS::Timer1_Timer);

    connectHandlers();
}

// Unhooks the filter so that focus changes during teardown cannot run TTonnage_LostFocus or
// TThrust_LostFocus on a half-destroyed window. It also clears the back link, so the dropship no
// longer points at this window.
frmDS::~frmDS()
{
    // The boxes lose their focus while the window is taken apart: nothing
    // is committed then.
    for (QLineEdit* box : {TTonnage, TThrust})
        box->removeEventFilter(this);
    if (DS)
        DS->frm = nullptr;
}

// Unlinks the previous design before owned_ replaces it, and so destroys it. A null ds leaves DS
// null, which makes the General-page handlers return early.
void frmDS::setDropship(std::unique_ptr<Dropship> ds)
{
    if (DS)
        DS->frm = nullptr;
    owned_ = std::move(ds);
    DS = owned_.get();
    if (DS)
        DS->frm = this;
}

QWidget* frmDS::buildGeneralPage()
{
    auto* page = new QWidget;
    auto* cols = new QHBoxLayout(page);

    auto* left = new QGridLayout;
    // Running row index. Each row++ moves down once a label/value pair or a heading is placed.
    int r = 0;
    left->addWidget(heading(QStringLiteral("Name/Tonnage Data:")), r++, 0, 1, 2);
    TName = new QLineEdit;
    TName->setObjectName(QStringLiteral("TName"));
    TName->setMinimumWidth(TName->fontMetrics().horizontalAdvance(QLatin1Char('M')) * 12);
    left->addWidget(new QLabel(QStringLiteral("Name:")), r, 0);
    left->addWidget(TName, r++, 1);
    TTonnage = numberBox(QStringLiteral("TTonnage"), QStringLiteral("100"));
    scrlTonnage = spinner(QStringLiteral("scrlTonnage"), kMinTonnage, kMaxTonnage, kMinTonnage);
    // Pairs the spinner with its text box. The Tonnage handlers read the number from TTonnage's
    // text, not from the spinner's value.
    scrlTonnage->setBuddy(TTonnage);
    left->addWidget(new QLabel(QStringLiteral("Tonnage:")), r, 0);
    left->addWidget(row({TTonnage, scrlTonnage}), r++, 1);
    lblBaseSI = valueLabel(QStringLiteral("lblBaseSI"));
    left->addWidget(new QLabel(QStringLiteral("Base Structural Integrity:")), r, 0);
    left->addWidget(row({lblBaseSI}), r++, 1);
    lblTotalSI = valueLabel(QStringLiteral("lblTotalSI"));
    scrlExtraSI = spinner(QStringLiteral("scrlExtraSI"), 0, kMaxExtraSI, 0);
    left->addWidget(new QLabel(QStringLiteral("Total Structural Integrity:")), r, 0);
    left->addWidget(row({lblTotalSI, scrlExtraSI}), r++, 1);
    lblISTonnage = valueLabel(QStringLiteral("lblISTonnage"));
    left->addWidget(new QLabel(QStringLiteral("Internal Structure Tonnage:")), r, 0);
    left->addWidget(row({lblISTonnage}), r++, 1);
    // Blank spacer row between sections.
    left->setRowMinimumHeight(r++, 8);
    left->addWidget(heading(QStringLiteral("Classification Data:")), r++, 0, 1, 2);
    // Placeholder text. zSetupBasics replaces it only for the tech bases, types and uses it
    // recognises.
    LTechBase = new QLabel(QStringLiteral("Label11"));
    LTechBase->setObjectName(QStringLiteral("LTechBase"));
    left->addWidget(new QLabel(QStringLiteral("Technology Base:")), r, 0);
    left->addWidget(LTechBase, r++, 1);
    LDSType = new QLabel(QStringLiteral("Label12"));
    LDSType->setObjectName(QStringLiteral("LDSType"));
    left->addWidget(new QLabel(QStringLiteral("Dropship Type:")), r, 0);
    left->addWidget(LDSType, r++, 1);
    LDSUsage = new QLabel(QStringLiteral("Label13"));
    LDSUsage->setObjectName(QStringLiteral("LDSUsage"));
    left->addWidget(new QLabel(QStringLiteral("Dropship Usage:")), r, 0);
    left->addWidget(LDSUsage, r++, 1);
    left->setRowStretch(r, 1);

    auto* right = new QGridLayout;
    r = 0;
    right->addWidget(heading(QStringLiteral("Speed/Engine/Fuel Data:")), r++, 0, 1, 2);
    TThrust = numberBox(QStringLiteral("TThrust"), QStringLiteral("1"));
    scrlThrust = spinner(QStringLiteral("scrlThrust"), kMinThrust, kMaxThrust, kMinThrust);
    scrlThrust->setBuddy(TThrust);
    right->addWidget(new QLabel(QStringLiteral("Safe Thrust:")), r, 0);
    right->addWidget(row({TThrust, scrlThrust}), r++, 1);
    lblMaxThrust = valueLabel(QStringLiteral("lblMaxThrust"), QStringLiteral("2"));
    right->addWidget(new QLabel(QStringLiteral("Max Thrust:")), r, 0);
    right->addWidget(row({lblMaxThrust}), r++, 1);
    lblEngineTonnage = valueLabel(QStringLiteral("lblEngineTonnage"));
    right->addWidget(new QLabel(QStringLiteral("Engine Tonnage:")), r, 0);
    right->addWidget(row({lblEngineTonnage}), r++, 1);
    lblFuelTonnage = valueLabel(QStringLiteral("lblFuelTonnage"));
    scrlFuel = spinner(QStringLiteral("scrlFuel"), 0, kMaxFuel, 0);
    // Fuel editing has no handler and stays disabled.
    scrlFuel->setEnabled(false);
    right->addWidget(new QLabel(QStringLiteral("Fuel Tonnage:")), r, 0);
    right->addWidget(row({lblFuelTonnage, scrlFuel}), r++, 1);
    lblFuelPumpTonnage = valueLabel(QStringLiteral("lblFuelPumpTonnage"));
    right->addWidget(new QLabel(QStringLiteral("Fuel Pump Tonnage:")), r, 0);
    right->addWidget(row({lblFuelPumpTonnage}), r++, 1);
    right->setRowMinimumHeight(r++, 8);
    right->addWidget(heading(QStringLiteral("Miscellaneous Data:")), r++, 0, 1, 2);
    lblBridgeTonnage = valueLabel(QStringLiteral("lblBridgeTonnage"));
    right->addWidget(new QLabel(QStringLiteral("Bridge Tonnage:")), r, 0);
    right->addWidget(row({lblBridgeTonnage}), r++, 1);
    right->setRowStretch(r, 1);

    // Names are not editable here.
    TName->setEnabled(false);
    cols->addLayout(left);
    cols->addSpacing(24);
    cols->addLayout(right);
    return page;
}

QWidget* frmDS::buildHeatArmorPage()
{
    // Kept as a field so the whole page can be reached later. For now every child is disabled
    // below.
    heatArmorPage = new QWidget;
    auto* grid = new QGridLayout(heatArmorPage);
    int r = 0;
    grid->addWidget(heading(QStringLiteral("Heat Data:")), r++, 0, 1, 2);
    lblFreeHS = valueLabel(QStringLiteral("lblFreeHS"));
    grid->addWidget(new QLabel(QStringLiteral("\"Free\" Heatsinks with engine:")), r, 0);
    grid->addWidget(row({lblFreeHS}), r++, 1);
    THS = numberBox(QStringLiteral("THS"), QStringLiteral("0"));
    scrlHS = spinner(QStringLiteral("scrlHS"), 0, 10, 0);
    scrlHS->setBuddy(THS);
    grid->addWidget(new QLabel(QStringLiteral("Additional Heatsinks:")), r, 0);
    grid->addWidget(row({THS, scrlHS}), r++, 1);
    lblHSTonnage = valueLabel(QStringLiteral("lblHSTonnage"));
    grid->addWidget(new QLabel(QStringLiteral("Tonnage:")), r, 0);
    grid->addWidget(row({lblHSTonnage}), r++, 1);
    CBoxDHS = new QCheckBox(QStringLiteral("Use Double Heatsinks"));
    CBoxDHS->setObjectName(QStringLiteral("CBoxDHS"));
    grid->addWidget(CBoxDHS, r++, 0, 1, 2);
    grid->setRowMinimumHeight(r++, 8);
    grid->addWidget(heading(QStringLiteral("Armor Data:")), r++, 0, 1, 2);
    grid->setRowMinimumHeight(r++, 8);
    grid->addWidget(heading(QStringLiteral("Armor Allocation:")), r++, 0, 1, 2);
    grid->setRowStretch(r, 1);
    grid->setColumnStretch(2, 1);
    // Laid out, without behaviour yet.
    for (QWidget* w : heatArmorPage->findChildren<QWidget*>())
        w->setEnabled(false);
    return heatArmorPage;
}

QWidget* frmDS::buildWeaponPage()
{
    auto* page = new QWidget;
    auto* grid = new QGridLayout(page);

    auto* classes = new QGridLayout;
    for (int i = 0; i < 9; ++i) {
        CBoxShowType[i] = new QCheckBox(QLatin1String(kClassCaptions[i]));
        CBoxShowType[i]->setObjectName(QStringLiteral("CBoxShowType%1").arg(i));
        // Every class starts checked, so the first refresh shows all classes.
        CBoxShowType[i]->setChecked(true);
        // Five boxes per row: i / 5 gives the row and i % 5 the column, e.g. box 7 (SRM) goes to
        // row 1, column 2.
        classes->addWidget(CBoxShowType[i], i / 5, i % 5);
    }
    grid->addLayout(classes, 0, 0, 1, 3);

    auto treeHead = [](const QString& caption, QToolButton*& expand, QToolButton*& collapse, const QString& en,
                       const QString& cn) {
        expand = new QToolButton;
        expand->setObjectName(en);
        expand->setText(QStringLiteral("+"));
        collapse = new QToolButton;
        collapse->setObjectName(cn);
        collapse->setText(QStringLiteral("\u2212"));
        for (QToolButton* b : {expand, collapse}) {
            // The expand and collapse buttons never take focus, so clicking them leaves focus
            // where setAllExpanded puts it, in the tree.
            b->setFocusPolicy(Qt::NoFocus);
            b->setAutoRaise(true);
        }
        auto* w = new QWidget;
        auto* h = new QHBoxLayout(w);
        h->setContentsMargins(0, 0, 0, 0);
        h->addWidget(new QLabel(caption));
        h->addStretch();
        h->addWidget(expand);
        h->addWidget(collapse);
        return w;
    };
    grid->addWidget(treeHead(QStringLiteral("Available Equipment"), PButExpandAvail, PButCollapseAvail,
                             QStringLiteral("PButExpandAvail"), QStringLiteral("PButCollapseAvail")),
                    1, 0);
    grid->addWidget(treeHead(QStringLiteral("Selected Equipment"), PButExpandSel, PButCollapseSel,
                             QStringLiteral("PButExpandSel"), QStringLiteral("PButCollapseSel")),
                    1, 2);
    tvAvailEQ = new QTreeWidget;
    tvAvailEQ->setObjectName(QStringLiteral("tvAvailEQ"));
    tvSelEQ = new QTreeWidget;
    tvSelEQ->setObjectName(QStringLiteral("tvSelEQ"));
    for (QTreeWidget* t : {tvAvailEQ, tvSelEQ}) {
        t->setHeaderHidden(true);
        t->setColumnCount(1);
        t->setMinimumSize(210, 190);
        t->setSelectionMode(QAbstractItemView::SingleSelection);
    }
    // The available tree keeps its place in the layout while it is hidden
    // during a refresh.
    QSizePolicy keep = tvAvailEQ->sizePolicy();
    // Without this, hiding the tree during a refresh would collapse its grid cell and make the
    // window jump.
    keep.setRetainSizeWhenHidden(true);
    tvAvailEQ->setSizePolicy(keep);
    grid->addWidget(tvAvailEQ, 2, 0);
    grid->addWidget(tvSelEQ, 2, 2);

    auto* middle = new QVBoxLayout;
    PButAddEQ = new QPushButton(QStringLiteral("Add >>"));
    PButAddEQ->setObjectName(QStringLiteral("PButAddEQ"));
    PButRemoveEQ = new QPushButton(QStringLiteral("<< Remove"));
    PButRemoveEQ->setObjectName(QStringLiteral("PButRemoveEQ"));
    PButClearEQ = new QPushButton(QStringLiteral("Clear"));
    PButClearEQ->setObjectName(QStringLiteral("PButClearEQ"));
    middle->addStretch();
    middle->addWidget(PButAddEQ);
    middle->addWidget(PButRemoveEQ);
    middle->addWidget(PButClearEQ);
    middle->addStretch();
    grid->addLayout(middle, 2, 1);
    PButAllocateWeapons = new QPushButton(QStringLiteral("Allocate Items"));
    PButAllocateWeapons->setObjectName(QStringLiteral("PButAllocateWeapons"));
    grid->addWidget(PButAllocateWeapons, 3, 2, Qt::AlignRight);
    // Removal, clearing and allocation have no handlers yet.
    for (QPushButton* b : {PButRemoveEQ, PButClearEQ, PButAllocateWeapons})
        b->setEnabled(false);
    return page;
}

QWidget* frmDS::buildBaysPage()
{
    auto* page = new QWidget;
    auto* lay = new QVBoxLayout(page);
    SSPanel1 = new QGroupBox(QStringLiteral("Craft Bays and Accessories"));
    SSPanel1->setObjectName(QStringLiteral("SSPanel1"));
    auto* grid = new QGridLayout(SSPanel1);
    LBoxBay = new QListWidget;
    LBoxBay->setObjectName(QStringLiteral("LBoxBay"));
    grid->addWidget(LBoxBay, 0, 0, 3, 1);
    PButAddBay = new QPushButton(QStringLiteral("Add Item"));
    PButAddBay->setObjectName(QStringLiteral("PButAddBay"));
    PButDelBay = new QPushButton(QStringLiteral("Delete Item"));
    PButDelBay->setObjectName(QStringLiteral("PButDelBay"));
    Command1 = new QPushButton(QStringLiteral("Clear List"));
    Command1->setObjectName(QStringLiteral("Command1"));
    grid->addWidget(PButAddBay, 0, 1);
    grid->addWidget(PButDelBay, 1, 1);
    grid->addWidget(Command1, 2, 1, Qt::AlignTop);
    // Only adding bays is wired up.
    PButDelBay->setEnabled(false);
    Command1->setEnabled(false);
    lay->addWidget(SSPanel1);
    return page;
}

QWidget* frmDS::buildFooter()
{
    auto* w = new QWidget;
    auto* v = new QVBoxLayout(w);
    v->setContentsMargins(0, 0, 0, 0);
    auto* line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    v->addWidget(line);
    auto* h = new QHBoxLayout;
    lblFreeTonnage = valueLabel(QStringLiteral("lblFreeTonnage"));
    lblTotalTonnage = valueLabel(QStringLiteral("lblTotalTonnage"));
    h->addWidget(new QLabel(QStringLiteral("Free Tonnage:")));
    h->addWidget(lblFreeTonnage);
    h->addSpacing(16);
    h->addWidget(new QLabel(QStringLiteral("TotalTonnage:")));
    h->addWidget(lblTotalTonnage);
    h->addStretch();
    PButClose = new QPushButton(QStringLiteral("&Close"));
    PButClose->setObjectName(QStringLiteral("PButClose"));
    PButSave = new QPushButton(QStringLiteral("&Save"));
    PButSave->setObjectName(QStringLiteral("PButSave"));
    // Saving and closing by button are not wired up.
    PButClose->setEnabled(false);
    PButSave->setEnabled(false);
    h->addWidget(PButClose);
    h->addWidget(PButSave);
    v->addLayout(h);
    return w;
}

void frmDS::connectHandlers()
{
    connect(scrlTonnage, &fighterui::UpDown::valueChanged, this, &frmDS::scrlTonnage_Change);
    connect(scrlThrust, &fighterui::UpDown::valueChanged, this, &frmDS::scrlThrust_Change);
    connect(scrlExtraSI, &fighterui::UpDown::valueChanged, this, &frmDS::scrlExtraSI_Change);
    // Both number boxes commit through eventFilter rather than through signals.
    for (QLineEdit* box : {TTonnage, TThrust})
        box->installEventFilter(this);
    // clicked fires only on user clicks, not on setChecked, so only the user starts a refresh from
    // these boxes.
    for (QCheckBox* box : CBoxShowType)
        connect(box, &QCheckBox::clicked, this, &frmDS::zRefreshWeaponsAvail);
    connect(PButAddEQ, &QPushButton::clicked, this, &frmDS::zAddWeapon);
    connect(PButAddBay, &QPushButton::clicked, this, &frmDS::PButAddBay_Click);
    connect(PButExpandAvail, &QToolButton::clicked, this, &frmDS::PButExpandAvail_Click);
    connect(PButCollapseAvail, &QToolButton::clicked, this, &frmDS::PButCollapseAvail_Click);
    connect(PButExpandSel, &QToolButton::clicked, this, &frmDS::PButExpandSel_Click);
    connect(PButCollapseSel, &QToolButton::clicked, this, &frmDS::PButCollapseSel_Click);
}

// Lets every event through after watching it. The boxes still receive the click, key or focus
// change that triggered the commit.
bool frmDS::eventFilter(QObject* watched, QEvent* event)
{
    // A click into a number box, Enter in it and leaving it all commit its
    // text.
    auto commit = [&] {
        if (watched == TTonnage)
            TTonnage_LostFocus();
        else if (watched == TThrust)
            TThrust_LostFocus();
    };
    if (watched == TTonnage || watched == TThrust) {
        switch (event->type()) {
        case QEvent::FocusOut: {
            // Not when another window only takes the activation.
            const Qt::FocusReason why = static_cast<QFocusEvent*>(event)->reason();
            // Focus lost only because another window became active, or because a popup opened,
            // keeps the text uncommitted until the user really leaves the box.
            if (why != Qt::ActiveWindowFocusReason && why != Qt::PopupFocusReason)
                commit();
            break;
        }
        case QEvent::MouseButtonPress:
            // Only a left-button press commits.
            if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
                commit();
            break;
        case QEvent::KeyPress: {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter)
                commit();
            break;
        }
        default:
            break;
        }
    }
    // Returns the base class's answer and never consumes the event.
    return QWidget::eventFilter(watched, event);
}

void frmDS::zSetupBasics()
{
    // Needs a linked dropship. Tech bases other than 0 and 1, and unknown types or uses, leave
    // their label at the placeholder text.
    if (DS->TechBase == 0)
        LTechBase->setText(QStringLiteral("Inner Sphere"));
    else if (DS->TechBase == 1)
        LTechBase->setText(QStringLiteral("Clan"));
    if (DS->DSType == dstype::Spheroid)
        LDSType->setText(QStringLiteral("Spheriod"));
    else if (DS->DSType == dstype::Aerodyne)
        LDSType->setText(QStringLiteral("Aerodyne"));
    if (DS->DSUse == dsuse::Military)
        LDSUsage->setText(QStringLiteral("Military"));
    else if (DS->DSUse == dsuse::Civilian)
        LDSUsage->setText(QStringLiteral("Civilian"));
    // The catalogues must be loaded before the refresh reads gNavalWeapons.
    zEnsureNavalCatalogues();
    zRefreshWeaponsAvail();
}

// ---------------------------------------------------------------- refresh

void frmDS::zUpdateTonnageLists()
{
    lblEngineTonnage->setText(number(DS->EngineTonnage));
    lblBaseSI->setText(QString::number(DS->BaseSIRating));
    // The base and the extra spinner are added in 32 bits, e.g. base 12 plus extra 3 shows "15".
    lblTotalSI->setText(QString::number(static_cast<int32_t>(DS->BaseSIRating) + scrlExtraSI->value()));
    lblISTonnage->setText(QString::number(DS->ISTonnage));
    lblBridgeTonnage->setText(number(DS->BridgeTonnage));
    // While loading, the stored totals are shown without being recalculated.
    if (wLoading == kFalse)
        DS->CalcTotalTonnage();
    lblTotalTonnage->setText(QString::number(DS->TotalTonnage));
    lblFreeTonnage->setText(QString::number(DS->FreeTonnage));
    // Stopping first and resetting flashRed_ restarts the flash phase. The label turns red now,
    // and the first tick, 500 ms later, turns it green.
    Timer1->stop();
    flashRed_ = true;
    QPalette p = lblFreeTonnage->palette();
    if (DS->FreeTonnage >= 0) {
        p.setColor(QPalette::WindowText, kBlack);
    } else {
        Timer1->start();
        p.setColor(QPalette::WindowText, kRed);
    }
    lblFreeTonnage->setPalette(p);
    // Any refresh marks the design unsaved, so its caption gains " *".
    zSetSaved(false);
}

void frmDS::Timer1_Timer()
{
    // An overweight design's free tonnage flashes red and green.
    flashRed_ = !flashRed_;
    QPalette p = lblFreeTonnage->palette();
    p.setColor(QPalette::WindowText, flashRed_ ? kRed : kGreen);
    lblFreeTonnage->setPalette(p);
}

QColor frmDS::freeTonnageColor() const { return lblFreeTonnage->palette().color(QPalette::WindowText); }

void frmDS::zSetSaved(bool saved)
{
    wSaved = flag(saved);
    // The caption is the design's name, with " *" while unsaved.
    setWindowTitle(saved ? DS->Name : DS->Name + QStringLiteral(" *"));
}

void frmDS::zCheckTextBox(QLineEdit* box, int wMin, int wMax, bool wKillLeadZero)
{
    const ftredit::TextCorrection c = ftredit::zCheckTextBox(box->text(), wMin, wMax, wKillLeadZero);
    if (c.beep)
        prompt().beep();
    // Writes back only when the correction changed the text, so an accepted entry is left as
    // typed.
    if (c.text != box->text())
        box->setText(c.text);
}

// ---------------------------------------------------------------- General page

void frmDS::scrlTonnage_Change()
{
    if (wLoading != kFalse || !DS)
        return;
    try {
        // The value comes from the box's text, not from the spinner that fired the change.
        DS->SetTonnage(ftredit::textValue(TTonnage->text()));
        zUpdateTonnageLists();
    } catch (const std::exception& e) {
        zHandleError(QStringLiteral("scrlTonnage_Change"), failureOf(e));
    }
}

void frmDS::TTonnage_LostFocus()
{
    // closing_ stops a commit that a focus change would trigger while the window closes.
    if (wLoading != kFalse || !DS || closing_)
        return;
    try {
        // Clamped to the spinner's own limits (100..1000000), with leading zeros removed, before
        // the value reaches the design.
        zCheckTextBox(TTonnage, scrlTonnage->minimum(), scrlTonnage->maximum(), true);
        DS->SetTonnage(ftredit::textValue(TTonnage->text()));
        zUpdateTonnageLists();
    } catch (const std::exception& e) {
        zHandleError(QStringLiteral("TTonnage_LostFocus"), failureOf(e));
    }
}

void frmDS::applyExtraSI()
{
    // Whatever the road, the total structural integrity after a thrust
    // change is the new base plus the extra spinner, in the label and in the
    // design alike.
    const int16_t total = ck16(static_cast<long long>(DS->BaseSIRating) + scrlExtraSI->value());
    DS->SetSIRating(total);
    lblTotalSI->setText(QString::number(total));
}

void frmDS::scrlThrust_Change()
{
    if (wLoading != kFalse || !DS)
        return;
    try {
        // The engine is sized after the thrust is set, so the base SI and MaxThrust shown below
        // reflect the new thrust.
        DS->SetThrust(ck16(ftredit::textValue(TThrust->text())));
        DS->CalcEngineSize();
        // If the spinner was at 5, this runs scrlExtraSI_Change with base + 0. If it was already
        // 0, no signal fires and applyExtraSI below does the same work.
        scrlExtraSI->setValue(0); // runs scrlExtraSI_Change when it moves
        applyExtraSI();
        lblMaxThrust->setText(QString::number(DS->MaxThrust));
        zUpdateTonnageLists();
    } catch (const std::exception& e) {
        zHandleError(QStringLiteral("scrlThrust_Change"), failureOf(e));
    }
}

void frmDS::TThrust_LostFocus()
{
    if (wLoading != kFalse || !DS || closing_)
        return;
    try {
        // Unlike the spinner path, this keeps the current extra-SI value and applies base plus
        // that extra.
        zCheckTextBox(TThrust, scrlThrust->minimum(), scrlThrust->maximum(), true);
        DS->SetThrust(ck16(ftredit::textValue(TThrust->text())));
        DS->CalcEngineSize();
        applyExtraSI();
        lblMaxThrust->setText(QString::number(DS->MaxThrust));
        zUpdateTonnageLists();
    } catch (const std::exception& e) {
        zHandleError(QStringLiteral("TThrust_LostFocus"), failureOf(e));
    }
}

void frmDS::scrlExtraSI_Change()
{
    if (wLoading != kFalse || !DS)
        return;
    try {
        // The label is written first and then parsed back, so the design gets exactly the number
        // shown, e.g. base 12 and extra 3 give "15" and SetSIRating(15).
        lblTotalSI->setText(QString::number(static_cast<int32_t>(DS->BaseSIRating) + scrlExtraSI->value()));
        DS->SetSIRating(ck16(ftredit::textValue(lblTotalSI->text())));
        zUpdateTonnageLists();
    } catch (const std::exception& e) {
        zHandleError(QStringLiteral("scrlExtraSI_Change"), failureOf(e));
    }
}

// ---------------------------------------------------------------- Weapon Selection

void frmDS::zRefreshWeaponsAvail()
{
    // The guard stops the method from running inside itself. The flag makes the loop below start
    // another pass.
    if (refreshing_) {
        // A class box clicked while the tree is being filled: the running
        // refresh starts over once its present pass ends.
        restartRefresh_ = true;
        return;
    }
    refreshing_ = true;
    // Watches for the window being deleted while a progress step runs.
    QPointer<frmDS> self(this);
    do {
        restartRefresh_ = false;
        tvAvailEQ->setEnabled(false);
        tvAvailEQ->hide();
        tvAvailEQ->clear();
        PButExpandAvail->setEnabled(false);
        PButCollapseAvail->setEnabled(false);

        // Roots exist only for checked classes. A null slot means weapons of that class are
        // skipped, e.g. with PPC unchecked, a WpnClass 2 weapon gets no node.
        std::array<QTreeWidgetItem*, 9> roots{};
        for (size_t c = 0; c < roots.size(); ++c)
            if (CBoxShowType[c]->isChecked())
                roots[c] = new QTreeWidgetItem(tvAvailEQ, QStringList{CBoxShowType[c]->text()});

        // The count is capped at INT16_MAX because the progress calls and the loop index are
        // 16-bit.
        const auto count = static_cast<int16_t>(std::min<size_t>(gNavalWeapons.size(), INT16_MAX));
        zStartMainProgress(count, QStringLiteral("Refreshing weapon list..."));
        for (int16_t i = 0; i < count; ++i) {
            const NavalWeaponRec& w = gNavalWeapons[static_cast<size_t>(i)];
            // Weapons of another tech base, or with a class outside 0..8, never reach the tree.
            if (w.TechBase == DS->TechBase && w.WpnClass >= 0 && w.WpnClass < 9) {
                if (QTreeWidgetItem* root = roots[static_cast<size_t>(w.WpnClass)]) {
                    auto* node = new QTreeWidgetItem(root, QStringList{w.Name});
                    // The key is "w" plus the catalogue position, e.g. "w17". zAddWeapon parses it
                    // back, so the position must stay an index into gNavalWeapons.
                    node->setData(0, KeyRole, QStringLiteral("w%1").arg(i));
                }
            }
            zStepMainProgress(static_cast<int16_t>(i + 1));
            // The window was deleted during the step. The progress is ended and nothing further is
            // touched.
            if (!self) {
                zEndMainProgress();
                return;
            }
            // A class box click or a close abandons this pass. A click then starts a new pass, and
            // a close ends the loop.
            if (restartRefresh_ || closing_)
                break;
        }
        for (QTreeWidgetItem* root : roots)
            if (root)
                root->sortChildren(0, Qt::AscendingOrder);
        // The progress is ended once per pass, including passes cut short.
        zEndMainProgress();
        if (!self)
            return;
    } while (restartRefresh_ && !closing_);
    // The tree is shown again only after the last pass, collapsed to its class roots.
    tvAvailEQ->collapseAll();
    tvAvailEQ->show();
    tvAvailEQ->setEnabled(true);
    PButExpandAvail->setEnabled(true);
    PButCollapseAvail->setEnabled(true);
    refreshing_ = false;
}

void frmDS::zAddWeapon()
{
    const QList<QTreeWidgetItem*> sel = tvAvailEQ->selectedItems();
    if (sel.isEmpty())
        return;
    const QString key = sel.first()->data(0, KeyRole).toString();
    // Class roots carry no key, so selecting one beeps instead of adding.
    if (!key.startsWith(QLatin1Char('w'))) {
        prompt().beep();
        return;
    }
    try {
        bool ok = false;
        const int n = key.mid(1).toInt(&ok);
        // A key whose number fails to parse is reported as a subscript error through failureOf.
        if (!ok)
            throw std::out_of_range("Subscript out of range");
        // The weapon lists and tonnages are refreshed only when the design accepts the weapon.
        if (DS->AddWeapon(ck16(n)))
            zUpdateWeapons();
    } catch (const std::exception& e) {
        zHandleError(QStringLiteral("zAddWeapon"), failureOf(e));
    }
}

void frmDS::zUpdateWeapons()
{
    DS->UpdateSelectedWeapons();
    zUpdateTonnageLists();
}

void frmDS::showSelectedWeapons(const std::vector<DSLocationNode>& tree)
{
    // Rebuilt from scratch each time. Locations keep the given order, and the weapons within each
    // location are sorted by text.
    tvSelEQ->clear();
    for (const DSLocationNode& loc : tree) {
        auto* root = new QTreeWidgetItem(tvSelEQ, QStringList{loc.text});
        for (const DSWeaponNode& w : loc.weapons) {
            auto* child = new QTreeWidgetItem(root, QStringList{w.text});
            child->setData(0, KeyRole, w.key);
        }
        root->sortChildren(0, Qt::AscendingOrder);
    }
}

namespace {
void setAllExpanded(QTreeWidget* tree, bool expanded)
{
    // The iterator walks every item at every depth, so nested nodes change too.
    QTreeWidgetItemIterator it(tree);
    for (; *it; ++it)
        (*it)->setExpanded(expanded);
    tree->setFocus();
}
} // namespace

void frmDS::PButExpandAvail_Click() { setAllExpanded(tvAvailEQ, true); }
void frmDS::PButCollapseAvail_Click() { setAllExpanded(tvAvailEQ, false); }
void frmDS::PButExpandSel_Click() { setAllExpanded(tvSelEQ, true); }
void frmDS::PButCollapseSel_Click() { setAllExpanded(tvSelEQ, false); }

// ---------------------------------------------------------------- Additional Equipment

int frmDS::bayCount(int row) const
{
    // Rows outside the list give 0.
    const QListWidgetItem* item = LBoxBay->item(row);
    return item ? item->data(CountRole).toInt() : 0;
}

void frmDS::PButAddBay_Click()
{
    // The catalogue must be loaded before gNavalItems is read.
    zEnsureNavalCatalogues();
    // Bays of the dropship's tech base or of any.
    std::vector<PickRow> rows;
    for (size_t i = 0; i < gNavalItems.size(); ++i) {
        const NavalItemRec& it = gNavalItems[i];
        // Only category 0 items are bays. A TechBase of -1 matches any dropship.
        if (it.Category == 0 && (it.TechBase == -1 || it.TechBase == DS->TechBase))
            rows.push_back({it.Name, static_cast<int>(i)});
    }
    // Each picklist row holds the name and the catalogue position. The returned index points into
    // rows, and a negative or out-of-range index means nothing was picked.
    const int16_t chosen = zSelectFromList(rows, 0, QStringLiteral("Select"), this);
    if (chosen < 0 || static_cast<size_t>(chosen) >= rows.size())
        return;
    const int position = rows[static_cast<size_t>(chosen)][1].toInt();
    const NavalItemRec& item = gNavalItems[static_cast<size_t>(position)];

    // A bay already in the list gains a copy instead of a second entry.
    for (int r = 0; r < LBoxBay->count(); ++r) {
        QListWidgetItem* entry = LBoxBay->item(r);
        if (entry->data(ItemRole).toInt() != position)
            continue;
        // The count is kept with the entry, not read back from its text.
        const int count = entry->data(CountRole).toInt();
        // A MaxCount of -1 means unlimited. With MaxCount 2, a count of 1 becomes "Name [2]", and
        // a count of 2 shows the message instead.
        if (item.MaxCount == -1 || count < item.MaxCount) {
            const int16_t next = ck16(count + 1);
            entry->setData(CountRole, next);
            entry->setText(item.Name + QStringLiteral(" [%1]").arg(next));
        } else {
            prompt().message(UserPrompt::Icon::Information, QStringLiteral("Cannot add"),
                             QStringLiteral("You may not add another ") + item.Name + QStringLiteral(" since only ")
                                 + QString::number(item.MaxCount) + QStringLiteral(" are allowed."));
        }
        return;
    }
    // A first copy shows the bare name, with no "[1]" suffix, and its count is 1.
    auto* entry = new QListWidgetItem(item.Name);
    entry->setData(ItemRole, position);
    entry->setData(CountRole, 1);
    LBoxBay->addItem(entry);
}

// ---------------------------------------------------------------- closing

void frmDS::closeEvent(QCloseEvent* event)
{
    // A refresh still filling the tree stops at its next step.
    closing_ = true;
    Timer1->stop();
    // Always accepted. The window is then deleted, because WA_DeleteOnClose is set.
    event->accept();
}

} // namespace korvath::dropship
