#pragma once
// Program-wide reference data and paths, alive for the whole run.
#include "catalogue.h"
#include "convtable.h"

#include <QString>
#include <vector>

namespace korvath {

// Weapon and equipment catalogue; an entry's index is its weapon number.
extern std::vector<WeaponRec> gWeapons;
// Circle positions of the record sheets.
extern std::vector<LocDotRec> gArmorLoc;
extern std::vector<LocDotRec> gIntLoc;
// Conversion table for older text databases (filled per import).
extern ConversionTable gConvData;

// True when n is a weapon number of the loaded catalogue.
inline bool validWeapon(int n) { return n >= 0 && static_cast<size_t>(n) < gWeapons.size(); }

// Path of the database open now; empty when none is open.
extern QString gOpenDBFile;
// The database chosen at start-up by the settings (used once).
extern QString gStartupDBFile;

// The program directory, where the program reads its catalogues, krp/
// pictures and sample database: the executable's own directory when the
// weapon catalogue is beside it (the build tree, a copied program folder),
// else "lib/korvath" beside the executable's "bin" (an installed copy).
// Tests may point it elsewhere.
QString programDir();
void setProgramDir(const QString& dir);

// Where the program directory is not an installed copy's because this user
// may not read that copy's data folder ("lib/korvath", or a folder on the
// way to it: an install made under a strict umask), that folder; else
// empty.
QString programDataFolderRefused();

// True when the program directory is an installed copy's shared data folder
// ("lib/korvath"), which the program never writes into.
bool programDirIsInstalled();

} // namespace korvath
