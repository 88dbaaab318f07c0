#pragma once
// The upgrade of version-1 unit databases: the whole file is read and
// checked, every named version-1 vehicle becomes a current vehicle with the
// values it was stored with (unnamed, deleted ones are dropped), the fighters
// pass through unchanged, and the file is replaced in place by a current
// database. The version-1 file is first kept beside the name it was reached
// by ("<name>.v1.bak"): a second name of the file itself, never of a
// symbolic link to it, or a copy of its bytes; so nothing the user had is
// lost.
#include "database/unitdatabase.h"

#include <QString>

namespace korvath::legacy {

// Upgrades the version-1 database at path in place. Answers Converted with
// the current database written at path, and Current, without a message,
// when the header read under the database lock shows a current database
// (another upgrade of the same file ran after the caller looked at it,
// before or while this one read it; nothing is then kept aside or written
// again). Failed after the failure was reported, InUse after "Database in
// use" (another program held the lock past the wait), and Refused after the
// folder's refusal (zDatabaseCanBeSavedAt: a folder the user may not make
// files in, or a sticky one where the file is another user's), told before
// the file is read and asked again before the backup is made, or after a
// refusal of the file or the disk (a file the user may not write, a full
// disk, a disk error: zExplainRefusal, "... Nothing was upgraded; the file
// is as it was."): the file at path is then as it was, and no backup or
// temporary file is left. Refused too after a write the disk did not
// confirm once the new file had taken the file's place ("Saved, not
// confirmed"): the file then holds the upgraded database, and the backup
// and the previous version named in the message stay. Stopped, without a
// message, once the user asked the work to stop (zStopAsked: the program's
// exit) before the new file took the file's place: the file is then as it
// was, and no backup or temporary file is left. The caller
// has tested that the file exists; the header and version are tested again
// here, and the version once more under the lock, which decides.
UpgradeV1Result upgradeV1Database(const QString& path);

// upgradeV1Database as a yes or no: true only for Converted.
bool zUpgradeV1DB(const QString& path);

// The backup name the upgrade would use for path now: "<name>.v1.bak", or
// "<name>.v1-2.bak", "<name>.v1-3.bak" ... when that is taken. Where the
// whole would pass the longest name a folder entry may have (255 bytes),
// the part taken from <name> is cut at the start of a character.
QString upgradeBackupPath(const QString& path);

// Makes upgradeV1Database the database's conversion of version-1 files, which
// enables the Upgrade command. Called once at start-up.
void installUpgradeV1();

} // namespace korvath::legacy
