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

// Thrown by the conversion of one unit when it cannot be converted: its
// item list is malformed, or the vehicle refused an item. The conversion
// stage ends with it.
struct ConversionFailure {
    int32_t number; // the error report's number
    QString problem;
};

// One unit of the file as the import builds it. Items the conversion table
// lacks are reported ("Unable to find weapon") and left out; an item at a
// location the unit lacks is added unallocated, with a log line. The first
// item a vehicle has no slot for ends the conversion: the vehicle's own
// message "Cannot add item", then ConversionFailure, so that a line of
// thousands of items too many gives one message, not one per item. The unit
// keeps of its name what its record holds. Rule failures (RangeError,
// SubscriptError) and ConversionFailure pass to the caller.
std::unique_ptr<Vehicle> convertVehicle(const V2VehicleRec& rec);
std::unique_ptr<Fighter> convertFighter(const V2FighterRec& rec);

// Reads source, converts it and writes the new database to target. Answers
// true when target holds it; false after a failure it reported or after
// Cancel, target then untouched.
bool writeImportedDatabase(const QString& source, const QString& target);

} // namespace korvath::legacy
