#include "printdialogs.h"

#include "printing/destinations.h"
#include "printing/sheetjob.h"

#include "core/prompt.h"
#include "database/ui/databasecommands.h"

#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QPrintDialog>
#include <QPrinter>

#include <algorithm>

namespace korvath::printing {

namespace {

// The paper the system print dialog shows for its destination: a queue's
// own paper; for a PDF file (or with no printer at all) the locale's.
QPageSize::PageSizeId paperShownFor(const QPrinter& printer)
{
    if (printer.outputFormat() == QPrinter::NativeFormat && !printer.printerName().isEmpty())
        return destinationPaper(printer.printerName());
    return localPaper();
}

// The system print dialog, which keeps the user in it while the paper
// chosen cannot hold a whole sheet, saying which paper that is.
class SheetPrintDialog final : public QPrintDialog {
public:
    using QPrintDialog::QPrintDialog;

    void done(int result) override
    {
        // Print has already put the dialog's choices into the printer.
        if (result == Accepted) {
            const QPageSize paper = printer()->pageLayout().pageSize();
            if (!paperHoldsSheet(paper.id())) {
                prompt().message(UserPrompt::Icon::Warning, paperRefusedTitle(), paperRefusedText(paper.name()),
                                 UserPrompt::Buttons::Ok);
                return;
            }
        }
        QPrintDialog::done(result);
    }
};

class QtPrintDialogs final : public PrintDialogs {
public:
    std::optional<SystemPrintChoice> systemPrintDialog(QWidget* parent, const QString& documentName) override
    {
        QPrinter printer;
        const QString def = currentDefaultPrinter();
        if (!def.isEmpty())
            printer.setPrinterName(def);
        // The dialog suggests the document's name, less what follows its
        // last dot, with ".pdf" as the file: the ".pdf" given here keeps a
        // dot inside a unit's name.
        if (!documentName.isEmpty())
            printer.setDocName(pdfNameFor(documentName));
        SheetPrintDialog dialog(&printer, parent);
        dialog.setOption(QAbstractPrintDialog::PrintToFile, true);
        // The paper shown starts as the destination's: the queue's own, or
        // the locale's for a file. (The printer keeps whichever paper it was
        // made with, A4, while the queue takes it.) Choosing another
        // destination in the dialog starts again from that one's paper; the
        // toolkit forgets a paper picked for the one before all the same.
        printer.setPageSize(QPageSize(paperShownFor(printer)));
        if (auto* destinations = dialog.findChild<QComboBox*>(QStringLiteral("printers")))
            QObject::connect(destinations, &QComboBox::currentIndexChanged, &dialog,
                             [&printer] { printer.setPageSize(QPageSize(paperShownFor(printer))); });
        if (dialog.exec() != QDialog::Accepted)
            return std::nullopt;
        return choiceFrom(printer);
    }

    QString pdfFileName(QWidget* parent, const QString& suggestedName) override
    {
        return QFileDialog::getSaveFileName(parent, QStringLiteral("Save the record sheet"),
                                            QDir::home().filePath(suggestedName),
                                            QStringLiteral("PDF files (*.pdf)"));
    }
};

PrintDialogs* gDialogs = nullptr;
PrinterTargetFactory gTargetFactory;

} // namespace

PrintDialogs& printDialogs()
{
    static QtPrintDialogs qt;
    return gDialogs ? *gDialogs : qt;
}

void setPrintDialogs(PrintDialogs* d) { gDialogs = d; }

void setPrinterTargetFactory(PrinterTargetFactory f) { gTargetFactory = std::move(f); }

std::unique_ptr<SheetTarget> printerTarget(const QString& printer, std::optional<int> quality, const QString& title)
{
    if (gTargetFactory)
        return gTargetFactory(printer, quality, title);
    auto t = std::make_unique<PrinterTarget>(printer, quality);
    t->setTitle(title);
    return t;
}

SystemPrintChoice choiceFrom(const QPrinter& printer)
{
    SystemPrintChoice c;
    if (!printer.outputFileName().isEmpty())
        c.pdfFile = printer.outputFileName();
    else
        c.printer = printer.printerName();
    const QPageSize::PageSizeId paper = printer.pageLayout().pageSize().id();
    if (paperHoldsSheet(paper))
        c.paper = paper;
    c.copies = std::max(1, printer.copyCount());
    return c;
}

QString pdfNameFor(const QString& unitName)
{
    QString name = QString(unitName).replace(QLatin1Char('/'), QLatin1Char('-'));
    // A name that starts with a dot is a hidden file, which the save
    // dialog's list does not show.
    qsizetype dots = 0;
    while (dots < name.size() && name[dots] == QLatin1Char('.'))
        ++dots;
    name.remove(0, dots);
    if (name.isEmpty())
        name = QStringLiteral("print");
    return name + QStringLiteral(".pdf");
}

QString paperRefusedTitle() { return QStringLiteral("Paper"); }

QString paperRefusedText(const QString& paperName)
{
    return QStringLiteral("A record sheet is printed on A4, Letter or a larger standard paper, not on ") + paperName
        + QStringLiteral(". Please choose another paper.");
}

std::unique_ptr<SheetTarget> fileTargetFor(const SystemPrintChoice& choice, const QString& path)
{
    auto file = std::make_unique<PdfFileTarget>(path, choice.paper);
    file->setCopies(choice.copies);
    return file;
}

std::unique_ptr<SheetTarget> targetFor(const SystemPrintChoice& choice, const QString& title)
{
    if (!choice.pdfFile.isEmpty())
        return fileTargetFor(choice, choice.pdfFile);
    std::unique_ptr<SheetTarget> target = printerTarget(choice.printer, std::nullopt, title);
    if (auto* printer = dynamic_cast<PrinterTarget*>(target.get())) {
        printer->setPaper(choice.paper);
        printer->setCopies(choice.copies);
    }
    return target;
}

QString numberedPdfPath(const QString& path, int n)
{
    if (n <= 1)
        return path;
    const QFileInfo fi(path);
    const QString suffix = fi.suffix().isEmpty() ? QStringLiteral("pdf") : fi.suffix();
    return fi.dir().filePath(fi.completeBaseName() + QStringLiteral("-%1.").arg(n) + suffix);
}

QString printingBusyTitle() { return QStringLiteral("Printing in progress"); }

QString printingBusyText()
{
    return QStringLiteral("A record sheet is being printed. Please wait until it has finished, or cancel it, "
                          "before you print again.");
}

bool refuseWhilePrinting(QWidget*)
{
    // Under long work (a Multi-Print, another sheet's print), its own
    // refusal: a modal box here would hold the sheets, and the work's Cancel
    // and the program's exit, until it was answered.
    if (zRefuseWhileWorkRuns())
        return true;
    if (!SheetJob::busy())
        return false;
    prompt().message(UserPrompt::Icon::Information, printingBusyTitle(), printingBusyText(), UserPrompt::Buttons::Ok);
    return true;
}

} // namespace korvath::printing
