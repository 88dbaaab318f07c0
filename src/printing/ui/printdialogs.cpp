#include "printdialogs.h"

#include "printing/destinations.h"
#include "printing/sheetjob.h"

#include "core/prompt.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QPrintDialog>
#include <QPrinter>

#include <algorithm>

namespace korvath::printing {

namespace {

class QtPrintDialogs final : public PrintDialogs {
public:
    std::optional<SystemPrintChoice> systemPrintDialog(QWidget* parent, const QString& documentName) override
    {
        QPrinter printer;
        const QString def = currentDefaultPrinter();
        if (!def.isEmpty())
            printer.setPrinterName(def);
        else
            printer.setPageSize(QPageSize(localPaper()));
        // The dialog suggests the document's name, less what follows its
        // last dot, with ".pdf" as the file: the ".pdf" given here keeps a
        // dot inside a unit's name.
        if (!documentName.isEmpty())
            printer.setDocName(pdfNameFor(documentName));
        QPrintDialog dialog(&printer, parent);
        dialog.setOption(QAbstractPrintDialog::PrintToFile, true);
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
    return QString(unitName).replace(QLatin1Char('/'), QLatin1Char('-')) + QStringLiteral(".pdf");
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
    if (!SheetJob::busy())
        return false;
    prompt().message(UserPrompt::Icon::Information, printingBusyTitle(), printingBusyText(), UserPrompt::Buttons::Ok);
    return true;
}

} // namespace korvath::printing
