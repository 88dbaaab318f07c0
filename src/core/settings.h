#pragma once
// The per-user settings store: organization "Drennick", application
// "Korvath 3.0", sections General, Vehicle and Fighter. Start-up reads every
// key once into the values below; from then on the program reads only these.
#include <QString>
#include <cstdint>

namespace korvath {

inline constexpr char kSettingsOrganization[] = "Drennick";
inline constexpr char kSettingsApplication[] = "Korvath 3.0";

// General: 1 = open the last database at start-up and store LastDB at exit.
extern int16_t gOpenLast;
// General: non-zero = no one-ton gift notice when a vehicle is saved.
extern int16_t gGiftMessage;
// General: 0 = the fighter sheet's header picture alg001, else alg002.
extern int16_t gAeroPrintHeader;
// General: non-zero = the editors expand the selected-equipment tree.
extern int16_t gExpandSel;
// Vehicle and Fighter: what the new-unit dialogs preselect.
extern int16_t gDefVhlType, gDefVhlBase, gDefVhlLevel;
extern int16_t gDefFtrType, gDefFtrBase, gDefFtrLevel;
// General: editor text-box colours (blue << 16 | green << 8 | red).
extern int32_t gActiveEditColor, gDeActiveEditColor, gActiveTextColor, gDeActiveTextColor;

// "Korvath.KRD" (found whatever its letter case) in the program directory,
// or in the user's data folder where the program directory cannot be
// written (see userfiles.h).
QString zDefaultDatabase();

// The stored text of section/key, or defaultValue when the key is missing;
// with checkNumeric, a stored text that is not a number gives defaultValue.
QString zGetSettingChecked(const QString& section, const QString& key, const QString& defaultValue,
                           bool checkNumeric);

// Reads every key into the values above and chooses gStartupDBFile: the
// stored LastDB when OpenLast is 1 and LastDB is not empty, else the default
// database. A missing key, or a stored text that is not a number in range,
// gives the key's default. Never writes the store.
void zReadSettings();

// Stores path as General/LastDB. False when the store could not be written.
bool zStoreLastDB(const QString& path);

// Writes one key's text to the store at once (the Preferences dialog writes
// every key but LastDB this way). False when the store could not be written.
bool zSaveSetting(const QString& section, const QString& key, const QString& value);

} // namespace korvath
