/*
 * Keeps a fighter's critical slots and runs the slot-allocation dialog's rules without its window.
 * FighterCrit holds four fixed-size slot arrays, and every read or write of a slot goes through
 * the shared gCurFtrCritSlot record, so FighterCritAllocation wraps that copy-out/copy-in in
 * slot() and store(). The constructor reads each of the fighter's items, puts it into its stored
 * slot or onto the sorted available list, then builds each location's row texts and lays the fixed
 * targeting-computer and armor rows over them. drop() and takeOut() move single items between the
 * available list and the slots, keeping rows_ in step with crit_; done() writes the result back
 * into the fighter.
 */
#include "fighter/fightercrit.h"

#include "core/globals.h"
#include "core/numeric.h"
#include "core/prompt.h"

#include <algorithm>
#include <stdexcept>

namespace korvath {

// The one transfer record for all FighterCrit objects: each slot() or store() call overwrites it,
// so a caller copies the value out before the next call.
FtrCritSlot gCurFtrCritSlot;

namespace {

// These two texts also act as markers: takeOut() refuses a row whose text equals either of them.
const QString kTargetingComputer = QStringLiteral("Targeting Computer");
const QString kFerroArmor = QStringLiteral("Ferro-Aluminum Armor");
// WpnType value that lets several items of the same weapon number share one slot.
constexpr int16_t kAmmunition = 4;

// at() throws std::out_of_range for a number outside the catalogue; a negative number becomes a
// huge size_t and throws too.
const WeaponRec& catalogueEntry(int16_t weaponIdx) { return gWeapons.at(static_cast<size_t>(weaponIdx)); }

// Builds "<name> (#<seq>)", e.g. seq 2 gives "<name> (#2)"; the same text is used for available
// entries and single-item rows.
QString itemText(int16_t weaponIdx, int16_t seq)
{
    return catalogueEntry(weaponIdx).Name + QStringLiteral(" (#") + QString::number(seq) + QStringLiteral(")");
}

} // namespace

// ---- FighterCrit ----

int16_t FighterCrit::slotCount(int16_t location)
{
    // These counts match the array sizes in slotAt. The 0 for any other location is what drop(),
    // takeOut() and the loops rely on to skip or refuse it.
    switch (location) {
    case ftrloc::Nose:
    case ftrloc::LeftWing:
    case ftrloc::RightWing: return 6;
    case ftrloc::Rear: return 2;
    default: return 0;
    }
}

// The location is checked before the slot, so an unknown location returns nullptr and never
// throws; only a bad slot in a known location throws.
const FtrCritSlot* FighterCrit::slotAt(int16_t location, int16_t slot) const
{
    const FtrCritSlot* base = nullptr;
    switch (location) {
    case ftrloc::Nose: base = NoseCrits.data(); break;
    case ftrloc::LeftWing: base = LWingCrits.data(); break;
    case ftrloc::RightWing: base = RWingCrits.data(); break;
    case ftrloc::Rear: base = RearCrits.data(); break;
    default: return nullptr;
    }
    if (slot < 0 || slot >= slotCount(location))
        throw std::out_of_range("Subscript out of range");
    return base + slot;
}

void FighterCrit::SetCritGlobal(int16_t location, int16_t slot) const
{
    if (const FtrCritSlot* s = slotAt(location, slot))
        gCurFtrCritSlot = *s;
}

void FighterCrit::SetCritStatus(int16_t location, int16_t slot)
{
    // Same lookup as SetCritGlobal, copying the other way.
    if (const FtrCritSlot* s = slotAt(location, slot))
        *const_cast<FtrCritSlot*>(s) = gCurFtrCritSlot;
}

// Example: Seqs {3, -1, 5} with Items {7, 8, 9} becomes Seqs {3, 5}, Items {7, 9}. A missing Items
// element is filled with 0. When every Seqs value is -1, the slot gets the empty marker Seqs {-1},
// Items {0}.
void zCompactCritSlot(FtrCritSlot& slot)
{
    FtrCritSlot packed;
    packed.WeaponIdx = slot.WeaponIdx;
    packed.Seqs.clear();
    packed.Items.clear();
    for (size_t i = 0; i < slot.Seqs.size(); ++i) {
        if (slot.Seqs[i] == -1)
            continue;
        packed.Seqs.push_back(slot.Seqs[i]);
        packed.Items.push_back(i < slot.Items.size() ? slot.Items[i] : int16_t(0));
    }
    if (packed.Seqs.empty()) {
        packed.Seqs = {-1};
        packed.Items = {0};
    }
    slot = std::move(packed);
}

// ---- FighterCritAllocation ----

QString FighterCritAllocation::emptyRowText() { return QStringLiteral("----------"); }

FighterCritAllocation::FighterCritAllocation(Fighter& ftr)
    : ftr_(ftr)
{
    // Every row starts as the empty text so that row k is always slot k before any slot is filled.
    for (int16_t loc = 0; loc < 4; ++loc)
        for (int16_t k = 0; k < FighterCrit::slotCount(loc); ++k)
            rows_[static_cast<size_t>(loc)].append(emptyRowText());

    const int16_t count = ftr_.WeaponCount();
    for (int16_t n = 0; n < count; ++n) {
        // Item n is copied out of gCurFtrWeapon at once because later calls reuse that record.
        // Internal items have no crit slot and go into neither list.
        ftr_.SetFighterWeaponGlobal(n);
        const FtrWeaponEntry e = gCurFtrWeapon;
        // An item whose number the catalogue does not hold is left as it is.
        if (!validWeapon(e.WeaponIdx) || e.Location == ftrloc::Internal)
            continue;
        if (!place(e, n))
            addAvailable(itemText(e.WeaponIdx, e.Instance), n);
    }

    // Row texts are built only after all items are placed, so a slot that collects several
    // ammunition items shows its "(N tons)" text and not the first item's.
    for (int16_t loc = 0; loc < 4; ++loc) {
        for (int16_t k = 0; k < FighterCrit::slotCount(loc); ++k) {
            const FtrCritSlot s = slot(loc, k);
            if (!s.isEmpty())
                rows_[static_cast<size_t>(loc)][k] = slotText(s);
        }
    }
    // Fixed rows: shown only, no entry in the slot object. Ferro-aluminum
    // armor is written last, so it wins on a wing that holds the computer.
    if (ftr_.HasTC != 0 && FighterCrit::slotCount(ftr_.TCLocation) > 0)
        rows_[static_cast<size_t>(ftr_.TCLocation)][0] = kTargetingComputer;
    if (ftr_.ArmorType == 1) {
        for (int16_t wing : {ftrloc::LeftWing, ftrloc::RightWing}) {
            rows_[static_cast<size_t>(wing)][0] = kFerroArmor;
            rows_[static_cast<size_t>(wing)][1] = kFerroArmor;
        }
    }
}

// Puts a stored allocation into its slot. An item whose stored place is not
// a slot it can hold (a slot number outside its location, a fixed slot, or a
// slot taken by something else, all only possible with damaged data) is
// listed as unallocated instead.
bool FighterCritAllocation::place(const FtrWeaponEntry& e, int16_t item)
{
    // Unallocated and any other location outside Nose..Rear are refused here, so the item lands on
    // the available list.
    if (e.Location < ftrloc::Nose || e.Location > ftrloc::Rear)
        return false;
    if (e.CritSlot < 0 || e.CritSlot >= FighterCrit::slotCount(e.Location) || isFixed(e.Location, e.CritSlot))
        return false;
    FtrCritSlot s = slot(e.Location, e.CritSlot);
    // A taken slot accepts another item only when both share the weapon number and it is
    // ammunition. For example, a second copy of the same ammunition joins the slot, but a weapon
    // never shares.
    if (!s.isEmpty() && (s.WeaponIdx != e.WeaponIdx || catalogueEntry(e.WeaponIdx).WpnType != kAmmunition))
        return false;
    s.add(e.Instance, e.WeaponIdx, item);
    store(e.Location, e.CritSlot, s);
    return true;
}

// at() throws for a location outside 0 to 3.
const QStringList& FighterCritAllocation::rows(int16_t location) const
{
    return rows_.at(static_cast<size_t>(location));
}

// Callers pass locations 0 to 3 only; SetCritGlobal copies nothing for any other value.
FtrCritSlot FighterCritAllocation::slot(int16_t location, int16_t k) const
{
    crit_.SetCritGlobal(location, k);
    return gCurFtrCritSlot;
}

void FighterCritAllocation::store(int16_t location, int16_t k, const FtrCritSlot& s)
{
    // The record must be filled before SetCritStatus, which copies from it.
    gCurFtrCritSlot = s;
    crit_.SetCritStatus(location, k);
}

// With one item the row shows its copy number; with more it shows the count as tons, e.g. three
// ammunition items give "<name> (3 tons)".
QString FighterCritAllocation::slotText(const FtrCritSlot& s) const
{
    if (s.Seqs.size() == 1)
        return itemText(s.WeaponIdx, s.Seqs[0]);
    return catalogueEntry(s.WeaponIdx).Name + QStringLiteral(" (") + QString::number(s.Seqs.size())
        + QStringLiteral(" tons)");
}

// The same rows the constructor overwrites: slot 0 of the targeting computer's location, and slots
// 0 and 1 of each wing when ArmorType is 1.
bool FighterCritAllocation::isFixed(int16_t location, int16_t k) const
{
    if (ftr_.HasTC != 0 && location == ftr_.TCLocation && k == 0)
        return true;
    return ftr_.ArmorType == 1 && (location == ftrloc::LeftWing || location == ftrloc::RightWing) && k <= 1;
}

bool FighterCritAllocation::isBaseItem(int16_t weaponIdx, int16_t seq) const
{
    // A result of -1 counts as not found, and the && keeps gCurFtrWeapon from being read in that
    // case.
    return ftr_.SetFighterWeaponRefGlobal(weaponIdx, seq) != -1 && gCurFtrWeapon.BaseConfig == kTrue;
}

void FighterCritAllocation::addAvailable(const QString& text, int16_t item)
{
    // Kept sorted by text; an equal text goes after the ones already there.
    auto at = std::upper_bound(avail_.begin(), avail_.end(), text, [](const QString& t, const AvailEntry& a) {
        // The comparison ignores case, so "ac/5" and "AC/5" count as equal and the newer one goes
        // after.
        return QString::compare(t, a.text, Qt::CaseInsensitive) < 0;
    });
    avail_.insert(at, AvailEntry{text, item});
}

int FighterCritAllocation::drop(int16_t location, int availRow)
{
    // An unknown location, or an available row outside the list, is refused before any item is
    // read.
    if (FighterCrit::slotCount(location) == 0 || availRow < 0 || static_cast<size_t>(availRow) >= avail_.size())
        return -1;
    const int16_t n = avail_[static_cast<size_t>(availRow)].item;
    ftr_.SetFighterWeaponIdxGlobal(n);
    const FtrWeaponEntry e = gCurFtrWeapon;
    const bool ammo = catalogueEntry(e.WeaponIdx).WpnType == kAmmunition;
    QStringList& rows = rows_[static_cast<size_t>(location)];

    int row = -1;
    if (ammo) {
        // An emptied slot keeps its old weapon number, so only a slot that
        // holds items counts as holding this ammunition.
        for (int k = 0; k < rows.size() && row < 0; ++k) {
            const FtrCritSlot s = slot(location, static_cast<int16_t>(k));
            if (!s.isEmpty() && s.WeaponIdx == e.WeaponIdx)
                row = k;
        }
    }
    // Fixed rows never show the empty text, so indexOf can never pick them.
    if (row < 0)
        row = static_cast<int>(rows.indexOf(emptyRowText()));
    if (row < 0) {
        prompt().message(UserPrompt::Icon::Information, QStringLiteral("Cannot add"),
                         QStringLiteral("There are no empty slots to add this item to."));
        return -1;
    }

    FtrCritSlot s = slot(location, static_cast<int16_t>(row));
    s.add(e.Instance, e.WeaponIdx, n);
    store(location, static_cast<int16_t>(row), s);
    rows[row] = slotText(s);
    // availRow is still valid here because nothing was inserted into avail_ since it was checked.
    avail_.erase(avail_.begin() + availRow);
    return row;
}

void FighterCritAllocation::takeOut(int16_t location, int row)
{
    // The row text decides the case: the empty text gets a beep, and a fixed-row text gets the
    // refusal.
    if (FighterCrit::slotCount(location) == 0 || row < 0 || row >= rows(location).size())
        return;
    QString& text = rows_[static_cast<size_t>(location)][row];
    if (text == emptyRowText()) {
        prompt().beep();
        return;
    }
    if (text == kTargetingComputer || text == kFerroArmor) {
        prompt().message(UserPrompt::Icon::Critical, QStringLiteral("Cannot remove"),
                         QStringLiteral("Targeting Computers and Ferro-Aluminum Armor cannot be removed or moved around."));
        return;
    }

    const int16_t k = static_cast<int16_t>(row);
    FtrCritSlot s = slot(location, k);
    // Items of the omni base may be removed only while the base (configuration 0) is the current
    // one.
    const bool omniCase = ftr_.isOmni() && ftr_.OmniCurrentConfig != 0;

    if (s.Seqs.size() == 1) {
        if (omniCase && isBaseItem(s.WeaponIdx, s.Seqs[0])) {
            prompt().message(UserPrompt::Icon::Information, QStringLiteral("Cannot remove"),
                             QStringLiteral("You may not remove this item since it is part of the base configuration."));
            return;
        }
        addAvailable(text, s.Items[0]);
        text = emptyRowText();
        // Only Seqs[0] is set to -1; WeaponIdx and Items stay and mean nothing from now on.
        s.Seqs[0] = -1;
    } else {
        // The first item that may be removed is taken, e.g. Seqs {4, 5, 6} with 4 a base item
        // removes 5, leaving {4, 6} and "(2 tons)".
        size_t pick = s.Seqs.size();
        for (size_t i = 0; i < s.Seqs.size() && pick == s.Seqs.size(); ++i)
            if (!omniCase || !isBaseItem(s.WeaponIdx, s.Seqs[i]))
                pick = i;
        if (pick == s.Seqs.size()) {
            prompt().message(UserPrompt::Icon::Information, QStringLiteral("Cannot remove"),
                             QStringLiteral("All items in this crit slot are part of the base configuration and therefore cannot be removed."));
            return;
        }
        addAvailable(itemText(s.WeaponIdx, s.Seqs[pick]), s.Items[pick]);
        s.Seqs[pick] = -1;
        zCompactCritSlot(s);
        text = slotText(s);
    }
    // Both branches change only the local copy, so this write stores the result.
    store(location, k, s);
}

// Available items go first, with slot -1. Then every item in a filled slot gets that location and
// slot. Internal items were in neither list and are left unchanged.
void FighterCritAllocation::done()
{
    for (const AvailEntry& a : avail_)
        ftr_.UpdateWeaponLocation(a.item, ftrloc::Unallocated, -1);
    for (int16_t loc = 0; loc < 4; ++loc) {
        for (int16_t k = 0; k < FighterCrit::slotCount(loc); ++k) {
            const FtrCritSlot s = slot(loc, k);
            if (s.isEmpty())
                continue;
            for (int16_t item : s.Items)
                ftr_.UpdateWeaponLocation(item, loc, k);
        }
    }
}

} // namespace korvath
