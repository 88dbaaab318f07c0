#pragma once
// Multi-print: several stored units printed in one go, straight from the
// open database. The unit list dialog of the Open command is borrowed under
// the caption "Multi-Print" with a "&Print" button; the units chosen there
// are kept as they stand when the list closes; the user picks the printer
// (or a PDF file) in the system print dialog; then each kept unit, in the
// order the list showed them, is printed once by its own callback on a copy
// of the unit. What happens to the database meanwhile (an editor saved, a
// unit deleted, another database opened) does not reach the print, which
// runs as long work of the database (UnitDatabase::Work): no command
// replaces the database or deletes from it while it runs.
//
// The messages of the units' sheets (a super heavy tank skipped, a failed
// sheet's report) are gathered while the sheets print, never one box per
// unit: those of one unit are shown as they were once the print has ended;
// those of several units go into the closing message, listed in its
// details. A sheet's file that the disk or the folder refuses (the disk is
// full) stops the print: the closing message says so once, with how many
// sheets were saved and where.
//
// The machinery knows nothing of the kind of unit: vehicles and fighters
// differ only in their list dialog, their empty-database message and their
// callbacks.
#include "printing/sheetjob.h"
#include "printing/sheetsurface.h"

#include "core/prompt.h"

#include <QString>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

class QMessageBox;
class QWidget;

namespace korvath {
class UnitListDialog;
}

namespace korvath::printing {

// A chosen unit, kept for the print as it stood when the list closed.
struct ChosenUnit {
    QString name;
    // Prints the kept unit as one sheet on target. A failure it throws is
    // reported naming the unit, and the next unit follows.
    std::function<SheetOutcome(SheetTarget& target)> print;
};

struct MultiPrintSpec {
    // The unit list dialog to borrow.
    UnitListDialog* dialog = nullptr;
    // Whether the database holds no unit of the kind, and what is said then
    // ("No Vehicles", "There are no vehicles within this database.").
    std::function<bool()> isEmpty;
    QString emptyTitle;
    QString emptyText;
    // Keeps the unit at a list index, chosen in the list, as it stands now;
    // a unit without print where memory ran out while it was read (told by
    // the list): it is left out.
    std::function<ChosenUnit(int index)> keep;
};

// Runs a multi-print. Answers the number of sheets printed. One progress
// dialog serves every sheet; its Cancel, or the program's exit, stops the
// whole print (the sheets printed so far stay), after which the user is
// told how many of the chosen units' sheets were printed (on the exit, the
// log is, and nothing is asked; should the exit not go through, the user is
// told then). A sheet's file that the disk or the folder refuses, or a
// printer that cannot take a sheet, stops it as well, with one message that
// says why and how many sheets were saved or sent.
int zMultiPrint(QWidget* parent, const MultiPrintSpec& spec);

// Where the sheets of a multi-print into a PDF file go: sheet 1 into the
// file the user named, each later one into the first numbered name beside
// it ("name-2.pdf", "name-3.pdf", ...) that no file holds yet, claimed as
// an empty file. Throws a SheetError when no name can be claimed.
QString freshPdfPath(const QString& chosen, int sheet);

// A message shown while a chosen unit's sheet was made.
struct MultiPrintNote {
    int position = 0; // which of the chosen units, from 0
    QString unit;
    UserPrompt::Icon icon = UserPrompt::Icon::None;
    QString title;
    QString text;
};

// The message after sheets were saved into several files: a short text
// (how many files, and the first), and each unit's name with its file, one
// line a sheet.
QString multiPrintSavedText(const std::vector<std::pair<QString, QString>>& sheets);
QString multiPrintSavedList(const std::vector<std::pair<QString, QString>>& sheets);
// That message as a box over owner: the list goes into its scrolling detail
// part, so the box stays within the screen however many sheets there were.
// The messages of several units, where given, are listed there as well.
std::unique_ptr<QMessageBox> savedSheetsBox(QWidget* owner, const std::vector<std::pair<QString, QString>>& sheets,
                                            const std::vector<MultiPrintNote>& notes = {});

// What the user is told when a multi-print was stopped (its progress
// dialog's Cancel, or the program's exit) after `printed` of the `total`
// chosen units' sheets were printed, or saved into files (toFiles); the
// saved sheets' files as in the saved message. The box lists which unit is
// in which file in its detail part; the log, which has none, gets the text
// with the list after it (multiPrintStoppedLogText).
QString multiPrintStoppedText(int printed, int total, bool toFiles,
                              const std::vector<std::pair<QString, QString>>& sheets);
// sent: stopped because the printer could not take a sheet; the count is
// of the sheets sent to it.
QString multiPrintStoppedLogText(int printed, int total, bool toFiles,
                                 const std::vector<std::pair<QString, QString>>& sheets,
                                 const std::vector<MultiPrintNote>& notes = {}, bool sent = false);
std::unique_ptr<QMessageBox> stoppedSheetsBox(QWidget* owner, int printed, int total, bool toFiles,
                                              const std::vector<std::pair<QString, QString>>& sheets,
                                              const std::vector<MultiPrintNote>& notes = {});

// The start of the closing message of a multi-print stopped because the
// disk or the folder refused a sheet's file: "The record sheet of
// "<unit>" cannot be saved in '<folder>': <why>." (why as a refusal tells
// it, "the disk is full").
QString multiPrintRefusedText(const QString& unitName, const QString& folder, const QString& why);
// The same where the writer refused the file in words of its own, whole
// (whose rights the save would change, SheetError::writersWords): "The
// record sheet of "<unit>" was not saved: <explanation>", the explanation
// as the single print shows it and the log line says it.
QString multiPrintNotSavedText(const QString& unitName, const QString& explanation);
// What follows it where the empty file claimed for that sheet could not be
// removed (the disk turned read-only, say): "The empty file <path> made for
// its sheet could not be removed."
QString multiPrintClaimLeftText(const QString& path);

// The start of the closing message of a multi-print stopped because the
// printer could not take a sheet (gone, stopped, not accepting jobs): "The
// record sheet of "<unit>" cannot be sent to the printer '<printer>':
// <why>." (why as PrinterNotReady tells it, "the printer is gone"). What
// follows counts the sheets sent to the printer.
QString multiPrintNotSentText(const QString& unitName, const QString& printer, const QString& why);

// The closing message's words for the messages of several units, and their
// list (each unit's name, the message's title and text).
QString multiPrintNotesText(int units);
QString multiPrintNotesList(const std::vector<MultiPrintNote>& notes);

// The message for a unit whose sheet could not be made.
QString multiPrintFailureTitle();
QString multiPrintFailureText(const QString& unitName, const QString& reason);

} // namespace korvath::printing
