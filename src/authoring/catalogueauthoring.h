#pragma once
// The developer commands that build the reference catalogues, as plain
// functions the main window's Special menu calls:
//
//   "&Import tabbed data"   importTabbedData     new/data2.txt -> gWeapons
//   "Write new datafile"    writeNewDatafile     gWeapons -> weapons.bin
//   "Create Armor File"     createArmorFile      armor table -> gArmorLoc, armorloc.bin
//   "Create Internal File"  createInternalFile   internal table -> gIntLoc, intloc.bin
//
// Messages go through korvath::prompt(), failures through zHandleError under
// the command's operation name. Every catalogue file is written to a
// temporary file beside it and replaces the old one only after a complete
// write; a failed command leaves both the file and the catalogue in memory
// as they were.
#include "authoring/dotpositions.h"
#include "core/catalogue.h"
#include "core/errorreport.h"

#include <QIODevice>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

namespace korvath::authoring {

// The main window's progress bar (zStartMainProgress, zStepMainProgress,
// zEndMainProgress). Any member may be left empty.
struct MainProgress {
    std::function<void(int16_t maximum, const QString& text)> start;
    std::function<void(int16_t value)> step;
    std::function<void()> end;
};

// Decimal text of a source column as a number, whatever the user's locale:
// optional sign, digits, decimal point, exponent; anything else (an empty
// text included) is not a number.
std::optional<double> parseSourceNumber(const QString& text);

// ---- weapon catalogue --------------------------------------------------

// Result of reading a tab-separated weapon source.
struct TabbedImport {
    bool ok = false;
    std::vector<WeaponRec> weapons; // compacted: positions are weapon numbers
    int badLine = 0;                // 1-based line number of the first bad line
    QString problem;                // what is wrong with it
};

// Reads tab-separated weapon lines (CR LF or LF line ends, Windows-1252):
// 21 columns, record number first; the later of two lines with the same
// record number wins; entries without a name are dropped. Numbers are read
// in the C locale and rounded half to even. The source is read line by
// line: a line longer than 64 KiB is a bad line (so no text can be longer
// than the 65,535 bytes its record field holds). Nothing global is touched.
TabbedImport parseTabbedWeapons(QIODevice& source);
TabbedImport parseTabbedWeapons(const QByteArray& source);

// The path of the import source: <dir>/new/data2.txt.
QString tabbedDataPath(const QString& programDirectory);

// "&Import tabbed data": replaces gWeapons with the catalogue read from
// <programDirectory>/new/data2.txt and shows "Data loaded...". Refused while
// an editor window is open (the import renumbers the weapons that open
// designs refer to). A missing file or a bad line is reported with the file
// and line, and gWeapons keeps its content. True when gWeapons was replaced.
bool importTabbedData(const QString& programDirectory, bool editorWindowsOpen);

// The bytes of "weapons.bin" for a catalogue.
QByteArray weaponCatalogueBytes(const std::vector<WeaponRec>& weapons);

// "Write new datafile": writes gWeapons to <programDirectory>/weapons.bin and
// shows "Data written...". Refused when no catalogue is loaded. True when
// the file was written.
bool writeNewDatafile(const QString& programDirectory);

// ---- circle position catalogues ---------------------------------------

// Builds the 66 records of a circle catalogue from a position table, in file
// order (layouts 0-6 and 8-11, locations 0 to 5). Throws RangeError when a
// point text is not a pair of 16-bit numbers.
std::vector<LocDotRec> buildDotCatalogue(DotPositionTable table, const MainProgress& progress = {});

// "Create Armor File" and "Create Internal File": build the catalogue from
// its table, write it to the program directory and, on success only, make it
// the catalogue in memory; show "Done". True on success.
bool createArmorFile(const QString& programDirectory, const MainProgress& progress = {});
bool createInternalFile(const QString& programDirectory, const MainProgress& progress = {});

// The same with any table (tests use a failing one).
bool createDotFile(const CatalogueKind& kind, DotPositionTable table, std::vector<LocDotRec>& target,
                   const QString& progressText, const QString& operation, const QString& programDirectory,
                   const MainProgress& progress);

// Writes data to <dir>/<fileName> through a temporary file beside it; on
// failure the old file is untouched and the error is returned in err.
bool saveCatalogueFile(const QString& programDirectory, const QString& fileName, const QByteArray& data,
                       ErrorInfo* err);

} // namespace korvath::authoring
