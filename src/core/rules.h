/*
 * Declares the engine-type codes and the lookups over the construction tables for engines, vehicle
 * suspension and ferro armor.
 */
#pragma once
// Construction-rule tables: engines, suspension, ferro armor.
#include <QString>
#include <cstdint>

// Each code is the engine's row in the engine table that the name, slot and cost lookups index, so
// the codes must stay 0 to 7 in this order.
enum EngineTypeCode : int16_t {
    kEngineICE = 0,
    kEngineFusion = 1,
    kEngineFusionXL = 2,
    kEngineLargeICE = 3,
    kEngineFusionXXL = 4,
    kEngineLargeFusionXL = 5,
    kEngineLargeFusionXXL = 6,
    kEngineLargeFusion = 7,
};

bool zIsLargeEngine(int16_t code);
int16_t zEngineTypeFromName(const QString& name);
QString zEngineTypeName(int16_t code);
int16_t zEngineSlots(int16_t code, int16_t techBase);
int32_t zEngineCostFactor(int16_t code);
double zStdEngineWeight(int16_t rating);
double zLargeEngineWeight(int16_t rating);
double zVehicleEngineTonnage(double W, int16_t code);
int16_t zSuspensionFactor(int16_t vhlType, int16_t tonnage);
// armorType < 0 means "omitted" (the fighter's ferro armor): the type-1 row.
int16_t zFerroArmorPoints(int16_t points, int16_t techBase, int16_t armorType = -1);
