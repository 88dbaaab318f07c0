#pragma once
// Small catalogue files for the loader and start-up tests, written byte by
// byte so that damaged files can be made as easily as good ones.
#include "core/binio.h"
#include "core/catalogue.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <vector>

namespace korvath::test {

inline WeaponRec sampleWeapon(int n)
{
    WeaponRec w;
    w.Name = QStringLiteral("Weapon %1").arg(n);
    w.WpnType = static_cast<int16_t>(n % 6);
    w.TechLevel = 1;
    w.Tonnage = 0.5 * (n + 1);
    w.Heat = static_cast<int16_t>(n);
    w.Damage = 5;
    w.MinRange = -1;
    w.ShortRange = 3;
    w.MedRange = 6;
    w.LongRange = 9;
    w.RangeUnit = QStringLiteral("Hex");
    w.Cost = 1000 * (n + 1);
    w.CombatValue = 10;
    w.Shots = -1;
    w.DamageUnit = QStringLiteral("Shot");
    w.TotalDamage = -1;
    w.TCWeapon = 1;
    return w;
}

inline LocDotRec sampleDots(int16_t layout, int16_t location, int count)
{
    LocDotRec d;
    d.Layout = layout;
    d.Location = location;
    for (int i = 0; i < count; ++i) {
        d.X.push_back(static_cast<int16_t>(10 * i));
        d.Y.push_back(static_cast<int16_t>(5 * i));
    }
    return d;
}

// The head of a catalogue with any header text, version and upper bound.
inline BinWriter catalogueHead(const QString& header, int16_t version, int16_t upperBound, int width = 45)
{
    BinWriter w;
    w.fixedText(header, width);
    w.i16(version);
    w.i16(upperBound);
    return w;
}

template <typename Rec>
QByteArray catalogueBytes(const QString& header, int16_t version, const std::vector<Rec>& recs)
{
    BinWriter w = catalogueHead(header, version, static_cast<int16_t>(recs.size()) - 1);
    for (const Rec& r : recs)
        writeRecord(w, r);
    return w.data();
}

inline std::vector<WeaponRec> sampleWeapons(int n)
{
    std::vector<WeaponRec> v;
    for (int i = 0; i < n; ++i)
        v.push_back(sampleWeapon(i));
    return v;
}

inline std::vector<LocDotRec> sampleDotTable(int n)
{
    std::vector<LocDotRec> v;
    for (int i = 0; i < n; ++i)
        v.push_back(sampleDots(static_cast<int16_t>(i / 6), static_cast<int16_t>(i % 6), 4 + i % 3));
    return v;
}

// The 24 base names start-up verifies in krp/.
inline QStringList krpNames()
{
    return {"ad002", "ad003", "ad004", "ad011", "ad021", "ad031", "ad111", "ad121",
            "ad131", "ad211", "ad221", "ad231", "ahw001", "alg001", "alg002", "avl001",
            "crt001", "crt002", "dt001", "dt002", "dt011", "dt012", "dt003", "lgmn001"};
}

} // namespace korvath::test
