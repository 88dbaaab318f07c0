#pragma once
// Code-to-name tables: the texts windows, lists, reports and sheets show.
#include <QString>
#include <cstdint>

QString zVehicleTypeName(int16_t type);
QString zEquipLocName(int16_t loc, int16_t vhlType);
QString zArmorLocName(int16_t loc, int16_t vhlType);
QString zFighterLocName(int16_t loc);
QString zDropshipLocName(int16_t loc);
QString zTechBaseName(int16_t base);
QString zWeaponTypeName(int16_t type);
int16_t zNavalWeaponClass(const QString& cls);
// A colour as blue << 16 | green << 8 | red.
int32_t zDamageColor(int16_t damage);
