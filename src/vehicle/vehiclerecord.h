#pragma once
// The vehicle record of the unit database files (.KRD): a fixed part of 374
// bytes in the record's own field order, then the 16-bit item upper bound
// (-1 when the vehicle has no item) and 8 bytes per item entry. Little-endian,
// no padding, no length prefix. Vehicle::SaveData writes it and
// Vehicle::LoadData reads it.
#include "vehicle.h"

#include <QtGlobal>

namespace korvath {

struct VehicleRecord {
    static constexpr qsizetype FixedBytes = 374;
    static constexpr qsizetype NameBytes = 50;
    static constexpr qsizetype ItemBytes = 8;
    // Length of a record holding n item entries (n = 0: no item).
    static constexpr qsizetype size(qsizetype n) { return FixedBytes + 2 + ItemBytes * n; }
};

} // namespace korvath
