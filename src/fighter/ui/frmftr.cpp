/*
 * A tool window for editing one fighter: the General, Equipment Select and Heat and Armor tabs,
 * and a footer with the tonnage totals and the Cost, Print, Close and Save buttons. Each control's
 * handler passes its value to a Fighter setter and then redraws the labels through
 * zUpdateTonnageLists, zUpdateArmor or zUpdateWeapons, and those refreshes mark the design
 * unsaved. While wLoading is on, most handlers return at once, so zFillFromFighter can write an
 * opened fighter's stored values into the controls without writing them back. setFighter must come
 * before zStartNewFighter or zFillFromFighter, since those and the handlers read FTR. Print, Cost
 * and Allocate Items run through function objects kept once for all windows, which the static
 * setters can replace.
 */
#include "fighter/ui/frmftr.h"

#include "fighter/ui/drawings.h"
#include "fighter/ui/frmfeq.h"
#include "fighter/ui/updown.h"

#include "fighter/editorrules.h"
#include "fighter/fightercost.h"
#include "fighter/ftrtext.h"

#include "database/database.h"

#include "core/errorreport.h"
#include "core/globals.h"
#include "core/indicators.h"
#include "core/names.h"
#include "core/prompt.h"
#include "core/settings.h"
#include "core/ui/costdialog.h"
#include "core/ui/weapondata.h"
#include "core/ui/windowregistry.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <cmath>
#include <optional>

namespace korvath {

using namespace ftredit;

namespace {

// The tree data role holding a node's key: an available weapon's key, or "w<weapon>-<copy>" for a
// selected item.
constexpr int KeyRole = Qt::UserRole;

// A function-local static shared by every window, empty until setPrintRoutine fills it;
// buildFooter reads it once to enable the Print button.
frmFtr::PrintRoutine& printRoutine()
{
    static frmFtr::PrintRoutine routine;
    return routine;
}

// Shared by all windows; when empty, PButCost_Click shows the cost dialog with exec.
frmFtr::CostShower& costShower()
{
    static frmFtr::CostShower shower;
    return shower;
}

// Shared by all windows; when empty, PButAllocatedEQ_Click runs the allocation dialog with exec.
frmFtr::FEQRunner& feqRunner()
{
    static frmFtr::FEQRunner runner;
    return runner;
}

// A colour of the settings and the catalogue tables (blue << 16 | green << 8
// | red).
QColor settingColor(int32_t c)
{
    // Red is the low byte: 0x0080FF gives red 255, green 128, blue 0.
    return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

// Timer1_Timer compares the label colour with kRed, so these exact values decide the flashing.
const QColor kBlack(0, 0, 0);
const QColor kRed(255, 0, 0);
const QColor kGreen(0, 255, 0);

// Bold, underlined and 10% larger than the label's default font.
QLabel* heading(const QString& text)
{
    auto* l = new QLabel(text);
    QFont f = l->font();
    f.setBold(true);
    f.setUnderline(true);
    f.setPointSizeF(f.pointSizeF() * 1.1);
    l->setFont(f);
    return l;
}

// Right-aligned, at least as wide as "000.00", so columns of figures line up.
QLabel* valueLabel(const QString& text = QStringLiteral("0"))
{
    auto* l = new QLabel(text);
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    l->setMinimumWidth(l->fontMetrics().horizontalAdvance(QStringLiteral("000.00")));
    return l;
}

// Right-aligned and at most five digits wide plus 12 pixels.
QLineEdit* numberBox(const QString& text)
{
    auto* box = new QLineEdit(text);
    box->setAlignment(Qt::AlignRight);
    box->setMaximumWidth(box->fontMetrics().horizontalAdvance(QStringLiteral("00000")) + 12);
    return box;
}

// Fills a list without raising its change signal, leaving nothing selected,
// as a list filled in code is before an entry is chosen.
void fillList(QComboBox* list, const QStringList& entries)
{
    // Without the blocker, clear and addItems would raise currentIndexChanged and run the handlers
    // that pass values to the fighter.
    const QSignalBlocker block(list);
    list->clear();
    list->addItems(entries);
    // The handlers of these lists return on index -1, so the empty choice changes nothing until
    // code or the user picks an entry.
    list->setCurrentIndex(-1);
}

// A spinner bound to its box, side by side.
QWidget* boxWithSpinner(QLineEdit* box, fighterui::UpDown* spin)
{
    // No margins or spacing, and a stretch after the pair keeps the spinner against its box at the
    // left of the cell.
    auto* w = new QWidget;
    auto* h = new QHBoxLayout(w);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(0);
    h->addWidget(box);
    h->addWidget(spin);
    h->addStretch();
    spin->setBuddy(box);
    return w;
}

// 1 or 0; SetTCStatus turns the 1 into kTrue.
int16_t checkValue(const QCheckBox* box)
{
    return box->isChecked() ? 1 : 0;
}

} // namespace

// ---------------------------------------------------------------- set-up

frmFtr::frmFtr(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    // Object names let settings and styles find the window and its tabs.
    setObjectName(QStringLiteral("frmFtr"));
    fighterui::loadFighterDrawings();
    // The window is deleted when closed, and its destructor releases the fighter.
    setAttribute(Qt::WA_DeleteOnClose);
    registerWindow(this);

    SSTab1 = new QTabWidget;
    SSTab1->setObjectName(QStringLiteral("SSTab1"));
    SSTab1->addTab(buildGeneralPage(), QStringLiteral("General"));
    SSTab1->addTab(buildEquipmentPage(), QStringLiteral("Equipment Select"));
    SSTab1->addTab(buildArmorPage(), QStringLiteral("Heat and Armor"));

    auto* lay = new QVBoxLayout(this);
    lay->addWidget(SSTab1);
    lay->addWidget(buildFooter());
    // The window takes the fixed size of its content, so hidden rows shrink it.
    lay->setSizeConstraint(QLayout::SetFixedSize);

    // Runs from the start; zUpdateTonnageLists stops it and restarts it only when the design is a
    // full ton or more over.
    Timer1 = new QTimer(this);
    Timer1->setInterval(500);
    Timer1->start();

    // Must follow the page builders, since it connects signals of the widgets they create.
    connectHandlers();
}

frmFtr::~frmFtr()
{
    // Detaching frm stops Fighter::UpdateSelectedWeapons from reaching a deleted window.
    if (FTR) {
        FTR->frm = nullptr;
        zReleaseEditorUnit(FTR);
    }
}

// Releases any fighter held so far, then takes ownership of the new one; FTR is a plain pointer
// into owned_. Setting frm lets the fighter redraw the selected tree through showSelectedWeapons.
void frmFtr::setFighter(std::unique_ptr<Fighter> ftr)
{
    if (FTR) {
        FTR->frm = nullptr;
        zReleaseEditorUnit(FTR);
    }
    owned_ = std::move(ftr);
    FTR = owned_.get();
    if (FTR) {
        FTR->frm = this;
        zAttachEditorUnit(FTR);
    }
}

QWidget* frmFtr::buildGeneralPage()
{
    auto* page = new QWidget;
    auto* cols = new QHBoxLayout(page);

    // Left column: name, tonnage and classification.
    auto* left = new QGridLayout;
    // r is the running row, advanced after each filled row.
    int r = 0;
    left->addWidget(heading(QStringLiteral("Name/Tonnage Data:")), r++, 0, 1, 3);
    TName = new QLineEdit;
    TName->setMinimumWidth(TName->fontMetrics().horizontalAdvance(QLatin1Char('M')) * 14);
    left->addWidget(new QLabel(QStringLiteral("Name:")), r, 0);
    left->addWidget(TName, r++, 1, 1, 2);
    TTonnage = numberBox(QStringLiteral("5"));
    scrlTonnage = new fighterui::UpDown;
    // A starting range; zSetupBasics sets the maximum for the fighter type.
    scrlTonnage->setRange(kMinTonnage, 100);
    scrlTonnage->setSingleStep(kTonnageStep);
    scrlTonnage->setValue(kMinTonnage);
    left->addWidget(new QLabel(QStringLiteral("Tonnage:")), r, 0);
    left->addWidget(boxWithSpinner(TTonnage, scrlTonnage), r++, 1, 1, 2);
    LSIRating = valueLabel();
    left->addWidget(new QLabel(QStringLiteral("Structural Integrity:")), r, 0);
    left->addWidget(LSIRating, r++, 1);
    left->setRowMinimumHeight(r++, 8);
    left->addWidget(heading(QStringLiteral("Classification Data:")), r++, 0, 1, 3);
    LTechBase = new QLabel;
    left->addWidget(new QLabel(QStringLiteral("Technology Base:")), r, 0);
    left->addWidget(LTechBase, r++, 1, 1, 2);
    LTechLevel = new QLabel;
    left->addWidget(new QLabel(QStringLiteral("Technology Level:")), r, 0);
    left->addWidget(LTechLevel, r++, 1, 1, 2);
    LFighterType = new QLabel;
    left->addWidget(new QLabel(QStringLiteral("Fighter Type:")), r, 0);
    left->addWidget(LFighterType, r++, 1, 1, 2);
    LOmniConfigDesc = new QLabel(QStringLiteral("Current Omni Config:"));
    cmboOmniConfig = new QComboBox;
    left->addWidget(LOmniConfigDesc, r, 0);
    left->addWidget(cmboOmniConfig, r++, 1, 1, 2);
    CBoxBaseOmniLock = new QCheckBox(QStringLiteral("Base Omni Configuration Locked"));
    left->addWidget(CBoxBaseOmniLock, r++, 0, 1, 3);
    left->setRowStretch(r, 1);
    // Hidden and disabled here; zSetupBasics shows them for Clan omni fighters and
    // disableOmniControls enables them once the base is locked.
    for (QWidget* w : {static_cast<QWidget*>(LOmniConfigDesc), static_cast<QWidget*>(cmboOmniConfig)}) {
        w->setVisible(false);
        w->setEnabled(false);
    }
    CBoxBaseOmniLock->setVisible(false);

    // Right column: thrust, engine, fuel and the controls.
    auto* right = new QGridLayout;
    r = 0;
    right->addWidget(heading(QStringLiteral("Speed/Engine Data:")), r++, 0, 1, 3);
    TThrust = numberBox(QStringLiteral("1"));
    scrlThrust = new fighterui::UpDown;
    scrlThrust->setRange(kMinThrust, kMaxThrustSpinner);
    scrlThrust->setValue(kMinThrust);
    right->addWidget(new QLabel(QStringLiteral("Thrust:")), r, 0);
    right->addWidget(boxWithSpinner(TThrust, scrlThrust), r++, 1, 1, 2);
    LOThrust = valueLabel(QStringLiteral("2"));
    right->addWidget(new QLabel(QStringLiteral("Overthrust:")), r, 0);
    right->addWidget(LOThrust, r++, 1);
    LEngineTonnage = valueLabel();
    right->addWidget(new QLabel(QStringLiteral("Engine Tonnage:")), r, 0);
    right->addWidget(LEngineTonnage, r++, 1);
    cmboEngType = new QComboBox;
    right->addWidget(new QLabel(QStringLiteral("Engine Type:")), r, 0);
    right->addWidget(cmboEngType, r++, 1, 1, 2);
    LFuelTonnage = valueLabel();
    scrlFuel = new fighterui::UpDown;
    scrlFuel->setRange(0, kMaxFuel);
    right->addWidget(new QLabel(QStringLiteral("Fuel Tonnage:")), r, 0);
    right->addWidget(LFuelTonnage, r, 1);
    right->addWidget(scrlFuel, r++, 2, Qt::AlignLeft);
    right->setRowMinimumHeight(r++, 8);
    right->addWidget(heading(QStringLiteral("Controls Data:")), r++, 0, 1, 3);
    LCockpitDesc = new QLabel(QStringLiteral("Cockpit:"));
    LCockpitTonnage = valueLabel();
    right->addWidget(LCockpitDesc, r, 0);
    right->addWidget(LCockpitTonnage, r++, 1);
    LPowerAmpDesc = new QLabel(QStringLiteral("Power Amplifiers:"));
    LPowerAmpTonnage = valueLabel();
    right->addWidget(LPowerAmpDesc, r, 0);
    right->addWidget(LPowerAmpTonnage, r++, 1);
    CBoxVTOLJets = new QCheckBox(QStringLiteral("Has V.T.O.L. Jets"));
    LVTOLJetTonnage = valueLabel();
    right->addWidget(CBoxVTOLJets, r, 0);
    right->addWidget(LVTOLJetTonnage, r++, 1);
    CBoxTC = new QCheckBox(QStringLiteral("Targeting Computer"));
    LTCTonnage = valueLabel();
    cmboTCLocation = new QComboBox;
    right->addWidget(CBoxTC, r, 0);
    right->addWidget(LTCTonnage, r, 1);
    right->addWidget(cmboTCLocation, r++, 2);
    right->setRowStretch(r, 1);
    // Hidden until zSetupBasics shows the ones that fit the fighter's type and technology base.
    for (QWidget* w : std::initializer_list<QWidget*>{LPowerAmpDesc, LPowerAmpTonnage, CBoxVTOLJets, LVTOLJetTonnage,
                                                      cmboTCLocation, CBoxTC, LTCTonnage})
        w->setVisible(false);
    // The location list comes and goes with the box; the row keeps its room.
    QSizePolicy keep = cmboTCLocation->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    cmboTCLocation->setSizePolicy(keep);

    cols->addLayout(left);
    cols->addSpacing(24);
    cols->addLayout(right);
    return page;
}

QWidget* frmFtr::buildEquipmentPage()
{
    auto* page = new QWidget;
    auto* grid = new QGridLayout(page);

    grid->addWidget(new QLabel(QStringLiteral("Available Equipment")), 0, 0);
    grid->addWidget(new QLabel(QStringLiteral("Selected Equipment")), 0, 2);
    tvAvailEQ = new QTreeWidget;
    tvSelEQ = new QTreeWidget;
    for (QTreeWidget* t : {tvAvailEQ, tvSelEQ}) {
        t->setHeaderHidden(true);
        t->setColumnCount(1);
        t->setMinimumSize(230, 200);
        t->setSelectionMode(QAbstractItemView::SingleSelection);
    }
    grid->addWidget(tvAvailEQ, 1, 0);
    grid->addWidget(tvSelEQ, 1, 2);

    auto* middle = new QVBoxLayout;
    PButAddEQ = new QPushButton(QStringLiteral("&Add >>"));
    PButRemoveEQ = new QPushButton(QStringLiteral("<< &Remove"));
    PButClearEQ = new QPushButton(QStringLiteral("Cl&ear Selected"));
    middle->addStretch();
    middle->addWidget(PButAddEQ);
    middle->addWidget(PButRemoveEQ);
    middle->addWidget(PButClearEQ);
    middle->addStretch();
    grid->addLayout(middle, 1, 1);

    PButCollapseAvail = new QPushButton(QStringLiteral("Collapse Avail List"));
    PButAllocatedEQ = new QPushButton(QStringLiteral("Allocate &Items"));
    PButExpandSel = new QPushButton(QStringLiteral("&Expand Selected List"));
    grid->addWidget(PButCollapseAvail, 2, 0);
    grid->addWidget(PButAllocatedEQ, 2, 1);
    grid->addWidget(PButExpandSel, 2, 2);

    // Show boxes: Energy, Ballistic and Ammunition in one column, Missile and
    // Equipment in a second.
    auto* shows = new QGridLayout;
    const QStringList captions{QStringLiteral("Energy"), QStringLiteral("Ballistic"), QStringLiteral("Missile"),
                               QStringLiteral("Equipment"), QStringLiteral("Ammunition")};
    // Row and column of each box; box i governs category i in zRefreshWeaponsAvail, so captions
    // follow the category order.
    const int place[5][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}, {2, 0}};
    for (int i = 0; i < 5; ++i) {
        CBoxShowEQ[i] = new QCheckBox(captions[i]);
        CBoxShowEQ[i]->setChecked(true);
        shows->addWidget(CBoxShowEQ[i], place[i][0], place[i][1]);
    }
    grid->addLayout(shows, 3, 0);

    auto* sums = new QGridLayout;
    LWeaponTonnage = valueLabel();
    LWeaponHeatDesc = new QLabel(QStringLiteral("Total weapon heat:"));
    LWeaponHeat = valueLabel();
    sums->addWidget(new QLabel(QStringLiteral("Total equipment tonnage:")), 0, 0);
    sums->addWidget(LWeaponTonnage, 0, 1);
    sums->addWidget(LWeaponHeatDesc, 1, 0);
    sums->addWidget(LWeaponHeat, 1, 1);
    grid->addLayout(sums, 3, 2, Qt::AlignTop);
    return page;
}

QWidget* frmFtr::buildArmorPage()
{
    auto* page = new QWidget;
    auto* cols = new QHBoxLayout(page);
    auto* left = new QGridLayout;
    int r = 0;
    left->addWidget(heading(QStringLiteral("Heat Data:")), r++, 0, 1, 3);
    LHS = valueLabel();
    scrlHS = new fighterui::UpDown;
    scrlHS->setRange(kMinHeatSinks, kMaxHeatSinks);
    scrlHS->setValue(kMinHeatSinks);
    left->addWidget(new QLabel(QStringLiteral("Total Heat Sinks:")), r, 0);
    left->addWidget(LHS, r, 1);
    left->addWidget(scrlHS, r++, 2, Qt::AlignLeft);
    LHSTonnage = valueLabel();
    left->addWidget(new QLabel(QStringLiteral("Tonnage:")), r, 0);
    left->addWidget(LHSTonnage, r++, 1);
    CBoxDHS = new QCheckBox(QStringLiteral("Use Double Heat Sinks"));
    CBoxDHS->setVisible(false);
    left->addWidget(CBoxDHS, r++, 0, 1, 3);
    left->setRowMinimumHeight(r++, 8);
    left->addWidget(heading(QStringLiteral("Armor Data:")), r++, 0, 1, 3);
    LArmorTonnage = valueLabel();
    scrlArmorTonnage = new fighterui::UpDown;
    scrlArmorTonnage->setRange(0, kMaxArmorHalfTons);
    left->addWidget(new QLabel(QStringLiteral("Armor Tonnage:")), r, 0);
    left->addWidget(LArmorTonnage, r, 1);
    left->addWidget(scrlArmorTonnage, r++, 2, Qt::AlignLeft);
    LArmorPoints = valueLabel();
    left->addWidget(new QLabel(QStringLiteral("Total Armor Points:")), r, 0);
    left->addWidget(LArmorPoints, r++, 1);
    LArmorAllocated = valueLabel();
    left->addWidget(new QLabel(QStringLiteral("Allocated Armor Points:")), r, 0);
    left->addWidget(LArmorAllocated, r++, 1);
    LArmorRemaining = valueLabel();
    left->addWidget(new QLabel(QStringLiteral("Remaining Armor Points:")), r, 0);
    left->addWidget(LArmorRemaining, r++, 1);
    LArmorTypeDesc = new QLabel(QStringLiteral("Armor Type:"));
    cmboArmorType = new QComboBox;
    LArmorTypeDesc->setVisible(false);
    cmboArmorType->setVisible(false);
    left->addWidget(LArmorTypeDesc, r, 0);
    left->addWidget(cmboArmorType, r++, 1, 1, 2);
    left->setRowMinimumHeight(r++, 8);
    LActiveArmorLoc = new QLabel(QStringLiteral("<none>"));
    LActiveArmorLoc->setTextFormat(Qt::PlainText);
    QFont bold = LActiveArmorLoc->font();
    bold.setBold(true);
    LActiveArmorLoc->setFont(bold);
    QPalette red = LActiveArmorLoc->palette();
    red.setColor(QPalette::WindowText, kRed);
    LActiveArmorLoc->setPalette(red);
    left->addWidget(new QLabel(QStringLiteral("Active armor location:")), r, 0);
    left->addWidget(LActiveArmorLoc, r++, 1, 1, 2);
    left->setRowStretch(r, 1);

    // The outline picture with one box and spinner over each armor location;
    // places are the picture's own units (twips), shown at 1/12 pixel each.
    picArmor = new QLabel;
    picArmor->setObjectName(QStringLiteral("picArmor"));
    const QPixmap outline(QStringLiteral(":/fighter/armor-outline.png"));
    // The picture is 2520 by 3150 twips, 210 by 262 pixels after the division.
    const QSize picSize(2520 / 12, 3150 / 12);
    picArmor->setFixedSize(picSize);
    picArmor->setPixmap(outline.scaled(picSize, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    // Twip places of the six armor boxes: location 0 at (960, 240) lands at pixel (80, 20).
    const int places[6][2] = {{960, 240}, {360, 1560}, {1560, 1560}, {960, 1920}, {1080, 960}, {1080, 2520}};
    for (int code = 0; code < kArmorLocations; ++code) {
        auto* box = new QLineEdit(QStringLiteral("0"), picArmor);
        box->setAlignment(Qt::AlignRight);
        box->setAccessibleName(zFighterLocName(static_cast<int16_t>(code)));
        box->setToolTip(zFighterLocName(static_cast<int16_t>(code)));
        // Box 0 is 420 twips wide (35 pixels), the others 465 (38 pixels); each spinner sits just
        // right of its box.
        const int w = (code == 0 ? 420 : 465) / 12;
        box->setGeometry(places[code][0] / 12, places[code][1] / 12, w, box->sizeHint().height());
        auto* spin = new fighterui::UpDown(picArmor);
        // A starting range; zFillFromFighter and zUpdateArmor set the real maxima.
        spin->setRange(0, 10);
        spin->setBuddy(box);
        spin->move(places[code][0] / 12 + w, places[code][1] / 12);
        TArmorLoc[code] = box;
        scrlArmorLoc[code] = spin;
    }

    cols->addLayout(left);
    cols->addSpacing(16);
    cols->addWidget(picArmor, 0, Qt::AlignTop);
    return page;
}

QWidget* frmFtr::buildFooter()
{
    auto* footer = new QWidget;
    auto* v = new QVBoxLayout(footer);
    v->setContentsMargins(0, 0, 0, 0);
    auto* sums = new QGridLayout;
    Label1 = new QLabel(QStringLiteral("Free Tonnage:"));
    LTonnageFree = valueLabel();
    Label2 = new QLabel(QStringLiteral("Total Tonnage:"));
    LTonnageTotal = valueLabel();
    sums->setColumnStretch(0, 1);
    sums->addWidget(Label1, 0, 1);
    sums->addWidget(LTonnageFree, 0, 2);
    sums->addWidget(Label2, 1, 1);
    sums->addWidget(LTonnageTotal, 1, 2);
    v->addLayout(sums);
    Line1 = new QFrame;
    Line1->setFrameShape(QFrame::HLine);
    Line1->setFrameShadow(QFrame::Sunken);
    v->addWidget(Line1);
    auto* buttons = new QHBoxLayout;
    PButCost = new QPushButton(QStringLiteral("Cost/Stats"));
    PButPrint = new QPushButton(QStringLiteral("&Print"));
    PButClose = new QPushButton(QStringLiteral("&Close"));
    PButSave = new QPushButton(QStringLiteral("&Save"));
    // Read once here, so a print routine set after this window is built leaves the button
    // disabled.
    PButPrint->setEnabled(static_cast<bool>(printRoutine()));
    buttons->addWidget(PButCost);
    buttons->addWidget(PButPrint);
    buttons->addStretch();
    buttons->addWidget(PButClose);
    buttons->addWidget(PButSave);
    v->addLayout(buttons);
    return footer;
}

void frmFtr::connectHandlers()
{
    // The lambdas drop the signals' arguments; each handler reads its control itself.
    connect(TName, &QLineEdit::textChanged, this, [this] { TName_Change(); });
    connect(scrlTonnage, &fighterui::UpDown::valueChanged, this, [this] { scrlTonnage_Change(); });
    connect(scrlThrust, &fighterui::UpDown::valueChanged, this, [this] { scrlThrust_Change(); });
    connect(cmboEngType, &QComboBox::currentIndexChanged, this, [this] { cmboEngType_Click(); });
    connect(scrlFuel, &fighterui::UpDown::valueChanged, this, [this] { scrlFuel_Change(); });
    connect(CBoxVTOLJets, &QCheckBox::toggled, this, [this] { CBoxVTOLJets_Click(); });
    connect(CBoxTC, &QCheckBox::toggled, this, [this] { CBoxTC_Click(); });
    connect(cmboTCLocation, &QComboBox::currentIndexChanged, this, [this] { cmboTCLocation_Click(); });
    connect(cmboOmniConfig, &QComboBox::currentIndexChanged, this, [this] { cmboOmniConfig_Click(); });
    connect(CBoxBaseOmniLock, &QCheckBox::toggled, this, [this] { CBoxBaseOmniLock_Click(); });
    // Changing tab clears the name of the active armor location.
    connect(SSTab1, &QTabWidget::currentChanged, this, [this] { LActiveArmorLoc->setText(QStringLiteral("<none>")); });
    // close goes through closeEvent, which may ask to save and may keep the window open.
    connect(PButClose, &QPushButton::clicked, this, [this] { close(); });
    connect(PButSave, &QPushButton::clicked, this, [this] { PButSave_Click(); });
    connect(PButPrint, &QPushButton::clicked, this, [this] { PButPrint_Click(); });
    connect(PButCost, &QPushButton::clicked, this, [this] { PButCost_Click(); });
    connect(Timer1, &QTimer::timeout, this, [this] { Timer1_Timer(); });

    connect(PButAddEQ, &QPushButton::clicked, this, [this] { zAddWeapon(); });
    connect(PButRemoveEQ, &QPushButton::clicked, this, [this] { zRemoveWeapon(); });
    connect(PButClearEQ, &QPushButton::clicked, this, [this] { zClearWeapons(); });
    connect(PButAllocatedEQ, &QPushButton::clicked, this, [this] { PButAllocatedEQ_Click(); });
    connect(PButCollapseAvail, &QPushButton::clicked, this, [this] { PButCollapseAvail_Click(); });
    connect(PButExpandSel, &QPushButton::clicked, this, [this] { zExpandSelected(); });
    // clicked rather than toggled, so only a user's click rebuilds the available list.
    for (QCheckBox* box : CBoxShowEQ)
        connect(box, &QCheckBox::clicked, this, [this] { CBoxShowEQ_Click(); });
    connect(tvAvailEQ, &QTreeWidget::itemDoubleClicked, this, [this] { tvAvailEQ_DblClick(); });

    connect(scrlHS, &fighterui::UpDown::valueChanged, this, [this] { scrlHS_Change(); });
    connect(CBoxDHS, &QCheckBox::toggled, this, [this] { CBoxDHS_Click(); });
    connect(scrlArmorTonnage, &fighterui::UpDown::valueChanged, this, [this] { scrlArmorTonnage_Change(); });
    connect(cmboArmorType, &QComboBox::currentIndexChanged, this, [this] { cmboArmorType_Click(); });
    for (int code = 0; code < kArmorLocations; ++code) {
        connect(scrlArmorLoc[code], &fighterui::UpDown::valueChanged, this, [this, code] { scrlArmorLoc_Change(code); });
        // The up arrow also colours its box active; both arrows name the location.
        connect(scrlArmorLoc[code], &fighterui::UpDown::upClicked, this, [this, code] {
            setEditColors(TArmorLoc[code], true);
            setActiveArmorLoc(code);
        });
        connect(scrlArmorLoc[code], &fighterui::UpDown::downClicked, this, [this, code] { setActiveArmorLoc(code); });
        // The event filter handles focus and clicks of the armor boxes and of the name, tonnage
        // and thrust boxes.
        TArmorLoc[code]->installEventFilter(this);
    }
    for (QLineEdit* box : {TName, TTonnage, TThrust})
        box->installEventFilter(this);
}

void frmFtr::zSetupBasics()
{
    const int16_t type = FTR->FighterType;
    const bool conventional = FTR->isConventional();

    // Every list is refilled with no choice and no signal, then given its starting entry.
    fillList(cmboTCLocation, tcLocationNames());
    // Entry 3 is the default targeting computer location.
    cmboTCLocation->setCurrentIndex(3);
    fillList(cmboOmniConfig, omniConfigNames());
    cmboOmniConfig->setCurrentIndex(0);
    fillList(cmboArmorType, armorTypeNames(FTR->TechLevel));
    for (fighterui::UpDown* spin : scrlArmorLoc)
        spin->setValue(0);

    if (!conventional) {
        // The cockpit's 10 free points: the spinner cannot go below them.
        scrlArmorLoc[4]->setMinimum(kCockpitFreePoints);
        scrlArmorLoc[4]->setValue(kCockpitFreePoints);
        // Only a new fighter starts at the minimum heat sinks; an opened one keeps its stored
        // count.
        if (!loading())
            FTR->HeatSinks = kMinHeatSinks;
    } else {
        CBoxVTOLJets->setVisible(true);
        LVTOLJetTonnage->setVisible(true);
        scrlHS->setVisible(false);
        LCockpitDesc->setText(QStringLiteral("Controls"));
        LPowerAmpDesc->setVisible(true);
        LPowerAmpTonnage->setVisible(true);
        LWeaponHeatDesc->setText(QStringLiteral("Energy Weapon Heat"));
    }
    scrlTonnage->setMaximum(maxTonnage(type));
    fillList(cmboEngType, engineTypeNames(type, FTR->TechLevel));

    // Above technology level 1, double heat sinks and armor types are offered.
    if (FTR->TechLevel > 1) {
        CBoxDHS->setVisible(true);
        LArmorTypeDesc->setVisible(true);
        cmboArmorType->setVisible(true);
        cmboArmorType->setCurrentIndex(0);
    }
    if (FTR->TechBase == 0) {
        LTechBase->setText(QStringLiteral("Inner Sphere"));
    } else {
        // The targeting computer is offered to Clan fighters only.
        CBoxTC->setVisible(true);
        LTCTonnage->setVisible(true);
        LTechBase->setText(QStringLiteral("Clan"));
        if (FTR->isOmni()) {
            CBoxBaseOmniLock->setVisible(true);
            LOmniConfigDesc->setVisible(true);
            cmboOmniConfig->setVisible(true);
        }
    }
    cmboEngType->setCurrentIndex(0);
    LTechLevel->setText(QString::number(FTR->TechLevel));
    LFighterType->setText(fighterTypeText(type));
    scrlThrust->setValue(kMinThrust);

    // A new fighter gets its starting values; an error is reported and the set-up goes on.
    if (!loading()) {
        try {
            applySetupDefaults(*FTR);
        } catch (const std::exception& e) {
            zHandleError(QStringLiteral("zSetupBasics"), fighterErrorInfo(e));
        }
    }
    // The available tree depends on technology base and level, so it is rebuilt for each fighter.
    zRefreshWeaponsAvail();
    zUpdateTonnageLists();
}

void frmFtr::zStartNewFighter()
{
    // Loading off first, so the spinner handlers below pass their values to the fighter.
    wLoading = kFalse;
    SSTab1->setCurrentIndex(0);
    zSetupBasics();
    // The spinners show the new design's own tonnage and thrust, and its
    // engine is rated for the thrust shown (stepped into 5 to 400), so a new
    // aerospace fighter never starts with the engine of a negative rating.
    TTonnage->setText(QString::number(FTR->Tonnage));
    scrlTonnage->setValue(FTR->Tonnage);
    scrlThrust->setValue(FTR->CruiseSpeed);
    // Called directly so the thrust, engine rating check and overthrust label all go through the
    // handler.
    scrlThrust_Change();
}

// The road of an opened fighter: the set-up with the loading flag, the
// stored values written into the controls, the refreshes, the omni lock,
// and the window left saved.
void frmFtr::zFillFromFighter()
{
    Fighter& f = *FTR;
    // The window starts on the base: its controls must not pass another
    // configuration's computer, fuel or items into it.
    if (f.isOmni())
        takeBaseWorkingValues(f);
    // With loading on, the handlers return early and the stored values are not written back;
    // CBoxTC_Click is the exception.
    wLoading = kTrue;
    zSetupBasics();
    SSTab1->setCurrentIndex(0);

    setWindowTitle(f.Name);
    TName->setText(f.Name);
    scrlTonnage->setValue(f.Tonnage);
    TTonnage->setText(QString::number(f.Tonnage));
    scrlFuel->setValue(f.FuelTonnage);
    if (!f.isConventional())
        scrlHS->setValue(f.HeatSinks);
    scrlThrust->setValue(f.CruiseSpeed);
    TThrust->setText(QString::number(f.CruiseSpeed));
    LOThrust->setText(QString::number(f.FlankSpeed));
    LEngineTonnage->setText(ftrNumText(f.EngineTonnage));
    if (f.TCLocation >= 0 && f.TCLocation < cmboTCLocation->count())
        cmboTCLocation->setCurrentIndex(f.TCLocation);
    cmboEngType->setCurrentIndex(engineIndexOfType(f.FighterType, f.EngineType));
    if (f.HasTC != 0) {
        CBoxTC->setChecked(true);
        cmboTCLocation->setVisible(true);
    } else {
        CBoxTC->setChecked(false);
    }
    CBoxVTOLJets->setChecked(f.HasVTOLJets != 0);
    CBoxDHS->setChecked(f.HeatSinkType != 0);
    if (f.ArmorType >= 0 && f.ArmorType < cmboArmorType->count())
        cmboArmorType->setCurrentIndex(f.ArmorType);
    // The spinner counts half tons: 3.5 tons gives 7.
    scrlArmorTonnage->setValue(static_cast<int>(std::nearbyint(f.ArmorTonnage * 2)));
    // Every location first gets its maximum, then its value.
    for (int code : {0, 1, 2, 3, 5, 4})
        scrlArmorLoc[code]->setMaximum(armorLocPoints(f, code));
    for (int code : {0, 1, 2, 3, 5, 4})
        scrlArmorLoc[code]->setValue(armorLocPoints(f, code));

    zUpdateWeapons();
    zUpdateArmor();
    zUpdateTonnageLists();

    // A locked omni fighter opens with its controls disabled.
    const bool locked = f.isOmni() && f.OmniBaseLocked == kTrue;
    if (f.isOmni()) {
        CBoxBaseOmniLock->setChecked(locked);
        if (locked)
            f.DisableOmniControls();
    }
    // Loading is turned off before choosing Primary, so cmboOmniConfig_Click runs and switches the
    // fighter to configuration 1.
    wLoading = kFalse;
    // An omni fighter whose base is not locked stays on its Base
    // configuration, as a new one does; only a locked one opens on Primary.
    if (locked)
        cmboOmniConfig->setCurrentIndex(1);
    // Last, since zUpdateTonnageLists and the handlers above marked the design unsaved.
    zSetSaved(true);
}

// ---------------------------------------------------------------- refreshes

void frmFtr::zUpdateTonnageLists()
{
    Fighter& f = *FTR;
    LEngineTonnage->setText(ftrNumText(f.EngineTonnage));
    LSIRating->setText(QString::number(f.SIRating));
    LCockpitTonnage->setText(ftrNumText(f.CockpitTonnage));
    LPowerAmpTonnage->setText(ftrNumText(f.PowerAmpTonnage));
    LHSTonnage->setText(QString::number(f.HeatSinkTonnage));
    LHS->setText(QString::number(f.HeatSinks));
    // A conventional fighter shows energy weapon heat, matching the label set up for it.
    LWeaponHeat->setText(QString::number(f.isConventional() ? f.EnergyHeat : f.WeaponHeat));
    LWeaponTonnage->setText(ftrNumText(f.WeaponTonnage));
    LTCTonnage->setText(ftrNumText(f.TCTonnage));
    LVTOLJetTonnage->setText(ftrNumText(f.VTOLJetTonnage));

    // While an opened fighter is filled in, its stored totals are shown.
    if (!loading())
        f.CalcTotalTonnage();
    LTonnageTotal->setText(ftrNumText(f.TotalTonnage));
    LTonnageFree->setText(ftrNumText(f.FreeTonnage));

    // Black when legal, red when over, flashing red and green from a full
    // ton over.
    Timer1->stop();
    if (f.FreeTonnage >= 0) {
        setFreeTonnageColor(kBlack);
    } else if (f.FreeTonnage > -1) {
        setFreeTonnageColor(kRed);
    } else {
        setFreeTonnageColor(kRed);
        Timer1->start();
    }
    // Every refresh marks the design unsaved; callers that must stay saved call zSetSaved(true)
    // afterwards.
    zSetSaved(false);
}

void frmFtr::zSetSaved(bool saved)
{
    wSaved = saved ? kTrue : kFalse;
    // The caption shows the fighter and whether it is saved.
    setWindowTitle(editorCaption(*FTR, saved));
}

void frmFtr::Timer1_Timer()
{
    // Flips between red and green every 500 ms; any colour other than red, such as black, becomes
    // red.
    setFreeTonnageColor(freeTonnageColor() == kRed ? kGreen : kRed);
}

QColor frmFtr::freeTonnageColor() const
{
    return LTonnageFree->palette().color(QPalette::WindowText);
}

void frmFtr::setFreeTonnageColor(const QColor& c)
{
    QPalette p = LTonnageFree->palette();
    p.setColor(QPalette::WindowText, c);
    LTonnageFree->setPalette(p);
}

void frmFtr::setEditColors(QLineEdit* box, bool active)
{
    QPalette p = box->palette();
    // Background and text colours come from the settings' active and inactive edit colours.
    p.setColor(QPalette::Base, settingColor(active ? gActiveEditColor : gDeActiveEditColor));
    p.setColor(QPalette::Text, settingColor(active ? gActiveTextColor : gDeActiveTextColor));
    box->setPalette(p);
}

void frmFtr::zUpdateArmor()
{
    Fighter& f = *FTR;
    // Points left to place, computed once and used for the label and every location's limit.
    const int remaining = armorRemaining(f);
    LArmorTonnage->setText(ftrNumText(f.ArmorTonnage));
    LArmorPoints->setText(QString::number(f.ArmorPoints));
    LArmorAllocated->setText(QString::number(f.ArmorAllocated));
    LArmorRemaining->setText(QString::number(remaining));

    std::array<int, kArmorLocations> current{};
    for (int code = 0; code < kArmorLocations; ++code)
        current[code] = scrlArmorLoc[code]->value();
    // Locations are read from the spinners, and only those given a limit get a new maximum, in
    // this order.
    const auto limits = armorUpperLimits(current, remaining);
    for (int code : {0, 3, 5, 4, 2, 1})
        if (limits[code])
            scrlArmorLoc[code]->setMaximum(*limits[code]);
    // A non-conventional fighter replaces the plain allocated count with armorAllocatedText.
    if (!f.isConventional())
        LArmorAllocated->setText(armorAllocatedText(f));
}

// ---------------------------------------------------------------- General page

void frmFtr::TName_Change()
{
    if (loading())
        return;
    // The title shows the typed name at once; SetName stores it and the design becomes unsaved.
    setWindowTitle(TName->text());
    FTR->SetName(TName->text());
    zSetSaved(false);
}

void frmFtr::scrlTonnage_Change()
{
    if (loading())
        return;
    FTR->SetTonnage(static_cast<int16_t>(scrlTonnage->value()));
    // A changed tonnage can push the engine rating out of range, so the thrust is corrected before
    // the labels are redrawn.
    zCorrectEngineRating();
    zUpdateTonnageLists();
}

void frmFtr::scrlThrust_Change()
{
    if (loading())
        return;
    FTR->SetCruiseSpeed(static_cast<int16_t>(scrlThrust->value()));
    // The rating is recalculated before zCorrectEngineRating reads it.
    FTR->CalcEngineRating();
    zCorrectEngineRating();
    LOThrust->setText(QString::number(FTR->FlankSpeed));
    zUpdateTonnageLists();
}

// Keeps the engine rating within 5 to 400 by stepping the thrust spinner one
// step; the thrust handler runs again and repeats the test.
void frmFtr::zCorrectEngineRating()
{
    // thrustCorrection gives 0 while the rating is in range; a step moves the spinner, whose
    // handler reruns this test until it passes.
    if (const int step = thrustCorrection(FTR->EngineRating))
        scrlThrust->setValue(scrlThrust->value() + step);
}

void frmFtr::cmboEngType_Click()
{
    // Index -1 after fillList means no choice yet and is skipped.
    if (loading() || cmboEngType->currentIndex() < 0)
        return;
    FTR->SetEngineType(engineTypeOfIndex(FTR->FighterType, cmboEngType->currentIndex()));
    FTR->CalcEngineTonnage();
    zUpdateTonnageLists();
}

void frmFtr::scrlFuel_Change()
{
    // The label follows the spinner even while loading, so an opened fighter shows its fuel.
    LFuelTonnage->setText(QString::number(scrlFuel->value()));
    if (loading())
        return;
    FTR->SetFuelTonnage(static_cast<int16_t>(scrlFuel->value()));
    zUpdateTonnageLists();
}

void frmFtr::CBoxVTOLJets_Click()
{
    if (loading())
        return;
    FTR->SetVTOLJets(checkValue(CBoxVTOLJets));
    zUpdateTonnageLists();
}

// No loading guard: opening a fighter with a targeting computer sets its
// status and location again and recomputes its weight from the items.
void frmFtr::CBoxTC_Click()
{
    // The location is passed only when the box is checked; unchecking just hides the location
    // list.
    const int16_t v = checkValue(CBoxTC);
    FTR->SetTCStatus(v);
    if (v == 1) {
        cmboTCLocation->setVisible(true);
        FTR->SetTCLocation(static_cast<int16_t>(cmboTCLocation->currentIndex()));
    } else {
        cmboTCLocation->setVisible(false);
    }
    // The computer may have pushed an item out of slot 0 of its location.
    zUpdateWeapons();
}

void frmFtr::cmboTCLocation_Click()
{
    if (loading() || cmboTCLocation->currentIndex() < 0)
        return;
    // Index -1 and loading both return before the fighter is touched.
    FTR->SetTCLocation(static_cast<int16_t>(cmboTCLocation->currentIndex()));
    // A changed design, and an item in slot 0 of the new place is now
    // unallocated: both show.
    zUpdateWeapons();
}

void frmFtr::TTonnage_LostFocus()
{
    // The typed tonnage is corrected against the spinner's maximum; a correction beeps, and the
    // spinner then takes the value, running its handler.
    const TextCorrection c = correctTonnageText(TTonnage->text(), static_cast<int16_t>(scrlTonnage->maximum()));
    TTonnage->setText(c.text);
    if (c.beep)
        prompt().beep();
    scrlTonnage->setValue(textValue(c.text));
}

void frmFtr::TThrust_LostFocus()
{
    // Same for thrust, corrected with its own rules.
    const TextCorrection c = correctThrustText(TThrust->text());
    TThrust->setText(c.text);
    if (c.beep)
        prompt().beep();
    scrlThrust->setValue(textValue(c.text));
}

// ---------------------------------------------------------------- omni

void frmFtr::CBoxBaseOmniLock_Click()
{
    // Only checking the box acts; unchecking, including the reset below, returns here.
    if (loading() || !CBoxBaseOmniLock->isChecked())
        return;
    bool locked = false;
    // A refusal shows its message; otherwise LockOmniBase gets the remaining armor points and the
    // typed name, and an error counts as not locked.
    if (const auto refused = extraLockRefusal(*FTR)) {
        showRefusal(*refused);
    } else {
        try {
            locked = FTR->LockOmniBase(ck16(armorRemaining(*FTR)), TName->text());
        } catch (const std::exception& e) {
            zHandleError(QStringLiteral("CBoxBaseOmniLock_Click"), fighterErrorInfo(e));
        }
    }
    if (!locked) {
        // The box is unchecked again when locking failed.
        CBoxBaseOmniLock->setChecked(false);
        return;
    }
    // After the lock the window moves to Primary, which runs cmboOmniConfig_Click.
    cmboOmniConfig->setCurrentIndex(1);
}

void frmFtr::cmboOmniConfig_Click()
{
    if (loading())
        return;
    const int i = cmboOmniConfig->currentIndex();
    // Base (0) is refused with a beep once locked, and the list goes to Primary, which reruns this
    // handler with 1; an unlocked base changes nothing here.
    if (i == 0) {
        if (FTR->OmniBaseLocked == kTrue) {
            prompt().beep();
            cmboOmniConfig->setCurrentIndex(1);
        }
        return;
    }
    if (i < 0)
        return;
    // A failed switch is reported and leaves the window unredrawn.
    try {
        FTR->ChangeOmniConfig(static_cast<int16_t>(i));
    } catch (const std::exception& e) {
        zHandleError(QStringLiteral("cmboOmniConfig_Click"), fighterErrorInfo(e));
        return;
    }
    zUpdateWeapons();
    zUpdateTonnageLists();
}

void frmFtr::setLoading(bool on)
{
    // While on, the handlers return early; the fuel and heat sink handlers only update their
    // labels.
    wLoading = on ? kTrue : kFalse;
}

void frmFtr::setFuelSpinner(int16_t tons)
{
    scrlFuel->setValue(tons);
}

void frmFtr::setHeatSinkSpinner(int16_t count)
{
    scrlHS->setValue(count);
}

// The configuration's own targeting computer, shown without passing it back
// to the fighter.
void frmFtr::showTargetingComputer(int16_t checked, int16_t location)
{
    // Blocked, so CBoxTC_Click (no loading guard) and the location handler do not pass these
    // values to the fighter.
    const QSignalBlocker blockBox(CBoxTC);
    const QSignalBlocker blockList(cmboTCLocation);
    CBoxTC->setChecked(checked == 1);
    if (location >= 0 && location < cmboTCLocation->count())
        cmboTCLocation->setCurrentIndex(location);
    cmboTCLocation->setVisible(checked == 1);
}

// The base values become read-only once the base is locked; the configuration list opens.
void frmFtr::disableOmniControls(bool baseHasTC)
{
    TName->setReadOnly(true);
    TTonnage->setReadOnly(true);
    scrlTonnage->setEnabled(false);
    TThrust->setReadOnly(true);
    scrlThrust->setEnabled(false);
    cmboEngType->setEnabled(false);
    LOmniConfigDesc->setEnabled(true);
    cmboOmniConfig->setEnabled(true);
    // Each configuration's fuel and heat sinks may rise above the base's,
    // never fall below them.
    scrlFuel->setMinimum(scrlFuel->value());
    // The computer controls are frozen only when the base carries a computer itself.
    if (baseHasTC) {
        cmboTCLocation->setEnabled(false);
        CBoxTC->setEnabled(false);
    }
    CBoxDHS->setEnabled(false);
    scrlArmorTonnage->setEnabled(false);
    scrlHS->setMinimum(scrlHS->value());
    cmboArmorType->setEnabled(false);
    CBoxBaseOmniLock->setEnabled(false);
    for (int code = 0; code < kArmorLocations; ++code) {
        scrlArmorLoc[code]->setEnabled(false);
        TArmorLoc[code]->setEnabled(false);
    }
}

// ---------------------------------------------------------------- Heat and Armor page

void frmFtr::scrlHS_Change()
{
    // The label follows the spinner even while loading.
    LHS->setText(QString::number(scrlHS->value()));
    if (loading())
        return;
    FTR->SetHeatSinks(static_cast<int16_t>(scrlHS->value()));
    zUpdateTonnageLists();
}

void frmFtr::CBoxDHS_Click()
{
    if (loading())
        return;
    FTR->SetHeatSinkType(checkValue(CBoxDHS));
    // The type is stored with the fighter and priced: a change to save.
    zSetSaved(false);
}

void frmFtr::scrlArmorTonnage_Change()
{
    if (loading())
        return;
    // Half-ton steps: a spinner value of 7 stores 3.5 tons.
    const double tons = scrlArmorTonnage->value() / 2.0;
    LArmorTonnage->setText(ftrNumText(tons));
    FTR->SetArmorTonnage(tons);
    zUpdateArmor();
    zUpdateTonnageLists();
}

void frmFtr::cmboArmorType_Click()
{
    if (loading() || cmboArmorType->currentIndex() < 0)
        return;
    FTR->SetArmorType(static_cast<int16_t>(cmboArmorType->currentIndex()));
    zUpdateArmor();
    // Ferro-aluminum armor frees the first two slots of each wing; the items
    // it pushed out show as unallocated at once.
    zUpdateWeapons();
}

void frmFtr::scrlArmorLoc_Change(int code)
{
    if (loading())
        return;
    // The value is stored first, for the mirrored wing too.
    FTR->SetArmorLoc(static_cast<int16_t>(code), static_cast<int16_t>(scrlArmorLoc[code]->value()));
    // Moving one wing moves the other: wSyncingArmor is set, the other spinner's handler stores
    // its value and returns, and the first call redraws once.
    if (const int other = mirroredWing(code); other >= 0) {
        if (wSyncingArmor)
            return; // the mirrored wing: stored, nothing redrawn
        wSyncingArmor = true;
        scrlArmorLoc[other]->setValue(scrlArmorLoc[code]->value());
        wSyncingArmor = false;
    }
    zUpdateArmor();
    zSetSaved(false);
}

void frmFtr::setActiveArmorLoc(int code)
{
    LActiveArmorLoc->setText(zFighterLocName(static_cast<int16_t>(code)));
}

void frmFtr::TArmorLoc_GotFocus(int code)
{
    setEditColors(TArmorLoc[code], true);
    setActiveArmorLoc(code);
}

void frmFtr::TArmorLoc_LostFocus(int code)
{
    fighterui::UpDown* spin = scrlArmorLoc[code];
    // The typed text is corrected against the spinner's range; a correction beeps.
    const TextCorrection c = zCheckTextBox(TArmorLoc[code]->text(), spin->minimum(), spin->maximum(), false);
    TArmorLoc[code]->setText(c.text);
    if (c.beep)
        prompt().beep();
    const int v = textValue(c.text);
    // A wing value goes to both wing spinners (codes 2 and 1); any other location to its own.
    if (mirroredWing(code) >= 0) {
        scrlArmorLoc[2]->setValue(v);
        scrlArmorLoc[1]->setValue(v);
    } else {
        spin->setValue(v);
    }
    // The box returns to the inactive colours once its value is taken.
    setEditColors(TArmorLoc[code], false);
}

bool frmFtr::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type t = event->type();
    // Other events pass through untouched.
    if (t != QEvent::FocusIn && t != QEvent::FocusOut && t != QEvent::MouseButtonRelease)
        return QWidget::eventFilter(watched, event);
    for (int code = 0; code < kArmorLocations; ++code) {
        if (watched != TArmorLoc[code])
            continue;
        if (t == QEvent::FocusIn) {
            TArmorLoc_GotFocus(code);
        } else if (t == QEvent::FocusOut) {
            TArmorLoc_LostFocus(code);
        } else {
            // A click in the box takes what was typed, then names the place.
            TArmorLoc_LostFocus(code);
            setActiveArmorLoc(code);
        }
        // The event is passed on, so the box still gets its focus and click.
        return QWidget::eventFilter(watched, event);
    }
    auto* box = qobject_cast<QLineEdit*>(watched);
    // The name box only changes colour; tonnage and thrust commit their typed value when focus
    // leaves.
    if (box && (box == TName || box == TTonnage || box == TThrust)) {
        if (t == QEvent::FocusIn) {
            setEditColors(box, true);
        } else if (t == QEvent::FocusOut) {
            if (box == TTonnage)
                TTonnage_LostFocus();
            else if (box == TThrust)
                TThrust_LostFocus();
            setEditColors(box, false);
        }
    }
    return QWidget::eventFilter(watched, event);
}

// ---------------------------------------------------------------- Equipment page

void frmFtr::zRefreshWeaponsAvail()
{
    // Drawing paused while the tree is rebuilt; a hidden category gets no node.
    tvAvailEQ->setUpdatesEnabled(false);
    tvAvailEQ->clear();
    const QStringList names = categoryNodeNames();
    std::array<QTreeWidgetItem*, 5> categories{};
    std::array<bool, 5> show{};
    for (size_t c = 0; c < categories.size(); ++c) {
        show[c] = CBoxShowEQ[c]->isChecked();
        if (show[c])
            categories[c] = new QTreeWidgetItem(tvAvailEQ, QStringList{names[static_cast<int>(c)]});
    }
    // Capped at INT16_MAX, since weapon indices are int16_t.
    const auto count = static_cast<int16_t>(std::min<size_t>(gWeapons.size(), INT16_MAX));
    zStartMainProgress(count, QStringLiteral("Refreshing weapon list..."));
    for (int16_t i = 0; i < count; ++i) {
        const WeaponRec& w = gWeapons[static_cast<size_t>(i)];
        // The category show flags go to offeredToFighter with the technology base and level; the
        // node hangs under the category of the weapon's type.
        if (offeredToFighter(w, FTR->TechBase, FTR->TechLevel, show)) {
            auto* node = new QTreeWidgetItem(categories[static_cast<size_t>(w.WpnType)], QStringList{w.Name});
            node->setData(0, KeyRole, availKey(i));
        }
        zStepMainProgress(static_cast<int16_t>(i + 1));
    }
    for (QTreeWidgetItem* c : categories)
        if (c)
            c->sortChildren(0, Qt::AscendingOrder);
    zEndMainProgress();
    tvAvailEQ->collapseAll();
    tvAvailEQ->setUpdatesEnabled(true);
}

void frmFtr::showSelectedWeapons(const std::vector<SelectedLocationNode>& tree)
{
    // Rebuilt from scratch; only item nodes carry a key, location nodes none.
    tvSelEQ->clear();
    for (const SelectedLocationNode& loc : tree) {
        auto* node = new QTreeWidgetItem(tvSelEQ, QStringList{loc.text});
        for (const SelectedItemNode& item : loc.items) {
            auto* child = new QTreeWidgetItem(node, QStringList{item.text});
            child->setData(0, KeyRole, item.key);
        }
    }
}

void frmFtr::zUpdateWeapons()
{
    // The fighter builds the tree and calls showSelectedWeapons back; the tree opens fully when
    // the expand setting is on.
    FTR->UpdateSelectedWeapons();
    zUpdateTonnageLists();
    if (gExpandSel != 0)
        zExpandSelected();
}

void frmFtr::zExpandSelected()
{
    tvSelEQ->expandAll();
}

void frmFtr::PButCollapseAvail_Click()
{
    tvAvailEQ->collapseAll();
}

namespace {
// The key of the tree's selected node; empty with no selection or for a
// node without a key.
std::optional<QString> selectedKey(const QTreeWidget* tree)
{
    const QList<QTreeWidgetItem*> sel = tree->selectedItems();
    if (sel.isEmpty())
        return std::nullopt;
    return sel.first()->data(0, KeyRole).toString();
}
} // namespace

void frmFtr::zAddWeapon()
{
    const auto key = selectedKey(tvAvailEQ);
    if (!key)
        return;
    // A key that does not parse beeps and adds nothing.
    const auto w = parseAvailKey(*key);
    if (!w) {
        prompt().beep();
        return;
    }
    try {
        // A refused add returns false and leaves the window as it was.
        if (FTR->AddWeapon(*w))
            zUpdateWeapons();
    } catch (const std::exception&) {
        // passed over, as a failed add always has been
    }
}

void frmFtr::zRemoveWeapon()
{
    const auto key = selectedKey(tvSelEQ);
    if (!key)
        return;
    // The key gives the weapon and copy pair; a key that does not parse does nothing.
    const auto item = parseSelectedKey(*key);
    if (!item)
        return;
    try {
        // removeRefusal is asked first; a refusal shows its message and nothing is removed.
        if (const auto refused = removeRefusal(*FTR, item->first, item->second)) {
            showRefusal(*refused);
            return;
        }
        FTR->RemoveWeapon(item->first, item->second);
        zUpdateWeapons();
    } catch (const std::exception& e) {
        zHandleError(QStringLiteral("zRemoveWeapon"), fighterErrorInfo(e));
    }
}

void frmFtr::zClearWeapons()
{
    // Clears without asking; base items stay on non-Base omni configurations.
    FTR->ClearWeapons();
    zUpdateWeapons();
}

void frmFtr::CBoxShowEQ_Click()
{
    // A click during the rebuild is ignored, and the boxes are disabled until it ends.
    if (refreshingAvail_)
        return;
    refreshingAvail_ = true;
    for (QCheckBox* box : CBoxShowEQ)
        box->setEnabled(false);
    zRefreshWeaponsAvail();
    for (QCheckBox* box : CBoxShowEQ)
        box->setEnabled(true);
    refreshingAvail_ = false;
}

void frmFtr::tvAvailEQ_DblClick()
{
    const auto key = selectedKey(tvAvailEQ);
    if (!key)
        return;
    const auto w = parseAvailKey(*key);
    // A key that does not parse, or an unknown weapon, opens nothing.
    if (!w || !validWeapon(*w))
        return;
    // One shared data dialog, filled for the weapon and shown modally.
    frmWData& data = frmWData::instance();
    data.zGetWpnData(*w);
    data.exec();
}

void frmFtr::PButAllocatedEQ_Click()
{
    // No top-level node means no live item of a known weapon, so there is nothing to allocate.
    if (tvSelEQ->topLevelItemCount() == 0) {
        prompt().message(UserPrompt::Icon::Information, QStringLiteral("No equipment"),
                         QStringLiteral("You have no equipment to allocated."));
        return;
    }
    {
        // The dialog works on this window's fighter; a load error is reported and nothing is
        // refreshed.
        frmFEQ dlg(this);
        dlg.FTR = FTR;
        try {
            dlg.zReloadData();
        } catch (const std::exception& e) {
            zHandleError(QStringLiteral("PButAllocatedEQ_Click"), fighterErrorInfo(e));
            return;
        }
        // The dialog is destroyed at the end of this block, before the tree is redrawn.
        if (feqRunner())
            feqRunner()(dlg);
        else
            dlg.exec();
    }
    // Done or Cancel: the tree shows the fighter's locations, and the design
    // counts as changed either way.
    zUpdateWeapons();
}

// ---------------------------------------------------------------- footer

bool frmFtr::zValidateSave()
{
    // Spaces are cut from both ends; changing the box's text runs TName_Change.
    const QString trimmed = ftrTrimBlanks(TName->text());
    if (trimmed != TName->text())
        TName->setText(trimmed);
    const QString name = TName->text();
    // An empty name is not stored on the fighter but still goes to saveRefusal.
    if (!name.isEmpty())
        FTR->Name = name;
    if (const auto refused = saveRefusal(*FTR, name)) {
        showRefusal(*refused);
        return false;
    }
    return true;
}

void frmFtr::PButSave_Click()
{
    if (!zValidateSave())
        return;
    // The window counts as saved only when zSaveFighter succeeds.
    if (zSaveFighter(*FTR))
        zSetSaved(true);
}

void frmFtr::setPrintRoutine(PrintRoutine routine)
{
    // Shared by all windows, as are the cost and allocation runners.
    printRoutine() = std::move(routine);
}

void frmFtr::setCostShower(CostShower shower)
{
    costShower() = std::move(shower);
}

void frmFtr::setFEQRunner(FEQRunner runner)
{
    feqRunner() = std::move(runner);
}

void frmFtr::PButPrint_Click()
{
    // Printing needs a saved design with every item allocated; without a routine nothing happens.
    if (wSaved == kFalse) {
        prompt().message(UserPrompt::Icon::Information, QStringLiteral("Save fighter"),
                         QStringLiteral("Please save this fighter before printing."));
        return;
    }
    if (FTR->WcUnallocatedWeapons() > 0) {
        prompt().message(UserPrompt::Icon::Information, QStringLiteral("Unallocated equipment"),
                         QStringLiteral("There are weapons and equipment that are not yet allocated. Please allocate "
                                        "these before printing."));
        return;
    }
    if (printRoutine())
        printRoutine()(*FTR, this);
}

namespace {

void fillCost(frmCost& dlg, const FighterCostReport& r)
{
    for (size_t k = 0; k < r.bars.size(); ++k) {
        // Bar 0 uses the panel's existing shape; each later bar loads a new one first.
        if (k > 0)
            dlg.SSPanel1->loadShape();
        const DamageBar& b = r.bars[k];
        dlg.SSPanel1->placeShape(static_cast<int>(k), QRect(b.left, b.top, b.width, b.height), settingColor(b.color));
    }
    dlg.lDamVhl->setText(r.damagePerTonUnit);
    dlg.lDamWeap->setText(r.damagePerTonWeapons);
    auto rows = [](QTreeWidget* list, const std::vector<CostRow>& rs) {
        for (const CostRow& row : rs)
            frmCost::addRow(list, row.text, row.priceText());
    };
    rows(dlg.lvParts, r.parts);
    rows(dlg.lvWeapons, r.weapons);
    rows(dlg.lvAmmo, r.ammo);
    dlg.lPartsSubtotal->setText(r.partsSubtotal);
    dlg.lWeapSubtotal->setText(r.weapSubtotal);
    dlg.lAmmoSubtotal->setText(r.ammoSubtotal);
    dlg.lVhlMultiplier->setText(r.multiplier);
    dlg.lTotalCost->setText(r.totalCost);
    dlg.Label26->setText(r.costCaption);
    dlg.Label15->setText(r.damagePerTonCaption);
    dlg.Label16->setVisible(r.combatValueVisible);
    dlg.lCV->setVisible(r.combatValueVisible);
}

} // namespace

void frmFtr::PButCost_Click()
{
    // The busy cursor is restored on both paths before any dialog shows.
    zMouseBusy();
    FighterCostReport report;
    try {
        report = zFighterCostReport(*FTR);
    } catch (const std::exception& e) {
        zMouseNormal();
        zHandleError(QStringLiteral("PButCost_Click"), fighterErrorInfo(e));
        return;
    }
    frmCost dlg(this);
    fillCost(dlg, report);
    zMouseNormal();
    if (costShower())
        costShower()(dlg);
    else
        dlg.exec();
}

bool frmFtr::Form_QueryUnload()
{
    // true lets the window close. Yes saves and closes only if validation and saving succeed; No
    // closes without saving; Cancel or any other answer keeps it open.
    if (wSaved != kFalse)
        return true;
    switch (prompt().message(UserPrompt::Icon::Question, QStringLiteral("Save?"),
                             QStringLiteral("This fighter is not yet saved, would you like to save it?"),
                             UserPrompt::Buttons::YesNoCancel)) {
    case UserPrompt::Answer::Yes:
        if (!zValidateSave() || !zSaveFighter(*FTR))
            return false;
        zSetSaved(true);
        return true;
    case UserPrompt::Answer::No:
        return true;
    default:
        return false;
    }
}

void frmFtr::closeEvent(QCloseEvent* event)
{
    // A window without a fighter closes without asking.
    if (!FTR || Form_QueryUnload())
        event->accept();
    else
        event->ignore();
}

} // namespace korvath
