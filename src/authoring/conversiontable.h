#pragma once
// The developer commands behind the conversion table of older databases:
//
//   "Create item conversion table"  createConversionTable  tab-separated list -> convdata.bin
//   "Import Old Weapons.Dat"        importOldWeapons       older weapons list -> wpnold.dat
//
// Both files are written through the one atomic writer: a failed command
// leaves the old file as it was.
#include "core/catalogue.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <vector>

namespace korvath::authoring {

// The conversion table's source: one line per entry (CR LF or LF), columns
// separated by tabs, blanks trimmed from the line and each column. Column 0
// is the older name, column 1 the WeaponId (the weapon number + 1, read as
// a 16-bit whole number, a fraction rounded half to even); later columns are
// ignored. An empty source gives one blank entry.
struct ConversionSource {
    bool ok = false;
    std::vector<ConvRec> records;
    int badLine = 0; // the first bad line, from 1
    QString problem;
};
ConversionSource parseConversionSource(const QByteArray& source);

// "Create item conversion table": reads the whole source at sourcePath,
// checks every line, then replaces <programDirectory>/convdata.bin and shows
// "Conversion file created...". A source that cannot be read or holds a bad
// line is reported under "ConversionTableCreation" (naming the line) and
// nothing is written. True when the file was written.
bool createConversionTable(const QString& programDirectory, const QString& sourcePath);

// The lines of "wpnold.dat" for an older comma-separated weapons list (its
// first line a heading): each weapon's name, and for each kind of
// ammunition it takes a line naming it as the conversion table names
// ammunition. Every line is "older name,proposed name". A source line
// longer than 64 KiB ends the list; its number goes to tooLongLine (else 0).
QStringList oldWeaponLines(const QByteArray& source, int* tooLongLine = nullptr);

// "Import Old Weapons.Dat": writes <programDirectory>/wpnold.dat from the list
// at sourcePath (CR LF lines) and shows "Done". A list that cannot be read
// or holds a line too long is reported under "ImportOldWeapons" and nothing
// is written.
bool importOldWeapons(const QString& programDirectory, const QString& sourcePath);

} // namespace korvath::authoring
