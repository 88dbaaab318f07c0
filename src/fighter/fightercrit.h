#pragma once
// Critical slots of a fighter: six in the nose, six in each wing, two in the
// rear. FighterCrit holds who fills which slot; FighterCritAllocation is the
// allocation dialog's state and rules without its window (the dialog shows
// its rows and turns drops and double-clicks into calls).
#include "fighter/fighter.h"

#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <vector>

namespace korvath {

// One critical slot. Seqs(0) = -1 marks an empty slot; an emptied slot keeps
// its old WeaponIdx and Items, which then mean nothing.
struct FtrCritSlot {
    std::vector<int16_t> Seqs{-1};  // copy numbers of the items, in the order put in
    int16_t WeaponIdx = 0;          // weapon number of the contents
    std::vector<int16_t> Items{0};  // each item's index in the fighter's item list

    bool isEmpty() const { return Seqs.empty() || Seqs[0] == -1; }
    // Puts one item in: into an empty slot as its first, else at the end.
    void add(int16_t seq, int16_t weaponIdx, int16_t item)
    {
        if (isEmpty()) {
            Seqs = {seq};
            WeaponIdx = weaponIdx;
            Items = {item};
        } else {
            Seqs.push_back(seq);
            Items.push_back(item);
        }
    }
    bool operator==(const FtrCritSlot&) const = default;
};

// The record through which a slot leaves and enters a FighterCrit; both
// directions copy the arrays.
extern FtrCritSlot gCurFtrCritSlot;

class FighterCrit {
public:
    // Every slot starts empty.
    FighterCrit() = default;

    // Copies slot (location, slot) into gCurFtrCritSlot. A location other
    // than 0 to 3 copies nothing; a slot outside the location throws
    // std::out_of_range.
    void SetCritGlobal(int16_t location, int16_t slot) const;
    // Copies gCurFtrCritSlot into slot (location, slot), same rules.
    void SetCritStatus(int16_t location, int16_t slot);

    // Slots of a location: 6 for nose and wings, 2 for the rear, else 0.
    static int16_t slotCount(int16_t location);

private:
    const FtrCritSlot* slotAt(int16_t location, int16_t slot) const;

    std::array<FtrCritSlot, 6> NoseCrits;
    std::array<FtrCritSlot, 6> LWingCrits;
    std::array<FtrCritSlot, 6> RWingCrits;
    std::array<FtrCritSlot, 2> RearCrits;
};

// Drops the elements whose Seqs value is -1, keeping the pairing of Seqs and
// Items; with none left the slot becomes empty. WeaponIdx is kept.
void zCompactCritSlot(FtrCritSlot& slot);

class FighterCritAllocation {
public:
    struct AvailEntry {
        QString text;  // "<name> (#<copy>)"
        int16_t item;  // index in the fighter's item list
        bool operator==(const AvailEntry&) const = default;
    };

    static QString emptyRowText();  // "----------"

    // Fills the four location lists, the available list and the slot object
    // from the fighter's stored locations.
    explicit FighterCritAllocation(Fighter& ftr);

    // The rows of a location list (location 0 to 3); row k is slot k.
    const QStringList& rows(int16_t location) const;
    // Unallocated items, sorted by text.
    const std::vector<AvailEntry>& available() const { return avail_; }
    const FighterCrit& crit() const { return crit_; }

    // Drops available entry availRow onto a location list: into the slot
    // holding the same ammunition, else the first empty row. Answers the row
    // used, or -1 when refused ("There are no empty slots...") or when there
    // is nothing to drop.
    int drop(int16_t location, int availRow);
    // Double-click on a row: takes one item out back to the available list,
    // with the refusals for fixed rows and base items.
    void takeOut(int16_t location, int row);
    // Writes every item's location and slot back into the fighter.
    void done();

private:
    FtrCritSlot slot(int16_t location, int16_t slot) const;
    void store(int16_t location, int16_t slot, const FtrCritSlot& s);
    QString slotText(const FtrCritSlot& s) const;
    bool isFixed(int16_t location, int16_t slot) const;
    bool isBaseItem(int16_t weaponIdx, int16_t seq) const;
    void addAvailable(const QString& text, int16_t item);
    bool place(const FtrWeaponEntry& e, int16_t item);

    Fighter& ftr_;
    FighterCrit crit_;
    std::array<QStringList, 4> rows_;
    std::vector<AvailEntry> avail_;
};

} // namespace korvath
