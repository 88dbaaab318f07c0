// The fighter sheet's armor circle table, rule by rule: how many circles each
// location and each row holds, the ranges, the 9-unit lattice with its listed
// exceptions, the mirrored wings, the fixed first and last entries, the
// engine's short row last, and the spacing of the circles.
#include "printing/fighterarmortable.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

using korvath::printing::ArmorDot;
using korvath::printing::kFighterArmorDots;

namespace {

const char* const kLocationNames[6] = {"Nose", "Left Wing", "Right Wing", "Fuselage", "Cockpit", "Engine"};

// Builds the failure label used by every test, naming the location, the entry index and its
// coordinates, e.g. "Nose entry 0 (180,7)"; loc must be 0 to 5 and i within that location's list,
// as neither is checked.
std::string at(int loc, size_t i)
{
    const ArmorDot d = kFighterArmorDots[static_cast<size_t>(loc)][i];
    return std::string(kLocationNames[loc]) + " entry " + std::to_string(i) + " (" + std::to_string(d.x) + ','
           + std::to_string(d.y) + ')';
}

// Rows of a location in the order they first appear, with their sizes.
std::vector<std::pair<int, int>> rowsOf(int loc)
{
    // Keeps rows in the order they first appear rather than sorting by y, so a location that goes
    // back to an earlier row adds to that row's count. The Engine, which fills row 268 last, would
    // list 268 last, which is why its expected rows below are left empty.
    std::vector<std::pair<int, int>> rows;
    for (const ArmorDot& d : kFighterArmorDots[static_cast<size_t>(loc)]) {
        auto it = std::find_if(rows.begin(), rows.end(), [&](const auto& r) { return r.first == d.y; });
        if (it == rows.end())
            rows.push_back({d.y, 1});
        else
            ++it->second;
    }
    return rows;
}

// Expected shape of one location: its entry count, the bounding box of its circles, its rows as
// (y, count) from top to bottom (empty means not checked), the entries that must open its list,
// and the one that must end it.
struct LocationRules {
    int count;
    int xMin, xMax, yMin, yMax;
    std::vector<std::pair<int, int>> rows; // (y, positions), top to bottom
    std::vector<ArmorDot> first;
    ArmorDot last;
};

const LocationRules& rules(int loc)
{
    // Both wings share these rows because the mirror keeps each y; the counts add up to 70, each
    // wing's total.
    static const std::vector<std::pair<int, int>> wingRows{{160, 1}, {169, 4}, {178, 5}, {187, 7}, {196, 9},
                                                           {205, 11}, {214, 11}, {223, 10}, {232, 8}, {241, 4}};
    // Indexed by location number like kLocationNames; the counts 102 + 70 + 70 + 93 + 37 + 46 sum
    // to the 418 checked below. The Engine's 46 is seven rows of six from y 275 to 317 plus four
    // circles in row 268.
    static const LocationRules r[6] = {
        {102, 135, 225, 7, 196,
         {{7, 1},   {16, 3},  {25, 5},  {34, 5},  {43, 5},  {52, 7},  {61, 7},  {70, 6},
          {79, 6},  {84, 2},  {88, 6},  {93, 2},  {97, 2},  {106, 2}, {115, 4}, {124, 4},
          {133, 4}, {142, 6}, {151, 4}, {160, 7}, {169, 5}, {178, 5}, {187, 3}, {196, 1}},
         {{180, 7}, {171, 16}, {180, 16}, {189, 16}, {162, 25}, {171, 25}},
         {180, 196}},
        {70, 54, 162, 160, 241, wingRows, {{135, 160}, {117, 169}, {126, 169}, {135, 169}, {144, 169}, {108, 178}},
         {81, 241}},
        {70, 198, 306, 160, 241, wingRows, {{225, 160}, {243, 169}, {234, 169}, {225, 169}, {216, 169}, {252, 178}},
         {279, 241}},
        {93, 108, 252, 214, 304,
         {{214, 1}, {223, 5}, {232, 9}, {241, 10}, {250, 10}, {259, 6}, {268, 10}, {277, 12}, {286, 12}, {295, 12},
          {304, 6}},
         {{180, 214}, {162, 223}, {171, 223}, {180, 223}, {189, 223}, {198, 223}},
         {252, 304}},
        {37, 167, 191, 84, 144,
         {{84, 1}, {90, 3}, {96, 3}, {102, 3}, {108, 5}, {114, 5}, {120, 5}, {126, 5}, {132, 3}, {138, 3}, {144, 1}},
         {{179, 84}, {173, 90}, {179, 90}, {185, 90}, {173, 96}, {179, 96}},
         {179, 144}},
        {46, 162, 198, 268, 317, {}, {{162, 275}, {169, 275}, {176, 275}, {184, 275}, {191, 275}, {198, 275}},
         {198, 268}},
    };
    // No bounds check: loc must be 0 to 5.
    return r[loc];
}

// Compares only x and y; it lets EXPECT_TRUE compare whole entries.
bool operator==(ArmorDot a, ArmorDot b) { return a.x == b.x && a.y == b.y; }

} // namespace

TEST(FighterArmorTable, CountsRangesAndRowsPerLocation)
{
    int total = 0;
    for (int loc = 0; loc < 6; ++loc) {
        const auto& dots = kFighterArmorDots[static_cast<size_t>(loc)];
        const LocationRules& r = rules(loc);
        // ASSERT ends the test on a wrong count, since the loops below index dots by the expected
        // first entries and read dots.back().
        ASSERT_EQ(static_cast<int>(dots.size()), r.count) << kLocationNames[loc];
        total += r.count;
        // The starting values lie outside every expected range (x at most 306, y at most 317), so
        // the first circle always replaces them.
        int xMin = 1000, xMax = -1, yMin = 1000, yMax = -1;
        for (const ArmorDot& d : dots) {
            xMin = std::min<int>(xMin, d.x), xMax = std::max<int>(xMax, d.x);
            yMin = std::min<int>(yMin, d.y), yMax = std::max<int>(yMax, d.y);
        }
        EXPECT_EQ(xMin, r.xMin) << kLocationNames[loc];
        EXPECT_EQ(xMax, r.xMax) << kLocationNames[loc];
        EXPECT_EQ(yMin, r.yMin) << kLocationNames[loc];
        EXPECT_EQ(yMax, r.yMax) << kLocationNames[loc];
        // Skipped only for the Engine, whose rows are checked in EngineFillsItsShortRowLast.
        if (!r.rows.empty()) {
            EXPECT_EQ(rowsOf(loc), r.rows) << kLocationNames[loc];
        }
        for (size_t i = 0; i < r.first.size(); ++i)
            EXPECT_TRUE(dots[i] == r.first[i]) << at(loc, i);
        EXPECT_TRUE(dots.back() == r.last) << at(loc, dots.size() - 1);
    }
    EXPECT_EQ(total, 418);
}

// Rows are filled from the top, each from left to right (the Right Wing,
// a mirror image, from right to left).
TEST(FighterArmorTable, FillOrderRunsDownTheRows)
{
    // The Right Wing runs right to left and the Engine fills its top row last, so neither fits
    // this ordering.
    for (int loc : {0, 1, 3, 4}) {
        const auto& dots = kFighterArmorDots[static_cast<size_t>(loc)];
        for (size_t i = 1; i < dots.size(); ++i)
            EXPECT_TRUE(dots[i].y > dots[i - 1].y || (dots[i].y == dots[i - 1].y && dots[i].x > dots[i - 1].x))
                << at(loc, i);
    }
}

TEST(FighterArmorTable, LatticeAndItsExceptions)
{
    // Nose, wings and Fuselage: x a multiple of 9 (the lattice through
    // x 180), y 7 more than one; the Nose's four points beside the cockpit
    // stand between its rows and each wing's row 214 is one unit nearer the
    // centre line.
    const std::set<std::pair<int, int>> noseBetweenRows{{135, 84}, {135, 93}, {225, 84}, {225, 93}};
    for (int loc : {0, 1, 2, 3}) {
        int between = 0;
        for (size_t i = 0; i < kFighterArmorDots[static_cast<size_t>(loc)].size(); ++i) {
            const ArmorDot d = kFighterArmorDots[static_cast<size_t>(loc)][i];
            // The four Nose points between rows are counted and left out of the lattice check.
            if (loc == 0 && noseBetweenRows.count({d.x, d.y})) {
                ++between;
                continue;
            }
            // Shifts each wing's row 214 back onto the lattice: Left Wing x 64 becomes 63 (7 × 9),
            // Right Wing x 296 becomes 297 (33 × 9).
            const int toward = (loc == 1 || loc == 2) && d.y == 214 ? (loc == 1 ? 1 : -1) : 0;
            EXPECT_EQ((d.x - toward) % 9, 0) << at(loc, i);
            EXPECT_EQ((d.y - 7) % 9, 0) << at(loc, i);
        }
        // Exactly four Nose points may stand off the lattice, and none in the other three
        // locations.
        EXPECT_EQ(between, loc == 0 ? 4 : 0);
    }
    // Row 214 of the wings runs x 64 to 154 and 206 to 296.
    for (const auto& [loc, lo, hi] : {std::tuple{1, 64, 154}, std::tuple{2, 206, 296}}) {
        int n = 0;
        for (const ArmorDot& d : kFighterArmorDots[static_cast<size_t>(loc)])
            if (d.y == 214) {
                EXPECT_GE(d.x, lo);
                EXPECT_LE(d.x, hi);
                ++n;
            }
        // From 64 to 154 in steps of 9 there are 11 positions, so each wing's row 214 holds
        // exactly that many.
        EXPECT_EQ(n, 11);
    }
    // Cockpit: a 6-unit grid through (179, 84).
    for (size_t i = 0; i < kFighterArmorDots[4].size(); ++i) {
        const ArmorDot d = kFighterArmorDots[4][i];
        // Values left of 179 give negative differences; C++ truncating remainder still yields 0
        // for multiples of 6 and a nonzero value otherwise.
        EXPECT_EQ((d.x - 179) % 6, 0) << at(4, i);
        EXPECT_EQ((d.y - 84) % 6, 0) << at(4, i);
    }
    // Engine: rows 7 apart, six fixed columns.
    const std::set<int> engineColumns{162, 169, 176, 184, 191, 198};
    for (size_t i = 0; i < kFighterArmorDots[5].size(); ++i) {
        const ArmorDot d = kFighterArmorDots[5][i];
        EXPECT_TRUE(engineColumns.count(d.x)) << at(5, i);
        EXPECT_EQ((d.y - 268) % 7, 0) << at(5, i);
    }
}

TEST(FighterArmorTable, EngineFillsItsShortRowLast)
{
    const auto& e = kFighterArmorDots[5];
    for (size_t i = 0; i < 42; ++i) {
        // Six entries per row from y 275 downward; i = 13, for example, gives row 13 / 6 = 2, y
        // 289.
        EXPECT_EQ(e[i].y, 275 + 7 * static_cast<int>(i / 6)) << at(5, i);
        EXPECT_NE(e[i].y, 268) << at(5, i);
    }
    // Row 268 leaves out the two middle columns, 176 and 184.
    const ArmorDot lastRow[4] = {{162, 268}, {169, 268}, {191, 268}, {198, 268}};
    for (size_t i = 0; i < 4; ++i)
        EXPECT_TRUE(e[42 + i] == lastRow[i]) << at(5, 42 + i);
}

TEST(FighterArmorTable, RightWingMirrorsLeftWingEntryByEntry)
{
    // ASSERT because the loop indexes both lists by the same i.
    ASSERT_EQ(kFighterArmorDots[1].size(), kFighterArmorDots[2].size());
    for (size_t i = 0; i < kFighterArmorDots[1].size(); ++i) {
        // The mirror line is x 180: Left Wing x 135 maps to Right Wing x 225.
        EXPECT_EQ(kFighterArmorDots[2][i].x, 360 - kFighterArmorDots[1][i].x) << at(2, i);
        EXPECT_EQ(kFighterArmorDots[2][i].y, kFighterArmorDots[1][i].y) << at(2, i);
    }
}

TEST(FighterArmorTable, CirclesNeverCoincideAndKeepSixUnitsInALocation)
{
    // Keyed by coordinates across all six locations, so a clash between two locations reports both
    // labels.
    std::map<std::pair<int, int>, std::string> seen;
    for (int loc = 0; loc < 6; ++loc) {
        const auto& dots = kFighterArmorDots[static_cast<size_t>(loc)];
        for (size_t i = 0; i < dots.size(); ++i) {
            // emplace never overwrites; when the point is already present, fresh is false and it
            // names the earlier holder.
            const auto [it, fresh] = seen.emplace(std::pair<int, int>{dots[i].x, dots[i].y}, at(loc, i));
            EXPECT_TRUE(fresh) << at(loc, i) << " coincides with " << it->second;
            // The 6-unit spacing is checked only within a location; circles in different locations
            // need only differ in position.
            for (size_t j = i + 1; j < dots.size(); ++j)
                EXPECT_GE(std::hypot(dots[i].x - dots[j].x, dots[i].y - dots[j].y), 6.0)
                    << at(loc, i) << " and " << at(loc, j);
        }
    }
    // 418 distinct points equal the total entry count, so no two entries anywhere share a point.
    EXPECT_EQ(seen.size(), 418u);
}
