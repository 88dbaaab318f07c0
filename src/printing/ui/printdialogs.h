#pragma once
// The dialogs a print command asks through, behind an interface that tests
// replace: the system print dialog (which printer, or which PDF file) and
// the name of a PDF file. Also the guard that keeps a second print from
// starting inside a running one.
#include "printing/sheetsurface.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QWidget;

namespace korvath::printing {

// What the system print dialog was left with: a printer or a PDF file.
struct SystemPrintChoice {
    QString printer;
    QString pdfFile;
};

class PrintDialogs {
public:
    virtual ~PrintDialogs() = default;
    // The system print dialog; nothing when it was cancelled.
    virtual std::optional<SystemPrintChoice> systemPrintDialog(QWidget* parent) = 0;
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

// Where a system print dialog's choice prints.
std::unique_ptr<SheetTarget> targetFor(const SystemPrintChoice& choice, const QString& title = {});

// The path for sheet n (from 1) of several going to one chosen PDF file:
// the file itself for the first, "name-n.pdf" beside it for the others.
QString numberedPdfPath(const QString& path, int n);

// True, after telling the user, while a sheet is being printed.
bool refuseWhilePrinting(QWidget* parent);
QString printingBusyTitle();
QString printingBusyText();

} // namespace korvath::printing
