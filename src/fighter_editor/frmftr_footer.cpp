// The fighter editor's footer: the save checks, Save, Print, Cost/Stats and
// the question on closing an unsaved design.
#include "fighter_editor/frmftr.h"
#include "fighter_editor/frmftr_shared.h"

#include "fighter/editorrules.h"
#include "fighter/fightercost.h"
#include "fighter/ftrtext.h"
#include "database/database.h"
#include "core/errorreport.h"
#include "core/indicators.h"
#include "core/prompt.h"
#include "core/ui/costdialog.h"
#include "core/ui/messageboxprompt.h"
#include "core/ui/typeahead.h"
#include "core/ui/widgetutil.h"
#include "core/ui/workrefusal.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <cmath>

namespace korvath {

using namespace ftredit;
using namespace ftrform;

namespace ftrform {

// The three routines live in function-local statics, so one routine serves every editor window;
// each is empty until its setter installs one, and the callers test it before calling.
frmFtr::PrintRoutine& printRoutine()
{
    static frmFtr::PrintRoutine routine;
    return routine;
}

frmFtr::CostShower& costShower()
{
    static frmFtr::CostShower shower;
    return shower;
}

frmFtr::FEQRunner& feqRunner()
{
    static frmFtr::FEQRunner runner;
    return runner;
}

} // namespace ftrform

// The armor lambdas capture code by value, so each entry reads and corrects its own location; with
// kArmorLocations at six the list holds eight boxes.
std::vector<NumberBoxEntry> frmFtr::numberBoxes()
{
    std::vector<NumberBoxEntry> boxes = {
        {TTonnage, [this] { return int{FTR->Tonnage}; }, [this] { TTonnage_LostFocus(); }},
        {TThrust, [this] { return int{FTR->CruiseSpeed}; }, [this] { TThrust_LostFocus(); }},
    };
    for (int code = 0; code < kArmorLocations; ++code)
        boxes.push_back({TArmorLoc[code], [this, code] { return int{armorLocPoints(*FTR, code)}; },
                         [this, code] { TArmorLoc_LostFocus(code); }});
    return boxes;
}

bool frmFtr::zValidateSave()
{
    // What the number boxes show is what is checked and stored.
    takeTypedNumbers(numberBoxes());
    // The box is rewritten only when trimming changed its text, so a name that was already trimmed
    // raises no further text change.
    const QString trimmed = ftrTrimBlanks(TName->text());
    if (trimmed != TName->text())
        TName->setText(trimmed);
    const QString name = TName->text();
    // An empty box leaves the stored name as it was, but saveRefusal still gets the empty text and
    // decides whether that is refused.
    if (!name.isEmpty())
        FTR->Name = name;
    // A refusal returns false before anything is stored, so neither Save nor the closing question
    // marks the design saved.
    if (const auto refused = saveRefusal(*FTR, name)) {
        showRefusal(*refused);
        return false;
    }
    return true;
}

void frmFtr::PButSave_Click()
{
    // While an import writes the database no store can be made: said, not
    // passed over.
    if (zRefuseWhileDatabaseBusy(zDatabase().busy()))
        return;
    if (!zValidateSave())
        return;
    // The window is marked saved only when the store reports success; a failed store leaves the
    // caption and wSaved showing unsaved.
    if (zSaveFighter(*FTR))
        zSetSaved(true);
}

void frmFtr::setPrintRoutine(PrintRoutine routine)
{
    // Replaces the routine for every window at once, since printRoutine() returns the one static.
    printRoutine() = std::move(routine);
}

void frmFtr::setCostShower(CostShower shower)
{
    costShower() = std::move(shower);
}

void frmFtr::setFEQRunner(FEQRunner runner)
{
    feqRunner() = std::move(runner);
}

void frmFtr::PButPrint_Click()
{
    // Refused before anything is asked while long work runs: a message that
    // waited here would hold that work.
    if (zRefuseWhileWorkRuns())
        return;
    // An unsaved design is refused first, so the unallocated-equipment question is only asked of a
    // stored design.
    if (wSaved == kFalse) {
        prompt().message(UserPrompt::Icon::Information, QStringLiteral("Save fighter"),
                         QStringLiteral("Please save this fighter before printing."));
        return;
    }
    if (FTR->WcUnallocatedWeapons() > 0) {
        prompt().message(UserPrompt::Icon::Information, QStringLiteral("Unallocated equipment"),
                         QStringLiteral("There are weapons and equipment that are not yet allocated. Please allocate "
                                        "these before printing."));
        return;
    }
    // With no routine installed, a click that passes every check does nothing more.
    if (printRoutine())
        printRoutine()(*FTR, this);
}

namespace {

void fillCost(frmCost& dlg, const FighterCostReport& r)
{
    // Bar 0 goes to the panel's existing shape; loadShape runs before each later bar, so three
    // bars call it twice and are placed at indexes 0, 1 and 2.
    for (size_t k = 0; k < r.bars.size(); ++k) {
        if (k > 0)
            dlg.SSPanel1->loadShape();
        const DamageBar& b = r.bars[k];
        dlg.SSPanel1->placeShape(static_cast<int>(k), QRect(b.left, b.top, b.width, b.height), settingColor(b.color));
    }
    dlg.lDamVhl->setText(r.damagePerTonUnit);
    dlg.lDamWeap->setText(r.damagePerTonWeapons);
    auto rows = [](QTreeWidget* list, const std::vector<CostRow>& rs) {
        for (const CostRow& row : rs)
            frmCost::addRow(list, row.text, row.priceText());
    };
    rows(dlg.lvParts, r.parts);
    rows(dlg.lvWeapons, r.weapons);
    rows(dlg.lvAmmo, r.ammo);
    dlg.lPartsSubtotal->setText(r.partsSubtotal);
    dlg.lWeapSubtotal->setText(r.weapSubtotal);
    dlg.lAmmoSubtotal->setText(r.ammoSubtotal);
    dlg.lVhlMultiplier->setText(r.multiplier);
    dlg.lTotalCost->setText(r.totalCost);
    dlg.Label26->setText(r.costCaption);
    dlg.Label15->setText(r.damagePerTonCaption);
    // The combat value and its caption are shown or hidden together.
    dlg.Label16->setVisible(r.combatValueVisible);
    dlg.lCV->setVisible(r.combatValueVisible);
}

} // namespace

void frmFtr::PButCost_Click()
{
    zMouseBusy();
    FighterCostReport report;
    try {
        // The report is built before the dialog exists, so a failure shows no half-filled dialog
        // and restores the cursor before the error is reported.
        report = zFighterCostReport(*FTR);
    } catch (const std::exception& e) {
        zMouseNormal();
        zHandleError(QStringLiteral("PButCost_Click"), fighterErrorInfo(e));
        return;
    }
    frmCost dlg(this);
    fillCost(dlg, report);
    // The cursor is restored before the dialog is shown, so it is normal while the dialog waits
    // for the user.
    zMouseNormal();
    // An installed shower takes the dialog instead of zExecOver; the dialog lives on the stack, so
    // it must be done with before this method returns.
    if (costShower())
        costShower()(dlg);
    else
        zExecOver(dlg, this);
}

bool frmFtr::Form_QueryUnload()
{
    // Returns true when the window may close; a design already saved closes without a question.
    if (wSaved != kFalse)
        return true;
    // Over this editor, whichever window's command closes it: the question
    // and what the save then refuses ("No name").
    CommandWindowScope over(this);
    switch (zAskSave(this, QStringLiteral("This fighter is not yet saved, would you like to save it?"))) {
    case UserPrompt::Answer::Yes:
        // Yes closes only when both validation and store succeed; a refused name or a failed store
        // keeps the editor open.
        if (!zValidateSave() || !zSaveFighter(*FTR))
            return false;
        zSetSaved(true);
        return true;
    case UserPrompt::Answer::No:
        return true;
    // Any answer other than Yes or No keeps the editor open.
    default:
        return false;
    }
}

void frmFtr::closeEvent(QCloseEvent* event)
{
    // With no fighter loaded, the window closes without asking.
    if (!FTR || Form_QueryUnload())
        event->accept();
    else
        event->ignore();
}

} // namespace korvath
