/*
 * Checks the rounding helpers (tenths, halves, quarters, whole numbers up or down) and the integer
 * conversions with their RangeError refusals. It also checks the error prompt and zero result
 * given for NaN or overlarge input, and the rule tables for engines, suspension and ferro armor.
 * apply dispatches by name, so one table drives every rounding case.
 */
#include "core/numeric.h"
#include "core/rules.h"
#include "test_support.h"

#include <gtest/gtest.h>

namespace {

struct RoundCase {
    const char* fn;
    double in;
    double out;
};

// Any name not matched here falls through to zRoundDown, so a misspelt fn tests rounding down.
double apply(const char* fn, double x)
{
    const std::string f(fn);
    if (f == "tenth") return zRoundTenth(x);
    if (f == "half") return zRoundHalf(x);
    if (f == "quarter") return zRoundQuarter(x);
    if (f == "up") return zRoundUp(x);
    return zRoundDown(x);
}

TEST(Rounding, EdgeCases)
{
    // Any fraction past a small tolerance rounds away from zero: 1.02 gives 1.1 and -1.23 gives
    // -1.3. An excess of 0.005 is dropped, so 1.005 stays 1.0.
    const RoundCase cases[] = {
        {"tenth", 1.0, 1.0}, {"tenth", 1.005, 1.0}, {"tenth", 1.02, 1.1}, {"tenth", 0.21, 0.3},
        {"tenth", -1.23, -1.3}, {"tenth", 0.0, 0.0},
        {"half", 1.0, 1.0}, {"half", 1.005, 1.0}, {"half", 1.01, 1.5}, {"half", 1.51, 2.0}, {"half", -1.2, -1.5},
        {"quarter", 0.25, 0.25}, {"quarter", 0.26, 0.5}, {"quarter", 1.005, 1.0}, {"quarter", -1.2, -1.25},
        {"up", 4, 4}, {"up", 4.1, 5}, {"up", -1.5, -1}, {"up", 2.0000001, 3},
        {"down", 3, 3}, {"down", 2.5, 1}, {"down", -2.5, -4},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(apply(c.fn, c.in), c.out) << c.fn << "(" << c.in << ")";
}

TEST(Rounding, WholeNumberIsHalfToEvenAndQuotientIsSinglePrecision)
{
    // Ties round to even: 2.5 gives 2, 3.5 gives 4, and -2.5 gives -2.
    EXPECT_EQ(korvath::toInt16(2.5), 2);
    EXPECT_EQ(korvath::toInt16(3.5), 4);
    EXPECT_EQ(korvath::toInt16(-2.5), -2);
    // The quotient is taken in single precision, so 33/10 equals 3.3f widened to double, not the
    // double 3.3.
    EXPECT_EQ(korvath::f32Quot(33, 10), static_cast<double>(3.3f));
    EXPECT_NE(korvath::f32Quot(33, 10), 3.3);
    // 32768 is one past the largest int16_t, so it is refused.
    EXPECT_THROW(korvath::ck16(32768), korvath::RangeError);
    EXPECT_THROW(korvath::toInt16(40000.0), korvath::RangeError);
    // Values beyond any integer, and NaN, are refused before conversion.
    EXPECT_THROW(korvath::toInt16(1e300), korvath::RangeError);
    EXPECT_THROW(korvath::toInt32(std::nan("")), korvath::RangeError);
    EXPECT_THROW(zRoundUp(-1e300), korvath::RangeError);
    EXPECT_THROW(zRoundUp(std::nan("")), korvath::RangeError);
}

TEST(Rounding, NotANumberIsReportedAndGivesZero)
{
    korvath::test::PromptScope p;
    // NaN gives 0, and 1e9 given to zRoundDown also gives 0. Each call shows one "Error" prompt
    // naming its function, in call order.
    EXPECT_EQ(zRoundTenth(std::nan("")), 0.0);
    EXPECT_EQ(zRoundDown(1e9), 0);
    ASSERT_EQ(p.fake.shown.size(), 2u);
    EXPECT_EQ(p.fake.shown[0].title, "Error");
    EXPECT_TRUE(p.fake.shown[0].text.contains("\tFunction: zRoundTenth\r\n"));
    EXPECT_TRUE(p.fake.shown[1].text.contains("\tFunction: zRoundDown\r\n"));
}

TEST(RuleTables, Engines)
{
    // Standard engine weights run from 0 to 400; 401 and -5 fall outside and give 100. Large
    // engines start at 405, so 400 gives 0.
    EXPECT_EQ(zStdEngineWeight(0), 0);
    EXPECT_EQ(zStdEngineWeight(5), 0.5);
    EXPECT_EQ(zStdEngineWeight(400), 52.5);
    EXPECT_EQ(zStdEngineWeight(401), 100);
    EXPECT_EQ(zStdEngineWeight(-5), 100);
    EXPECT_EQ(zStdEngineWeight(275), 15.5);
    EXPECT_EQ(zLargeEngineWeight(405), 56.5);
    EXPECT_EQ(zLargeEngineWeight(500), 462.5);
    EXPECT_EQ(zLargeEngineWeight(400), 0);
    // The vehicle type scales the weight: 1 by 1.5 (2.5 gives 3.75), 2 by 0.75, 0 by 2, and the
    // unknown type 8 gives 0.
    EXPECT_EQ(zVehicleEngineTonnage(2.5, 1), 3.75);
    EXPECT_EQ(zVehicleEngineTonnage(2.5, 2), 1.875);
    EXPECT_EQ(zVehicleEngineTonnage(2.5, 0), 5);
    EXPECT_EQ(zVehicleEngineTonnage(2.5, 8), 0);
    EXPECT_EQ(zEngineTypeFromName("fusion"), 0);
    EXPECT_EQ(zEngineTypeFromName("Large Fusion XL"), 5);
    EXPECT_EQ(zEngineTypeName(8), "");
    EXPECT_EQ(zEngineSlots(2, 0), 2);
    EXPECT_EQ(zEngineSlots(2, 1), 1);
    EXPECT_EQ(zEngineSlots(-1, 0), 0);
    EXPECT_EQ(zEngineCostFactor(6), 200000);
    EXPECT_TRUE(zIsLargeEngine(3));
    EXPECT_FALSE(zIsLargeEngine(4));
}

TEST(RuleTables, SuspensionAndFerro)
{
    // Type 2 gives 40 up to 10 tons, 85 at 11 tons, and 0 past 50 tons. Type 4 gives 0 at 0 tons
    // and past 100 tons.
    struct { int16_t type, tons, factor; } cases[] = {
        {2, 10, 40}, {2, 11, 85}, {2, 0, 40}, {2, 51, 0}, {4, 0, 0}, {4, 1, 60}, {4, 100, 480}, {4, 101, 0},
        {3, 35, 0}, {3, 30, 140}, {0, 50, 0}, {7, 150, 0}, {1, 5, 20}, {5, 300, 30}, {6, 10, 30}, {9, 10, 0},
    };
    for (auto c : cases)
        EXPECT_EQ(zSuspensionFactor(c.type, c.tons), c.factor) << c.type << "/" << c.tons;
    // With the first flag 0, kind 1 adds 12 percent (100 gives 112, 50 gives 56), kind 2 adds 6,
    // and kind 3 adds 24. Kinds 4 and 5 leave the points as they are. The third argument defaults
    // to kind 1.
    EXPECT_EQ(zFerroArmorPoints(100, 0, 1), 112);
    EXPECT_EQ(zFerroArmorPoints(100, 1, 1), 120);
    EXPECT_EQ(zFerroArmorPoints(100, 0, 3), 124);
    EXPECT_EQ(zFerroArmorPoints(100, 0, 2), 106);
    EXPECT_EQ(zFerroArmorPoints(50, 0, 1), 56);
    EXPECT_EQ(zFerroArmorPoints(50, 0), 56);
    EXPECT_EQ(zFerroArmorPoints(77, 0, 4), 77);
    EXPECT_EQ(zFerroArmorPoints(77, 1, 5), 77);
}

} // namespace
