// The copy numbers kept beside an item list answer as a search through the
// entries does, whatever entries come and go: duplicates, 0 and negative
// numbers, the ends of the 16-bit range, neighbouring weapon numbers.
#include "core/itemindex.h"

#include <gtest/gtest.h>

#include <iterator>
#include <set>
#include <random>
#include <utility>

using namespace korvath;

namespace {

using Key = std::pair<int16_t, int16_t>;

int lowestFreeOf(const std::multiset<Key>& entries, int16_t weapon)
{
    int k = 1;
    while (k <= 32767 && entries.count({weapon, static_cast<int16_t>(k)}))
        ++k;
    return k;
}

bool holdsOf(const std::multiset<Key>& entries, int16_t weapon)
{
    auto it = entries.lower_bound({weapon, INT16_MIN});
    return it != entries.end() && it->first == weapon;
}

} // namespace

TEST(CopyNumbers, AnswersAsASearchThroughTheEntriesDoes)
{
    const int16_t weapons[] = {-1, 0, 1, 2, 7, 32767};
    const int16_t copies[] = {INT16_MIN, -1, 0, 1, 2, 3, 4, 5, 6, 32766, 32767};
    for (unsigned seed = 1; seed <= 20; ++seed) {
        SCOPED_TRACE(seed);
        std::mt19937 rng(seed);
        auto pick = [&rng](size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(rng); };
        CopyNumbers index;
        std::multiset<Key> entries;
        for (int step = 0; step < 3000; ++step) {
            const int16_t w = weapons[pick(std::size(weapons))];
            if (!entries.empty() && pick(3) == 0) {
                auto it = entries.begin();
                std::advance(it, static_cast<long>(pick(entries.size())));
                index.remove(it->first, it->second);
                entries.erase(it);
            } else if (pick(3) == 0) { // the number an added item takes
                const int expected = lowestFreeOf(entries, w);
                ASSERT_EQ(index.addLowestFree(w), expected) << "step " << step << " weapon " << w;
                if (expected <= 32767)
                    entries.insert({w, static_cast<int16_t>(expected)});
            } else {
                const int16_t k = pick(4) ? static_cast<int16_t>(index.lowestFree(w) > 32767 ? 1 : index.lowestFree(w))
                                          : copies[pick(std::size(copies))];
                index.add(w, k);
                entries.insert({w, k});
            }
            for (int16_t q : weapons) {
                ASSERT_EQ(index.lowestFree(q), lowestFreeOf(entries, q)) << "step " << step << " weapon " << q;
                ASSERT_EQ(index.holds(q), holdsOf(entries, q)) << "step " << step << " weapon " << q;
            }
        }
    }
}

TEST(CopyNumbers, EveryNumberTakenLeavesNoneFree)
{
    CopyNumbers index;
    for (int k = 32767; k >= 1; --k)
        index.add(5, static_cast<int16_t>(k));
    EXPECT_EQ(index.lowestFree(5), 32768);
    EXPECT_EQ(index.addLowestFree(5), 32768); // and nothing is added
    EXPECT_EQ(index.lowestFree(4), 1);
    EXPECT_EQ(index.lowestFree(6), 1);
    index.remove(5, 16000);
    EXPECT_EQ(index.lowestFree(5), 16000);
    EXPECT_EQ(index.addLowestFree(5), 16000);
    EXPECT_EQ(index.lowestFree(5), 32768);
    index.remove(5, 16000);
    EXPECT_EQ(index.lowestFree(5), 16000); // carried once, gone once
}
