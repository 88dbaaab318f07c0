#pragma once
// The conversion table of older text databases ("convdata.bin" in the
// program directory): older item names paired with weapon numbers. The
// import of an older database loads it anew each time and turns every item
// name into a weapon number with the lookups below. Nothing else uses it.
#include <QString>
#include <QStringView>
#include <cstdint>

namespace korvath {

// Loads "convdata.bin" (found in the program directory ignoring letter case)
// into gConvData. The records are read into a table of their own, which
// replaces gConvData only when the whole file was read. A missing file, a
// wrong header and a wrong version are refused with their own messages (not
// logged); any other failure is an error report under "TLoadConversionData".
// False after any refusal or failure, gConvData then as it was.
bool TLoadConversionData();

// The weapon number of the first entry whose name is exactly name (letter
// case and blanks count); -1 when there is none.
int16_t zFindConvWeapon(QStringView name);
int16_t zFindConvWeapon(const QString& name);

// Ammunition: an older ammunition item is written "<name> (<shots>)". An
// ammunition entry of the table holds both "(" and the lower-case "ammo" and
// ends in its shots per ton in parentheses. The first ammunition entry whose
// text before its first "(" equals the item's text before its first "(" (the
// blank before the parenthesis included) is the match.
//
// The weapon number of the match; -1 when the item has no "(" or nothing
// matches.
int16_t zFindConvAmmo(QStringView item);
int16_t zFindConvAmmo(const QString& item);
// The whole tons of ammunition the item's shots need: its shots divided by
// the match's shots per ton, rounded up, at least 1 for any shots. -1 when
// nothing matches, or either count is not a positive whole number.
int16_t zConvAmmoTons(QStringView item);
int16_t zConvAmmoTons(const QString& item);

} // namespace korvath
