#pragma once
// The dialogs a print command asks through, behind an interface that tests
// replace: the system print dialog (which printer, or which PDF file) and
// the name of a PDF file. Also the guard that keeps a second print from
// starting inside a running one.
#include "printing/sheetsurface.h"

#include <QPageSize>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QPrinter;
class QWidget;

namespace korvath::printing {

// What the system print dialog was left with: a printer or a PDF file, the
// paper chosen there and the number of copies. The dialog is not left with
// a paper that holds no whole sheet (see paperRefusedText); should one come
// all the same, the paper is nothing: the printer's or the locale's is used.
struct SystemPrintChoice {
    QString printer;
    QString pdfFile;
    std::optional<QPageSize::PageSizeId> paper = std::nullopt;
    int copies = 1;
};

class PrintDialogs {
public:
    virtual ~PrintDialogs() = default;
    // The system print dialog; nothing when it was cancelled. Its PDF file
    // is suggested as documentName with ".pdf" ("print.pdf" when empty).
    // The paper it shows starts as the chosen queue's, or the locale's for a
    // PDF file; Print on a paper too small for a sheet is refused there with
    // a message naming the paper.
    virtual std::optional<SystemPrintChoice> systemPrintDialog(QWidget* parent, const QString& documentName = {}) = 0;
    // The name of the PDF file to write; empty when cancelled.
    virtual QString pdfFileName(QWidget* parent, const QString& suggestedName) = 0;
};

// The dialogs in force (the Qt ones unless a test installed others).
PrintDialogs& printDialogs();
// Installs d (not owned); nullptr restores the Qt dialogs.
void setPrintDialogs(PrintDialogs* d);

// The target that prints on a named printer: the CUPS destination, unless a
// test installed another factory (an empty function restores CUPS).
using PrinterTargetFactory =
    std::function<std::unique_ptr<SheetTarget>(const QString& printer, std::optional<int> quality, const QString& title)>;
void setPrinterTargetFactory(PrinterTargetFactory f);
std::unique_ptr<SheetTarget> printerTarget(const QString& printer, std::optional<int> quality, const QString& title);

// What a system print dialog left its printer with.
SystemPrintChoice choiceFrom(const QPrinter& printer);

// A unit's name as a file name: "Name.pdf", any "/" made a "-", leading
// dots left out (no hidden file); "print.pdf" when nothing is left.
QString pdfNameFor(const QString& unitName);

// The message that refuses a paper too small for a record sheet.
QString paperRefusedTitle();
QString paperRefusedText(const QString& paperName);

// Where a system print dialog's choice prints: on its paper, each sheet as
// many times as its copies.
std::unique_ptr<SheetTarget> targetFor(const SystemPrintChoice& choice, const QString& title = {});
// The PDF file at path, on the choice's paper with its copies (a sheet of
// several going to the file chosen there).
std::unique_ptr<SheetTarget> fileTargetFor(const SystemPrintChoice& choice, const QString& path);

// The path for sheet n (from 1) of several going to one chosen PDF file:
// the file itself for the first, "name-n.pdf" beside it for the others.
QString numberedPdfPath(const QString& path, int n);

// True, after telling the user, while a sheet is being printed.
bool refuseWhilePrinting(QWidget* parent);
QString printingBusyTitle();
QString printingBusyText();

} // namespace korvath::printing
