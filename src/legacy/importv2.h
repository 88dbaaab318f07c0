#pragma once
// "&Open V2 Database": turns a previous-generation text database (.vdt) into
// a new current database and opens it.
//
// Every vehicle and fighter line is built through the units' own setters, so
// the construction rules compute every derived value; item names become
// weapon numbers through the conversion table. The new file is built in
// memory and written in one step; the source is only read. Any failure, and
// Cancel in the progress dialog, leaves the chosen file and the open
// database as they were.
#include "legacy/vdtfile.h"

#include "database/database.h"

#include <memory>

namespace korvath::legacy {

// The menu command.
void mnuFileOpenV2_Click(FileDialogs& dialogs);

// Thrown by the conversion of one unit when its item list is malformed.
struct MalformedItemList {
    QString problem;
};

// One unit of the file as the import builds it. Items the conversion table
// lacks are reported ("Unable to find weapon") and left out; an item a
// vehicle has no slot for is left out after the vehicle's own message; an
// item at a location the unit lacks is added unallocated. Every such item is
// logged. Rule failures (RangeError, SubscriptError) and MalformedItemList
// pass to the caller.
std::unique_ptr<Vehicle> convertVehicle(const V2VehicleRec& rec);
std::unique_ptr<Fighter> convertFighter(const V2FighterRec& rec);

// Reads source, converts it and writes the new database to target. Answers
// true when target holds it; false after a failure it reported or after
// Cancel, target then untouched.
bool writeImportedDatabase(const QString& source, const QString& target);

} // namespace korvath::legacy
