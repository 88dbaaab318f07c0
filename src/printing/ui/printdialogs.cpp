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

} // namespace

PrintDialogs& printDialogs()
{
    static QtPrintDialogs qt;
    return gDialogs ? *gDialogs : qt;
}

void setPrintDialogs(PrintDialogs* d) { gDialogs = d; }

std::unique_ptr<SheetTarget> targetFor(const SystemPrintChoice& choice)
{
    if (!choice.pdfFile.isEmpty())
        return std::make_unique<PdfFileTarget>(choice.pdfFile);
    return std::make_unique<PrinterTarget>(choice.printer, std::nullopt);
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
