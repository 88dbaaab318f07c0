#include "vehiclerecord.h"

#include "vehicleerror.h"
#include "vehiclerecordfields.h"

#include "core/cp1252.h"
#include "core/errorreport.h"

#include <QtEndian>

#include <algorithm>
#include <cstring>

#include <utility>

namespace korvath {

bool Vehicle::SaveData(BinWriter& w)
{
    return vehrec::saveRecord<VehicleRecord::FixedBytes>(w, *this, Items, &Vehicle::CompactWeapons);
}

bool Vehicle::LoadData(BinReader& r)
{
    index_.p.reset();
    const bool ok = vehrec::loadRecord<VehicleRecord::FixedBytes>(r, *this, Items);
    // A loaded vehicle keeps the crew it was stored with.
    ChosenCrew = NumCrew;
    return ok;
}

} // namespace korvath
