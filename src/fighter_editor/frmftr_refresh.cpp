// The fighter editor's refreshes: the tonnage display, the saved flag, the
// flashing free tonnage and the armor totals.
#include "fighter_editor/frmftr.h"
#include "fighter_editor/frmftr_shared.h"

#include "fighter_editor/updown.h"

#include "fighter/editorrules.h"
#include "fighter/ftrtext.h"
#include "core/globals.h"
#include "core/numbertext.h"
#include "core/settings.h"

#include <QLabel>
#include <QLineEdit>
#include <QTimer>

namespace korvath {

using namespace ftredit;
using namespace ftrform;

void frmFtr::zUpdateTonnageLists()
{
    Fighter& f = *FTR;
    LEngineTonnage->setText(zNumberText(f.EngineTonnage));
    LSIRating->setText(QString::number(f.SIRating));
    LCockpitTonnage->setText(zNumberText(f.CockpitTonnage));
    LPowerAmpTonnage->setText(zNumberText(f.PowerAmpTonnage));
    LHSTonnage->setText(QString::number(f.HeatSinkTonnage));
    LHS->setText(QString::number(f.HeatSinks));
    // Conventional fighters show their energy heat in place of the weapon heat.
    LWeaponHeat->setText(QString::number(f.isConventional() ? f.EnergyHeat : f.WeaponHeat));
    LWeaponTonnage->setText(zNumberText(f.WeaponTonnage));
    LTCTonnage->setText(zNumberText(f.TCTonnage));
    LVTOLJetTonnage->setText(zNumberText(f.VTOLJetTonnage));

    // While an opened fighter is filled in, its stored totals are shown.
    if (!loading())
        f.CalcTotalTonnage();
    LTonnageTotal->setText(zNumberText(f.TotalTonnage));
    LTonnageFree->setText(zNumberText(f.FreeTonnage));

    // Black when legal, red when over, flashing red and green from a full
    // ton over.
    Timer1->stop();
    // With free tonnage 0.5 the label is black, at -0.5 steady red, and at -1 or below red and
    // flashing; stopping the timer first ends any flashing once the design is legal again.
    if (f.FreeTonnage >= 0) {
        setFreeTonnageColor(kBlack);
    } else if (f.FreeTonnage > -1) {
        setFreeTonnageColor(kRed);
    } else {
        setFreeTonnageColor(kRed);
        Timer1->start();
    }
    // Every caller of this refresh therefore marks the design unsaved.
    zSetSaved(false);
}

void frmFtr::zSetSaved(bool saved)
{
    wSaved = saved ? kTrue : kFalse;
    setWindowTitle(editorCaption(*FTR, saved));
}

void frmFtr::Timer1_Timer()
{
    // The colour flips from the label's current one, so the red set before the timer starts makes
    // the first tick green.
    setFreeTonnageColor(freeTonnageColor() == kRed ? kGreen : kRed);
}

QColor frmFtr::freeTonnageColor() const
{
    return LTonnageFree->palette().color(QPalette::WindowText);
}

void frmFtr::setFreeTonnageColor(const QColor& c)
{
    QPalette p = LTonnageFree->palette();
    p.setColor(QPalette::WindowText, c);
    LTonnageFree->setPalette(p);
}

void frmFtr::setEditColors(QLineEdit* box, bool active)
{
    QPalette p = box->palette();
    // Both colours are read from the settings through settingColor.
    p.setColor(QPalette::Base, settingColor(active ? gActiveEditColor : gDeActiveEditColor));
    p.setColor(QPalette::Text, settingColor(active ? gActiveTextColor : gDeActiveTextColor));
    box->setPalette(p);
}

void frmFtr::zUpdateArmor()
{
    Fighter& f = *FTR;
    const int remaining = armorRemaining(f);
    LArmorTonnage->setText(zNumberText(f.ArmorTonnage));
    LArmorPoints->setText(QString::number(f.ArmorPoints));
    LArmorAllocated->setText(QString::number(f.ArmorAllocated));
    LArmorRemaining->setText(QString::number(remaining));

    // The limits are computed from what each spinner now shows together with the points remaining;
    // an empty entry leaves that spinner's maximum as it was.
    std::array<int, kArmorLocations> current{};
    for (int code = 0; code < kArmorLocations; ++code)
        current[code] = scrlArmorLoc[code]->value();
    const auto limits = armorUpperLimits(current, remaining);
    for (int code : {0, 3, 5, 4, 2, 1})
        if (limits[code])
            scrlArmorLoc[code]->setMaximum(*limits[code]);
    // For fighters that are not conventional, the plain count written above is replaced by
    // armorAllocatedText.
    if (!f.isConventional())
        LArmorAllocated->setText(armorAllocatedText(f));
}

} // namespace korvath
