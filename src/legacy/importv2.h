#pragma once
// "&Open V2 Database": turns a previous-generation text database (.vdt) into
// a new current database and opens it.
//
// Every vehicle and fighter line is built through the units' own setters, so
// the construction rules compute every derived value; item names become
// weapon numbers through the conversion table. Each unit is encoded and
// written to the new file as soon as it is converted, so that the import
// holds one unit at a time whatever the file; the new file takes the chosen
// file's place only at the end. The source is only read, each piece at the
// offset the reader expects, and must stay the same file, unchanged, from
// the first read to the last write. Any failure, and Cancel in the progress
// dialog (reading, converting and writing) or the program's exit asked for
// at any moment before the new file takes its place, leaves the chosen file
// and the open database as they were; a new file already in its place when
// the user asked to stop is not opened (UnitDatabase::produceAndOpen).
#include "legacy/vdtfile.h"

#include "database/database.h"

#include <QSet>

#include <cstdint>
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

// Thrown by the conversion of one unit when the user pressed Cancel in the
// progress dialog while it ran; the import then writes nothing.
struct ConversionCancelled {};

// What one import tells the user about the items it leaves out or cannot
// place, bounded whatever the file holds:
// - An item the conversion table lacks is shown ("Unable to find weapon")
//   the first time a unit of its kind has it, among the first items of a
//   unit's line as many as the unit has item slots (a vehicle never more
//   than the heaviest vehicle of its type has), and in no more than
//   kNotFoundBoxes boxes an import. Every other such item goes to the log,
//   and the end of a finished conversion shows one message counting them.
// - The log takes no more than kUnitLogLines lines about one unit and
//   kImportLogLines lines an import; one line counts the lines left out of
//   a unit, one more those left out of the import. A line holds of each
//   name the kLoggedNameChars characters a unit's record keeps, "..."
//   marking a name cut there.
// Memory stays bounded too: of the names shown only kNotFoundBoxes are kept.
class ImportReport {
public:
    static constexpr int kNotFoundBoxes = 10;
    static constexpr int kUnitLogLines = 3;
    static constexpr int kImportLogLines = 500;
    static constexpr qsizetype kLoggedNameChars = 50;

    // Starts a unit of kind noun ("vehicle", "fighter") with slotCount item slots.
    void startUnit(const char* noun, const QString& unit, size_t slotCount);
    // The unit's item at index field of its list (from 0) was not found.
    void notFound(QStringView item, size_t field);
    // One log line about the unit's item (or part) named item: "'<item>' of
    // '<unit>' <what()>", within the bounds above. The line is made only
    // where the log takes it: what() is not called for a line left out, so
    // that a unit of thousands of such items costs no more than its bytes.
    template <class What>
    void log(QStringView item, What what)
    {
        if (!takesLine())
            return;
        ++itemTextsMade_;
        writeItemLine(item, what());
    }
    // Ends the unit: the line that counts its log lines left out.
    void endUnit();
    // Ends the import: ends a unit still open, writes the line that counts
    // the log lines left out and, when tell is true (the conversion went to
    // its end), shows the message that counts the items left out without a
    // box of their own.
    void finish(bool tell);

    // The name as a message or the log shows it: at most kLoggedNameChars
    // characters and "..." where it was cut.
    static QString shortName(QStringView name);

    // The texts of log lines about items made so far (what() called):
    // never more than the log took.
    int64_t itemTextsMade() const { return itemTextsMade_; }

private:
    // Counts one more line about the unit; true when the log takes it.
    bool takesLine();
    void writeItemLine(QStringView item, const QString& what);
    // Writes line to the log while the import has room; stands: the number
    // of lines it stands for, counted when it is left out.
    void writeLine(const QString& line, int64_t stands);

    QSet<QString> shown_; // kind and name of the names shown, kNotFoundBoxes at most
    const char* noun_ = "";
    QString unit_; // shortName of the unit's name
    bool inUnit_ = false;
    size_t slots_ = 0;
    int64_t unitLines_ = 0;   // log lines about the unit so far, written or not
    int64_t written_ = 0;     // log lines of the import written
    int64_t dropped_ = 0;     // log lines left out for want of room in the import
    int64_t quiet_ = 0;       // items not found and left out without a box
    int64_t quietLogged_ = 0; // those of them that a log line names
    int64_t itemTextsMade_ = 0;
};

// One unit of the file as the import builds it. Items the conversion table
// lacks are reported (ImportReport) and left out; an item at a
// location the unit lacks is added unallocated, with a log line. The first
// item a vehicle has no slot for ends the conversion: the vehicle's own
// message "Cannot add item", then ConversionFailure, so that a line of
// thousands of items too many gives one message, not one per item. The unit
// keeps of its name what its record holds. A line whose tonnage lies
// outside the range of its unit's type is refused before anything is
// built, and a rule failure on the way (RangeError, SubscriptError) refuses
// the line too: both as ConversionFailure naming the line, which passes to
// the caller, as does ConversionCancelled: between its items the unit asks
// the progress dialog whether the user pressed Cancel. The forms without report report each
// unit on its own.
std::unique_ptr<Vehicle> convertVehicle(const V2VehicleRec& rec, ImportReport& report);
std::unique_ptr<Fighter> convertFighter(const V2FighterRec& rec, ImportReport& report);
std::unique_ptr<Vehicle> convertVehicle(const V2VehicleRec& rec);
std::unique_ptr<Fighter> convertFighter(const V2FighterRec& rec);

// Reads source, converts it and writes the new database to target. Answers
// true when target holds it (also where the disk did not confirm it, which
// "Saved, not confirmed" told); false after a failure it reported or after
// Cancel or the program's exit (zStopAsked, asked once more right before
// the new file takes the target's place), target then untouched. A source that changed meanwhile is told in
// a message of its own: "'<file>' changed while it was being imported;
// nothing was written." A source the disk fails to read, and a target that
// the user may not write or whose disk is full or fails, are told as
// refusals ("Not imported": "'<source>' cannot be read in '<folder>': the
// disk reported an error. Nothing was imported; '<target>' is as it was.",
// "Not saved": "'<target>' cannot be saved in '<folder>': the disk is full.
// Nothing was imported; ..."; see zExplainRefusal).
bool writeImportedDatabase(const QString& source, const QString& target);

} // namespace korvath::legacy
