#pragma once
// The vehicle print commands: the editor's Print button (after the editor
// has refused an unsaved design) and Vehicle -> Multi-Print.
class QWidget;

namespace korvath {
class frmVhl;
class Vehicle;
}

namespace korvath::printing {

class frmPVhl;
class frmPrintSel;

// The editor's Print: refuses a super heavy tank, then asks through Print
// Vehicle (or, with "Use Standard Print Dialog" in parm.txt, through Print
// Format and the system print dialog) and prints each copy as a job.
void CmdPrintVehicle(const Vehicle& vhl, QWidget* editor);

// Vehicle -> Multi-Print.
void mnuVhlMultiPrint_Click(QWidget* parent);

// The shared dialogs (made on first use; Print Vehicle is dropped after a
// Cancel). Their parent is the window set here (the main window).
void setPrintDialogParent(QWidget* parent);
frmPVhl& printVehicleDialog();
bool hasPrintVehicleDialog();
frmPrintSel& printFormatDialog();

} // namespace korvath::printing
