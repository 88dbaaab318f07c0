// The vehicle editor's armor page: armor tonnage and type, the armor boxes
// over the vehicle's silhouette with their maxima and mirrored pairs.
#include "frmvhl.h"

#include "silhouettes.h"
#include "updown.h"

#include "core/names.h"
#include "core/ui/widgetutil.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>

namespace korvath {

void frmVhl::zUpdateArmor()
{
    const Vehicle& v = *vhl;
    LArmorTonnage->setText(number(v.ArmorTonnage));
    LTotalPoints->setText(QString::number(v.ArmorPoints));
    LAllocatedPoints->setText(QString::number(v.ArmorAllocated));
    guarded("zUpdateArmor", [&] {
        LRemainingPoints->setText(QString::number(ck16(static_cast<long long>(v.ArmorPoints) - v.ArmorAllocated)));
        ArmorSpinValues values{};
        for (int16_t loc : kArmorBoxes)
            values[loc] = static_cast<int16_t>(scrlArmorLoc[loc]->value());
        armorMax_ = armorMaxima(v, values, armorMax_);
        for (int16_t loc : kArmorBoxes)
            scrlArmorLoc[loc]->setMaximum(armorMax_[loc]);
    });
}

void frmVhl::setArmorSpinner(int16_t loc, int value)
{
    const QSignalBlocker block(scrlArmorLoc[loc]);
    scrlArmorLoc[loc]->setValue(value);
}

void frmVhl::scrlArmorLoc_Change(int16_t index)
{
    if (wLoading)
        return;
    guarded("scrlArmorLoc_Change", [&] {
        const int16_t points = static_cast<int16_t>(spinValue(TArmorLoc[index]));
        const int16_t partner = setMirroredArmor(*vhl, index, points);
        if (partner >= 0)
            setArmorSpinner(partner, points);
        zUpdateArmor();
    });
    zSetSaved(kFalse);
}

void frmVhl::showActiveArmorLoc(int16_t index)
{
    LActiveArmorLoc->setText(zArmorLocName(index, vhl->VhlType));
}

void frmVhl::TArmorLoc_LostFocus(int16_t index)
{
    QLineEdit* box = TArmorLoc[index];
    const int maximum = scrlArmorLoc[index]->maximum();
    zCheckTextBox(box, 0, static_cast<int16_t>(std::clamp(maximum, INT16_MIN + 0, INT16_MAX + 0)), false);
    int value = 0;
    guarded("TArmorLoc_LostFocus", [&] { value = spinValue(box); });
    // A pair is set right first, then left; the two end equal either way.
    if (index == 1 || index == 2) {
        scrlArmorLoc[2]->setValue(value);
        scrlArmorLoc[1]->setValue(value);
    } else {
        scrlArmorLoc[index]->setValue(value);
    }
    // The box shows the whole number its location took (7.5 shows 8).
    box->setText(QString::number(scrlArmorLoc[index]->value()));
}

void frmVhl::scrlArmorTonnage_Change()
{
    if (wLoading)
        return;
    const double tons = scrlArmorTonnage->value() / 2.0;
    LArmorTonnage->setText(number(tons));
    guarded("scrlArmorTonnage_Change", [&] { vhl->SetArmorTonnage(tons); });
    zUpdateArmor();
    zUpdateTonnageLists();
}

void frmVhl::cmboArmorType_Click()
{
    if (wLoading)
        return;
    const int16_t type = static_cast<int16_t>(cmboArmorType->currentIndex());
    if (const auto refusal = armorTypeRefusal(*vhl, type)) {
        showRefusal(*refusal);
        // Back to the armor the vehicle has; the vehicle is not touched.
        const QSignalBlocker block(cmboArmorType);
        cmboArmorType->setCurrentIndex(vhl->ArmorType);
        return;
    }
    guarded("cmboArmorType_Click", [&] { vhl->SetArmorType(type); });
    zUpdateArmor();
    zUpdateTonnageLists();
}

// ---- Silhouette and layout -----------------------------------------------------------

void frmVhl::zChangePicture()
{
    const Vehicle& v = *vhl;
    const bool turret = v.HasTurret == kTrue;
    const bool secondShown = turret && (v.VhlType < 3 || v.VhlType == 7) && v.TechLevel == 3;
    CBoxHasSecondTurret->setVisible(secondShown);
    LSecondTurretTonnage->setVisible(secondShown);
    for (int16_t loc : kArmorBoxes) {
        const bool shown = armorBoxShown(v.VhlType, v.HasTurret, v.HasSecTurret, loc);
        TArmorLoc[loc]->setVisible(shown);
        scrlArmorLoc[loc]->setVisible(shown);
    }
    const ArmorLayout layout = armorLayout(v.VhlType, v.HasTurret, v.HasSecTurret);
    // The drawings are made at 15 twips a pixel; on a screen of another
    // density they scale with the boxes placed on them.
    QPixmap picture = picVHLArm(layout.picture);
    const QSize size(twipsToPixels(picture.width() * 15), twipsToPixels(picture.height() * 15));
    if (!picture.isNull() && size != picture.size())
        picture = picture.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    picVhlArm->setPixmap(picture);
    picVhlArm->resize(picture.size());
    zMoveArmorControls(v.VhlType);
}

void frmVhl::zMoveArmorControls(int16_t vhlType)
{
    const ArmorLayout layout = armorLayout(vhlType, vhl->HasTurret, vhl->HasSecTurret);
    for (const ArmorBoxPlace& place : layout.boxes) {
        QLineEdit* box = TArmorLoc[place.loc];
        box->move(twipsToPixels(place.left), twipsToPixels(place.top));
        // The spinner overlaps the box's right edge by 10 twips.
        scrlArmorLoc[place.loc]->move(box->x() + box->width() - twipsToPixels(10), box->y());
    }
    if (!layout.boxes.empty())
        picVhlArm->move(twipsToPixels(layout.pictureLeft), picVhlArm->y());
}

} // namespace korvath
