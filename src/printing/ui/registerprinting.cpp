#include "registerprinting.h"

#include "fighterprint.h"
#include "vandrelprint.h"
#include "vehicleprint.h"

#include "database/ui/mainwindow.h"
#include "fighter_editor/frmftr.h"
#include "vehicle_editor/frmvhl.h"

#include <QAction>

namespace korvath::printing {

void registerPrinting(frmMain& main)
{
    setPrintDialogParent(&main);

    // Vehicles: the editor's Print button and Vehicle -> Multi-Print.
    frmVhl::setPrintFunction([](frmVhl& editor) { CmdPrintVehicle(*editor.vhl, &editor); });
    main.bindCommand(QStringLiteral("mnuVhlMultiPrint"), [&main] { mnuVhlMultiPrint_Click(&main); });

    // Fighters: the editor's Print button and Fighter -> Multi-Print.
    frmFtr::setPrintRoutine([](Fighter& ftr, QWidget* editor) { CmdPrintFighter(ftr, editor); });
    main.bindCommand(QStringLiteral("mnuFighterMultiPrint"), [&main] { mnuFighterMultiPrint_Click(&main); });

    // Fighter -> Print Vandrel Sheet: connected, but left hidden and
    // disabled as the menu made it (bindCommand would enable it).
    if (QAction* vandrel = main.command(QStringLiteral("mnuFighterPrintVandrel")))
        QObject::connect(vandrel, &QAction::triggered, &main, [&main] { mnuFighterPrintVandrel_Click(&main); });
}

} // namespace korvath::printing
