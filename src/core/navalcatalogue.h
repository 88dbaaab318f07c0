#pragma once
// The naval catalogues the dropship design reads: weapons and ammunition
// ("nvlwpns.bin") and bays, rooms and fittings ("nvlitems.bin"). The Special
// menu builds them from their tab-separated sources; the dropship editor
// reads the files on its first use in a run unless the Special menu filled
// the catalogues already.
#include "catalogue.h"
#include "errorreport.h"

#include <QString>
#include <cstdint>
#include <vector>

namespace korvath {

// One naval weapon; its 0-based position is its naval weapon number. Fields
// in file order (not the source's column order).
struct NavalWeaponRec {
    int16_t TechBase = 0;
    QString Name;
    int16_t WpnClass = 0; // 0 Laser ... 8 Ammunition (zNavalWeaponClass)
    int16_t Col4 = 0;
    double Col8 = 0.0;
    double Col5 = 0.0;
    int16_t RangeType = 0; // 0 short, 1 medium, 2 long, -1 none
    int32_t Col9 = 0;
    int16_t Col10 = 0;
    double Col7 = 0.0;
    int16_t Reserved = 0;
    std::vector<int16_t> Col11;

    bool operator==(const NavalWeaponRec&) const = default;
};

// One naval item; its 0-based position identifies it.
struct NavalItemRec {
    QString Name;
    int16_t Category = 0; // 0 bay, 1 room, 2 misc
    int16_t Col2 = 0;
    int16_t MaxCount = 0; // -1: no limit
    int16_t TechBase = 0; // -1: any tech base

    bool operator==(const NavalItemRec&) const = default;
};

// The fewest bytes a record takes (empty name, empty list).
constexpr qsizetype minRecordBytes(const NavalWeaponRec*) { return 52; }
constexpr qsizetype minRecordBytes(const NavalItemRec*) { return 10; }

void readRecord(BinReader& r, NavalWeaponRec& w);
void writeRecord(BinWriter& w, const NavalWeaponRec& rec);
void readRecord(BinReader& r, NavalItemRec& it);
void writeRecord(BinWriter& w, const NavalItemRec& rec);

// The catalogues; empty until filled in this run.
extern std::vector<NavalWeaponRec> gNavalWeapons;
extern std::vector<NavalItemRec> gNavalItems;

// The Special menu's imports call these once they have replaced a catalogue,
// so that the first-use loading leaves it as it is.
void zMarkNavalWeaponsFilled();
void zMarkNavalItemsFilled();

// Reads a naval catalogue file into out. False with what went wrong in error
// for a missing, unreadable or damaged file (out then untouched).
bool zReadNavalWeapons(const QString& path, std::vector<NavalWeaponRec>& out, ErrorInfo* error);
bool zReadNavalItems(const QString& path, std::vector<NavalItemRec>& out, ErrorInfo* error);

// First use in a run: loads "nvlwpns.bin" and "nvlitems.bin" from the program
// directory, each unless it was filled or tried already in this run. A
// missing or damaged file is reported once (zLoadNavalWeapons,
// zLoadNavalItems) and its catalogue stays empty.
void zEnsureNavalCatalogues();

// Forgets what was filled or tried (tests start from a fresh run).
void zResetNavalCatalogues();

} // namespace korvath
