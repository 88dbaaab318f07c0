// The vehicle editor's additional and special equipment page: special
// equipment with its exclusions and counts, turrets, the V.T.O.L.'s own
// equipment, the crew and the targeting computer.
#include "frmvhl.h"

#include "updown.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>

namespace korvath {

namespace {

// 1 for a checked box and 0 for a clear one, the int16_t flag value the vehicle's setters take.
int16_t boxValue(const QCheckBox* box) { return box->isChecked() ? 1 : 0; }

// Changes a box without emitting its signals, so a box the code itself clears or checks never
// re-enters its own click handler.
void setChecked(QCheckBox* box, bool checked)
{
    const QSignalBlocker block(box);
    box->setChecked(checked);
}

} // namespace

// ---- Special equipment ---------------------------------------------------------------

void frmVhl::specialEquipment_Click(QCheckBox* box, int16_t code)
{
    // While the window is being filled from a stored vehicle, wLoading is set and the handlers
    // write nothing back to the vehicle.
    if (wLoading)
        return;
    if (box->isChecked()) {
        // Only checking a box is tested for a refusal; clearing one is always applied.
        if (const auto refusal = specialEquipmentRefusal(*vhl, code)) {
            showRefusal(*refusal);
            // The box goes back to clear, and the item is taken off as a
            // cleared box takes it off.
            setChecked(box, false);
            // The box was cleared with its signals blocked, so the vehicle is told here, with
            // value 0.
            applySpecialEquipment(box, code, 0);
            return;
        }
    }
    applySpecialEquipment(box, code, boxValue(box));
}

// Sets item code on the vehicle to value (1 mounted, 0 taken off) and brings the page in line with
// it. The bridge type combo shows only while a bridgelayer is mounted.
void frmVhl::applySpecialEquipment(QCheckBox* box, int16_t code, int16_t value)
{
    if (box == CBoxBridgelayer)
        cmboBridgelayer->setVisible(value == 1);
    guarded("SetSpecialEQ", [&] {
        int16_t flag = value;
        vhl->SetSpecialEQ(code, flag);

        // Items with a count start at 1 when mounted and go back to 0 when
        // taken off.
        UpDown* spinner = nullptr;
        QLabel* count = nullptr;
        // Member pointers select the spinner, count label, count setter and mounted field of the
        // item, so one block serves the three counted items. The mobile HQ has no count label.
        void (Vehicle::*setCount)(int16_t) = nullptr;
        int16_t Vehicle::*mounted = nullptr;
        if (code == special::MASHUnit) {
            spinner = scrlMASHUnits;
            count = LMASHCount;
            setCount = &Vehicle::SetMASHTheatres;
            mounted = &Vehicle::HasMASHUnit;
        } else if (code == special::MobileHQ) {
            spinner = scrlMobileHQ;
            setCount = &Vehicle::SetMobileHQ;
            mounted = &Vehicle::HasMobileHQ;
        } else if (code == special::JumpJets) {
            spinner = scrlJJs;
            count = LJJs;
            setCount = &Vehicle::SetJumpJets;
            mounted = &Vehicle::HasJumpJet;
        }
        if (spinner) {
            // Whether the item is mounted is read back from the vehicle after SetSpecialEQ, not
            // taken from value, so the spinner follows what the vehicle ended with.
            const bool on = (*vhl).*mounted == kTrue;
            const int n = on ? 1 : 0;
            {
                // Blocked so the spinner's Change handler does not run; the count goes to the
                // vehicle directly below. Mounting a MASH unit gives minimum 1, value 1, the label
                // "1", and both shown; taking it off gives 0 and hides them.
                const QSignalBlocker block(spinner);
                spinner->setMinimum(n);
                spinner->setValue(n);
            }
            ((*vhl).*setCount)(static_cast<int16_t>(n));
            spinner->setVisible(on);
            if (count) {
                count->setText(QString::number(n));
                count->setVisible(on);
            }
        }
    });
    // Runs after every change, including one undone by a refusal.
    zUpdateTonnageLists();
}

void frmVhl::CBoxSupercharger_Click()
{
    if (wLoading)
        return;
    guarded("CBoxSupercharger_Click", [&] { vhl->SetSupercharger(boxValue(CBoxSupercharger)); });
    zUpdateTonnageLists();
}

void frmVhl::cmboBridgelayer_Click()
{
    if (wLoading)
        return;
    guarded("cmboBridgelayer_Click", [&] {
        vhl->SetBridgeType(static_cast<int16_t>(cmboBridgelayer->currentIndex()));
    });
    // The tonnage shown is read from the vehicle after SetBridgeType, so it is whatever the
    // vehicle worked out for the new type.
    LBridgelayerTonnage->setText(number(vhl->BridgeLayerTonnage));
    zUpdateTonnageLists();
}

void frmVhl::scrlMASHUnits_Change()
{
    if (wLoading)
        return;
    guarded("scrlMASHUnits_Change", [&] {
        vhl->SetMASHTheatres(static_cast<int16_t>(scrlMASHUnits->value()));
    });
    LMASHCount->setText(QString::number(scrlMASHUnits->value()));
    zUpdateTonnageLists();
}

void frmVhl::scrlMobileHQ_Change()
{
    if (wLoading)
        return;
    guarded("scrlMobileHQ_Change", [&] { vhl->SetMobileHQ(static_cast<int16_t>(scrlMobileHQ->value())); });
    zUpdateTonnageLists();
}

void frmVhl::scrlJJs_Change()
{
    if (wLoading)
        return;
    // No more jump jets than the cruising speed: the count steps back down,
    // one beep a step.
    const BoxCorrection c = jumpJetCorrection(static_cast<int16_t>(scrlJJs->value()), vhl->CruiseSpeed);
    for (int i = 0; i < c.beeps; ++i)
        prompt().beep();
    if (c.beeps > 0) {
        // Blocked so setting the corrected value does not call this handler again; the vehicle
        // then takes the corrected value from scrlJJs.
        const QSignalBlocker block(scrlJJs);
        scrlJJs->setValue(c.text.toInt());
    }
    guarded("scrlJJs_Change", [&] { vhl->SetJumpJets(static_cast<int16_t>(scrlJJs->value())); });
    LJJs->setText(QString::number(scrlJJs->value()));
    zUpdateTonnageLists();
}

// ---- Turrets -------------------------------------------------------------------------

void frmVhl::CBoxHasTurret_Click()
{
    if (wLoading)
        return;
    if (CBoxHasTurret->isChecked()) {
        // A refused main turret leaves the vehicle untouched: the box is cleared silently and
        // nothing else runs.
        if (const auto refusal = turretRefusal(*vhl, TurretKind::Main)) {
            showRefusal(*refusal);
            setChecked(CBoxHasTurret, false);
            return;
        }
    }
    applyMainTurret(boxValue(CBoxHasTurret));
}

// Also serves the page when a turret is taken off by other code, so it does not check wLoading.
void frmVhl::applyMainTurret(int16_t value)
{
    guarded("CBoxHasTurret_Click", [&] {
        vhl->SetTurret(value);
        // Any armor in location 4 is zeroed, in the spinner and on the vehicle, whenever the
        // turret is set or cleared.
        if (scrlArmorLoc[4]->value() != 0) {
            setArmorSpinner(4, 0);
            vhl->SetArmorLoc(4, 0);
        }
        // The box's maximum follows the turret at once (a V.T.O.L.'s chin
        // turret takes no armor without the turret).
        zUpdateArmor();
    });
    zChangePicture();
    zUpdateTonnageLists();
    // The targeting computer's location list is rebuilt, because the choice of places depends on
    // the turrets.
    zUpdateTCLocations();
    // Without a main turret there is no secondary turret.
    if (vhl->HasSecTurret == kTrue && value == 0) {
        setChecked(CBoxHasSecondTurret, false);
        applySecondTurret(0);
    }
}

void frmVhl::CBoxHasSecondTurret_Click()
{
    if (wLoading)
        return;
    if (CBoxHasSecondTurret->isChecked()) {
        if (const auto refusal = turretRefusal(*vhl, TurretKind::Secondary)) {
            showRefusal(*refusal);
            setChecked(CBoxHasSecondTurret, false);
            return;
        }
    }
    applySecondTurret(boxValue(CBoxHasSecondTurret));
}

void frmVhl::applySecondTurret(int16_t value)
{
    guarded("CBoxHasSecondTurret_Click", [&] {
        vhl->SetSecTurret(value);
        // Armor in location 5 is zeroed in the same way as location 4 for the main turret.
        if (scrlArmorLoc[5]->value() != 0) {
            setArmorSpinner(5, 0);
            vhl->SetArmorLoc(5, 0);
        }
        zUpdateArmor();
    });
    zChangePicture();
    zUpdateTonnageLists();
    zUpdateTCLocations();
}

void frmVhl::CBoxHasSponsonTurret_Click()
{
    if (wLoading)
        return;
    if (CBoxHasSponsonTurret->isChecked()) {
        if (const auto refusal = turretRefusal(*vhl, TurretKind::Sponson)) {
            showRefusal(*refusal);
            setChecked(CBoxHasSponsonTurret, false);
            return;
        }
    }
    // The sponson turrets change neither the armor, the picture nor the targeting computer's
    // locations; only the tonnage lists are refreshed.
    guarded("CBoxHasSponsonTurret_Click", [&] { vhl->SetSponsonTurrets(boxValue(CBoxHasSponsonTurret)); });
    zUpdateTonnageLists();
}

// ---- V.T.O.L. equipment ---------------------------------------------------------------

void frmVhl::CBoxJetBoosters_Click()
{
    if (wLoading)
        return;
    guarded("CBoxJetBoosters_Click", [&] { vhl->SetSupercharger(boxValue(CBoxJetBoosters)); });
    zUpdateTonnageLists();
}

void frmVhl::CBoxMastMount_Click()
{
    if (wLoading)
        return;
    // The vehicle refreshes the window itself (zUpdateWeapons).
    guarded("CBoxMastMount_Click", [&] { vhl->SetMastMount(boxValue(CBoxMastMount)); });
}

void frmVhl::cmboRotorArrangement_Click()
{
    if (wLoading)
        return;
    guarded("cmboRotorArrangement_Click", [&] {
        vhl->SetRotorType(static_cast<int16_t>(cmboRotorArrangement->currentIndex()));
    });
    zSetSaved(kFalse);
}

// ---- Targeting computer -------------------------------------------------------------

void frmVhl::CBoxTC_Click()
{
    if (wLoading)
        return;
    // The location combo and its description are shown only while the vehicle has a targeting
    // computer.
    const bool on = CBoxTC->isChecked();
    cmboTCLoc->setVisible(on);
    LTCLocationDesc->setVisible(on);
    guarded("CBoxTC_Click", [&] { vhl->SetTargComp(boxValue(CBoxTC)); });
    zUpdateTonnageLists();
}

void frmVhl::cmboTCLoc_Click()
{
    if (wLoading)
        return;
    const int i = cmboTCLoc->currentIndex();
    // Index -1 (an empty combo) and any index past the entries are ignored.
    if (i < 0 || i >= static_cast<int>(tcEntries_.size()))
        return;
    // The combo is filled from tcEntries_ in the same order, so its index picks the matching
    // location code.
    vhl->SetTCLocation(tcEntries_[static_cast<size_t>(i)].code);
    zSetSaved(kFalse);
}

void frmVhl::zUpdateTCLocations()
{
    // A targeting computer in a turret that is gone goes to the front, so
    // the list always shows where the vehicle has it.
    relocateTargetingComputer(*vhl);
    // tcEntries_ is kept so cmboTCLoc_Click can map the combo's index back to a location code.
    tcEntries_ = tcLocations(*vhl);
    // Blocked so clearing and refilling the combo does not run cmboTCLoc_Click with a passing
    // index.
    const QSignalBlocker block(cmboTCLoc);
    cmboTCLoc->clear();
    for (const LocationEntry& e : tcEntries_)
        cmboTCLoc->addItem(e.name);
    cmboTCLoc->setCurrentIndex(tcLocationIndex(tcEntries_, vhl->TCLocation));
}

// ---- Crew ------------------------------------------------------------------------------

void frmVhl::SetAdditionalCrewText(const QString& text)
{
    // Sets the text only; the range is checked when the box loses the focus.
    TAdditionalCrew->setText(text);
}

void frmVhl::scrlAdditionalCrew_Change()
{
    if (wLoading)
        return;
    guarded("scrlAdditionalCrew_Change", [&] {
        vhl->SetCrew(static_cast<int16_t>(scrlAdditionalCrew->value()));
    });
    zUpdateTonnageLists();
}

void frmVhl::TAdditionalCrew_LostFocus()
{
    const SpinRange crew = crewRange(*vhl);
    // The typed crew is checked against the vehicle's crew range before the spinner takes it.
    zCheckTextBox(TAdditionalCrew, crew.minimum, crew.maximum, true);
    // The spinner emits valueChanged only when the value differs, so an unchanged count writes
    // nothing to the vehicle.
    scrlAdditionalCrew->setValue(spinValue(TAdditionalCrew));
}

} // namespace korvath
