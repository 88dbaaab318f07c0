#pragma once
// Search criteria and their matching.
//
// A unit is a result when it passes at least one criterion; it passes a
// criterion when it passes every section of it (kind and tech base, tech
// level, type, speed, tonnage, extra items). Within the tech bases and the
// tech levels one accepted value suffices, within the extra items one item
// the unit has. Vehicle criteria match vehicles and fighter criteria
// fighters, never the other kind.
#include "search/unitfacts.h"

#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <vector>

namespace korvath::search {

// Unit kinds of a criterion; -1 marks the placeholder or a removed entry.
constexpr int16_t kKindNone = -1;
constexpr int16_t kKindVehicle = 0;
constexpr int16_t kKindFighter = 1;

// Comparison codes of TonnageCmp and SpeedCmp.
constexpr int16_t kLessThan = 0;
constexpr int16_t kEqualTo = 1;
constexpr int16_t kGreaterThan = 2;

// One search criterion.
struct SearchCritRec {
    int16_t Kind = kKindNone;
    int16_t UnitType = 0;                 // VhlType / FighterType, -1 any
    std::array<int16_t, 2> TechBase = {}; // accepted tech bases (True -1)
    std::array<int16_t, 3> TechLevel = {}; // accepted levels 1..3 at 0..2
    int16_t Tonnage = 0;                  // 0: any tonnage
    int16_t TonnageCmp = 0;
    int16_t Speed = 0;                    // 0: any speed
    int16_t SpeedCmp = 0;
    // Extra items asked for; an empty element 0 asks for none. The
    // placeholder holds no list at all.
    QStringList ExtraItems;

    bool operator==(const SearchCritRec&) const = default;
};

// The search window's criteria: never empty; with no criterion defined it
// is the single placeholder entry of Kind -1.
class CriteriaList {
public:
    CriteriaList() { reset(); }

    // Back to the single placeholder.
    void reset();
    const std::vector<SearchCritRec>& entries() const { return Criteria; }
    int size() const { return static_cast<int>(Criteria.size()); }
    const SearchCritRec& operator[](int i) const { return Criteria.at(static_cast<size_t>(i)); }

    // A new criterion takes the placeholder's place or is appended.
    void add(const SearchCritRec& crit);
    // Marks entry i removed (Kind -1); zCompactCriteria then drops it.
    void markRemoved(int i);
    // Rebuilds the list without its removed entries; none left gives the
    // placeholder again.
    void zCompactCriteria();
    // Whether any live criterion is defined.
    bool hasCriteria() const;

private:
    std::vector<SearchCritRec> Criteria;
};

// Whether the unit's tech base and level lie in their ranges; a unit
// outside them cannot be matched. badUnitReason tells what is wrong.
bool unitInRange(const UnitFacts& unit);
QString badUnitReason(const UnitFacts& unit);

// Matching. ProcessUnit answers whether the unit passes at least one entry;
// a unit whose badUnitReason is not empty passes none (the caller reports
// it). ProcessVehicle and ProcessFighter take the unit objects themselves.
bool ProcessUnit(const CriteriaList& criteria, const UnitFacts& unit);
bool ProcessVehicle(const CriteriaList& criteria, const Vehicle& vhl);
bool ProcessFighter(const CriteriaList& criteria, const Fighter& ftr);
// True when at least one of the texts names something the unit has.
bool ProcessExtraItems(const QStringList& extraItems, const UnitFacts& unit);

// The criteria made ready for matching every unit of a file: each
// criterion's sections as flags and numbers, its extra-item texts looked up
// once. matches() answers what ProcessUnit answers.
class CriteriaMatcher {
public:
    explicit CriteriaMatcher(const CriteriaList& criteria);
    bool matches(const UnitFacts& unit) const { return unitInRange(unit) && matchesInRange(unit); }
    // matches() for a unit known to pass unitInRange.
    bool matchesInRange(const UnitFacts& unit) const;

    // An extra-item text resolved for a unit kind: which value it tests.
    struct Item {
        int16_t test = 0;
        int16_t arg = 0;
    };

private:
    // A criterion's sections as flags and ranges, tested together without
    // a jump per section (the units of a file vary too much for jumps to be
    // guessed well).
    struct Entry {
        int16_t kind = kKindNone;
        int16_t type = -1; // -1: any
        unsigned baseMask = 0; // bit b: tech base b accepted
        unsigned levelMask = 0; // bit l: tech level l + 1 accepted
        int tonnageLow = 0, tonnageHigh = 0; // accepted, both included
        int speedLow = 0, speedHigh = 0;
        bool anyItem = true;
        std::vector<Item> items;
    };
    bool passes(const Entry& e, const UnitFacts& unit, int16_t type, int tonnage, int speed) const;

    // For each kind, tech base, tech level and type (0 to 15, then one slot
    // for every other type) the entries that can pass, one bit each; used
    // while there are no more entries than bits.
    static constexpr int kTypeSlots = 17;
    static constexpr int kCandidateSlots = 2 * 2 * 3 * kTypeSlots;
    static int candidateSlot(int kind, unsigned base, unsigned level, int16_t type)
    {
        const int typeSlot = type >= 0 && type < kTypeSlots - 1 ? type : kTypeSlots - 1;
        return ((kind * 2 + static_cast<int>(base)) * 3 + static_cast<int>(level)) * kTypeSlots + typeSlot;
    }
    std::vector<Entry> entries_;
    std::vector<uint64_t> candidates_; // empty: test every entry
};

// ---- What the criteria dialog offers ------------------------------------

// The unit-type list of a kind: entry 0 the whole kind, entry i type i - 1.
QStringList unitTypeEntries(int16_t kind);
// The additional items offered for a kind and unit-type entry, in order.
QStringList offeredItems(int16_t kind, int typeEntry);
// The largest tonnage step of the tonnage list for a kind and type entry.
int16_t tonnageMaximum(int16_t kind, int typeEntry);
// Whether the type entry forces the Clan tech base (omni fighters).
bool forcesClan(int16_t kind, int typeEntry);
// The text of the criteria dialog's Help button.
QString criteriaHelpText();

} // namespace korvath::search
