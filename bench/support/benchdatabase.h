#pragma once
// The database files the benchmarks read: built record by record, as a
// user's database that grew over the years would be. Every vehicle carries
// the same pattern of items; the callers shape the units themselves.
#include "database/database.h"

#include <QFile>

#include <functional>
#include <memory>

namespace korvath::bench {

struct DatabaseShape {
    int vehicles = 0;
    int itemsPerVehicle = 0;
    int fighters = 0;
    // Makes the i-th vehicle (interactive mode off) or fighter.
    std::function<std::unique_ptr<Vehicle>(int i)> vehicle;
    std::function<std::unique_ptr<Fighter>(int i)> fighter;
};

// The bytes of a current database holding the units of shape; vehicle i
// gets its items at weapon numbers i % 50 + k, locations k % 4.
inline QByteArray databaseBytes(const DatabaseShape& shape)
{
    BinWriter w;
    w.fixedText(QLatin1String(kDatabaseHeader), kDatabaseHeaderBytes);
    w.i16(kDatabaseVersion);
    w.i16(static_cast<int16_t>(shape.vehicles - 1));
    for (int i = 0; i < shape.vehicles; ++i) {
        std::unique_ptr<Vehicle> v = shape.vehicle(i);
        v->SetWeaponsArraySize(static_cast<int16_t>(shape.itemsPerVehicle - 1));
        for (int k = 0; k < shape.itemsPerVehicle; ++k)
            v->UpdateWeapon(static_cast<int16_t>(k),
                            VhlWeaponEntry{static_cast<int16_t>(k + i % 50), 1, static_cast<int16_t>(k % 4), -1});
        v->SaveData(w);
    }
    w.i16(static_cast<int16_t>(shape.fighters - 1));
    for (int i = 0; i < shape.fighters; ++i)
        shape.fighter(i)->SaveData(w);
    return w.data();
}

// Writes bytes to path; false when the file cannot be written whole.
inline bool writeBenchFile(const QString& path, const QByteArray& bytes)
{
    QFile out(path);
    return out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size() && out.flush();
}

} // namespace korvath::bench
