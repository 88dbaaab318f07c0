#include "vehicleprint.h"

#include "frmprintsel.h"
#include "frmpvhl.h"
#include "multiprint.h"
#include "printdialogs.h"

#include "printing/destinations.h"
#include "printing/vehiclesheets.h"

#include "core/prompt.h"
#include "core/ui/messageboxprompt.h"
#include "core/ui/widgetutil.h"
#include "core/utilities.h"
#include "core/version.h"
#include "database/database.h"
#include "database/ui/databasecommands.h"
#include "database/ui/unitlistdialog.h"
#include "vehicle/editorrules.h"
#include "vehicle/vehicleerror.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QRadioButton>

#include <cmath>

namespace korvath::printing {

namespace {

QPointer<QWidget> gParent;
QPointer<frmPVhl> gPVhl;
QPointer<frmPrintSel> gPrintSel;

// The number of copies a copies text asks for: a number below 1 or no
// number is 1, a fraction is cut to its whole part (2.5 prints 2).
int copiesFrom(const QString& text)
{
    const std::optional<double> v = zReadNumber(text, QLocale::c());
    if (!v || *v < 1.0)
        return 1;
    return int(std::min(std::floor(*v), 32767.0));
}

// The shared dialogs open over the editor that asks for them, then go back
// to the main window: closing that editor does not take them (and the
// entries they keep) along.
void returnToMainWindow(QDialog& dialog)
{
    if (gParent && dialog.parentWidget() != gParent)
        dialog.setParent(gParent, dialog.windowFlags());
}

// Prints copies of the chosen style; a failed copy stops the rest, a
// cancelled one does not.
void printCopies(const Vehicle& vhl, const CrewTexts& crew, bool standard, int copies, SheetTarget& target)
{
    const bool asDouble = !standard && doubleSheetTest(vhl);
    for (int k = 0; k < copies; ++k) {
        const SheetOutcome o = asDouble ? PrintVehicleMini(vhl, crew, target) : PrintVehicle(vhl, crew, target);
        if (o == SheetOutcome::Failed)
            break;
    }
}

void standardPath(const Vehicle& vhl, QWidget* editor)
{
    frmPrintSel& sel = printFormatDialog();
    sel.showModal(editor);
    returnToMainWindow(sel);
    const std::optional<SystemPrintChoice> choice = printDialogs().systemPrintDialog(editor, vhl.Name);
    if (!choice)
        return;
    const std::unique_ptr<SheetTarget> target = targetFor(*choice, vhl.Name);
    printCopies(vhl, CrewTexts{}, sel.RButPrintStd->isChecked(), 1, *target);
}

void optionsPath(const Vehicle& vhl, QWidget* editor)
{
    frmPVhl& dlg = printVehicleDialog();
    dlg.showModal(editor);
    returnToMainWindow(dlg);
    if (dlg.wCancel) {
        delete gPVhl.data();
        return;
    }
    try {
        const int i = dlg.cmboPrinters->currentIndex();
        if (i < 0 || i >= int(dlg.destinations().size()))
            return;
        const PrintDestination& dest = dlg.destinations()[i];
        const CrewTexts crew{dlg.TPilotName->text(), dlg.TPilotSkill->text(), dlg.TGunSkill->text()};
        const bool standard = dlg.RButPrintStd->isChecked();
        if (dest.isPdfFile) {
            // The copies go into the one file, each a page of its own, as
            // the system dialog's file has them: printed, the file gives the
            // copies asked for.
            const QString path = printDialogs().pdfFileName(editor, pdfNameFor(vhl.Name));
            if (path.isEmpty())
                return;
            PdfFileTarget target(path);
            target.setCopies(copiesFrom(dlg.TCopies->text()));
            printCopies(vhl, crew, standard, 1, target);
            return;
        }
        if (dest.name != currentDefaultPrinter()) {
            const int code = zSetDefaultPrinter(dest.name);
            if (code != 0)
                prompt().message(UserPrompt::Icon::None, appTitle(),
                                 QStringLiteral("SetPrinterFailed. Error code: ") + QString::number(code),
                                 UserPrompt::Buttons::Ok);
        }
        const std::unique_ptr<SheetTarget> target =
            printerTarget(dest.name, printQualityValue(dlg.cmboPrintQuality->currentIndex()), vhl.Name);
        printCopies(vhl, crew, standard, copiesFrom(dlg.TCopies->text()), *target);
    } catch (const std::exception& e) {
        zHandleError(QStringLiteral("CmdPrintVehicle"), -1, -1, errorInfoFor(e));
    }
}

} // namespace

void setPrintDialogParent(QWidget* parent) { gParent = parent; }

frmPVhl& printVehicleDialog()
{
    if (!gPVhl)
        gPVhl = new frmPVhl(gParent);
    return *gPVhl;
}

bool hasPrintVehicleDialog() { return !gPVhl.isNull(); }

frmPrintSel& printFormatDialog()
{
    if (!gPrintSel)
        gPrintSel = new frmPrintSel(gParent);
    return *gPrintSel;
}

void CmdPrintVehicle(const Vehicle& vhl, QWidget* editor)
{
    if (refuseWhilePrinting(editor))
        return;
    // Long work from here to the sheet's end: meanwhile no other work
    // starts and no window opens over it.
    const LongWork printing(QStringLiteral("Print"));
    if (vhl.VhlType == 7) {
        prompt().message(UserPrompt::Icon::Information, superHeavyTitle(), superHeavyText(), UserPrompt::Buttons::Ok);
        return;
    }
    // The sheets print from a copy: the progress dialog lets window events
    // through, and the editor (with its vehicle) may be closed meanwhile.
    Vehicle copy = vhl;
    copy.frm = nullptr;
    const QPointer<QWidget> owner(editor);
    // Its messages (a failed sheet's report among them) open over the
    // editor, not over the progress window that is up at the time.
    const CommandWindowScope messagesOver(editor);
    if (zCheckParm(QStringLiteral("Use Standard Print Dialog")))
        standardPath(copy, editor);
    else
        optionsPath(copy, editor);
    // The progress window has come and gone: the user goes on in the editor.
    zFocusWindow(owner);
}

void mnuVhlMultiPrint_Click(QWidget* parent)
{
    DatabaseCommands* db = DatabaseCommands::instance();
    if (!db)
        return;
    MultiPrintSpec spec;
    spec.dialog = &db->vehicleList();
    spec.isEmpty = [] { return gVehicles.isBlank(0); };
    spec.emptyTitle = QStringLiteral("No Vehicles");
    spec.emptyText = QStringLiteral("There are no vehicles within this database.");
    spec.keep = [](int index) {
        std::shared_ptr<const Vehicle> vhl = gVehicles.keep(index);
        if (!vhl)
            return ChosenUnit{}; // memory ran out while it was read (told)
        const QString name = vhl->Name;
        return ChosenUnit{name, [vhl = std::move(vhl)](SheetTarget& target) {
                              const std::unique_ptr<Vehicle> copy = zCopyVehicle(*vhl);
                              if (copy->VhlType == 7) {
                                  prompt().message(UserPrompt::Icon::Information, superHeavyTitle(), superHeavyText(),
                                                   UserPrompt::Buttons::Ok);
                                  return SheetOutcome::Cancelled;
                              }
                              if (auto* p = dynamic_cast<PrinterTarget*>(&target))
                                  p->setTitle(copy->Name);
                              return PrintVehicle(*copy, CrewTexts{}, target);
                          }};
    };
    zMultiPrint(parent, spec);
}

} // namespace korvath::printing
