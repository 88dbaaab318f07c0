#pragma once
// Drives a unit's item list either way, with its copy numbers and sums kept
// beside it or gone through entry by entry as a short list is, so that the
// two can be compared step for step.
#include "core/globals.h"
#include "core/itemindex.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <exception>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <typeinfo>
#include <vector>

namespace korvath::test {

constexpr size_t kNeverIndexed = std::numeric_limits<size_t>::max();

// Sets the list length from which units keep their index, for its lifetime.
class IndexFromScope {
public:
    explicit IndexFromScope(size_t length) : saved_(gItemIndexFromLength) { gItemIndexFromLength = length; }
    ~IndexFromScope() { gItemIndexFromLength = saved_; }
    IndexFromScope(const IndexFromScope&) = delete;
    IndexFromScope& operator=(const IndexFromScope&) = delete;

private:
    size_t saved_;
};

// What op came to with the index kept from indexFrom entries on: empty, or
// the type and text of what it threw.
template <class Op>
std::string outcomeOf(size_t indexFrom, Op op)
{
    IndexFromScope scope(indexFrom);
    try {
        op();
        return {};
    } catch (const std::exception& e) {
        return std::string(typeid(e).name()) + ": " + e.what();
    }
}

// The lowest copy number from 1 up that no entry of the list (live or
// not) carries for the weapon number: what an added item gets.
template <class List>
int lowestFreeCopy(const List& list, int16_t weapon)
{
    for (int k = 1;; ++k) {
        bool taken = false;
        for (const auto& e : list)
            taken = taken || (e.WeaponIdx == weapon && e.Instance == k);
        if (!taken)
            return k;
    }
}

// A random operation for two units alike; adds tells whether it adds an
// item. An empty one stands for a change of catalogue.
template <class Unit>
struct RandomOp {
    std::function<void(Unit&)> run;
    bool adds = false;
};

// Runs steps random operations (next(rng, list of indexed)) on two units
// that start alike: indexed keeps its index from indexFrom entries on, plain
// never does, as the list was handled before the index. After each step both
// must have come to the same outcome and the same state (state(unit,
// readable)), and an added item must have the lowest free copy number.
// Now and then the catalogue is replaced by one with a heavier entry.
template <class Unit, class List, class Next, class State>
void compareStepByStep(Unit& indexed, Unit& plain, size_t indexFrom, int steps, std::mt19937& rng, List list,
                       Next next, State state)
{
    for (int step = 0; step < steps; ++step) {
        const auto before = list(indexed);
        const RandomOp<Unit> op = next(rng, before);
        if (!op.run) {
            std::vector<WeaponRec> heavier = gWeapons;
            heavier[rng() % heavier.size()].Tonnage += 0.25;
            gWeapons = std::move(heavier);
            continue;
        }
        const std::string a = outcomeOf(indexFrom, [&] { op.run(indexed); });
        const std::string b = outcomeOf(kNeverIndexed, [&] { op.run(plain); });
        ASSERT_EQ(a, b) << "step " << step;
        if (state(indexed, false) != state(plain, false)) {
            ASSERT_EQ(state(indexed, true), state(plain, true)) << "step " << step;
        }
        const auto after = list(indexed);
        if (op.adds && after.size() == before.size() + 1) {
            ASSERT_EQ(after.back().Instance, lowestFreeCopy(before, after.back().WeaponIdx)) << "step " << step;
        }
    }
}

} // namespace korvath::test
