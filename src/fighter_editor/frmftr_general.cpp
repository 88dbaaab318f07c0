// The fighter editor's General page: name, tonnage, thrust, engine, fuel,
// VTOL jets and the targeting computer.
#include "fighter_editor/frmftr.h"
#include "fighter_editor/frmftr_shared.h"

#include "fighter_editor/updown.h"
#include "fighter/editorrules.h"
#include "core/prompt.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>

namespace korvath {

using namespace ftredit;
using namespace ftrform;

void frmFtr::TName_Change()
{
    if (loading())
        return;
    setWindowTitle(TName->text());
    FTR->SetName(TName->text());
    zSetSaved(false);
}

void frmFtr::scrlTonnage_Change()
{
    if (loading())
        return;
    FTR->SetTonnage(static_cast<int16_t>(scrlTonnage->value()));
    zCorrectEngineRating();
    zUpdateTonnageLists();
}

void frmFtr::scrlThrust_Change()
{
    if (loading())
        return;
    FTR->SetCruiseSpeed(static_cast<int16_t>(scrlThrust->value()));
    FTR->CalcEngineRating();
    zCorrectEngineRating();
    LOThrust->setText(QString::number(FTR->FlankSpeed));
    zUpdateTonnageLists();
}

// Keeps the engine rating within 5 to 400 by stepping the thrust spinner one
// step; the thrust handler runs again and repeats the test.
void frmFtr::zCorrectEngineRating()
{
    if (const int step = thrustCorrection(FTR->EngineRating))
        scrlThrust->setValue(scrlThrust->value() + step);
}

void frmFtr::cmboEngType_Click()
{
    if (loading() || cmboEngType->currentIndex() < 0)
        return;
    FTR->SetEngineType(engineTypeOfIndex(FTR->FighterType, cmboEngType->currentIndex()));
    FTR->CalcEngineTonnage();
    zUpdateTonnageLists();
}

void frmFtr::scrlFuel_Change()
{
    LFuelTonnage->setText(QString::number(scrlFuel->value()));
    if (loading())
        return;
    FTR->SetFuelTonnage(static_cast<int16_t>(scrlFuel->value()));
    zUpdateTonnageLists();
}

void frmFtr::CBoxVTOLJets_Click()
{
    if (loading())
        return;
    FTR->SetVTOLJets(checkValue(CBoxVTOLJets));
    zUpdateTonnageLists();
}

// No loading guard: opening a fighter with a targeting computer sets its
// status and location again and recomputes its weight from the items.
void frmFtr::CBoxTC_Click()
{
    const int16_t v = checkValue(CBoxTC);
    FTR->SetTCStatus(v);
    if (v == 1) {
        cmboTCLocation->setVisible(true);
        FTR->SetTCLocation(static_cast<int16_t>(cmboTCLocation->currentIndex()));
    } else {
        cmboTCLocation->setVisible(false);
    }
    // The computer may have pushed an item out of slot 0 of its location.
    zUpdateWeapons();
}

void frmFtr::cmboTCLocation_Click()
{
    if (loading() || cmboTCLocation->currentIndex() < 0)
        return;
    FTR->SetTCLocation(static_cast<int16_t>(cmboTCLocation->currentIndex()));
    // A changed design, and an item in slot 0 of the new place is now
    // unallocated: both show.
    zUpdateWeapons();
}

void frmFtr::TTonnage_LostFocus()
{
    const TextCorrection c = correctTonnageText(TTonnage->text(), static_cast<int16_t>(scrlTonnage->maximum()));
    TTonnage->setText(c.text);
    if (c.beep)
        prompt().beep();
    scrlTonnage->setValue(textValue(c.text));
}

void frmFtr::TThrust_LostFocus()
{
    const TextCorrection c = correctThrustText(TThrust->text());
    TThrust->setText(c.text);
    if (c.beep)
        prompt().beep();
    scrlThrust->setValue(textValue(c.text));
}

} // namespace korvath
