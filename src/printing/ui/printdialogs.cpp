#include "printdialogs.h"

#include "printing/destinations.h"
#include "printing/sheetjob.h"

#include "core/prompt.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QPrintDialog>
#include <QPrinter>

namespace korvath::printing {

namespace {

class QtPrintDialogs final : public PrintDialogs {
public:
    std::optional<SystemPrintChoice> systemPrintDialog(QWidget* parent) override
    {
        QPrinter printer;
        const QString def = currentDefaultPrinter();
        if (!def.isEmpty())
            printer.setPrinterName(def);
        QPrintDialog dialog(&printer, parent);
        dialog.setOption(QAbstractPrintDialog::PrintToFile, true);
        if (dialog.exec() != QDialog::Accepted)
            return std::nullopt;
        SystemPrintChoice c;
        if (!printer.outputFileName().isEmpty())
            c.pdfFile = printer.outputFileName();
        else
            c.printer = printer.printerName();
        return c;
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

std::unique_ptr<SheetTarget> targetFor(const SystemPrintChoice& choice, const QString& title)
{
    if (!choice.pdfFile.isEmpty())
        return std::make_unique<PdfFileTarget>(choice.pdfFile);
    return printerTarget(choice.printer, std::nullopt, title);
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
