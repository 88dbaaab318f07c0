#include "registerprinting.h"

#include "vehicleprint.h"

#include "database/ui/mainwindow.h"
#include "vehicle_editor/frmvhl.h"

namespace korvath::printing {

void registerPrinting(frmMain& main)
{
    setPrintDialogParent(&main);

    // Vehicles: the editor's Print button and Vehicle -> Multi-Print.
    frmVhl::setPrintFunction([](frmVhl& editor) { CmdPrintVehicle(*editor.vhl, &editor); });
    main.bindCommand(QStringLiteral("mnuVhlMultiPrint"), [&main] { mnuVhlMultiPrint_Click(&main); });
}

} // namespace korvath::printing
