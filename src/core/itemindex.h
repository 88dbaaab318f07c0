#pragma once
// What a vehicle or fighter keeps beside a long item list, so that adding an
// item costs a logarithm of the list's length instead of a pass (or one pass
// per candidate copy number) through it: the copy numbers its entries carry,
// and the catalogue facts that the sums it keeps were taken with.
#include <QString>

#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

namespace korvath {

// From this many entries on, a vehicle or fighter that is added to keeps a
// ListIndex beside its list; a shorter list is gone through entry by entry
// and keeps nothing beside it (a database holds thousands of short lists,
// and one read from a file keeps none until an item is added). Beyond a
// handful of entries a pass per added item costs more than the index: a
// unit built item by item (the import) would pay for its first items as
// many passes as there are. Tests move it to drive either way with lists of
// any length.
inline size_t gItemIndexFromLength = 8;

// The passes through a whole item list (loops over all its entries) that
// vehicle and fighter operations have made: what tests count to see that
// adding to a long list makes none.
inline uint64_t gItemListPasses = 0;

// The entries taken into an item list's sums so far (a vehicle's or a
// fighter's): what tests count to see that a unit built item by item takes
// each item into its sums once as it is added, not again as it is placed.
inline uint64_t gItemSumSteps = 0;

// The catalogue facts compared so far (CatalogueFacts): what tests count to
// see that adding to a list under a CatalogueHold compares them once, not
// once for each item.
inline uint64_t gCatalogueFactChecks = 0;

// The copy numbers that the entries of an item list carry, by weapon number.
// Every entry counts, live or blank, with whatever copy number it carries (a
// list read from a record may hold blank entries, duplicates, 0 or negative
// numbers): the same entries a search through the list sees.
class CopyNumbers {
public:
    // One more entry carries (weapon, copy).
    void add(int16_t weapon, int16_t copy);
    // One entry that carried (weapon, copy) is gone; it must have been added.
    void remove(int16_t weapon, int16_t copy);
    // Whether any entry carries the weapon number.
    bool holds(int16_t weapon) const;
    // The lowest copy number from 1 up that no entry of the weapon number
    // carries; 32768 when 1 to 32767 are all taken.
    int lowestFree(int16_t weapon) const;
    // lowestFree, and one more entry carries it where it is 32767 or less
    // (one search where the two would make two).
    int addLowestFree(int16_t weapon);

private:
    // Weapon numbers lie 2^17 apart, so that a run never reaches from one
    // weapon number into the next; copy numbers are offset to 0..65535.
    static uint64_t key(int16_t weapon, int copy);
    // The run holding k, or end().
    std::map<uint64_t, uint64_t>::const_iterator runHolding(uint64_t k) const;
    // Adds k, above being the first run that starts above it.
    void addKey(uint64_t k, std::map<uint64_t, uint64_t>::iterator above);

    std::map<uint64_t, uint64_t> runs_;  // first key of a run of carried keys -> its last key
    std::map<uint64_t, uint32_t> extra_; // key -> entries carrying it beyond the first
};

// Appends entry to list, its copy number added to copies already
// (addLowestFree): where the list cannot grow, the number is taken out again.
template <class List, class Entry>
void pushCarried(List& list, const Entry& entry, CopyNumbers& copies)
{
    try {
        list.push_back(entry);
    } catch (...) {
        copies.remove(entry.WeaponIdx, entry.Instance);
        throw;
    }
}

// While one lives, the catalogue changes only where window events run or
// the user is asked (zEventRounds): whoever makes one changes no catalogue
// itself meanwhile. The facts sums were taken with (CatalogueFacts) are
// then checked at their first use after each such round, not at every use,
// so that adding thousands of items of many weapon numbers between two
// rounds costs no comparison per weapon number for each item. The import
// of older databases holds the catalogue while it builds a unit.
class CatalogueHold {
public:
    CatalogueHold();
    ~CatalogueHold();
    CatalogueHold(const CatalogueHold&) = delete;
    CatalogueHold& operator=(const CatalogueHold&) = delete;
};

// The catalogue entries that sums kept beside an item list were taken with:
// the catalogue's length and, for each weapon number used, the category,
// heat, targeting computer flag, tonnage and name. Checked at each use of
// the sums (under a CatalogueHold, at the first use after each round of
// events), so that a catalogue replaced or changed since, however it was
// done, makes them be taken again; the check costs one comparison for each
// weapon number the list holds, never one for each entry.
class CatalogueFacts {
public:
    // Starts over with the catalogue as it stands.
    void clear();
    // The sums read the entry of this valid weapon number. Asked at every
    // item added: a number noted already costs a look at one byte.
    void note(int16_t weapon)
    {
        const auto w = static_cast<size_t>(weapon);
        if (w < noted_.size() && noted_[w] == 0)
            noteNew(weapon);
    }
    // Whether the catalogue still has the length and the entries noted.
    bool unchanged() const;

private:
    struct Fact {
        int16_t weapon, type, heat, tc;
        double tonnage;
        QString name;
    };
    void noteNew(int16_t weapon);

    size_t catalogueSize_ = 0;
    std::vector<uint8_t> noted_; // 1: noted
    // The hold and the round of events in which the facts were last found
    // unchanged (hold 0: none).
    mutable uint64_t checkedHold_ = 0;
    mutable uint64_t checkedRound_ = 0;
    std::vector<Fact> facts_;
};

// What both kinds of unit keep beside a long list: the copy numbers of its
// entries, and sums of the unit's own kind over the first sumsOver entries
// with the catalogue facts they were taken with; sums no longer known
// (sumsValid false), or taken with a catalogue since changed, are taken
// again over the whole list at their next use.
template <class Sums>
struct ListIndex {
    CopyNumbers copies;
    CatalogueFacts facts;
    bool sumsValid = false;
    size_t sumsOver = 0;
    Sums sums;
};

} // namespace korvath
