#include "core/itemindex.h"

#include "core/globals.h"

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
    const uint64_t k = key(weapon, copy);
    if (runHolding(k) != runs_.end()) {
        ++extra_[k];
        return;
    }
    // Join the run ending just below and the run starting just above.
    uint64_t first = k, last = k;
    auto above = runs_.find(k + 1);
    if (above != runs_.end()) {
        last = above->second;
        runs_.erase(above);
    }
    auto below = runs_.lower_bound(k);
    if (below != runs_.begin()) {
        --below;
        if (below->second + 1 == k) {
            below->second = last;
            return;
        }
    }
    runs_.emplace(first, last);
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

void CatalogueFacts::clear()
{
    catalogueSize_ = gWeapons.size();
    noted_.assign(catalogueSize_, false);
    facts_.clear();
}

void CatalogueFacts::note(int16_t weapon)
{
    const auto w = static_cast<size_t>(weapon);
    if (w < noted_.size() && !noted_[w]) {
        noted_[w] = true;
        const WeaponRec& r = gWeapons[w];
        facts_.push_back({weapon, r.WpnType, r.Heat, r.TCWeapon, r.Tonnage, r.Name});
    }
}

bool CatalogueFacts::unchanged() const
{
    if (gWeapons.size() != catalogueSize_)
        return false;
    for (const Fact& f : facts_) {
        const WeaponRec& w = gWeapons[static_cast<size_t>(f.weapon)];
        // Tonnages to the bit: a sum taken with one is only the same sum
        // with the same one.
        if (w.WpnType != f.type || w.Heat != f.heat || w.TCWeapon != f.tc
            || std::bit_cast<uint64_t>(w.Tonnage) != std::bit_cast<uint64_t>(f.tonnage) || w.Name != f.name)
            return false;
    }
    return true;
}

} // namespace korvath
