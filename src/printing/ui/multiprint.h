#pragma once
// Multi-print: several stored units printed in one go, straight from the
// open database. The unit list dialog of the Open command is borrowed under
// the caption "Multi-Print" with a "&Print" button; the user picks the
// printer (or a PDF file) in the system print dialog; then each chosen unit,
// in the order the list shows them, is printed once by the caller's
// callback on a copy of the stored unit.
//
// The machinery knows nothing of the kind of unit: vehicles and fighters
// differ only in their list dialog, their empty-database message and their
// callback.
#include "printing/sheetjob.h"
#include "printing/sheetsurface.h"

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

struct MultiPrintSpec {
    // The unit list dialog to borrow.
    UnitListDialog* dialog = nullptr;
    // Whether the database holds no unit of the kind, and what is said then
    // ("No Vehicles", "There are no vehicles within this database.").
    std::function<bool()> isEmpty;
    QString emptyTitle;
    QString emptyText;
    // The name of the unit at a list index (for the failure message).
    std::function<QString(int index)> unitName;
    // Prints the unit at a list index as one sheet on target. A failure it
    // throws is reported naming the unit, and the next unit follows.
    std::function<SheetOutcome(int index, SheetTarget& target)> printUnit;
};

// Runs a multi-print. Answers the number of sheets printed. One progress
// dialog serves every sheet; its Cancel, or the program's exit, stops the
// whole print (the sheets printed so far stay), after which the user is
// told how many of the chosen units' sheets were printed (on the exit, the
// log is, and nothing is asked).
int zMultiPrint(QWidget* parent, const MultiPrintSpec& spec);

// Where the sheets of a multi-print into a PDF file go: sheet 1 into the
// file the user named, each later one into the first numbered name beside
// it ("name-2.pdf", "name-3.pdf", ...) that no file holds yet, claimed as
// an empty file. Throws a SheetError when no name can be claimed.
QString freshPdfPath(const QString& chosen, int sheet);

// The message after sheets were saved into several files: a short text
// (how many files, and the first), and each unit's name with its file, one
// line a sheet.
QString multiPrintSavedText(const std::vector<std::pair<QString, QString>>& sheets);
QString multiPrintSavedList(const std::vector<std::pair<QString, QString>>& sheets);
// That message as a box over owner: the list goes into its scrolling detail
// part, so the box stays within the screen however many sheets there were.
std::unique_ptr<QMessageBox> savedSheetsBox(QWidget* owner, const std::vector<std::pair<QString, QString>>& sheets);

// What the user is told when a multi-print was stopped (its progress
// dialog's Cancel, or the program's exit) after `printed` of the `total`
// chosen units' sheets were printed, or saved into files (toFiles); the
// saved sheets' files as in the saved message. The box lists which unit is
// in which file in its detail part.
QString multiPrintStoppedText(int printed, int total, bool toFiles,
                              const std::vector<std::pair<QString, QString>>& sheets);
std::unique_ptr<QMessageBox> stoppedSheetsBox(QWidget* owner, int printed, int total, bool toFiles,
                                              const std::vector<std::pair<QString, QString>>& sheets);

// The message for a unit whose sheet could not be made.
QString multiPrintFailureTitle();
QString multiPrintFailureText(const QString& unitName, const QString& reason);

} // namespace korvath::printing
