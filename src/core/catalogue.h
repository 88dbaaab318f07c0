#pragma once
// Reference catalogue records and the container they are stored in:
// a blank-padded header text, a 16-bit version, a 16-bit upper bound N and
// N + 1 records, little-endian, nothing after the last record.
#include "binio.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace korvath {

// One entry of the weapon and equipment catalogue; its 0-based position is
// its weapon number. -1 marks a value that does not apply.
struct WeaponRec {
    QString Name;
    int16_t WpnType = 0;    // 0 Energy, 1 Ballistic, 2 Missile, 3 Equipment, 4 Ammunition, 5 Artillery
    int16_t TechLevel = 0;
    int16_t TechBase = 0;
    double Tonnage = 0.0;
    int16_t Heat = 0;
    int16_t Damage = 0;
    int16_t MinRange = 0;
    int16_t ShortRange = 0;
    int16_t MedRange = 0;
    int16_t LongRange = 0;
    QString RangeUnit;
    int16_t Spare = 0;
    int32_t Cost = 0;
    int16_t CombatValue = 0;
    int16_t Shots = 0;
    QString DamageUnit;
    int16_t TotalDamage = 0;
    int16_t Restriction = 0;
    int16_t TCWeapon = 0;

    bool operator==(const WeaponRec&) const = default;
};

// Circle positions of one location on one sheet layout, in sheet units
// (15 twips); X and Y have the same element count.
struct LocDotRec {
    int16_t Layout = 0;
    int16_t Location = 0;
    std::vector<int16_t> X;
    std::vector<int16_t> Y;

    bool operator==(const LocDotRec&) const = default;
};

// One entry of the conversion table for older text databases.
struct ConvRec {
    QString Name;
    int16_t WeaponId = 0; // 1-based position of the matching WeaponRec

    bool operator==(const ConvRec&) const = default;
};

// Field-by-field record codecs. A read on a reader that runs out leaves the
// reader bad (BinReader::ok() false).
void readRecord(BinReader& r, WeaponRec& w);
void writeRecord(BinWriter& w, const WeaponRec& rec);
void readRecord(BinReader& r, LocDotRec& d);
void writeRecord(BinWriter& w, const LocDotRec& rec);
void readRecord(BinReader& r, ConvRec& c);
void writeRecord(BinWriter& w, const ConvRec& rec);

// The fewest bytes a record of each kind takes (its texts and lists empty):
// a count read from a file is checked against them before anything is
// allocated.
constexpr qsizetype minRecordBytes(const WeaponRec*) { return 48; }
constexpr qsizetype minRecordBytes(const LocDotRec*) { return 24; }
constexpr qsizetype minRecordBytes(const ConvRec*) { return 4; }

// What identifies one catalogue file.
struct CatalogueKind {
    const char* fileName;
    const char* header;
    int headerWidth;
    int16_t version;
};

namespace catalogue {
inline constexpr CatalogueKind Weapons{"weapons.bin", "Korvath 3 Weapon Database", 45, 2};
inline constexpr CatalogueKind Armor{"armorloc.bin", "Korvath 3 Armor Database", 45, 1};
inline constexpr CatalogueKind Internal{"intloc.bin", "Korvath 3 Internal Database", 45, 1};
inline constexpr CatalogueKind Conversion{"convdata.bin", "Korvath 3 Conversion Data", 35, 1};
inline constexpr CatalogueKind NavalWeapons{"nvlwpns.bin", "Korvath 3 Naval Weapon Database", 45, 1};
inline constexpr CatalogueKind NavalItems{"nvlitems.bin", "Korvath 3 Naval Item Database", 45, 1};
} // namespace catalogue

// The container's head as read from a file.
struct CatalogueHead {
    QString header; // trimmed of blanks
    int16_t version = 0;
    int16_t upperBound = -1;
};

// Reads header, version and upper bound; nullopt when the file is too short.
std::optional<CatalogueHead> readCatalogueHead(BinReader& r, int headerWidth);

// Writes a whole catalogue: header, version, upper bound and every record.
template <typename Rec>
QByteArray writeCatalogue(const CatalogueKind& kind, const std::vector<Rec>& records)
{
    BinWriter w;
    w.fixedText(QString::fromLatin1(kind.header), kind.headerWidth);
    w.i16(kind.version);
    w.i16(static_cast<int16_t>(static_cast<int>(records.size()) - 1));
    for (const Rec& rec : records)
        writeRecord(w, rec);
    return w.data();
}

// Reads N + 1 records after the head; false when the data runs out (the
// reader's cut() is then true) or a record is malformed (nothing past the
// data is read or allocated).
// afterRecord, when given, is called with each record's index once it is read.
template <typename Rec>
bool readCatalogueRecords(BinReader& r, int16_t upperBound, std::vector<Rec>& out,
                          const std::function<void(int)>& afterRecord = {})
{
    out.clear();
    if (upperBound < 0)
        return false;
    // More records than the rest of the data can hold: refused before the
    // list is allocated.
    if (!r.has((qsizetype(upperBound) + 1) * minRecordBytes(static_cast<const Rec*>(nullptr))))
        return false;
    std::vector<Rec> recs;
    recs.reserve(static_cast<size_t>(upperBound) + 1);
    for (int i = 0; i <= upperBound; ++i) {
        Rec rec;
        readRecord(r, rec);
        if (!r.ok())
            return false;
        recs.push_back(std::move(rec));
        if (afterRecord)
            afterRecord(i);
    }
    out = std::move(recs);
    return true;
}

} // namespace korvath
