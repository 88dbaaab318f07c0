/*
 * Runs the hidden Print Vandrel Sheet command. It refuses while another print runs, and tells the
 * user when the database holds no fighters. Otherwise it lets the user choose one from the fighter
 * list, copies it, and prints the placeholder sheet on the current default printer. With no
 * default printer the sheet still runs, on a target whose surface request throws PrinterNotReady.
 */
#include "vandrelprint.h"

#include "printdialogs.h"

#include "printing/destinations.h"
#include "printing/vandrelsheet.h"

#include "core/prompt.h"
#include "database/database.h"
#include "database/ui/databasecommands.h"
#include "database/ui/unitlistdialog.h"
#include "fighter/fighter.h"

namespace korvath::printing {

void mnuFighterPrintVandrel_Click(QWidget* parent)
{
    if (refuseWhilePrinting(parent))
        return;
    DatabaseCommands* db = DatabaseCommands::instance();
    if (!db)
        return;
    // A blank entry at index 0 is taken as an empty database, and the fighter list is not opened.
    if (gFighters.isBlank(0)) {
        prompt().message(UserPrompt::Icon::Information, QStringLiteral("No Fighters"),
                         QStringLiteral("There are no fighters within this database."), UserPrompt::Buttons::Ok);
        return;
    }
    frmFOpen& list = db->fighterList();
    if (!list.showModal())
        return;
    // Nothing prints for a fighter memory ran out for (told).
    const std::shared_ptr<const Fighter> kept = gFighters.keep(list.wIdxChosen);
    if (!kept)
        return;
    // Held until the function returns, so it covers the copy and the whole print.
    const LongWork printing(QStringLiteral("Print Vandrel Sheet"));
    const std::unique_ptr<Fighter> copy = zCopyFighter(*kept);
    const QString printer = currentDefaultPrinter();
    if (printer.isEmpty()) {
        FunctionTarget none([]() -> std::unique_ptr<SheetSurface> { throw PrinterNotReady("no default printer"); });
        PrintVandrelSheet(copy->Name, none);
        return;
    }
    const std::unique_ptr<SheetTarget> target = printerTarget(printer, std::nullopt, copy->Name);
    PrintVandrelSheet(copy->Name, *target);
}

} // namespace korvath::printing
