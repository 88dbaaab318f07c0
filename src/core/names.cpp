/*
 * Turns the catalogues' numeric codes (vehicle types, equipment, armour, fighter and dropship
 * locations, tech bases, weapon types and naval classes) into display text, and damage amounts
 * into colours. Location names depend on the vehicle type: type 3 (V.T.O.L.) and the naval types
 * 4–6 rename some locations. Armour names extend the equipment names. Unknown codes give an empty
 * string or "Unknown Location (n)", depending on the function.
 */
#include "names.h"

#include "prompt.h"
#include "version.h"

namespace {

// Text for a location code the tables do not know: 12 gives "Unknown Location (12)".
QString unknownLocation(int16_t loc)
{
    return QStringLiteral("Unknown Location (") + QString::number(loc) + QStringLiteral(")");
}

// Types 4 to 6 are the Hydrofoil, Naval Ship and Submarine of zVehicleTypeName's table.
bool isNaval(int16_t t) { return t >= 4 && t <= 6; }

} // namespace

QString zVehicleTypeName(int16_t type)
{
    // Indexed by type 0–7; any other value gives an empty string.
    static const char* const names[] = {"Tracked", "Wheeled", "Hover", "V.T.O.L.", "Hydrofoil",
                                        "Naval Ship", "Submarine", "Super Heavy Tank"};
    return type >= 0 && type < 8 ? QString::fromLatin1(names[type]) : QString();
}

QString zEquipLocName(int16_t loc, int16_t vhlType)
{
    // Type 3 and the naval types rename the front, rear and turret locations; 99 is the whole
    // body.
    switch (loc) {
    case -1: return QStringLiteral("Unallocated");
    case 0: return vhlType == 3 ? QStringLiteral("Nose") : isNaval(vhlType) ? QStringLiteral("Bow") : QStringLiteral("Front");
    case 1: return QStringLiteral("Left");
    case 2: return QStringLiteral("Right");
    case 3: return vhlType == 3 ? QStringLiteral("Tail") : isNaval(vhlType) ? QStringLiteral("Stern") : QStringLiteral("Rear");
    case 4: return vhlType == 3 ? QStringLiteral("Chin Turret") : QStringLiteral("Main Turret");
    case 5: return vhlType == 3 ? QStringLiteral("Mast Mount") : QStringLiteral("Secondary Turret");
    case 6: return QStringLiteral("Left Sponson Turret");
    case 7: return QStringLiteral("Right Sponson Turret");
    case 99: return QStringLiteral("Body");
    default: return unknownLocation(loc);
    }
}

QString zArmorLocName(int16_t loc, int16_t vhlType)
{
    // Adds the corner locations 8–11 and falls back to the equipment name otherwise, so for a
    // V.T.O.L. code 5 reads "Rotor" here but "Mast Mount" in zEquipLocName.
    switch (loc) {
    case 5: return vhlType == 3 ? QStringLiteral("Rotor") : QStringLiteral("Secondary Turret");
    case 8: return QStringLiteral("Front-Right");
    case 9: return QStringLiteral("Front-Left");
    case 10: return QStringLiteral("Rear-Right");
    case 11: return QStringLiteral("Rear-Left");
    default: return zEquipLocName(loc, vhlType);
    }
}

QString zFighterLocName(int16_t loc)
{
    static const char* const names[] = {"Unallocated", "Nose", "Left Wing", "Right Wing", "Fuselage", "Cockpit", "Engine"};
    // Shifted by one so -1 reads "Unallocated": loc 2 gives names[3], "Right Wing". Outside -1..5
    // it gives an empty string, whereas zDropshipLocName falls back to unknownLocation.
    return loc >= -1 && loc <= 5 ? QString::fromLatin1(names[loc + 1]) : QString();
}

QString zDropshipLocName(int16_t loc)
{
    static const char* const names[] = {"Unallocated", "Nose", "Left Front", "Right Front", "Left Aft", "Right Aft", "Aft", "Internal"};
    return loc >= -1 && loc <= 6 ? QString::fromLatin1(names[loc + 1]) : unknownLocation(loc);
}

QString zTechBaseName(int16_t base)
{
    // Any value other than 0 reads as Clan.
    return base == 0 ? QStringLiteral("Inner Sphere") : QStringLiteral("Clan");
}

QString zWeaponTypeName(int16_t type)
{
    static const char* const names[] = {"Energy", "Ballistic", "Missile", "Equipment", "Ammuntion", "Artillery"};
    return type >= 0 && type < 6 ? QString::fromLatin1(names[type]) : QString();
}

int16_t zNavalWeaponClass(const QString& cls)
{
    static const char* const classes[] = {"l", "pl", "p", "lbx", "a", "pd", "lrm", "srm", "ammo"};
    // Answers the class's index, compared case-sensitively; an unknown class is shown to the user
    // and answers 0, the same as "l".
    for (int16_t i = 0; i < 9; ++i)
        if (cls == QLatin1String(classes[i]))
            return i;
    korvath::prompt().message(korvath::UserPrompt::Icon::None, korvath::appTitle(),
                              QStringLiteral("Invalid type: ") + cls);
    return 0;
}

int32_t zDamageColor(int16_t damage)
{
    // Red sits in the low byte and blue in the high one, so rgb(0,0,255) is 0xFF0000.
    auto rgb = [](int r, int g, int b) { return static_cast<int32_t>(b << 16 | g << 8 | r); };
    if (damage == 0) return rgb(255, 255, 255);
    // 1–10 is black; anything above 99, and any negative value, falls through to red.
    if (damage >= 1 && damage <= 10) return 0;
    if (damage >= 11 && damage <= 25) return rgb(0, 255, 255);
    if (damage >= 26 && damage <= 40) return rgb(0, 0, 255);
    if (damage >= 41 && damage <= 60) return rgb(255, 0, 255);
    if (damage >= 61 && damage <= 80) return rgb(0, 255, 0);
    if (damage >= 81 && damage <= 99) return rgb(255, 255, 0);
    return rgb(255, 0, 0);
}
