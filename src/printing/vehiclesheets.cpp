// The public entry points of the vehicle sheets: the choice of sheet by
// vehicle type, the super heavy tank's placeholder, the turret reading,
// the circle positions and the item list. The sheets themselves are drawn
// in groundsheet.cpp, elevationsheet.cpp and doublesheet.cpp.
#include "vehiclesheets.h"

#include "vehiclesheetparts.h"

#include "core/globals.h"
#include "core/indicators.h"
#include "core/numeric.h"
#include "vehicle/editorrules.h"
#include "vehicle/vehicleerror.h"

#include <algorithm>

namespace korvath::printing {

using namespace vsheet;

// ---- Public operations ------------------------------------------------------------

TurretFlags sheetTurrets(const Vehicle& v)
{
    // The flags are -1 or 0 in a saved design; any non-zero value counts as
    // fitted, and a secondary turret only beside a main turret.
    TurretFlags t;
    t.main = v.HasTurret != 0;
    t.secondary = t.main && v.HasSecTurret != 0;
    return t;
}

QString GetArmorDotCoord(int16_t location, int16_t point, int16_t layout)
{
    return dotCoord(gArmorLoc, location, point, layout);
}

QString GetInternalDotCoord(int16_t location, int16_t point, int16_t layout)
{
    return dotCoord(gIntLoc, location, point, layout);
}

bool HasSpecialEquipment(const Vehicle& v)
{
    for (int16_t f : {v.HasBridgeLayer, v.HasBulldozer, v.HasMinesweeper, v.HasMastMount, v.HasMobileHQ,
                      v.HasMASHUnit, v.HasCoolantSystem, v.HasAmphibEquip, v.HasDuneBuggyEquip,
                      v.HasSnowmobileEquip, v.HasJumpJet, v.HasSupercharger, v.HasTC})
        if (f == kTrue)
            return true;
    return false;
}

bool TSortWeaponsPrint(std::vector<WeaponPrintEntry>& list)
{
    // Stable: entries of one location keep their order.
    std::stable_sort(list.begin(), list.end(),
                     [](const WeaponPrintEntry& a, const WeaponPrintEntry& b) { return a.Location < b.Location; });
    return true;
}

bool TGetWeaponsPrintData(const Vehicle& v, std::vector<WeaponPrintEntry>& list)
{
    try {
        list.assign(1, WeaponPrintEntry{-1, 0, 0, 0});
        const int16_t n = v.WeaponCount();
        if (n == 0)
            return true;
        for (int16_t i = 0; i < n; ++i) {
            v.SetVehicleWeaponIdxGlobal(i);
            const VhlWeaponEntry item = gCurVhlWeapon;
            if (!validWeapon(item.WeaponIdx))
                throw SubscriptError("Subscript out of range");
            const WeaponRec& w = gWeapons[size_t(item.WeaponIdx)];
            const bool ammo = w.WpnType == 4;
            const WeaponPrintEntry fresh{item.WeaponIdx, item.Location, int16_t(ammo ? -1 : 1),
                                         ammo ? w.Shots : int16_t(-1)};
            if (list.front().WeaponIdx == -1) {
                list.front() = fresh;
                continue;
            }
            auto same = std::find_if(list.begin(), list.end(), [&](const WeaponPrintEntry& e) {
                return e.WeaponIdx == item.WeaponIdx && e.Location == item.Location;
            });
            if (same == list.end())
                list.push_back(fresh);
            else if (ammo)
                same->Shots = ck16(same->Shots + w.Shots);
            else
                same->Count = ck16(same->Count + 1);
        }
        return TSortWeaponsPrint(list);
    } catch (const std::exception& e) {
        zHandleError(QStringLiteral("TGetWeaponsPrintData"), -1, -1, errorInfoFor(e));
        return false;
    }
}

QString superHeavyTitle() { return QStringLiteral("Printing not available"); }
QString superHeavyText() { return QStringLiteral("Printing is not implemented for Super Heavy Tanks yet."); }

SheetOutcome PrintVehicle(const Vehicle& v, const CrewTexts& crew, SheetTarget& target)
{
    switch (v.VhlType) {
    case 0:
    case 1:
    case 2:
    case kHydrofoil:
    case kNaval:
        return PrintGroundVehicle(v, crew, target);
    case kVTOL:
    case kSubmarine:
        return PrintElevationVehicle(v, crew, target);
    case kSuperHeavy:
        return PrintSuperHeavyTank(v, crew, target);
    default:
        return SheetOutcome::Cancelled;
    }
}

SheetOutcome PrintSuperHeavyTank(const Vehicle& v, const CrewTexts&, SheetTarget& target)
{
    SheetJob job(target, v.Name, options(QStringLiteral("PrintGroundVehicle")));
    return job.run([](SheetJob& j) {
        j.step(QStringLiteral("Loading resources..."), 5);
        j.step(QStringLiteral("Finished printing..."), 100);
        // Nothing was drawn: an empty page is not handed over.
        j.cancel();
    });
}

} // namespace korvath::printing
