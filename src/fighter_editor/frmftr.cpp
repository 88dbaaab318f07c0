// The fighter editor window's set-up: the pages and the footer built, the
// handlers connected, and the roads of a new and of an opened fighter.
#include "fighter_editor/frmftr.h"
#include "fighter_editor/frmftr_shared.h"

#include "fighter_editor/drawings.h"
#include "fighter_editor/updown.h"
#include "fighter/editorrules.h"
#include "fighter/ftrtext.h"
#include "database/database.h"
#include "core/errorreport.h"
#include "core/names.h"
#include "core/numbertext.h"
#include "core/numeric.h"
#include "core/ui/recordtextbox.h"
#include "core/ui/typeahead.h"
#include "core/ui/widgetutil.h"
#include "core/ui/windowregistry.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <cmath>

namespace korvath {

using namespace ftredit;
using namespace ftrform;

namespace {

// Section headings are bold, underlined and 10% larger than the label's font.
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

QLabel* valueLabel(const QString& text = QStringLiteral("0"))
{
    auto* l = new QLabel(text);
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Wide enough for "000.00", so the value column does not jump as numbers change length.
    l->setMinimumWidth(l->fontMetrics().horizontalAdvance(QStringLiteral("000.00")));
    return l;
}

QLineEdit* numberBox(const QString& text)
{
    auto* box = new QLineEdit(text);
    box->setAlignment(Qt::AlignRight);
    // Room for five digits plus 12 pixels for the frame.
    box->setMaximumWidth(box->fontMetrics().horizontalAdvance(QStringLiteral("00000")) + 12);
    return box;
}

// Fills a list without raising its change signal, leaving nothing selected,
// as a list filled in code is before an entry is chosen.
void fillList(QComboBox* list, const QStringList& entries)
{
    const QSignalBlocker block(list);
    list->clear();
    list->addItems(entries);
    // The blocker ends when this returns, so an index the caller sets afterwards does reach the
    // connected handler.
    list->setCurrentIndex(-1);
}

// A spinner bound to its box, side by side.
QWidget* boxWithSpinner(QLineEdit* box, fighterui::UpDown* spin)
{
    auto* w = new QWidget;
    auto* h = new QHBoxLayout(w);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(0);
    h->addWidget(box);
    h->addWidget(spin);
    h->addStretch();
    // Binds the spinner to the box beside it.
    spin->setBuddy(box);
    return w;
}

} // namespace

frmFtr::frmFtr(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("frmFtr"));
    fighterui::loadFighterDrawings();
    // Closing deletes the window, and its destructor then releases the fighter.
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
    // The window takes its contents' size and cannot be resized; showing or hiding controls later
    // resizes it.
    lay->setSizeConstraint(QLayout::SetFixedSize);

    Timer1 = new QTimer(this);
    // Every 500 ms the timer runs Timer1_Timer for as long as the window lives.
    Timer1->setInterval(500);
    Timer1->start();

    // The handlers need every page's widgets, so they are connected after the pages are built.
    // They are also connected before zSetupBasics, so the indexes and values set there reach them.
    connectHandlers();
    // Close, Save and the other buttons act the moment their letter is typed:
    // keys typed right after it go where the button's action leaves the
    // focus (its question, say), not into the box that had it before.
    buttonsActOnTheirLetterAtOnce(this);
    // A name typed as soon as the window opens goes into the Name box.
    TName->setFocus();
}

bool frmFtr::focusNextPrevChild(bool next)
{
    // Only when the focus really moved is the box it entered selected.
    const bool moved = QWidget::focusNextPrevChild(next);
    if (moved)
        selectBoxEnteredByTab(this);
    return moved;
}

frmFtr::~frmFtr()
{
    // The unit's pointer back to this window is cleared before release, so it never points at a
    // deleted window.
    if (FTR) {
        FTR->frm = nullptr;
        zReleaseEditorUnit(FTR);
    }
}

void frmFtr::setFighter(std::unique_ptr<Fighter> ftr)
{
    // The old unit is detached and released while owned_ still keeps it alive; the assignment
    // below destroys it.
    if (FTR) {
        FTR->frm = nullptr;
        zReleaseEditorUnit(FTR);
    }
    owned_ = std::move(ftr);
    // FTR is a plain view of owned_; a null unit leaves the window with no fighter.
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
    int r = 0;
    left->addWidget(heading(QStringLiteral("Name/Tonnage Data:")), r++, 0, 1, 3);
    TName = new QLineEdit;
    // The record keeps 50 characters of a name; longer ones would be cut
    // without a word when the design is stored.
    TName->setMaxLength(kFighterNameChars);
    // Nor may it hold a character the record's code page has none for: it
    // would be stored as "?" while the box still showed it.
    zAcceptStorableTextOnly(TName);
    TName->setMinimumWidth(TName->fontMetrics().horizontalAdvance(QLatin1Char('M')) * 14);
    left->addWidget(new QLabel(QStringLiteral("Name:")), r, 0);
    left->addWidget(TName, r++, 1, 1, 2);
    TTonnage = numberBox(QStringLiteral("5"));
    scrlTonnage = new fighterui::UpDown;
    // The maximum of 100 is only a start; zSetupBasics sets the real one from the fighter type.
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
    // The omni controls start hidden and disabled; zSetupBasics makes them visible only for a Clan
    // omni fighter.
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
    // The overthrust label starts at "2" beside the starting thrust shown as "1".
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
    // The spinner steps the fuel; the label beside it shows the tonnage.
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
    // zSetupBasics shows these again by case. Power amplifiers and VTOL jets are shown for a
    // conventional fighter and the targeting computer for a Clan one. The computer's location list
    // appears in zFillFromFighter only when HasTC is set.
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
        zShowWholeTexts(t);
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
    // Row and column pairs per caption. For example, Ammunition, the fifth, goes to row 2, column
    // 0, under Ballistic.
    const int place[5][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}, {2, 0}};
    for (int i = 0; i < 5; ++i) {
        CBoxShowEQ[i] = new QCheckBox(captions[i]);
        // All categories start shown.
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
    // Shown by zSetupBasics only when TechLevel is above 1.
    CBoxDHS->setVisible(false);
    left->addWidget(CBoxDHS, r++, 0, 1, 3);
    left->setRowMinimumHeight(r++, 8);
    left->addWidget(heading(QStringLiteral("Armor Data:")), r++, 0, 1, 3);
    LArmorTonnage = valueLabel();
    scrlArmorTonnage = new fighterui::UpDown;
    // The spinner counts half tons. zFillFromFighter sets it to ArmorTonnage times 2, so 3.5 tons
    // shows as 7.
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
    // 2520 by 3150 twips at 1/12 gives a picture 210 by 262 pixels; the integer division drops the
    // half pixel.
    const QSize picSize(2520 / 12, 3150 / 12);
    picArmor->setFixedSize(picSize);
    picArmor->setPixmap(outline.scaled(picSize, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    // Places in twips, indexed by location code. For example, code 1 at (360, 1560) lands at pixel
    // (30, 130).
    const int places[6][2] = {{960, 240}, {360, 1560}, {1560, 1560}, {960, 1920}, {1080, 960}, {1080, 2520}};
    for (int code = 0; code < kArmorLocations; ++code) {
        auto* box = new QLineEdit(QStringLiteral("0"), picArmor);
        box->setAlignment(Qt::AlignRight);
        box->setAccessibleName(zFighterLocName(static_cast<int16_t>(code)));
        box->setToolTip(zFighterLocName(static_cast<int16_t>(code)));
        // The box for code 0 is 35 pixels wide, and the others are 38.
        const int w = (code == 0 ? 420 : 465) / 12;
        box->setGeometry(places[code][0] / 12, places[code][1] / 12, w, box->sizeHint().height());
        auto* spin = new fighterui::UpDown(picArmor);
        // The range 0 to 10 is a start; zSetupBasics raises the cockpit's minimum, and
        // zFillFromFighter sets each maximum.
        spin->setRange(0, 10);
        spin->setBuddy(box);
        // The spinner sits right after its box.
        spin->move(places[code][0] / 12 + w, places[code][1] / 12);
        // Both arrays are indexed by location code, which connectHandlers and zFillFromFighter
        // rely on.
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
    // Print works only when a print routine exists; otherwise the button stays disabled.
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
    connect(SSTab1, &QTabWidget::currentChanged, this, [this] { LActiveArmorLoc->setText(QStringLiteral("<none>")); });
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
    for (QCheckBox* box : CBoxShowEQ)
        connect(box, &QCheckBox::clicked, this, [this] { CBoxShowEQ_Click(); });
    connect(tvAvailEQ, &QTreeWidget::itemDoubleClicked, this, [this] { tvAvailEQ_DblClick(); });

    connect(scrlHS, &fighterui::UpDown::valueChanged, this, [this] { scrlHS_Change(); });
    connect(CBoxDHS, &QCheckBox::toggled, this, [this] { CBoxDHS_Click(); });
    connect(scrlArmorTonnage, &fighterui::UpDown::valueChanged, this, [this] { scrlArmorTonnage_Change(); });
    connect(cmboArmorType, &QComboBox::currentIndexChanged, this, [this] { cmboArmorType_Click(); });
    for (int code = 0; code < kArmorLocations; ++code) {
        connect(scrlArmorLoc[code], &fighterui::UpDown::valueChanged, this, [this, code] { scrlArmorLoc_Change(code); });
        // An up click also recolours the location's box; a down click only makes the location
        // active.
        connect(scrlArmorLoc[code], &fighterui::UpDown::upClicked, this, [this, code] {
            setEditColors(TArmorLoc[code], true);
            setActiveArmorLoc(code);
        });
        connect(scrlArmorLoc[code], &fighterui::UpDown::downClicked, this, [this, code] { setActiveArmorLoc(code); });
        // The window's eventFilter sees this box's events.
        TArmorLoc[code]->installEventFilter(this);
    }
    for (QLineEdit* box : {TName, TTonnage, TThrust})
        box->installEventFilter(this);
}

void frmFtr::zSetupBasics()
{
    const int16_t type = FTR->FighterType;
    const bool conventional = FTR->isConventional();

    fillList(cmboTCLocation, tcLocationNames());
    // Index 3 is the default location. With the fillList blocker gone, this reaches
    // cmboTCLocation_Click.
    cmboTCLocation->setCurrentIndex(3);
    fillList(cmboOmniConfig, omniConfigNames());
    cmboOmniConfig->setCurrentIndex(0);
    fillList(cmboArmorType, armorTypeNames(FTR->TechLevel));
    // Every location starts at 0 before the type-specific minimum below.
    for (fighterui::UpDown* spin : scrlArmorLoc)
        spin->setValue(0);

    if (!conventional) {
        // The cockpit's 10 free points: the spinner cannot go below them.
        scrlArmorLoc[4]->setMinimum(kCockpitFreePoints);
        scrlArmorLoc[4]->setValue(kCockpitFreePoints);
        // A new design's heat sinks reset to the minimum; an opened one keeps its count, which
        // zFillFromFighter writes later.
        if (!loading())
            FTR->HeatSinks = kMinHeatSinks;
    } else {
        CBoxVTOLJets->setVisible(true);
        LVTOLJetTonnage->setVisible(true);
        // A conventional fighter has no heat sink spinner, and zFillFromFighter skips it for such
        // a fighter.
        scrlHS->setVisible(false);
        LCockpitDesc->setText(QStringLiteral("Controls"));
        LPowerAmpDesc->setVisible(true);
        LPowerAmpTonnage->setVisible(true);
        LWeaponHeatDesc->setText(QStringLiteral("Energy Weapon Heat"));
    }
    // The tonnage maximum depends on the fighter type.
    scrlTonnage->setMaximum(maxTonnage(type));
    // The engine list depends on type and tech level; its index is set after the tech-base checks.
    fillList(cmboEngType, engineTypeNames(type, FTR->TechLevel));

    if (FTR->TechLevel > 1) {
        CBoxDHS->setVisible(true);
        LArmorTypeDesc->setVisible(true);
        cmboArmorType->setVisible(true);
        cmboArmorType->setCurrentIndex(0);
    }
    // TechBase 0 is shown as Inner Sphere, and any other value as Clan.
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
    // Choosing the first engine raises cmboEngType_Click, because the fillList blocker has ended.
    cmboEngType->setCurrentIndex(0);
    LTechLevel->setText(QString::number(FTR->TechLevel));
    LFighterType->setText(fighterTypeText(type));
    // The thrust is reset here; each road sets the fighter's own thrust afterwards.
    scrlThrust->setValue(kMinThrust);

    // Defaults apply only to a new design. A failure is reported under the name "zSetupBasics",
    // and the refreshes below still run.
    if (!loading()) {
        try {
            applySetupDefaults(*FTR);
        } catch (const std::exception& e) {
            zHandleError(QStringLiteral("zSetupBasics"), fighterErrorInfo(e));
        }
    }
    zRefreshWeaponsAvail();
    zUpdateTonnageLists();
}

void frmFtr::zStartNewFighter()
{
    // Loading is cleared first, so zSetupBasics applies the new-design defaults and resets the
    // heat sinks.
    wLoading = kFalse;
    SSTab1->setCurrentIndex(0);
    zSetupBasics();
    // The spinners show the new design's own tonnage and thrust, and its
    // engine is rated for the thrust shown (stepped into 5 to 400), so a new
    // aerospace fighter never starts with the engine of a negative rating.
    TTonnage->setText(QString::number(FTR->Tonnage));
    scrlTonnage->setValue(FTR->Tonnage);
    scrlThrust->setValue(FTR->CruiseSpeed);
    // Called directly rather than left to the spinner's signal, so the engine follows the shown
    // thrust either way.
    scrlThrust_Change();
}

// The road of an opened fighter: the set-up with the loading flag, the
// stored values written into the controls, the refreshes, the omni lock,
// and the window left saved.
void frmFtr::zFillFromFighter()
{
    Fighter& f = *FTR;
    // An item stored at a location this window can neither list nor move
    // (damaged data, or an older database's weapon at the internal location)
    // is shown unallocated, where the user can place it; the log names it.
    // The window then opens changed, so that the user is asked to store the
    // correction instead of meeting it again at every opening.
    const bool corrected = !f.UnallocateMisplacedItems().empty();
    // The window starts on the base: its controls must not pass another
    // configuration's computer, fuel or items into it.
    if (f.isOmni())
        takeBaseWorkingValues(f);
    // Loading is set before the set-up, so it neither resets the heat sinks nor applies new-design
    // defaults over the stored values.
    wLoading = kTrue;
    zSetupBasics();
    SSTab1->setCurrentIndex(0);

    // The window title is the design's name.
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
    LEngineTonnage->setText(zNumberText(f.EngineTonnage));
    // A stored location outside the list leaves the default index 3 that zSetupBasics chose.
    if (f.TCLocation >= 0 && f.TCLocation < cmboTCLocation->count())
        cmboTCLocation->setCurrentIndex(f.TCLocation);
    // Maps the stored engine type to its position in the list for this fighter type.
    cmboEngType->setCurrentIndex(engineIndexOfType(f.FighterType, f.EngineType));
    if (f.HasTC != 0) {
        CBoxTC->setChecked(true);
        // The location list is shown only with a computer.
        cmboTCLocation->setVisible(true);
    } else {
        CBoxTC->setChecked(false);
    }
    CBoxVTOLJets->setChecked(f.HasVTOLJets != 0);
    CBoxDHS->setChecked(f.HeatSinkType != 0);
    // An out-of-range armor type keeps whatever index zSetupBasics left.
    if (f.ArmorType >= 0 && f.ArmorType < cmboArmorType->count())
        cmboArmorType->setCurrentIndex(f.ArmorType);
    // An armor tonnage no spinner can show (not a number, or beyond any
    // range) stops the opening with one report, as in the vehicle editor.
    scrlArmorTonnage->setValue(toInt32(f.ArmorTonnage * 2));
    // Every location first gets its maximum, then its value.
    for (int code : {0, 1, 2, 3, 5, 4})
        scrlArmorLoc[code]->setMaximum(armorLocPoints(f, code));
    for (int code : {0, 1, 2, 3, 5, 4})
        scrlArmorLoc[code]->setValue(armorLocPoints(f, code));

    // The refreshes run only once every control holds its stored value.
    zUpdateWeapons();
    zUpdateArmor();
    zUpdateTonnageLists();

    // Only an omni fighter whose stored flag equals kTrue counts as locked.
    const bool locked = f.isOmni() && f.OmniBaseLocked == kTrue;
    if (f.isOmni()) {
        CBoxBaseOmniLock->setChecked(locked);
        if (locked)
            f.DisableOmniControls();
    }
    // Loading ends before the configuration change below, so cmboOmniConfig_Click no longer sees
    // the window as loading.
    wLoading = kFalse;
    // An omni fighter whose base is not locked stays on its Base
    // configuration, as a new one does; only a locked one opens on Primary.
    if (locked)
        cmboOmniConfig->setCurrentIndex(1);
    // A clean opening leaves the window saved. If even one misplaced item was moved, corrected is
    // true and the window opens unsaved.
    zSetSaved(!corrected);
}

} // namespace korvath
