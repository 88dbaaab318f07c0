// The vehicle editor's general page: tonnage, cruising speed and engine type
// with the engine rating band, and the tonnage display every other page
// refreshes.
#include "frmvhl.h"

#include "updown.h"

#include "core/rules.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QTimer>

namespace korvath {

// Every tonnage label is formatted through here with the window's locale_.
QString frmVhl::number(double v) const { return zNumberText(v, locale_); }

int frmVhl::spinValue(const QLineEdit* box) const { return boxWholeNumber(box->text(), locale_); }

void frmVhl::zCheckTextBox(QLineEdit* box, int16_t minimum, int16_t maximum, bool stripZeros)
{
    // The rule returns the corrected text and how many beeps to give. The box is rewritten only
    // when its text actually changes, so a box that is already right is left alone.
    const BoxCorrection c = zCheckTextBoxRule(box->text(), minimum, maximum, stripZeros, locale_);
    for (int i = 0; i < c.beeps; ++i)
        prompt().beep();
    if (c.text != box->text())
        box->setText(c.text);
}

// ---- Tonnage display ---------------------------------------------------------------

void frmVhl::zUpdateTonnageLists()
{
    Vehicle& v = *vhl;
    LEngineTonnage->setText(number(v.EngineTonnage));
    LEngineRating->setText(QString::number(v.EngineRating));
    LISTonnage->setText(number(v.ISTonnage));
    // The three control labels show, in order, control, power amplifier and lift equipment
    // tonnage.
    LControlTonnage[0]->setText(number(v.ControlTonnage));
    LControlTonnage[1]->setText(number(v.PowerAmpTonnage));
    LControlTonnage[2]->setText(number(v.LiftEqTonnage));
    LHeatSinks->setText(QString::number(v.HeatSinks));
    LHeatSinkTonnage->setText(QString::number(v.HeatSinkTonnage));
    LTurretTonnage->setText(number(v.TurretTonnage));
    LSecondTurretTonnage->setText(number(v.SecTurretTonnage));
    LSponsonTonnage->setText(number(v.SponsonTurretTonnage));
    LTCTonnage->setText(number(v.TCTonnage));

    // While wLoading is set, the totals are shown as the vehicle already has them, without working
    // them out again.
    if (!wLoading)
        guarded("zUpdateTonnageLists", [&] { v.CalcTotalTonnage(); });

    showCrew();

    LAdditionalCrewTonnage->setText(number(v.CrewTonnage));
    LJetTonnage->setText(number(v.SuperchargerTonnage));
    LMastMountTonnage->setText(number(v.MastMountTonnage));
    LBridgelayerTonnage->setText(number(v.BridgeLayerTonnage));
    LBulldozerTonnage->setText(number(v.BulldozerTonnage));
    LMinesweeperTonnage->setText(number(v.MinesweeperTonnage));
    LCoolantTonnage->setText(number(v.CoolantSystemTonnage));
    LMASHTonnage->setText(number(v.MASHTonnage));
    LMobileHQTonnage->setText(number(v.MobileHQTonnage));
    LAmphibTonnage->setText(number(v.AmphibTonnage));
    LDuneBuggyTonnage->setText(number(v.DuneBuggyTonnage));
    LSnowmobileTonnage->setText(number(v.SnowmobileTonnage));
    LJJTonnage->setText(number(v.JumpJetTonnage));
    LSuperchargerTonnage->setText(number(v.SuperchargerTonnage));
    LTonnageTotal->setText(number(v.TotalTonnage));
    LTonnageFree->setText(number(v.FreeTonnage));

    // The timer is stopped on every refresh and restarted only in the Flashing state, so leaving
    // that state ends the blinking with the colour set here.
    Timer1->stop();
    QPalette pal = LTonnageFree->palette();
    switch (freeTonnageState(v.FreeTonnage)) {
    case FreeTonnageState::Normal:
        pal.setColor(QPalette::WindowText, QColor(0, 0, 0));
        break;
    case FreeTonnageState::Over:
        pal.setColor(QPalette::WindowText, QColor(255, 0, 0));
        break;
    case FreeTonnageState::Flashing:
        pal.setColor(QPalette::WindowText, QColor(255, 0, 0));
        Timer1->start();
        break;
    }
    LTonnageFree->setPalette(pal);

    // Every refresh marks the window unsaved, including the one that ends zFillFromVehicle.
    zSetSaved(kFalse);
}

void frmVhl::showCrew()
{
    // The crew box shows the vehicle's crew, never below its base crew.
    const QSignalBlocker block(scrlAdditionalCrew);
    // Signals are blocked so these changes do not call the crew handler. With BaseCrew 3 and
    // NumCrew 2, setValue(2) is clamped to 3.
    scrlAdditionalCrew->setRange(vhl->BaseCrew, kMaxCrew);
    if (scrlAdditionalCrew->value() != vhl->NumCrew)
        scrlAdditionalCrew->setValue(vhl->NumCrew);
    // The text is left alone while the user is typing in the box.
    if (TAdditionalCrew->text() != QString::number(vhl->NumCrew) && !TAdditionalCrew->hasFocus())
        TAdditionalCrew->setText(QString::number(vhl->NumCrew));
}

void frmVhl::Timer1_Timer()
{
    QPalette pal = LTonnageFree->palette();
    // Each tick swaps red and green; any colour that is not exactly red becomes red.
    const bool red = pal.color(QPalette::WindowText) == QColor(255, 0, 0);
    pal.setColor(QPalette::WindowText, red ? QColor(0, 255, 0) : QColor(255, 0, 0));
    LTonnageFree->setPalette(pal);
}

// ---- Tonnage and speed boxes -----------------------------------------------------------

void frmVhl::TTonnage_LostFocus()
{
    // The tonnage rule also takes the vehicle type and the spinner's current range. The spinner is
    // then set from the corrected text.
    const BoxCorrection c = tonnageBoxRule(TTonnage->text(), static_cast<int16_t>(scrlTonnage->minimum()),
                                           static_cast<int16_t>(scrlTonnage->maximum()), vhl->VhlType, locale_);
    for (int i = 0; i < c.beeps; ++i)
        prompt().beep();
    if (c.text != TTonnage->text())
        TTonnage->setText(c.text);
    scrlTonnage->setValue(spinValue(TTonnage));
}

void frmVhl::TCruise_LostFocus()
{
    const BoxCorrection c = cruiseBoxRule(TCruise->text(), locale_);
    for (int i = 0; i < c.beeps; ++i)
        prompt().beep();
    if (c.text != TCruise->text())
        TCruise->setText(c.text);
    scrlSpeed->setValue(spinValue(TCruise));
}

void frmVhl::showSpeed()
{
    {
        // The blocker sits in its own scope, so the speed handler does not run again, and it is
        // released before the flank label is set.
        const QSignalBlocker block(scrlSpeed);
        scrlSpeed->setValue(vhl->CruiseSpeed);
    }
    LFlank->setText(QString::number(vhl->FlankSpeed));
}

void frmVhl::showJumpJets()
{
    const QSignalBlocker block(scrlJJs);
    // With no jump jets the spinner shows 0, whatever count the vehicle holds.
    scrlJJs->setValue(vhl->HasJumpJet == kTrue ? vhl->NumJumpJets : 0);
    LJJs->setText(QString::number(scrlJJs->value()));
}

void frmVhl::scrlTonnage_Change()
{
    if (wLoading)
        return;
    guarded("scrlTonnage_Change", [&] {
        vhl->SetTonnage(static_cast<int16_t>(spinValue(TTonnage)));
        // Speed and jump jets are shown again only when keepRatingInRange returns true. The jump
        // jet maximum follows the cruise speed, and the jump jets are limited to that speed.
        if (keepRatingInRange(*vhl)) {
            showSpeed();
            scrlJJs->setMaximum(vhl->CruiseSpeed);
            if (limitJumpJetsToSpeed(*vhl))
                showJumpJets();
        }
    });
    zUpdateTonnageLists();
}

void frmVhl::scrlSpeed_Change()
{
    if (wLoading)
        return;
    guarded("scrlSpeed_Change", [&] {
        // The rating is worked out again for the new speed. Unlike the tonnage handler, the speed
        // is shown again whatever keepRatingInRange returns.
        vhl->SetCruiseSpeed(static_cast<int16_t>(spinValue(TCruise)));
        vhl->CalcEngineRating();
        keepRatingInRange(*vhl);
        showSpeed();
        scrlJJs->setMaximum(vhl->CruiseSpeed);
        if (limitJumpJetsToSpeed(*vhl))
            showJumpJets();
    });
    zUpdateTonnageLists();
}

void frmVhl::cmboEngType_Click()
{
    if (wLoading)
        return;
    guarded("cmboEngType_Click", [&] {
        const int16_t type = zEngineTypeFromName(cmboEngType->currentText());
        if (const auto refusal = engineChangeRefusal(*vhl, type)) {
            showRefusal(*refusal);
            // The combo is put back to the vehicle's engine with its signals blocked, so this
            // handler does not run again. The return leaves only the lambda, so the tonnage labels
            // are still refreshed.
            const QSignalBlocker block(cmboEngType);
            cmboEngType->setCurrentIndex(zGetEngineIdx(zEngineTypeName(vhl->EngineType)));
            return;
        }
        vhl->SetEngineType(type);
        // Because && stops early, the rating range is checked again only when the rating is above
        // the cap for the new engine type.
        if (vhl->EngineRating > ratingCap(vhl->EngineType) && keepRatingInRange(*vhl)) {
            showSpeed();
            scrlJJs->setMaximum(vhl->CruiseSpeed);
            if (limitJumpJetsToSpeed(*vhl))
                showJumpJets();
        }
        // Engine tonnage is worked out last, after any change to the rating or the speed.
        vhl->CalcEngineTonnage();
    });
    zUpdateTonnageLists();
}

} // namespace korvath
