#include "multiprint.h"

#include "printdialogs.h"

#include "printing/destinations.h"

#include "core/prompt.h"
#include "database/ui/unitlistdialog.h"

namespace korvath::printing {

QString multiPrintFailureTitle() { return QStringLiteral("Multi-Print"); }

QString multiPrintFailureText(const QString& unitName, const QString& reason)
{
    return QStringLiteral("The record sheet of \"") + unitName + QStringLiteral("\" could not be printed (")
        + reason + QStringLiteral("). It has been skipped.");
}

int zMultiPrint(QWidget* parent, const MultiPrintSpec& spec)
{
    if (refuseWhilePrinting(parent))
        return 0;
    if (spec.isEmpty && spec.isEmpty()) {
        prompt().message(UserPrompt::Icon::Information, spec.emptyTitle, spec.emptyText, UserPrompt::Buttons::Ok);
        return 0;
    }
    UnitListDialog& dialog = *spec.dialog;
    // Puts the Open captions (and single selection) back on every way out.
    UnitListDialog::Relabel relabel(dialog, QStringLiteral("Multi-Print"), QStringLiteral("&Print"), true);
    if (!dialog.showModal())
        return 0;
    const std::vector<int> chosen = dialog.selectedIndexes();
    const std::optional<SystemPrintChoice> choice = printDialogs().systemPrintDialog(parent);
    if (!choice)
        return 0;

    int printed = 0;
    int sheet = 0;
    std::unique_ptr<SheetTarget> printer = choice->pdfFile.isEmpty() ? targetFor(*choice) : nullptr;
    for (int index : chosen) {
        const QString name = spec.unitName ? spec.unitName(index) : QString();
        try {
            std::unique_ptr<SheetTarget> file;
            if (!printer)
                file = std::make_unique<PdfFileTarget>(numberedPdfPath(choice->pdfFile, sheet + 1));
            if (spec.printUnit(index, printer ? *printer : *file) == SheetOutcome::Printed) {
                ++printed;
                ++sheet;
            }
        } catch (const std::exception& e) {
            prompt().message(UserPrompt::Icon::Critical, multiPrintFailureTitle(),
                             multiPrintFailureText(name, QString::fromLocal8Bit(e.what())), UserPrompt::Buttons::Ok);
        }
    }
    return printed;
}

} // namespace korvath::printing
