#include "fighterprint.h"

#include "multiprint.h"
#include "printdialogs.h"

#include "printing/destinations.h"
#include "printing/fightersheet.h"

#include "core/prompt.h"
#include "core/ui/messageboxprompt.h"
#include "core/ui/widgetutil.h"
#include "database/database.h"
#include "database/ui/databasecommands.h"
#include "database/ui/unitlistdialog.h"
#include "fighter/fighter.h"

#include <QPointer>

namespace korvath::printing {

namespace {

// The job of a multi-printed sheet carries the fighter's name.
SheetOutcome printNamed(const Fighter& ftr, SheetTarget& target)
{
    if (auto* printer = dynamic_cast<PrinterTarget*>(&target))
        printer->setTitle(ftr.Name);
    return PrintFighter(ftr, target);
}

} // namespace

void CmdPrintFighter(const Fighter& ftr, QWidget* editor)
{
    if (refuseWhilePrinting(editor))
        return;
    // Long work from here to the sheet's end: meanwhile no other work
    // starts and no window opens over it.
    const LongWork printing(QStringLiteral("Print"));
    // Only the dialog's OK prints, and on what was chosen there.
    const std::optional<SystemPrintChoice> choice = printDialogs().systemPrintDialog(editor, ftr.Name);
    if (!choice)
        return;
    // The sheet prints from a copy: the editor may close while it prints.
    const QPointer<QWidget> owner(editor);
    // A failed sheet's report opens over the editor, not over the progress
    // window.
    const CommandWindowScope messagesOver(editor);
    const std::unique_ptr<Fighter> copy = zFighterEditorCopy(ftr);
    const std::unique_ptr<SheetTarget> target = targetFor(*choice, copy->Name);
    PrintFighter(*copy, *target);
    // The progress window has come and gone: the user goes on in the editor.
    zFocusWindow(owner);
}

void mnuFighterMultiPrint_Click(QWidget* parent)
{
    DatabaseCommands* db = DatabaseCommands::instance();
    if (!db)
        return;
    MultiPrintSpec spec;
    spec.dialog = &db->fighterList();
    spec.isEmpty = [] { return gFighters.isBlank(0); };
    spec.emptyTitle = QStringLiteral("No Fighters");
    spec.emptyText = QStringLiteral("There are no fighters within this database.");
    spec.keep = [](int index) {
        std::shared_ptr<const Fighter> ftr = gFighters.keep(index);
        if (!ftr)
            return ChosenUnit{}; // memory ran out while it was read (told)
        const QString name = ftr->Name;
        return ChosenUnit{name, [ftr = std::move(ftr)](SheetTarget& target) {
                              const std::unique_ptr<Fighter> copy = zFighterPrintCopy(*ftr);
                              if (copy->WcUnallocatedWeapons() > 0) {
                                  prompt().message(UserPrompt::Icon::Information, unallocatedSkipTitle(),
                                                   unallocatedSkipText(copy->Name), UserPrompt::Buttons::Ok);
                                  return SheetOutcome::Cancelled;
                              }
                              return printNamed(*copy, target);
                          }};
    };
    zMultiPrint(parent, spec);
}

} // namespace korvath::printing
