#include "core/itemindex.h"

#include "core/globals.h"
#include "core/prompt.h"

#include <bit>
#include <cassert>
#include <iterator>

namespace korvath {

uint64_t CopyNumbers::key(int16_t weapon, int copy)
{
    return (static_cast<uint64_t>(static_cast<uint16_t>(weapon)) << 17) + static_cast<uint64_t>(copy + 32768);
}

std::map<uint64_t, uint64_t>::const_iterator CopyNumbers::runHolding(uint64_t k) const
{
    auto it = runs_.upper_bound(k);
    if (it == runs_.begin())
        return runs_.end();
    --it;
    return it->second >= k ? it : runs_.end();
}

void CopyNumbers::add(int16_t weapon, int16_t copy)
{
    // One search finds the run at or below k and the run above it.
    const uint64_t k = key(weapon, copy);
    addKey(k, runs_.upper_bound(k));
}

void CopyNumbers::addKey(uint64_t k, std::map<uint64_t, uint64_t>::iterator above)
{
    const bool joinsAbove = above != runs_.end() && above->first == k + 1;
    if (above != runs_.begin()) {
        const auto below = std::prev(above);
        if (below->second >= k) {
            ++extra_[k]; // held already
            return;
        }
        if (below->second + 1 == k) { // the run ending just below grows by k
            below->second = joinsAbove ? above->second : k;
            if (joinsAbove)
                runs_.erase(above);
            return;
        }
    }
    if (joinsAbove) { // the run starting just above now starts at k
        auto node = runs_.extract(above);
        node.key() = k;
        runs_.insert(std::move(node));
        return;
    }
    runs_.emplace_hint(above, k, k);
}

void CopyNumbers::remove(int16_t weapon, int16_t copy)
{
    const uint64_t k = key(weapon, copy);
    if (auto more = extra_.find(k); more != extra_.end()) {
        if (--more->second == 0)
            extra_.erase(more);
        return;
    }
    auto it = runs_.upper_bound(k);
    const bool held = it != runs_.begin() && std::prev(it)->second >= k;
    assert(held);
    if (!held)
        return;
    --it;
    const uint64_t first = it->first, last = it->second;
    runs_.erase(it);
    if (first < k)
        runs_.emplace(first, k - 1);
    if (k < last)
        runs_.emplace(k + 1, last);
}

bool CopyNumbers::holds(int16_t weapon) const
{
    // Runs never cross weapon numbers: a run that starts at or below the
    // weapon's highest key and ends at or above its lowest lies within it.
    auto it = runs_.upper_bound(key(weapon, 32767));
    if (it == runs_.begin())
        return false;
    return std::prev(it)->second >= key(weapon, -32768);
}

int CopyNumbers::lowestFree(int16_t weapon) const
{
    const uint64_t one = key(weapon, 1);
    const auto run = runHolding(one);
    if (run == runs_.end())
        return 1;
    return static_cast<int>(run->second - one) + 2;
}

int CopyNumbers::addLowestFree(int16_t weapon)
{
    // The run holding copy 1, if any, ends just below the lowest free copy;
    // the run above it starts above that copy (runs are never adjacent).
    const uint64_t one = key(weapon, 1);
    const auto above = runs_.upper_bound(one);
    uint64_t k = one;
    if (above != runs_.begin() && std::prev(above)->second >= one)
        k = std::prev(above)->second + 1;
    const int copy = static_cast<int>(k - one) + 1;
    if (copy <= 32767)
        addKey(k, above);
    return copy;
}

namespace {

int gHolds = 0;          // CatalogueHold objects alive
uint64_t gHoldNumber = 0; // of the outermost hold alive, or of the last one
int gHoldEventsDepth = 0; // zEventsDepth() where the outermost hold began

} // namespace

CatalogueHold::CatalogueHold()
{
    if (gHolds++ == 0) {
        ++gHoldNumber;
        gHoldEventsDepth = zEventsDepth();
    }
}

CatalogueHold::~CatalogueHold() { --gHolds; }

void CatalogueFacts::clear()
{
    catalogueSize_ = gWeapons.size();
    noted_.assign(catalogueSize_, 0);
    facts_.clear();
}

void CatalogueFacts::noteNew(int16_t weapon)
{
    const auto w = static_cast<size_t>(weapon);
    noted_[w] = 1;
    const WeaponRec& r = gWeapons[w];
    facts_.push_back({weapon, r.WpnType, r.Heat, r.TCWeapon, r.Tonnage, r.Name});
}

namespace {

// Whether a and b hold the same text: at once where they share their
// characters, as a name noted from the catalogue does while the catalogue
// keeps it.
bool sameText(const QString& a, const QString& b)
{
    return (a.size() == b.size() && a.constData() == b.constData()) || a == b;
}

} // namespace

bool CatalogueFacts::unchanged() const
{
    if (gWeapons.size() != catalogueSize_)
        return false;
    // Found unchanged in this hold, and no round of events since. Not while
    // events run beneath the holder's work (zDoEvents): what they do is no
    // part of the hold. (A message's own loop takes no input for other
    // windows, and its round moved before it was shown.)
    const bool held = gHolds > 0 && zEventsDepth() == gHoldEventsDepth;
    if (held && checkedHold_ == gHoldNumber && checkedRound_ == zEventRounds())
        return true;
    for (const Fact& f : facts_) {
        ++gCatalogueFactChecks;
        const WeaponRec& w = gWeapons[static_cast<size_t>(f.weapon)];
        // Tonnages to the bit: a sum taken with one is only the same sum
        // with the same one.
        if (w.WpnType != f.type || w.Heat != f.heat || w.TCWeapon != f.tc
            || std::bit_cast<uint64_t>(w.Tonnage) != std::bit_cast<uint64_t>(f.tonnage) || !sameText(w.Name, f.name))
            return false;
    }
    checkedHold_ = held ? gHoldNumber : 0;
    checkedRound_ = zEventRounds();
    return true;
}

} // namespace korvath
