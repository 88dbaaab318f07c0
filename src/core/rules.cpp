/*
 * Construction tables indexed by engine code or by engine rating. They give each engine's name,
 * critical slots, cost factor and weight, a vehicle's engine tonnage, suspension factors and
 * ferro-armor points. An out-of-range input gives a fixed fallback value instead of an error,
 * except ferro points, which throw when the result overflows 16 bits.
 */
#include "rules.h"

#include "numeric.h"

#include <array>

namespace {

struct EngineRow {
    const char* name;
    int16_t slotsIS;
    int16_t slotsClan;
    int32_t costFactor;
};

// Each row's position is its engine code, so the order must match EngineTypeCode.
constexpr std::array<EngineRow, 8> kEngines = {{
    {"I.C.E.", 0, 0, 1250},
    {"Fusion", 0, 0, 5000},
    {"Fusion XL", 2, 1, 20000},
    {"Large I.C.E.", 1, 1, 2500},
    {"Fusion XXL", 4, 2, 100000},
    {"Large Fusion XL", 3, 3, 40000},
    {"Large Fusion XXL", 5, 5, 200000},
    {"Large Fusion", 1, 1, 10000},
}};

// One entry per rating step of 5 from 0 to 400, indexed by rating / 5: a rating of 250 gives index
// 50, which holds 12.5.
constexpr std::array<double, 81> kStdWeight = {
    0, 0.5, 0.5, 0.5, 0.5, 0.5, 1, 1, 1, 1,
    1.5, 1.5, 1.5, 2, 2, 2, 2.5, 2.5, 3, 3,
    3, 3.5, 3.5, 4, 4, 4, 4.5, 4.5, 5, 5,
    5.5, 5.5, 6, 6, 6, 7, 7, 7.5, 7.5, 8,
    8.5, 8.5, 9, 9.5, 10, 10, 10.5, 11, 11.5, 12,
    12.5, 13, 13.5, 14, 14.5, 15.5, 16, 16.5, 17.5, 18,
    19, 19.5, 20.5, 21.5, 22.5, 23.5, 24.5, 25.5, 27, 28.5,
    29.5, 31.5, 33, 34.5, 36.5, 38.5, 41, 43.5, 46, 49,
    52.5,
};

// Covers ratings 405 to 500 in steps of 5; 405 gives index 0 (56.5) and 500 gives index 19
// (462.5).
constexpr std::array<double, 20> kLargeWeight = {
    56.5, 61, 66.5, 72.5, 79.5, 87.5, 97, 107.5, 119.5, 133.5,
    150, 168.5, 190, 214.5, 243, 275.5, 313, 356, 405.5, 462.5,
};

bool validCode(int16_t code) { return code >= 0 && code < 8; }

} // namespace

bool zIsLargeEngine(int16_t code)
{
    return code == kEngineLargeICE || code == kEngineLargeFusionXL || code == kEngineLargeFusionXXL
        || code == kEngineLargeFusion;
}

// An unknown name gives code 0, the same as "I.C.E.".
int16_t zEngineTypeFromName(const QString& name)
{
    for (size_t i = 0; i < kEngines.size(); ++i)
        if (name == QLatin1String(kEngines[i].name))
            return static_cast<int16_t>(i);
    return 0;
}

QString zEngineTypeName(int16_t code)
{
    return validCode(code) ? QString::fromLatin1(kEngines[code].name) : QString();
}

// Tech base 0 takes the first slot column; any other value takes the second.
int16_t zEngineSlots(int16_t code, int16_t techBase)
{
    if (!validCode(code))
        return 0;
    return techBase == 0 ? kEngines[code].slotsIS : kEngines[code].slotsClan;
}

int32_t zEngineCostFactor(int16_t code) { return validCode(code) ? kEngines[code].costFactor : 0; }

// A rating outside 0 to 400, or not a multiple of 5, gives 100.0.
double zStdEngineWeight(int16_t rating)
{
    if (rating < 0 || rating > 400 || rating % 5 != 0)
        return 100.0;
    return kStdWeight[rating / 5];
}

double zLargeEngineWeight(int16_t rating)
{
    if (rating < 405 || rating > 500 || rating % 5 != 0)
        return 0.0;
    return kLargeWeight[(rating - 405) / 5];
}

// For W of 10: both ICE codes give 20, both plain fusion codes give 15, both XL codes give 7.5,
// and both XXL codes give 5. Any other code gives 0.
double zVehicleEngineTonnage(double W, int16_t code)
{
    switch (code) {
    case kEngineICE:
    case kEngineLargeICE:
        return W * 2;
    case kEngineFusion:
    case kEngineLargeFusion:
        return W / 2 + W;
    case kEngineFusionXL:
    case kEngineLargeFusionXL: {
        const double V = W / 2;
        return V / 2 + V;
    }
    case kEngineFusionXXL:
    case kEngineLargeFusionXXL: {
        const double V = W / 3;
        return V / 2 + V;
    }
    default:
        return 0.0;
    }
}

int16_t zSuspensionFactor(int16_t vhlType, int16_t tonnage)
{
    switch (vhlType) {
    case 1:
        return 20;
    case 2:
        if (tonnage <= 10) return 40;
        if (tonnage <= 20) return 85;
        if (tonnage <= 30) return 130;
        if (tonnage <= 40) return 175;
        if (tonnage <= 50) return 235;
        return 0;
    case 3:
        if (tonnage <= 10) return 50;
        if (tonnage <= 20) return 95;
        if (tonnage <= 30) return 140;
        return 0;
    case 4: {
        if (tonnage < 1 || tonnage > 100)
            return 0;
        static constexpr int16_t f[] = {60, 105, 150, 195, 255, 300, 345, 390, 435, 480};
        // Ten-ton bands: tonnage 10 gives index 0 (60), 11 gives index 1 (105), and 100 gives
        // index 9 (480).
        return f[(tonnage - 1) / 10];
    }
    case 5:
    case 6:
        return 30;
    default:
        return 0;
    }
}

// Adds 0.49 and takes the floor, so 100 points at tech base 0 with the default row give 112, and
// 10 points give Int(11.69) = 11. Types 4 and 5 return the points unchanged.
int16_t zFerroArmorPoints(int16_t points, int16_t techBase, int16_t armorType)
{
    double factor;
    switch (armorType) {
    case 2: factor = 1.06; break;
    case 3: factor = 1.24; break;
    case 4:
    case 5: return points;
    default: factor = techBase == 0 ? 1.12 : 1.2; break;
    }
    return korvath::ck16(korvath::wholeToLL(korvath::Int(points * factor + 0.49)));
}
