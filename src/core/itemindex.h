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

// From this many entries on, a vehicle or fighter keeps a ListIndex beside
// its list; a shorter list is gone through entry by entry, which is as quick
// at that length and keeps nothing beside it (a database holds thousands of
// short lists). Tests move it to drive either way with lists of any length.
inline size_t gItemIndexFromLength = 32;

// The passes through a whole item list (loops over all its entries) that
// vehicle and fighter operations have made: what tests count to see that
// adding to a long list makes none.
inline uint64_t gItemListPasses = 0;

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

private:
    // Weapon numbers lie 2^17 apart, so that a run never reaches from one
    // weapon number into the next; copy numbers are offset to 0..65535.
    static uint64_t key(int16_t weapon, int copy);
    // The run holding k, or end().
    std::map<uint64_t, uint64_t>::const_iterator runHolding(uint64_t k) const;

    std::map<uint64_t, uint64_t> runs_;  // first key of a run of carried keys -> its last key
    std::map<uint64_t, uint32_t> extra_; // key -> entries carrying it beyond the first
};

// The catalogue entries that sums kept beside an item list were taken with:
// the catalogue's length and, for each weapon number used, the category,
// heat, targeting computer flag, tonnage and name. Checked at each use of
// the sums, so that a catalogue replaced or changed since, however it was
// done, makes them be taken again; the check costs one comparison for each
// weapon number the list holds, never one for each entry.
class CatalogueFacts {
public:
    // Starts over with the catalogue as it stands.
    void clear();
    // The sums read the entry of this valid weapon number.
    void note(int16_t weapon);
    // Whether the catalogue still has the length and the entries noted.
    bool unchanged() const;

private:
    struct Fact {
        int16_t weapon, type, heat, tc;
        double tonnage;
        QString name;
    };
    size_t catalogueSize_ = 0;
    std::vector<bool> noted_;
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
