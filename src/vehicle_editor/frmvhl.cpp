// The vehicle editor window: construction of its pages, the set-up for the
// vehicle's type, tech base and level, the caption, the page change and the
// close question.
#include "frmvhl.h"

#include "silhouettes.h"
#include "updown.h"

#include "vehicle/vehiclerecord.h"

#include "core/names.h"
#include "core/rules.h"
#include "core/settings.h"
#include "core/ui/messageboxprompt.h"
#include "core/ui/recordtextbox.h"
#include "core/ui/typeahead.h"
#include "core/ui/widgetutil.h"
#include "core/ui/windowregistry.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFocusEvent>
#include <QFrame>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QTimer>
#include <QTreeWidget>

namespace korvath {

namespace {

// ---- Control factories: positions and sizes in twips ------------------------

template <class W>
W* place(W* w, const char* name, int left, int top, int width, int height)
{
    // Captions pass no name and keep Qt's empty object name; controls that code looks up get
    // theirs here.
    if (name)
        w->setObjectName(QString::fromLatin1(name));
    w->setGeometry(twipsRect(left, top, width, height));
    return w;
}

// Plain-text label 255 twips high by default, the height of one caption line in this layout.
QLabel* caption(QWidget* parent, const QString& text, int left, int top, int width, int height = 255)
{
    auto* l = place(new QLabel(text, parent), nullptr, left, top, width, height);
    l->setTextFormat(Qt::PlainText);
    return l;
}

// Right-aligned so numbers of different widths line up at their right edge.
QLabel* valueLabel(QWidget* parent, const char* name, const QString& text, int left, int top,
                   int width, int height = 255)
{
    auto* l = place(new QLabel(text, parent), name, left, top, width, height);
    l->setTextFormat(Qt::PlainText);
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return l;
}

QLabel* heading(QWidget* parent, const QString& text, int left, int top, int width)
{
    // 285 twips high to fit the larger 9.75-point bold underlined face.
    auto* l = caption(parent, text, left, top, width, 285);
    QFont f(QStringLiteral("Arial"));
    f.setPointSizeF(9.75);
    f.setBold(true);
    f.setUnderline(true);
    l->setFont(f);
    return l;
}

QLineEdit* textBox(QWidget* parent, const char* name, const QString& text, int left, int top,
                   int width, int height = 285)
{
    auto* b = place(new QLineEdit(text, parent), name, left, top, width, height);
    return b;
}

// The start value is set under a blocker, so no valueChanged handler runs while the window is
// being built; the buddy is the text box the spinner goes with.
UpDown* upDown(QWidget* parent, const char* name, int left, int top, int width, int height,
               int minimum, int maximum, int value, QLineEdit* buddy = nullptr)
{
    auto* s = place(new UpDown(parent), name, left, top, width, height);
    s->setRange(minimum, maximum);
    {
        const QSignalBlocker block(s);
        s->setValue(value);
    }
    s->setBuddy(buddy);
    return s;
}

QCheckBox* checkBox(QWidget* parent, const char* name, const QString& text, int left, int top,
                    int width, int height = 255)
{
    return place(new QCheckBox(text, parent), name, left, top, width, height);
}

QComboBox* dropDown(QWidget* parent, const char* name, int left, int top, int width, int height = 315)
{
    return place(new QComboBox(parent), name, left, top, width, height);
}

QPushButton* button(QWidget* parent, const char* name, const QString& text, int left, int top,
                    int width, int height = 375)
{
    return place(new QPushButton(text, parent), name, left, top, width, height);
}

// Colours are stored as blue << 16 | green << 8 | red; for 0x00FF8000, red is 0x00, green 0x80 and
// blue 0xFF.
QColor colourOf(int32_t bgr)
{
    return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF);
}

} // namespace

// One function-local static shared by every editor window and set through setStoreFunction; while
// it is empty, zQueryUnload's Yes answer cannot save and the window stays open.
frmVhl::StoreFunction& frmVhl::storeSlot()
{
    static StoreFunction f;
    return f;
}

// Shared like the store function; PButPrint is enabled from it only when a window is built, so it
// must be set before windows open.
frmVhl::PrintFunction& frmVhl::printSlot()
{
    static PrintFunction f;
    return f;
}

void frmVhl::setStoreFunction(StoreFunction f) { storeSlot() = std::move(f); }
void frmVhl::setPrintFunction(PrintFunction f) { printSlot() = std::move(f); }

// ---- Form_Load --------------------------------------------------------------------

frmVhl::frmVhl(std::unique_ptr<Vehicle> vehicle, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      vhl(std::move(vehicle)), locale_()
{
    setObjectName(QStringLiteral("frmVhl"));
    // A close that closeEvent accepts also deletes the window.
    setAttribute(Qt::WA_DeleteOnClose);
    // The vehicle gets a back link to its window; a null vehicle is allowed here.
    if (vhl)
        vhl->frm = this;
    buildWindow();
    connectHandlers();
    // Close, Save and the other buttons act the moment their letter is typed:
    // keys typed right after it go where the button's action leaves the
    // focus (its question, say), not into the box that had it before.
    buttonsActOnTheirLetterAtOnce(this);
    // Every text box starts with the colours of a box without the focus.
    for (QLineEdit* box : findChildren<QLineEdit*>())
        setFocusColours(box, false);
    // A name typed as soon as the window opens goes into the Name box.
    TName->setFocus();
    registerWindow(this);
}

frmVhl::~frmVhl()
{
    // The link is cleared only if it still points at this window, so a vehicle now linked to
    // another window keeps that link.
    if (vhl && vhl->frm == this)
        vhl->frm = nullptr;
    // A spinner that has the focus loses it as the window's children go; its
    // box's colour is not set on a window that is half gone.
    for (QObject* spinner : {static_cast<QObject*>(scrlTonnage), static_cast<QObject*>(scrlSpeed)})
        if (spinner)
            QObject::disconnect(spinner, nullptr, this, nullptr);
}

void frmVhl::buildWindow()
{
    // The window is laid out in twips for a narrow 8-point face; Arial (or
    // the system's face with its metrics) keeps the captions in their places.
    setFont(designFont());
    setFixedSize(twipsToPixels(7260), twipsToPixels(4845));

    // The page order matters: connectHandlers treats page 1 as the equipment page and page 2 as
    // the armor page that shows picVhlArm.
    SSTab1 = place(new QTabWidget(this), "SSTab1", 60, 60, 7125, 3885);
    auto* general = new QWidget;
    auto* equipment = new QWidget;
    auto* armor = new QWidget;
    auto* special = new QWidget;
    SSTab1->addTab(general, QStringLiteral("General"));
    SSTab1->addTab(equipment, QStringLiteral("Equipment Selection"));
    SSTab1->addTab(armor, QStringLiteral("Heat and Armor"));
    SSTab1->addTab(special, QStringLiteral("Additional/Special Equipment"));
    buildGeneralPage(general);
    buildEquipmentPage(equipment);
    buildArmorPage(armor);
    buildSpecialPage(special);

    // The captions get object names so code can find them by name.
    caption(this, QStringLiteral("Total Tonnage:"), 180, 4005, 1200)->setObjectName(QStringLiteral("LMiscLabel14"));
    LTonnageTotal = valueLabel(this, "LTonnageTotal", QStringLiteral("0"), 1380, 4005, 900);
    caption(this, QStringLiteral("Free Tonnage:"), 3000, 4005, 1200)->setObjectName(QStringLiteral("LMiscLabel15"));
    LTonnageFree = valueLabel(this, "LTonnageFree", QStringLiteral("0"), 4200, 4005, 900);
    QFont bold = LTonnageFree->font();
    bold.setBold(true);
    LTonnageFree->setFont(bold);
    LTonnageTotal->setFont(bold);

    auto* line = place(new QFrame(this), "Line1", 60, 4320, 7140, 30);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);

    PButCost = button(this, "PButCost", QStringLiteral("C&ost/Stats"), 60, 4410, 1275);
    PButPrint = button(this, "PButPrint", QStringLiteral("&Print"), 2010, 4410, 1275);
    PButClose = button(this, "PButClose", QStringLiteral("&Close"), 3960, 4410, 1275);
    PButSave = button(this, "PButSave", QStringLiteral("&Save"), 5910, 4410, 1275);
    // Print is usable only if a print function was set before this window was built.
    PButPrint->setEnabled(static_cast<bool>(printSlot()));

    // Fires every 500 ms once started; it is not started here, and closeEvent stops it when the
    // close goes through.
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(500);
}

void frmVhl::buildGeneralPage(QWidget* p)
{
    heading(p, QStringLiteral("Name/Tonnage Data:"), 120, 60, 3240);
    caption(p, QStringLiteral("Name:"), 240, 390, 720);
    TName = textBox(p, "TName", QString(), 960, 360, 2400);
    // The record keeps 50 characters of a name; longer ones would be cut
    // without a word when the design is stored.
    TName->setMaxLength(VehicleRecord::NameBytes);
    // Nor may it hold a character the record's code page has none for: it
    // would be stored as "?" while the box still showed it.
    zAcceptStorableTextOnly(TName);
    caption(p, QStringLiteral("Tonnage:"), 240, 720, 1800);
    TTonnage = textBox(p, "TTonnage", QStringLiteral("5"), 2280, 690, 780);
    TTonnage->setAlignment(Qt::AlignRight);
    // Start range 5 to 100 at 5; zSetUpBaseData later sets the range for the vehicle type.
    scrlTonnage = upDown(p, "scrlTonnage", 3060, 690, 255, 285, 5, 100, 5, TTonnage);
    scrlTonnage->setSingleStep(kTonnageStep);
    caption(p, QStringLiteral("Internal Structure Tonnage:"), 240, 1050, 2160);
    LISTonnage = valueLabel(p, "LISTonnage", QStringLiteral("0.5"), 2400, 1050, 900);

    heading(p, QStringLiteral("Classification Data:"), 120, 1500, 3240);
    caption(p, QStringLiteral("Technology Base:"), 240, 1830, 1560);
    LTechBase = valueLabel(p, "LTechBase", QStringLiteral("*"), 1800, 1830, 1500);
    caption(p, QStringLiteral("Technology Level:"), 240, 2130, 1560);
    LTechLevel = valueLabel(p, "LTechLevel", QStringLiteral("*"), 1800, 2130, 1500);
    caption(p, QStringLiteral("Vehicle Type:"), 240, 2430, 1560);
    LVehicleType = valueLabel(p, "LVehicleType", QStringLiteral("*"), 1800, 2430, 1500);

    heading(p, QStringLiteral("Speed/Engine Data:"), 3720, 60, 3240);
    caption(p, QStringLiteral("Cruising Speed:"), 3840, 390, 1680);
    TCruise = textBox(p, "TCruise", QStringLiteral("1"), 6000, 360, 600);
    TCruise->setAlignment(Qt::AlignRight);
    // The flank speed beside it is a label only; TCruise and this spinner are the editable speed.
    scrlSpeed = upDown(p, "scrlSpeed", 6600, 360, 255, 285, kMinSpeed, kMaxSpeed, 1, TCruise);
    caption(p, QStringLiteral("Flank Speed:"), 3840, 690, 1680);
    LFlank = valueLabel(p, "LFlank", QStringLiteral("2"), 5760, 690, 840);
    caption(p, QStringLiteral("Engine Type:"), 3840, 1020, 1200);
    cmboEngType = dropDown(p, "cmboEngType", 5040, 990, 1815);
    caption(p, QStringLiteral("Engine Tonnage:"), 3840, 1350, 1680);
    LEngineTonnage = valueLabel(p, "LEngineTonnage", QStringLiteral("0"), 5760, 1350, 840);
    caption(p, QStringLiteral("Engine Rating:"), 3840, 1650, 1680);
    LEngineRating = valueLabel(p, "LEngineRating", QStringLiteral("0"), 5760, 1650, 840);

    heading(p, QStringLiteral("Controls Data:"), 3720, 2040, 3240);
    // The three control rows get numbered names; row 2 stays hidden until zSetUpBaseData shows it,
    // and renames it for types 3 and 6.
    const char* const descNames[] = {"LControlDesc0", "LControlDesc1", "LControlDesc2"};
    const char* const tonNames[] = {"LControlTonnage0", "LControlTonnage1", "LControlTonnage2"};
    const QString descs[] = {QStringLiteral("Controls:"), QStringLiteral("Power Amplifiers:"),
                             QStringLiteral("Lift Equipment:")};
    for (int i = 0; i < 3; ++i) {
        LControlDesc[i] = caption(p, descs[i], 3840, 2370 + i * 300, 1920);
        LControlDesc[i]->setObjectName(QString::fromLatin1(descNames[i]));
        LControlTonnage[i] = valueLabel(p, tonNames[i], QStringLiteral("0"), 5760, 2370 + i * 300, 840);
    }
    LControlDesc[2]->hide();
    LControlTonnage[2]->hide();
}

void frmVhl::buildEquipmentPage(QWidget* p)
{
    caption(p, QStringLiteral("Availble Equipment"), 120, 60, 2520);
    tvAvailEQ = place(new QTreeWidget(p), "tvAvailEQ", 120, 300, 2520, 2580);
    caption(p, QStringLiteral("Selected Equipment"), 4440, 60, 2520);
    tvSelEQ = place(new QTreeWidget(p), "tvSelEQ", 4440, 300, 2520, 2220);
    // Both trees show a single headerless column with expand markers; zShowWholeTexts is applied
    // so long item texts stay readable.
    for (QTreeWidget* t : {tvAvailEQ, tvSelEQ}) {
        t->setHeaderHidden(true);
        t->setColumnCount(1);
        t->setRootIsDecorated(true);
        t->setUniformRowHeights(true);
        t->setIndentation(twipsToPixels(240));
        zShowWholeTexts(t);
    }
    PButExpandAvail = button(p, "PButExpandAvail", QStringLiteral("Expand All"), 120, 2940, 1230, 315);
    PButCollapseAvail = button(p, "PButCollapseAvail", QStringLiteral("Collapse All"), 1410, 2940, 1230, 315);
    PButExpandSel = button(p, "PButExpandSel", QStringLiteral("Expand All"), 4440, 2580, 1230, 315);
    PButCollapseSel = button(p, "PButCollapseSel", QStringLiteral("Collapse All"), 5730, 2580, 1230, 315);

    // Add, Remove and Clear buttons, connected to zAddWeapon, zRemoveWeapon and zClearWeapons.
    const char* const eqNames[] = {"PButEquipment0", "PButEquipment1", "PButEquipment2"};
    const QString eqTexts[] = {QStringLiteral("&Add >>"), QStringLiteral("<< &Remove"), QStringLiteral("Cl&ear")};
    for (int i = 0; i < 3; ++i)
        PButEquipment[i] = button(p, eqNames[i], eqTexts[i], 2880, 420 + i * 450, 1320);

    const char* const showNames[] = {"CBoxShowType0", "CBoxShowType1", "CBoxShowType2",
                                     "CBoxShowType3", "CBoxShowType4", "CBoxShowType5"};
    const QString showTexts[] = {QStringLiteral("Energy"), QStringLiteral("Ballistic"), QStringLiteral("Missile"),
                                 QStringLiteral("Equipment"), QStringLiteral("Ammunition"), QStringLiteral("Artillery")};
    // showNames and showTexts hold six entries, so kCategories must be at most six; every category
    // starts checked, so everything is offered.
    for (int k = 0; k < kCategories; ++k) {
        CBoxShowType[k] = checkBox(p, showNames[k], showTexts[k], 2940, 1800 + k * 240, 1380, 240);
        CBoxShowType[k]->setChecked(true);
    }
    PButAllocate = button(p, "PButAllocate", QStringLiteral("Allocate &Items"), 4440, 3000, 1230);
    PButShowStats = button(p, "PButShowStats", QStringLiteral("Show Statistics"), 5730, 3000, 1230);
}

void frmVhl::buildArmorPage(QWidget* p)
{
    heading(p, QStringLiteral("Heat Data:"), 120, 60, 3000);
    caption(p, QStringLiteral("Total Heat Sinks:"), 240, 390, 2160);
    LHeatSinks = valueLabel(p, "LHeatSinks", QStringLiteral("0"), 2400, 390, 900);
    caption(p, QStringLiteral("Tonnage:"), 240, 690, 2160);
    LHeatSinkTonnage = valueLabel(p, "LHeatSinkTonnage", QStringLiteral("0"), 2400, 690, 900);

    heading(p, QStringLiteral("Armor Data:"), 120, 1080, 3000);
    caption(p, QStringLiteral("Armor Tonnage:"), 240, 1410, 2160);
    LArmorTonnage = valueLabel(p, "LArmorTonnage", QStringLiteral("0"), 2400, 1410, 900);
    // Armor tonnage spinner from 0 to 200 with no buddy box; the tonnage itself is shown in
    // LArmorTypeDesc's neighbour label LArmorTonnage.
    scrlArmorTonnage = upDown(p, "scrlArmorTonnage", 3360, 1380, 255, 315, 0, 200, 0);
    caption(p, QStringLiteral("Total Armor Points:"), 240, 1710, 2160);
    LTotalPoints = valueLabel(p, "LTotalPoints", QStringLiteral("0"), 2400, 1710, 900);
    caption(p, QStringLiteral("Allocated Armor Points:"), 240, 2010, 2160);
    LAllocatedPoints = valueLabel(p, "LAllocatedPoints", QStringLiteral("0"), 2400, 2010, 900);
    caption(p, QStringLiteral("Remaining Armor Points:"), 240, 2310, 2160);
    LRemainingPoints = valueLabel(p, "LRemainingPoints", QStringLiteral("0"), 2400, 2310, 900);
    // Armor type caption and list stay hidden until offeredArmorTypes marks them shown for the
    // tech base and level.
    LArmorTypeDesc = caption(p, QStringLiteral("Armor Type:"), 240, 2670, 1080);
    LArmorTypeDesc->setObjectName(QStringLiteral("LArmorTypeDesc"));
    cmboArmorType = dropDown(p, "cmboArmorType", 1320, 2640, 2295);
    LArmorTypeDesc->hide();
    cmboArmorType->hide();
    caption(p, QStringLiteral("Active armor location:"), 240, 3090, 1920)->setObjectName(QStringLiteral("Label1"));
    LActiveArmorLoc = caption(p, QStringLiteral("<none>"), 2160, 3090, 2280);
    LActiveArmorLoc->setObjectName(QStringLiteral("LActiveArmorLoc"));
    QFont bold = LActiveArmorLoc->font();
    bold.setBold(true);
    LActiveArmorLoc->setFont(bold);
    QPalette red = LActiveArmorLoc->palette();
    red.setColor(QPalette::WindowText, Qt::red);
    LActiveArmorLoc->setPalette(red);

    // A label that parents the armor boxes; it stays hidden except on the Heat and Armor page,
    // where the tab-change handler shows it.
    picVhlArm = place(new QLabel(p), "picVhlArm", 4620, 120, 1950, 3150);
    picVhlArm->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    picVhlArm->hide();
    // Boxes and spinners are indexed by location code and each starts at the picture's corner;
    // code 3 is 285 twips high, the others 315, and codes 8 and up are hidden.
    for (int16_t loc : kArmorBoxes) {
        const QByteArray boxName = "TArmorLoc" + QByteArray::number(loc);
        const QByteArray spinName = "scrlArmorLoc" + QByteArray::number(loc);
        TArmorLoc[loc] = textBox(picVhlArm, boxName.constData(), QStringLiteral("0"), 0, 0, 370, loc == 3 ? 285 : 315);
        TArmorLoc[loc]->setAlignment(Qt::AlignRight);
        TArmorLoc[loc]->setTextMargins(0, 0, 0, 0);
        scrlArmorLoc[loc] = upDown(picVhlArm, spinName.constData(), 0, 0, 195, loc == 3 ? 285 : 315, 0, 100, 0,
                                   TArmorLoc[loc]);
        if (loc >= 8) {
            TArmorLoc[loc]->hide();
            scrlArmorLoc[loc]->hide();
        }
    }
    // Each box's limit starts at 100, the same as its spinner's maximum.
    for (int16_t loc : kArmorBoxes)
        armorMax_[loc] = 100;
}

void frmVhl::buildSpecialPage(QWidget* p)
{
    Frame1 = place(new QGroupBox(QStringLiteral("General"), p), "Frame1", 120, 60, 3360, 1680);
    LAdditionalCrewDesc = caption(Frame1, QStringLiteral("Crew:"), 120, 330, 840);
    LAdditionalCrewDesc->setObjectName(QStringLiteral("LAdditionalCrewDesc"));
    TAdditionalCrew = textBox(Frame1, "TAdditionalCrew", QStringLiteral("0"), 960, 300, 600);
    TAdditionalCrew->setAlignment(Qt::AlignRight);
    // The crew box is disabled and its spinner hidden; zSetUpBaseData turns both on at tech level
    // 3 only.
    TAdditionalCrew->setEnabled(false);
    scrlAdditionalCrew = upDown(Frame1, "scrlAdditionalCrew", 1560, 300, 255, 285, 0, kMaxCrew, 0, TAdditionalCrew);
    scrlAdditionalCrew->hide();
    LAdditionalCrewTonnage = valueLabel(Frame1, "LAdditionalCrewTonnage", QStringLiteral("0"), 2280, 330, 900);
    LAdditionalCrewTonnage->hide();
    CBoxTC = checkBox(Frame1, "CBoxTC", QStringLiteral("Targeting Computer"), 120, 690, 2160);
    LTCTonnage = valueLabel(Frame1, "LTCTonnage", QStringLiteral("0"), 2280, 690, 900);
    CBoxTC->hide();
    LTCTonnage->hide();
    LTCLocationDesc = caption(Frame1, QStringLiteral("Targeting Computer Location:"), 120, 1020, 3000);
    LTCLocationDesc->setObjectName(QStringLiteral("LTCLocationDesc"));
    cmboTCLoc = dropDown(Frame1, "cmboTCLoc", 360, 1260, 2280);
    LTCLocationDesc->hide();
    cmboTCLoc->hide();

    Frame3 = place(new QGroupBox(QStringLiteral("Turrets"), p), "Frame3", 120, 1800, 3360, 1320);
    CBoxHasTurret = checkBox(Frame3, "CBoxHasTurret", QStringLiteral("Main Turret"), 120, 300, 2160);
    LTurretTonnage = valueLabel(Frame3, "LTurretTonnage", QStringLiteral("0"), 2280, 300, 900);
    CBoxHasSecondTurret = checkBox(Frame3, "CBoxHasSecondTurret", QStringLiteral("Secondary Turret"), 120, 630, 2160);
    LSecondTurretTonnage = valueLabel(Frame3, "LSecondTurretTonnage", QStringLiteral("0"), 2280, 630, 900);
    CBoxHasSponsonTurret = checkBox(Frame3, "CBoxHasSponsonTurret", QStringLiteral("Sponson Turrets"), 120, 960, 2160);
    LSponsonTonnage = valueLabel(Frame3, "LSponsonTonnage", QStringLiteral("0"), 2280, 960, 900);
    // The secondary and sponson turret rows stay hidden until zSetUpBaseData shows them for the
    // vehicle type.
    for (QWidget* w : std::initializer_list<QWidget*>{CBoxHasSecondTurret, LSecondTurretTonnage,
                                                      CBoxHasSponsonTurret, LSponsonTonnage})
        w->hide();

    // tabSpecials and frameVTOL share the same place; zSetUpBaseData shows tabSpecials for every
    // type but 3, and frameVTOL only for type 3 at level 3.
    tabSpecials = place(new QTabWidget(p), "tabSpecials", 3600, 60, 3420, 3060);
    auto* top = new QWidget;
    auto* rear = new QWidget;
    auto* motive = new QWidget;
    tabSpecials->addTab(top, QStringLiteral("Top/Front"));
    tabSpecials->addTab(rear, QStringLiteral("Rear"));
    tabSpecials->addTab(motive, QStringLiteral("Motive"));
    tabSpecials->hide();

    // box and ton are references to the member pointers, so each call fills two fields of the
    // window.
    auto row = [](QWidget* page, const char* boxName, const QString& text, const char* tonName, int top,
                  QCheckBox*& box, QLabel*& ton, bool shown) {
        box = checkBox(page, boxName, text, 120, top, 2280);
        ton = valueLabel(page, tonName, QStringLiteral("0"), 2400, top, 780);
        box->setVisible(shown);
        ton->setVisible(shown);
    };
    row(top, "CBoxBridgelayer", QStringLiteral("Bridge Layer"), "LBridgelayerTonnage", 180, CBoxBridgelayer,
        LBridgelayerTonnage, true);
    // The bridge layer size list starts hidden even though its check box shows.
    cmboBridgelayer = dropDown(top, "cmboBridgelayer", 360, 480, 1560);
    cmboBridgelayer->hide();
    row(top, "CBoxBulldozer", QStringLiteral("Bulldozer Blade"), "LBulldozerTonnage", 960, CBoxBulldozer,
        LBulldozerTonnage, false);
    row(top, "CBoxMinesweeper", QStringLiteral("Minesweeper"), "LMinesweeperTonnage", 1320, CBoxMinesweeper,
        LMinesweeperTonnage, false);

    row(rear, "CBoxCoolantSystem", QStringLiteral("Coolant System"), "LCoolantTonnage", 180, CBoxCoolantSystem,
        LCoolantTonnage, true);
    row(rear, "CBoxMASHUnit", QStringLiteral("MASH Unit"), "LMASHTonnage", 540, CBoxMASHUnit, LMASHTonnage, true);
    LMASHCount = valueLabel(rear, "LMASHCount", QStringLiteral("0"), 360, 840, 480);
    scrlMASHUnits = upDown(rear, "scrlMASHUnits", 900, 810, 255, 315, 0, 50, 0);
    LMASHCount->hide();
    scrlMASHUnits->hide();
    row(rear, "CBoxMobileHQ", QStringLiteral("Mobile HQ"), "LMobileHQTonnage", 1260, CBoxMobileHQ,
        LMobileHQTonnage, true);
    scrlMobileHQ = upDown(rear, "scrlMobileHQ", 900, 1530, 255, 315, 0, 10, 0);
    scrlMobileHQ->hide();

    row(motive, "CBoxAmphibEquip", QStringLiteral("Amphibious equipment"), "LAmphibTonnage", 180, CBoxAmphibEquip,
        LAmphibTonnage, false);
    row(motive, "CBoxDuneBuggy", QStringLiteral("Dune Buggy gear"), "LDuneBuggyTonnage", 480, CBoxDuneBuggy,
        LDuneBuggyTonnage, false);
    row(motive, "CBoxSnowmobileEquip", QStringLiteral("Snowmobile equipment"), "LSnowmobileTonnage", 780,
        CBoxSnowmobileEquip, LSnowmobileTonnage, false);
    row(motive, "CBoxSupercharger", QStringLiteral("Supercharger"), "LSuperchargerTonnage", 1080, CBoxSupercharger,
        LSuperchargerTonnage, false);
    row(motive, "CBoxJJs", QStringLiteral("Jump Jets"), "LJJTonnage", 1380, CBoxJJs, LJJTonnage, false);
    LJJs = valueLabel(motive, "LJJs", QStringLiteral("0"), 360, 1680, 480);
    scrlJJs = upDown(motive, "scrlJJs", 900, 1650, 255, 315, 0, 10, 0);
    LJJs->hide();
    scrlJJs->hide();

    frameVTOL = place(new QGroupBox(QStringLiteral("V.T.O.L. Specific"), p), "frameVTOL", 3600, 60, 3420, 1860);
    CBoxJetBoosters = checkBox(frameVTOL, "CBoxJetBoosters", QStringLiteral("Jet Boosters"), 120, 330, 2160);
    LJetTonnage = valueLabel(frameVTOL, "LJetTonnage", QStringLiteral("0"), 2400, 330, 780);
    CBoxMastMount = checkBox(frameVTOL, "CBoxMastMount", QStringLiteral("Mast-Mount"), 120, 660, 2160);
    LMastMountTonnage = valueLabel(frameVTOL, "LMastMountTonnage", QStringLiteral("0"), 2400, 660, 780);
    LRotorArrangement = caption(frameVTOL, QStringLiteral("Rotor Arrangement:"), 120, 1050, 2160);
    LRotorArrangement->setObjectName(QStringLiteral("LRotorArrangement"));
    cmboRotorArrangement = dropDown(frameVTOL, "cmboRotorArrangement", 360, 1320, 1800);
    frameVTOL->hide();
}

// ---- Handlers ----------------------------------------------------------------------

void frmVhl::connectHandlers()
{
    // Close goes through close(), so closeEvent and its save question run as they do for the title
    // bar's button.
    connect(PButClose, &QPushButton::clicked, this, [this] { close(); });
    connect(PButSave, &QPushButton::clicked, this, [this] { PButSave_Click(); });
    connect(PButCost, &QPushButton::clicked, this, [this] { PButCost_Click(); });
    connect(PButPrint, &QPushButton::clicked, this, [this] { PButPrint_Click(); });
    connect(Timer1, &QTimer::timeout, this, [this] { Timer1_Timer(); });
    // The picture is hidden first so that only the armor page shows it; entering the equipment
    // page resets the active armor location text.
    connect(SSTab1, &QTabWidget::currentChanged, this, [this](int page) {
        picVhlArm->hide();
        if (page == 1)
            LActiveArmorLoc->setText(QStringLiteral("<none>"));
        else if (page == 2)
            picVhlArm->show();
    });

    // General
    connect(TName, &QLineEdit::textChanged, this, [this] { TName_Change(); });
    connect(scrlTonnage, &UpDown::valueChanged, this, [this] { scrlTonnage_Change(); });
    connect(scrlSpeed, &UpDown::valueChanged, this, [this] { scrlSpeed_Change(); });
    // activated fires only on a user's choice, not on setCurrentIndex, so zSetUpBaseData calls the
    // click handlers itself for a new vehicle.
    connect(cmboEngType, &QComboBox::activated, this, [this] { cmboEngType_Click(); });
    // The spinners give their box only the back colour of the focus.
    connect(scrlTonnage, &UpDown::focusIn, this, [this] { setBackColour(TTonnage, true); });
    connect(scrlTonnage, &UpDown::focusOut, this, [this] { setBackColour(TTonnage, false); });
    connect(scrlSpeed, &UpDown::focusIn, this, [this] { setBackColour(TCruise, true); });
    connect(scrlSpeed, &UpDown::focusOut, this, [this] { setBackColour(TCruise, false); });

    // Equipment
    connect(tvAvailEQ, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* n) { tvAvailEQ_Expand(n); });
    connect(tvAvailEQ, &QTreeWidget::itemDoubleClicked, this, [this] { tvAvailEQ_DblClick(); });
    connect(tvSelEQ, &QTreeWidget::itemDoubleClicked, this, [this] { tvSelEQ_DblClick(); });
    for (int k = 0; k < kCategories; ++k)
        connect(CBoxShowType[k], &QCheckBox::clicked, this, [this, k] { CBoxShowType_Click(k); });
    connect(PButExpandAvail, &QPushButton::clicked, this, [this] { PButExpandAvail_Click(); });
    connect(PButCollapseAvail, &QPushButton::clicked, this, [this] { PButCollapseAvail_Click(); });
    // Focus goes back to the tree so the keyboard works on the expanded list.
    connect(PButExpandSel, &QPushButton::clicked, this, [this] {
        zExpandSelected();
        tvSelEQ->setFocus();
    });
    connect(PButCollapseSel, &QPushButton::clicked, this, [this] { PButCollapseSel_Click(); });
    connect(PButEquipment[0], &QPushButton::clicked, this, [this] { zAddWeapon(); });
    connect(PButEquipment[1], &QPushButton::clicked, this, [this] { zRemoveWeapon(); });
    connect(PButEquipment[2], &QPushButton::clicked, this, [this] { zClearWeapons(); });
    connect(PButAllocate, &QPushButton::clicked, this, [this] { PButAllocate_Click(); });
    connect(PButShowStats, &QPushButton::clicked, this, [this] { PButShowStats_Click(); });

    // Armor
    for (int16_t loc : kArmorBoxes) {
        // A value change edits the location's armor, while either arrow click only marks that
        // location as the active one.
        connect(scrlArmorLoc[loc], &UpDown::valueChanged, this, [this, loc] { scrlArmorLoc_Change(loc); });
        connect(scrlArmorLoc[loc], &UpDown::upClicked, this, [this, loc] { showActiveArmorLoc(loc); });
        connect(scrlArmorLoc[loc], &UpDown::downClicked, this, [this, loc] { showActiveArmorLoc(loc); });
    }
    connect(scrlArmorTonnage, &UpDown::valueChanged, this, [this] { scrlArmorTonnage_Change(); });
    connect(cmboArmorType, &QComboBox::activated, this, [this] { cmboArmorType_Click(); });

    // Special equipment
    const std::pair<QCheckBox*, int16_t> specials[] = {
        {CBoxBridgelayer, special::BridgeLayer}, {CBoxBulldozer, special::Bulldozer},
        {CBoxMinesweeper, special::Minesweeper}, {CBoxCoolantSystem, special::CoolantSystem},
        {CBoxMASHUnit, special::MASHUnit},       {CBoxMobileHQ, special::MobileHQ},
        {CBoxAmphibEquip, special::Amphibious},  {CBoxDuneBuggy, special::DuneBuggy},
        {CBoxSnowmobileEquip, special::Snowmobile}, {CBoxJJs, special::JumpJets}};
    for (const auto& [box, code] : specials) {
        // Copies are captured because structured bindings can't be captured by a lambda in every
        // language version.
        QCheckBox* b = box;
        const int16_t c = code;
        connect(b, &QCheckBox::clicked, this, [this, b, c] { specialEquipment_Click(b, c); });
    }
    connect(CBoxSupercharger, &QCheckBox::clicked, this, [this] { CBoxSupercharger_Click(); });
    connect(cmboBridgelayer, &QComboBox::activated, this, [this] { cmboBridgelayer_Click(); });
    connect(scrlMASHUnits, &UpDown::valueChanged, this, [this] { scrlMASHUnits_Change(); });
    connect(scrlMobileHQ, &UpDown::valueChanged, this, [this] { scrlMobileHQ_Change(); });
    connect(scrlJJs, &UpDown::valueChanged, this, [this] { scrlJJs_Change(); });

    // Turrets, V.T.O.L. equipment, crew, targeting computer
    connect(CBoxHasTurret, &QCheckBox::clicked, this, [this] { CBoxHasTurret_Click(); });
    connect(CBoxHasSecondTurret, &QCheckBox::clicked, this, [this] { CBoxHasSecondTurret_Click(); });
    connect(CBoxHasSponsonTurret, &QCheckBox::clicked, this, [this] { CBoxHasSponsonTurret_Click(); });
    connect(CBoxJetBoosters, &QCheckBox::clicked, this, [this] { CBoxJetBoosters_Click(); });
    connect(CBoxMastMount, &QCheckBox::clicked, this, [this] { CBoxMastMount_Click(); });
    connect(cmboRotorArrangement, &QComboBox::activated, this, [this] { cmboRotorArrangement_Click(); });
    connect(CBoxTC, &QCheckBox::clicked, this, [this] { CBoxTC_Click(); });
    connect(cmboTCLoc, &QComboBox::activated, this, [this] { cmboTCLoc_Click(); });
    connect(scrlAdditionalCrew, &UpDown::valueChanged, this, [this] { scrlAdditionalCrew_Change(); });

    // Focus and click events of the text boxes.
    for (QLineEdit* box : findChildren<QLineEdit*>())
        box->installEventFilter(this);
}

// After a successful Tab move, selectBoxEnteredByTab acts on the box that now has the focus.
bool frmVhl::focusNextPrevChild(bool next)
{
    const bool moved = QWidget::focusNextPrevChild(next);
    if (moved)
        selectBoxEnteredByTab(this);
    return moved;
}

// Widgets other than line edits pass straight through, and line edits also go on to the base
// filter, so the boxes still get every event.
bool frmVhl::eventFilter(QObject* watched, QEvent* e)
{
    auto* box = qobject_cast<QLineEdit*>(watched);
    if (!box)
        return QWidget::eventFilter(watched, e);
    // The location code of the armor box, or -1 for any other text box.
    const int16_t armorIndex = [&]() -> int16_t {
        for (int16_t loc : kArmorBoxes)
            if (TArmorLoc[loc] == box)
                return loc;
        return -1;
    }();
    switch (e->type()) {
    case QEvent::FocusIn:
        setFocusColours(box, true);
        if (armorIndex >= 0)
            showActiveArmorLoc(armorIndex);
        break;
    case QEvent::FocusOut: {
        // Only the tonnage, cruise, crew and armor boxes commit on leaving; the Name box commits
        // as it is typed, through TName_Change.
        const auto reason = static_cast<QFocusEvent*>(e)->reason();
        // Another application or a popup taking the focus is no leaving.
        if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason)
            break;
        if (box == TTonnage)
            TTonnage_LostFocus();
        else if (box == TCruise)
            TCruise_LostFocus();
        else if (box == TAdditionalCrew)
            TAdditionalCrew_LostFocus();
        else if (armorIndex >= 0)
            TArmorLoc_LostFocus(armorIndex);
        setFocusColours(box, false);
        break;
    }
    case QEvent::MouseButtonRelease:
        // A click into a box commits its text as leaving it would and gives
        // it the inactive colours; the box keeps the focus.
        if (box == TTonnage)
            TTonnage_LostFocus();
        else if (box == TCruise)
            TCruise_LostFocus();
        else if (armorIndex >= 0) {
            TArmorLoc_LostFocus(armorIndex);
            showActiveArmorLoc(armorIndex);
        } else {
            // Other boxes, the crew box among them, ignore clicks and keep their colours.
            break;
        }
        setFocusColours(box, false);
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, e);
}

// Back and text colours come from the shared globals and are decoded by colourOf.
void frmVhl::setFocusColours(QLineEdit* box, bool active)
{
    setBackColour(box, active);
    QPalette pal = box->palette();
    pal.setColor(QPalette::Text, colourOf(active ? gActiveTextColor : gDeActiveTextColor));
    box->setPalette(pal);
}

// Only the back colour changes; the spinners use this to mark their buddy box as active.
void frmVhl::setBackColour(QLineEdit* box, bool active)
{
    QPalette pal = box->palette();
    pal.setColor(QPalette::Base, colourOf(active ? gActiveEditColor : gDeActiveEditColor));
    box->setPalette(pal);
}

// ---- Set-up -------------------------------------------------------------------------

void frmVhl::zSetUpBaseData()
{
    // Reads TechBase, TechLevel and VhlType, so these must be set before the call; wLoading tells
    // a design being loaded from a new one.
    const Vehicle& v = *vhl;
    const bool level3 = v.TechLevel == 3;

    // 1 and 4: the lists, each on its first entry.
    {
        // The blockers keep clearing and refilling the lists from running handlers connected to
        // them.
        const QSignalBlocker b1(cmboEngType), b2(cmboArmorType), b3(cmboRotorArrangement), b4(cmboBridgelayer);
        cmboEngType->clear();
        for (int16_t code : offeredEngineTypes(v.TechBase, v.TechLevel))
            cmboEngType->addItem(zEngineTypeName(code));
        const ArmorTypeOffer armor = offeredArmorTypes(v.TechBase, v.TechLevel);
        cmboArmorType->clear();
        for (int16_t t = 0; t < armor.count; ++t)
            cmboArmorType->addItem(armorTypeName(t));
        cmboRotorArrangement->clear();
        cmboRotorArrangement->addItems({QStringLiteral("Standard"), QStringLiteral("Dual"), QStringLiteral("Coaxial")});
        cmboBridgelayer->clear();
        cmboBridgelayer->addItems({QStringLiteral("Light"), QStringLiteral("Medium"), QStringLiteral("Heavy")});
        for (QComboBox* c : {cmboEngType, cmboArmorType, cmboRotorArrangement, cmboBridgelayer})
            c->setCurrentIndex(0);
        // Armor type choice shows only when the offer for this base and level says so.
        LArmorTypeDesc->setVisible(armor.shown);
        cmboArmorType->setVisible(armor.shown);
    }

    // 2: the crew is set by hand at tech level 3 only.
    if (level3) {
        scrlAdditionalCrew->show();
        LAdditionalCrewTonnage->show();
        TAdditionalCrew->setEnabled(true);
    }

    // 3: tech base and the targeting computer.
    LTechBase->setText(zTechBaseName(v.TechBase));
    // The targeting computer shows for any tech base other than 0, or at level 3.
    if (v.TechBase != 0 || level3) {
        CBoxTC->show();
        LTCTonnage->show();
    }
    // Kept so the chosen row of cmboTCLoc maps back to its location entry.
    tcEntries_ = tcLocations(v);
    {
        const QSignalBlocker b(cmboTCLoc);
        cmboTCLoc->clear();
        for (const LocationEntry& e : tcEntries_)
            cmboTCLoc->addItem(e.name);
        cmboTCLoc->setCurrentIndex(0);
    }

    // 5 and 6: level, type, tonnage range and the type's own controls.
    LTechLevel->setText(QString::number(v.TechLevel));
    LVehicleType->setText(zVehicleTypeName(v.VhlType));
    // The tonnage spinner takes the range of the vehicle type.
    const SpinRange tons = tonnageRange(v.VhlType);
    scrlTonnage->setRange(tons.minimum, tons.maximum);
    // Type 3 renames row 2 to "Rotor" and type 6 to "Dive Equipment"; types 2 and 4 keep "Lift
    // Equipment". At level 3, types 0 and 1 offer sponson turrets; type 7 always does.
    switch (v.VhlType) {
    case 0:
    case 1:
        if (level3) {
            CBoxHasSponsonTurret->show();
            LSponsonTonnage->show();
        }
        break;
    case 2:
    case 4:
        LControlDesc[2]->show();
        LControlTonnage[2]->show();
        break;
    case 3:
        LControlDesc[2]->setText(QStringLiteral("Rotor"));
        LControlDesc[2]->show();
        LControlTonnage[2]->show();
        if (level3) {
            frameVTOL->show();
            // At level 3 a type-3 vehicle's main turret is relabelled; below it, the turret row is
            // hidden.
            CBoxHasTurret->setText(QStringLiteral("Chin Turret"));
            CBoxHasSponsonTurret->show();
            LSponsonTonnage->show();
        } else {
            CBoxHasTurret->hide();
            LTurretTonnage->hide();
        }
        CBoxMastMount->show();
        LMastMountTonnage->show();
        break;
    case 6:
        LControlDesc[2]->setText(QStringLiteral("Dive Equipment"));
        LControlDesc[2]->show();
        LControlTonnage[2]->show();
        break;
    case 7:
        CBoxHasSponsonTurret->show();
        LSponsonTonnage->show();
        break;
    default:
        break;
    }

    // 7: special equipment for all but the V.T.O.L.
    if (v.VhlType != 3) {
        tabSpecials->show();
        const bool trackedOrWheeled = v.VhlType == 0 || v.VhlType == 1;
        for (QWidget* w : std::initializer_list<QWidget*>{CBoxBulldozer, LBulldozerTonnage, CBoxMinesweeper,
                                                          LMinesweeperTonnage, CBoxAmphibEquip, LAmphibTonnage,
                                                          CBoxSnowmobileEquip, LSnowmobileTonnage})
            w->setVisible(trackedOrWheeled);
        CBoxDuneBuggy->setVisible(v.VhlType == 1);
        LDuneBuggyTonnage->setVisible(v.VhlType == 1);
        // Level 3 with type 0, 1, 2 or 7: a level-3 type 7 shows the supercharger row, a level-3
        // type 4 does not.
        const bool supercharged = level3 && (v.VhlType <= 2 || v.VhlType == 7);
        CBoxSupercharger->setVisible(supercharged);
        LSuperchargerTonnage->setVisible(supercharged);
        // Jump jets show at level 3 for types 0 to 2 only.
        CBoxJJs->setVisible(level3 && v.VhlType <= 2);
        LJJTonnage->setVisible(level3 && v.VhlType <= 2);
    }

    // 8: armor boxes and speed back to their start.
    for (int16_t loc = 0; loc <= 5; ++loc)
        setArmorSpinner(loc, 0);
    {
        // Blocked so resetting the speed to 1 doesn't run scrlSpeed_Change as if the user had
        // moved it.
        const QSignalBlocker b(scrlSpeed);
        scrlSpeed->setValue(1);
    }

    // A new vehicle takes the first entry of each list as if the user had
    // chosen it.
    if (wLoading == kFalse) {
        // Engine first, then armor, rotor and bridge layer.
        cmboEngType_Click();
        cmboArmorType_Click();
        cmboRotorArrangement_Click();
        cmboBridgelayer_Click();
    }

    // 9 and 10. A new vehicle's boxes show the chassis it was made with (a
    // super heavy tank starts at 100 tons, a heavy suspension above speed 1).
    if (wLoading == kFalse) {
        // v is a reference to *vhl, so the reads below see whatever SetEngineType changed in the
        // vehicle.
        guarded("zSetUpBaseData", [&] { vhl->SetEngineType(kEngineICE); });
        // Blocked so copying the vehicle's values into the spinners doesn't run their change
        // handlers as user edits.
        const QSignalBlocker b1(scrlTonnage), b2(scrlSpeed);
        scrlTonnage->setValue(v.Tonnage);
        TTonnage->setText(QString::number(v.Tonnage));
        scrlSpeed->setValue(v.CruiseSpeed);
        TCruise->setText(QString::number(v.CruiseSpeed));
        LFlank->setText(QString::number(v.FlankSpeed));
    }
    // The picture, valid weapons, available list and tonnage totals are refreshed last, once all
    // the settings above are in place.
    zChangePicture();
    zLoadValidWeapons();
    zRefreshWeaponsAvail();
    zUpdateTonnageLists();
}

// Exact text match against the list's entries; the first match wins and -1 means no entry has that
// name.
int16_t frmVhl::zGetEngineIdx(const QString& engineName) const
{
    for (int i = 0; i < cmboEngType->count(); ++i) {
        if (cmboEngType->itemText(i) == engineName)
            return static_cast<int16_t>(i);
    }
    return -1;
}

void frmVhl::zSetSaved(int16_t saved)
{
    // Any nonzero value counts as saved; an unsaved window shows " *" after the name.
    wSaved = saved ? kTrue : kFalse;
    setWindowTitle(wSaved ? vhl->Name : vhl->Name + QStringLiteral(" *"));
}

void frmVhl::TName_Change()
{
    // Ignored while a design loads, so filling the box marks nothing unsaved.
    if (wLoading)
        return;
    setWindowTitle(TName->text());
    // The name is stored before zSetSaved, which rebuilds the title from vhl->Name and adds " *".
    vhl->Name = TName->text();
    zSetSaved(kFalse);
}

// ---- Closing -------------------------------------------------------------------------

bool frmVhl::zQueryUnload()
{
    // A saved window closes without asking.
    if (wSaved)
        return true;
    // Over this editor, whichever window's command closes it: the question
    // and what the save then refuses ("No name").
    CommandWindowScope over(this);
    const auto answer = zAskSave(this, QStringLiteral("This vehicle is not yet saved, would you like to save it?"));
    switch (answer) {
    case UserPrompt::Answer::Yes: {
        // Yes closes only if the design passes zValidateSave and a store function is set and
        // reports success; otherwise the window stays open.
        if (!zValidateSave())
            return false;
        const auto& store = storeSlot();
        return store && store(*vhl);
    }
    case UserPrompt::Answer::No:
        return true;
    // Any answer but Yes or No, Cancel included, keeps the window open.
    default:
        return false;
    }
}

void frmVhl::closeEvent(QCloseEvent* e)
{
    // The timer stops only when the close is accepted; a refused close leaves it running.
    if (zQueryUnload()) {
        Timer1->stop();
        e->accept();
    } else {
        e->ignore();
    }
}

} // namespace korvath
