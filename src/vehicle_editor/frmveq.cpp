/*
 * Builds one drag-only available list and nine location lists (codes 0 to 7 and the body), each a
 * LocationList that accepts drags only from the available list and passes drops to
 * LBoxLoc_DragDrop. zReloadData fills the lists from the vehicle's items, and each entry keeps its
 * item index under kIndexRole. Drops, after allocationRefusal finds no objection, and
 * double-clicks only move entries between lists. The vehicle's locations change only in
 * zUpdateWeaponLocs, which PButDone_Click runs once the sponsons balance. Item data is read
 * through gCurVhlWeapon, so each Set... call must come right before the read it feeds.
 */
#include "frmveq.h"

#include "vehicle/editorrules.h"
#include "vehicle/vehicle.h"
#include "vehicle/vehicleerror.h"

#include "core/globals.h"
#include "core/names.h"
#include "core/ui/widgetutil.h"

#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

namespace korvath {

namespace {

// Entries keep the vehicle's item index under this role, so sorting the list by text never loses
// the link between an entry and its item.
constexpr int kIndexRole = Qt::UserRole;
const QColor kAvailColour(0x80, 0x80, 0xFF);
const QColor kDropColour(0x00, 0xFF, 0x00);
const QColor kWhite(0xFF, 0xFF, 0xFF);

// Sorted lists keep their entries in text order, letter case aside.
class EntryItem : public QListWidgetItem {
public:
    using QListWidgetItem::QListWidgetItem;
    // Sorted lists call this to order entries, so "lrm" sorts before "Medium Laser" whatever the
    // case of their letters.
    bool operator<(const QListWidgetItem& other) const override
    {
        return QString::compare(text(), other.text(), Qt::CaseInsensitive) < 0;
    }
};

// The Base role is the area behind the entries; the location lists turn green here while a drag
// from the available list is over them and white again afterwards.
void setBackground(QListWidget* list, const QColor& colour)
{
    QPalette pal = list->palette();
    pal.setColor(QPalette::Base, colour);
    list->setPalette(pal);
}

// The index is the vehicle's item index, not the row, so it stays right after the list re-sorts;
// EntryItem gives the case-blind order.
void addEntry(QListWidget* list, const QString& text, int index)
{
    auto* item = new EntryItem(text);
    item->setData(kIndexRole, index);
    list->addItem(item);
}

// A location list: takes drops from the available list only, and shows
// green while such a drag is over it.
class LocationList : public QListWidget {
public:
    // source is the available list; a drag from any other widget, including another location list,
    // is refused in both dragEnterEvent and dragMoveEvent.
    LocationList(QWidget* parent, frmVEQ* dialog, int16_t loc, const QListWidget* source)
        : QListWidget(parent), dialog_(dialog), loc_(loc), source_(source)
    {
        setAcceptDrops(true);
        setDragDropMode(QAbstractItemView::DropOnly);
    }

protected:
    void dragEnterEvent(QDragEnterEvent* e) override
    {
        if (e->source() != source_) {
            e->ignore();
            return;
        }
        setBackground(this, kDropColour);
        // A copy drop leaves the dragged item in the source list, so only LBoxLoc_DragDrop removes
        // it, after its checks.
        e->setDropAction(Qt::CopyAction);
        e->accept();
    }
    // Qt asks again on every move, so the source test is repeated; without it, a refused drag
    // could still be accepted here.
    void dragMoveEvent(QDragMoveEvent* e) override
    {
        if (e->source() != source_) {
            e->ignore();
            return;
        }
        e->setDropAction(Qt::CopyAction);
        e->accept();
    }
    void dragLeaveEvent(QDragLeaveEvent* e) override
    {
        // Back to white whether or not the drag was accepted.
        setBackground(this, kWhite);
        e->accept();
    }
    void dropEvent(QDropEvent* e) override
    {
        // The dialog moves the entry itself; the drag only copies.
        e->setDropAction(Qt::CopyAction);
        e->accept();
        // The dialog reads the available list's current entry itself, so the drag's own data is
        // never decoded.
        dialog_->LBoxLoc_DragDrop(loc_, e->source());
    }

private:
    frmVEQ* dialog_;
    int16_t loc_;
    const QListWidget* source_;
};

// Array index of a location code: 0 to 7 stand for themselves and the body code goes to 8, so
// slot(3) is 3 and slot(vloc::Body) is 8. Callers must check the range first, as LBoxLoc does.
int slot(int16_t loc) { return loc == vloc::Body ? 8 : loc; }

} // namespace

frmVEQ::frmVEQ(QWidget* parent)
    : QDialog(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("frmVEQ"));
    setWindowTitle(QStringLiteral("Equipment Allocation"));
    setModal(true);
    // Fixed twip size converted to pixels; the window can't be resized, so the absolute placements
    // stay valid.
    setFixedSize(twipsToPixels(7530), twipsToPixels(5910));
    // Laid out in twips for a narrow 8-point face, as the editor is; a
    // window does not take its owner's font.
    setFont(designFont());

    // Plain text keeps captions from being read as rich text.
    auto label = [this](const QString& text, int l, int t, int w, int h) {
        auto* lab = new QLabel(text, this);
        lab->setTextFormat(Qt::PlainText);
        lab->setGeometry(twipsRect(l, t, w, h));
        return lab;
    };

    Label7 = label(QStringLiteral("Available Equipment"), 240, 120, 1815, 255);
    LBoxAvail = new QListWidget(this);
    LBoxAvail->setObjectName(QStringLiteral("LBoxAvail"));
    LBoxAvail->setGeometry(twipsRect(120, 360, 2175, 1425));
    LBoxAvail->setSortingEnabled(true);
    LBoxAvail->setDragEnabled(true);
    // Nothing can be dropped back on the available list; entries return only by a double-click on
    // a location.
    LBoxAvail->setDragDropMode(QAbstractItemView::DragOnly);
    LBoxAvail->setDefaultDropAction(Qt::CopyAction);
    setBackground(LBoxAvail, kAvailColour);

    // One location list: code, caption text and place, list geometry, whether it sorts, and
    // whether it starts visible.
    struct Place {
        int16_t loc;
        const char* caption;
        int capLeft, capTop;
        int left, top, width, height;
        bool sorted;
        bool shown;
    };
    // Code 0's caption starts empty, and zReloadData names codes 0 to 5 by vehicle type. The
    // secondary and sponson turret lists are unsorted and keep the order of their drops.
    const Place places[] = {
        {0, "", 2880, 0, 2640, 240, 2295, 1425, true, true},
        {99, "Body", 5400, 120, 5280, 360, 2175, 1425, true, true},
        {5, "Secondary Turret", 2760, 1800, 2640, 2040, 2295, 840, false, false},
        {6, "Left Sponson Turret", 240, 2040, 120, 2520, 2175, 1035, false, false},
        {7, "Right Sponson Turret", 5400, 2040, 5280, 2520, 2175, 1035, false, false},
        {4, "Turret", 2760, 3000, 2640, 3240, 2295, 1230, true, true},
        {1, "Left", 240, 3720, 120, 3960, 2175, 1035, true, true},
        {2, "Right", 5400, 3720, 5280, 3960, 2175, 1035, true, true},
        {3, "Rear", 2760, 4920, 2640, 5160, 2295, 645, true, true},
    };
    for (const Place& p : places) {
        // Every location list gets LBoxAvail as its only accepted drag source.
        auto* list = new LocationList(this, this, p.loc, LBoxAvail);
        list->setObjectName(QStringLiteral("LBoxLoc%1").arg(p.loc));
        list->setGeometry(twipsRect(p.left, p.top, p.width, p.height));
        list->setSortingEnabled(p.sorted);
        setBackground(list, kWhite);
        QLabel* cap = label(QString::fromLatin1(p.caption), p.capLeft, p.capTop, p.width, 255);
        cap->setObjectName(QStringLiteral("LLocDesc%1").arg(p.loc));
        list->setVisible(p.shown);
        cap->setVisible(p.shown);
        // Stored by slot so LBoxLoc and LLocDesc can find the list and caption from a location
        // code.
        lists_[slot(p.loc)] = list;
        captions_[slot(p.loc)] = cap;
        const int16_t loc = p.loc;
        // loc is copied into the lambda so each list's double-click reports its own code.
        connect(list, &QListWidget::itemDoubleClicked, this, [this, loc] { LBoxLoc_DblClick(loc); });
    }

    // The sponson tonnage labels stay hidden until zReloadData finds sponson turrets.
    LSponsonLeftTonnage = label(QStringLiteral("0 tons mounted"), 240, 2280, 2055, 255);
    LSponsonRightTonnage = label(QStringLiteral("0 tons mounted"), 5400, 2280, 2055, 255);
    for (QLabel* l : {LSponsonLeftTonnage, LSponsonRightTonnage}) {
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        l->hide();
    }
    LSponsonLeftTonnage->setObjectName(QStringLiteral("LSponsonLeftTonnage"));
    LSponsonRightTonnage->setObjectName(QStringLiteral("LSponsonRightTonnage"));

    Label1 = label(QStringLiteral("Drag an item from the available equipment list to a location to add it. "
                                  "Double click on it to remove it."),
                   120, 5040, 2175, 855);
    Label1->setWordWrap(true);
    Label1->setAlignment(Qt::AlignCenter);
    QPalette darkRed = Label1->palette();
    darkRed.setColor(QPalette::WindowText, QColor(0xC0, 0, 0));
    Label1->setPalette(darkRed);

    PButDone = new QPushButton(QStringLiteral("&Done"), this);
    PButDone->setObjectName(QStringLiteral("PButDone"));
    PButDone->setGeometry(twipsRect(6120, 5400, 1335, 375));
    // Enter presses no button; Done is clicked on purpose.
    PButDone->setAutoDefault(false);
    PButDone->setDefault(false);
    connect(PButDone, &QPushButton::clicked, this, [this] { PButDone_Click(); });

    // Over its editor the dialog opens on the editor's centre; a dialog no
    // window owns opens in the middle of the screen.
    if (!parent)
        zCenterForm(this);
}

// Only the body code and 0 to 7 have lists; any other code, vloc::Unallocated included, gives
// nullptr.
QListWidget* frmVEQ::LBoxLoc(int16_t loc) const
{
    if (loc == vloc::Body || (loc >= 0 && loc <= 7))
        return lists_[slot(loc)];
    return nullptr;
}

QLabel* frmVEQ::LLocDesc(int16_t loc) const
{
    if (loc == vloc::Body || (loc >= 0 && loc <= 7))
        return captions_[slot(loc)];
    return nullptr;
}

// Clearing every list first lets the dialog be reloaded without duplicating entries; captions 6
// and 7 keep their construction text.
void frmVEQ::zReloadData()
{
    for (QListWidget* list : lists_)
        list->clear();
    LBoxAvail->clear();
    const Vehicle& v = *vhl;
    for (int16_t loc = 0; loc <= 5; ++loc)
        LLocDesc(loc)->setText(zEquipLocName(loc, v.VhlType));

    const bool turret = v.HasTurret == kTrue;
    // The second turret list also shows for a type-3 vehicle with a mast mount.
    const bool second = v.HasSecTurret == kTrue || (v.VhlType == 3 && v.HasMastMount == kTrue);
    const bool sponsons = v.HasSponsonTurrets == kTrue;
    LLocDesc(4)->setVisible(turret);
    LBoxLoc(4)->setVisible(turret);
    LLocDesc(5)->setVisible(second);
    LBoxLoc(5)->setVisible(second);
    for (int16_t loc : {vloc::LeftSponson, vloc::RightSponson}) {
        LLocDesc(loc)->setVisible(sponsons);
        LBoxLoc(loc)->setVisible(sponsons);
    }
    LSponsonLeftTonnage->setVisible(sponsons);
    LSponsonRightTonnage->setVisible(sponsons);

    try {
        // SetVehicleWeaponGlobal(n) loads item n into gCurVhlWeapon and returns its index, so the
        // entry is copied before the next call overwrites the global.
        const int16_t count = v.WeaponCount();
        for (int16_t n = 0; n < count; ++n) {
            const int16_t index = v.SetVehicleWeaponGlobal(n);
            const VhlWeaponEntry item = gCurVhlWeapon;
            const QString text = itemText(item.WeaponIdx, item.Instance);
            QListWidget* list = item.Location == vloc::Unallocated ? LBoxAvail : LBoxLoc(item.Location);
            // An item at a location no list stands for goes back to the
            // available list, where the user can place it again.
            addEntry(list ? list : LBoxAvail, text, index);
        }
    } catch (const std::exception& e) {
        // An error stops filling; entries already added stay, and the mast-mount names and sponson
        // totals still run.
        zHandleError(QStringLiteral("frmVEQ.zReloadData"), errorInfoFor(e));
    }
    zLoadMastMountItems();
    zCheckSponsonTonnage();
}

void frmVEQ::zLoadMastMountItems()
{
    vMastMountItems = zMastMountItems(vhl->TechBase);
}

// Each entry's index is loaded into gCurVhlWeapon to read its weapon number, and itemsTonnage
// totals the list; despite const, this overwrites the global current item.
double frmVEQ::listTonnage(const QListWidget* list) const
{
    std::vector<int16_t> weapons;
    for (int i = 0; i < list->count(); ++i) {
        vhl->SetVehicleWeaponIdxGlobal(static_cast<int16_t>(list->item(i)->data(kIndexRole).toInt()));
        weapons.push_back(gCurVhlWeapon.WeaponIdx);
    }
    return itemsTonnage(weapons);
}

// Without sponson turrets nothing changes. If the right list fails, the left total is kept and the
// right shows 0; unequal totals by sponsonsBalanced turn both labels red.
void frmVEQ::zCheckSponsonTonnage()
{
    if (vhl->HasSponsonTurrets != kTrue)
        return;
    double left = 0.0;
    double right = 0.0;
    try {
        left = listTonnage(LBoxLoc(vloc::LeftSponson));
        right = listTonnage(LBoxLoc(vloc::RightSponson));
    } catch (const std::exception& e) {
        zHandleError(QStringLiteral("frmVEQ.zCheckSponsonTonnage"), errorInfoFor(e));
    }
    LSponsonLeftTonnage->setText(zNumberText(left) + QStringLiteral(" tons mounted"));
    LSponsonRightTonnage->setText(zNumberText(right) + QStringLiteral(" tons mounted"));
    const QColor colour = sponsonsBalanced(left, right) ? QColor(0, 0, 0) : QColor(255, 0, 0);
    for (QLabel* l : {LSponsonLeftTonnage, LSponsonRightTonnage}) {
        QPalette pal = l->palette();
        pal.setColor(QPalette::WindowText, colour);
        l->setPalette(pal);
    }
}

// Acts on the available list's current entry only if it is also selected. allocationRefusal gets
// the target's present entry count, so limits per location can be judged before the entry moves.
void frmVEQ::LBoxLoc_DragDrop(int16_t loc, QObject* source)
{
    QListWidget* target = LBoxLoc(loc);
    QListWidgetItem* entry = LBoxAvail->currentItem();
    if (!target || source != LBoxAvail || !entry || !entry->isSelected())
        return;
    const int index = entry->data(kIndexRole).toInt();
    try {
        vhl->SetVehicleWeaponIdxGlobal(static_cast<int16_t>(index));
        const int16_t weapon = gCurVhlWeapon.WeaponIdx;
        if (const auto refusal = allocationRefusal(*vhl, loc, weapon, target->count())) {
            showRefusal(*refusal);
            setBackground(target, kWhite);
            // A refused drop leaves the entry in the available list and the vehicle untouched.
            return;
        }
    } catch (const std::exception& e) {
        zHandleError(QStringLiteral("frmVEQ.LBoxLoc_DragDrop"), errorInfoFor(e));
        return;
    }
    addEntry(target, entry->text(), index);
    // takeItem hands the item over to the caller, so deleting it is what frees it.
    delete LBoxAvail->takeItem(LBoxAvail->row(entry));
    setBackground(target, kWhite);
    zCheckSponsonTonnage();
}

// Sends the current entry of the location back to the available list, which re-sorts it; no check
// is made, and the vehicle is not yet changed.
void frmVEQ::LBoxLoc_DblClick(int16_t loc)
{
    QListWidget* list = LBoxLoc(loc);
    QListWidgetItem* entry = list ? list->currentItem() : nullptr;
    if (!entry)
        return;
    addEntry(LBoxAvail, entry->text(), entry->data(kIndexRole).toInt());
    delete list->takeItem(list->row(entry));
    zCheckSponsonTonnage();
}

void frmVEQ::PButDone_Click()
{
    if (vhl->HasSponsonTurrets == kTrue) {
        bool balanced = true;
        try {
            balanced = sponsonsBalanced(listTonnage(LBoxLoc(vloc::LeftSponson)),
                                        listTonnage(LBoxLoc(vloc::RightSponson)));
        } catch (const std::exception& e) {
            zHandleError(QStringLiteral("frmVEQ.PButDone_Click"), errorInfoFor(e));
        }
        if (!balanced) {
            showRefusal(unbalancedSponsonsRefusal());
            return;
        }
    }
    // Locations are written before done_ is set, so closeEvent allows the close only after the
    // write-back.
    zUpdateWeaponLocs();
    done_ = true;
    accept();
}

void frmVEQ::zUpdateWeaponLocs()
{
    try {
        // Writes the location of every entry in one list; the available list writes
        // vloc::Unallocated, so removed items lose their old place.
        auto writeBack = [this](const QListWidget* list, int16_t loc) {
            for (int i = 0; i < list->count(); ++i)
                vhl->UpdateWeaponLocation(static_cast<int16_t>(list->item(i)->data(kIndexRole).toInt()), loc);
        };
        writeBack(LBoxAvail, vloc::Unallocated);
        for (int16_t loc = 0; loc <= 7; ++loc)
            writeBack(LBoxLoc(loc), loc);
        writeBack(LBoxLoc(vloc::Body), vloc::Body);
    } catch (const std::exception& e) {
        // An error stops the write-back, and lists after the failing one keep their old locations
        // in the vehicle.
        zHandleError(QStringLiteral("frmVEQ.zUpdateWeaponLocs"), errorInfoFor(e));
    }
}

void frmVEQ::closeEvent(QCloseEvent* e)
{
    // Done is the only way out.
    if (done_)
        e->accept();
    else
        e->ignore();
}

void frmVEQ::keyPressEvent(QKeyEvent* e)
{
    // Escape is swallowed because QDialog would otherwise reject and close the dialog without
    // Done.
    if (e->key() == Qt::Key_Escape) {
        e->accept();
        return;
    }
    QDialog::keyPressEvent(e);
}

} // namespace korvath
