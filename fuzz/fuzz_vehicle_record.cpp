// The vehicle record: any bytes read as one vehicle, then written back and
// run through the reports the editor shows.
#include "fuzz_support.h"

#include "core/binio.h"
#include "vehicle/vehicle.h"
#include "vehicle/vehiclereports.h"

using namespace korvath;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::init(true);
    BinReader r(fuzz::bytes(data, size));
    Vehicle v;
    if (!v.LoadData(r))
        return 0;
    try {
        BinWriter w;
        v.SaveData(w);
        vehicleDamageChart(v);
        vehicleCombatValue(v);
        vehiclePartsCost(v, QStringLiteral("Fusion"), QStringLiteral("Standard"));
        vehicleWeaponCost(v);
    } catch (const std::exception&) {
        // A value out of range is refused with a report, as the editor does.
    }
    return 0;
}
