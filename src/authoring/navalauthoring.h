#pragma once
// The Special menu's naval catalogue commands:
//
//   "Import and Create Naval Weapons"  new/naval weapons.txt -> gNavalWeapons, nvlwpns.bin
//   "Import and Create Naval Items"    new/naval items.txt   -> gNavalItems, nvlitems.bin
//
// Every line of a source is checked before anything changes: a missing
// source or a bad line is reported with the file and the line, and the
// catalogue and its file stay as they were. The file is written beside the
// old one and replaces it only after a complete write.
#include "core/navalcatalogue.h"

#include <QByteArray>
#include <QString>
#include <vector>

namespace korvath::authoring {

// Result of reading a naval source.
template <typename Rec>
struct NavalImport {
    bool ok = false;
    std::vector<Rec> records;
    int badLine = 0; // 1-based line number of the first bad line
    QString problem; // what is wrong with it
};

// Reads "naval weapons.txt": tab-separated, record number first, 12 columns
// (more are ignored). Records are placed by their number; the later of two
// lines with the same number wins; entries without a name are dropped, the
// rest close up. An unknown class text is shown ("Invalid type: ") and gives
// class 0; an unknown range text is shown ("Invalid range type:") and gives
// -1. Numbers are read in the C locale, rounded half to even.
NavalImport<NavalWeaponRec> parseNavalWeapons(const QByteArray& source);

// Reads "naval items.txt": tab-separated, 5 columns (more are ignored), one
// record per line in line order; empty names stay.
NavalImport<NavalItemRec> parseNavalItems(const QByteArray& source);

// <dir>/new/naval weapons.txt and <dir>/new/naval items.txt.
QString navalWeaponsSourcePath(const QString& programDirectory);
QString navalItemsSourcePath(const QString& programDirectory);

// The file bytes of a catalogue.
QByteArray navalWeaponCatalogueBytes(const std::vector<NavalWeaponRec>& weapons);
QByteArray navalItemCatalogueBytes(const std::vector<NavalItemRec>& items);

// "Import and Create Naval Weapons": refused while a dropship editor is open
// (the weapon numbers its design holds would name other weapons). Replaces
// gNavalWeapons, writes nvlwpns.bin and shows "Data loaded and written...".
// True when both were done.
bool mnuSpecialNavalWeapons_Click(const QString& programDirectory, bool dropshipEditorOpen);

// "Import and Create Naval Items": the same for gNavalItems and nvlitems.bin,
// ending in "Operation complete...".
bool mnuSpecialNavalItems_Click(const QString& programDirectory, bool dropshipEditorOpen);

} // namespace korvath::authoring
