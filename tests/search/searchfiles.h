#pragma once
// Database files for the search tests: units described by the values the
// search reads, written through the units' own record writers.
#include "database/database.h"
#include "search/criteria.h"

#include <QDir>
#include <QFile>
#include <QString>

#include <functional>
#include <vector>

#include <ostream>

// Failures show texts as text.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace korvath::test {

struct VehicleSpec {
    QString name;
    int16_t type = 0;
    int16_t base = 0;
    int16_t level = 1;
    int16_t tons = 20;
    int16_t speed = 4;
    // Sets further values (flags, engine, armor) on the vehicle.
    std::function<void(Vehicle&)> extra = {};
};

struct FighterSpec {
    QString name;
    int16_t type = 1;
    int16_t base = 0;
    int16_t level = 2;
    int16_t tons = 50;
    int16_t speed = 5;
    std::function<void(Fighter&)> extra = {};
};

inline std::unique_ptr<Vehicle> makeVehicle(const VehicleSpec& s)
{
    auto v = std::make_unique<Vehicle>();
    v->OverrideInteractiveMode();
    v->Name = s.name;
    v->VhlType = s.type;
    v->TechBase = s.base;
    v->TechLevel = s.level;
    v->Tonnage = s.tons;
    v->CruiseSpeed = s.speed;
    if (s.extra)
        s.extra(*v);
    return v;
}

inline std::unique_ptr<Fighter> makeFighter(const FighterSpec& s)
{
    auto f = std::make_unique<Fighter>();
    f->Name = s.name;
    f->FighterType = s.type;
    f->TechBase = s.base;
    f->TechLevel = s.level;
    f->Tonnage = s.tons;
    f->CruiseSpeed = s.speed;
    if (s.extra)
        s.extra(*f);
    return f;
}

// The bytes of a database holding the units in order (no unit: bound -1).
inline QByteArray databaseBytes(const std::vector<VehicleSpec>& vehicles, const std::vector<FighterSpec>& fighters = {},
                                int16_t version = 2)
{
    BinWriter w;
    w.fixedText(QStringLiteral("Korvath 3 Database"), 30);
    w.i16(version);
    w.i16(static_cast<int16_t>(vehicles.size()) - 1);
    for (const VehicleSpec& s : vehicles)
        makeVehicle(s)->SaveData(w);
    w.i16(static_cast<int16_t>(fighters.size()) - 1);
    for (const FighterSpec& s : fighters)
        makeFighter(s)->SaveData(w);
    return w.data();
}

// A criterion of the kind that accepts every base and level, any type,
// tonnage and speed, and asks for no extra item.
inline search::SearchCritRec everyUnit(int16_t kind)
{
    search::SearchCritRec c;
    c.Kind = kind;
    c.UnitType = -1;
    c.TechBase = {-1, -1};
    c.TechLevel = {-1, -1, -1};
    c.TonnageCmp = search::kEqualTo;
    c.SpeedCmp = search::kEqualTo;
    c.ExtraItems = QStringList{QString()};
    return c;
}

inline void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(bytes);
}

} // namespace korvath::test
