// The fighter editor's omni controls: the base lock, the configuration list
// and the calls the fighter makes back into the window.
#include "fighter_editor/frmftr.h"
#include "fighter_editor/frmftr_shared.h"

#include "fighter_editor/updown.h"
#include "fighter/editorrules.h"
#include "core/errorreport.h"
#include "core/prompt.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>

namespace korvath {

using namespace ftredit;
using namespace ftrform;

void frmFtr::CBoxBaseOmniLock_Click()
{
    // Unchecking the box does nothing here; only a new check tries to lock the base.
    if (loading() || !CBoxBaseOmniLock->isChecked())
        return;
    bool locked = false;
    if (const auto refused = extraLockRefusal(*FTR)) {
        showRefusal(*refused);
    } else {
        try {
            locked = FTR->LockOmniBase(ck16(armorRemaining(*FTR)), TName->text());
        } catch (const std::exception& e) {
            zHandleError(QStringLiteral("CBoxBaseOmniLock_Click"), fighterErrorInfo(e));
        }
    }
    // Whether the lock was refused, threw, or LockOmniBase returned false, the box is unchecked
    // again.
    if (!locked) {
        CBoxBaseOmniLock->setChecked(false);
        return;
    }
    // After a lock, the list moves off the base entry to the first configuration.
    cmboOmniConfig->setCurrentIndex(1);
}

void frmFtr::cmboOmniConfig_Click()
{
    if (loading())
        return;
    const int i = cmboOmniConfig->currentIndex();
    // Entry 0 is the base: while the base is unlocked, choosing it changes nothing; once locked,
    // the choice is turned back to entry 1 with a beep.
    if (i == 0) {
        if (FTR->OmniBaseLocked == kTrue) {
            prompt().beep();
            cmboOmniConfig->setCurrentIndex(1);
        }
        return;
    }
    // A negative index, as an empty list gives, is ignored.
    if (i < 0)
        return;
    try {
        FTR->ChangeOmniConfig(static_cast<int16_t>(i));
    } catch (const std::exception& e) {
        zHandleError(QStringLiteral("cmboOmniConfig_Click"), fighterErrorInfo(e));
        // A failed change skips both refreshes, so the window keeps showing what it showed before.
        return;
    }
    zUpdateWeapons();
    zUpdateTonnageLists();
}

void frmFtr::setLoading(bool on)
{
    wLoading = on ? kTrue : kFalse;
}

void frmFtr::setFuelSpinner(int16_t tons)
{
    scrlFuel->setValue(tons);
}

void frmFtr::setHeatSinkSpinner(int16_t count)
{
    scrlHS->setValue(count);
}

// The configuration's own targeting computer, shown without passing it back
// to the fighter.
void frmFtr::showTargetingComputer(int16_t checked, int16_t location)
{
    const QSignalBlocker blockBox(CBoxTC);
    const QSignalBlocker blockList(cmboTCLocation);
    CBoxTC->setChecked(checked == 1);
    // A location outside the list leaves the current selection as it is.
    if (location >= 0 && location < cmboTCLocation->count())
        cmboTCLocation->setCurrentIndex(location);
    cmboTCLocation->setVisible(checked == 1);
}

void frmFtr::disableOmniControls(bool baseHasTC)
{
    TName->setReadOnly(true);
    TTonnage->setReadOnly(true);
    scrlTonnage->setEnabled(false);
    TThrust->setReadOnly(true);
    scrlThrust->setEnabled(false);
    cmboEngType->setEnabled(false);
    LOmniConfigDesc->setEnabled(true);
    cmboOmniConfig->setEnabled(true);
    // Each configuration's fuel and heat sinks may rise above the base's,
    // never fall below them.
    scrlFuel->setMinimum(scrlFuel->value());
    // The targeting computer controls stay usable only when the base has none, so a configuration
    // can still add its own.
    if (baseHasTC) {
        cmboTCLocation->setEnabled(false);
        CBoxTC->setEnabled(false);
    }
    CBoxDHS->setEnabled(false);
    scrlArmorTonnage->setEnabled(false);
    scrlHS->setMinimum(scrlHS->value());
    cmboArmorType->setEnabled(false);
    CBoxBaseOmniLock->setEnabled(false);
    for (int code = 0; code < kArmorLocations; ++code) {
        scrlArmorLoc[code]->setEnabled(false);
        TArmorLoc[code]->setEnabled(false);
    }
}

} // namespace korvath
