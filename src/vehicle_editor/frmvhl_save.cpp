// The vehicle editor's save checks and save, the filling of the window from a
// stored vehicle, and the report and print buttons.
#include "frmvhl.h"

#include "updown.h"

#include "vehicle/ui/vehiclecostreport.h"
#include "vehicle/ui/vehiclestats.h"

#include "database/database.h"

#include "core/cp1252.h"
#include "core/ui/typeahead.h"
#include "core/ui/workrefusal.h"
#include "core/rules.h"
#include "core/settings.h"
#include "core/utilities.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QTabWidget>

#include <stdexcept>

namespace korvath {

std::vector<NumberBoxEntry> frmVhl::numberBoxes()
{
    std::vector<NumberBoxEntry> boxes = {
        {TTonnage, [this] { return int{vhl->Tonnage}; }, [this] { TTonnage_LostFocus(); }},
        {TCruise, [this] { return int{vhl->CruiseSpeed}; }, [this] { TCruise_LostFocus(); }},
        {TAdditionalCrew, [this] { return int{vhl->NumCrew}; }, [this] { TAdditionalCrew_LostFocus(); }},
    };
    for (int16_t loc : kArmorBoxes)
        boxes.push_back({TArmorLoc[loc], [this, loc] { return int{armorAt(*vhl, loc)}; },
                         [this, loc] { TArmorLoc_LostFocus(loc); }});
    return boxes;
}

bool frmVhl::zValidateSave()
{
    // What the number boxes show is what is checked and stored.
    takeTypedNumbers(numberBoxes());
    const QString trimmed = zTrimBlanks(TName->text());
    if (trimmed != TName->text())
        TName->setText(trimmed);
    // The record keeps the name in Windows-1252; a character without a form
    // there would be stored as "?" while the editor showed it, and a control
    // character would show garbled in every list.
    if (const QStringList unstorable = nameRefusedCharacters(trimmed); !unstorable.isEmpty()) {
        showRefusal({UserPrompt::Icon::Critical, QStringLiteral("Invalid name"),
                     QStringLiteral("The name of this vehicle contains characters that cannot be stored in the "
                                    "database: ")
                         + cp1252CharacterNames(unstorable) + QStringLiteral(". Please remove them before saving.")});
        return false;
    }
    const SaveCheck check = zValidateSaveRule(*vhl, trimmed, gGiftMessage, locale_);
    for (const Refusal& message : check.messages)
        showRefusal(message);
    return check.ok;
}

void frmVhl::PButSave_Click()
{
    // While an import writes the database no store can be made: said, not
    // passed over.
    if (zRefuseWhileDatabaseBusy(zDatabase().busy()))
        return;
    if (!zValidateSave())
        return;
    // A declined overwrite or a failed write keeps the window unsaved.
    const StoreFunction& store = storeSlot();
    if (!store || !store(*vhl))
        return;
    zSetSaved(kTrue);
}

void frmVhl::PButCost_Click()
{
    ::korvath::PButCost_Click(*vhl, cmboEngType->currentText(), cmboArmorType->currentText(), this);
}

void frmVhl::PButShowStats_Click()
{
    ::korvath::PButShowStats_Click(*vhl, this);
}

void frmVhl::PButPrint_Click()
{
    // Refused before anything is asked while long work runs: a message that
    // waited here would hold that work.
    if (zRefuseWhileWorkRuns())
        return;
    if (!wSaved) {
        prompt().message(UserPrompt::Icon::Information, QStringLiteral("Save vehicle first"),
                         QStringLiteral("This vehicle is not yet saved. You must save it before printing."),
                         UserPrompt::Buttons::Ok);
        return;
    }
    if (const PrintFunction& print = printSlot())
        print(*this);
}

namespace {

// Selects a stored list position; a position the list does not hold is a
// failure of the opening, as the window cannot show the design.
void selectStored(QComboBox* list, int index)
{
    if (index < 0 || index >= list->count())
        throw std::invalid_argument("Invalid property value");
    list->setCurrentIndex(index);
}

} // namespace

void frmVhl::zFillFromVehicle()
{
    const Vehicle& v = *vhl;
    SSTab1->setCurrentIndex(0);
    setWindowTitle(v.Name);
    TName->setText(v.Name);
    scrlTonnage->setValue(v.Tonnage);
    TTonnage->setText(QString::number(v.Tonnage));
    LISTonnage->setText(number(v.ISTonnage));
    scrlSpeed->setValue(v.CruiseSpeed);
    TCruise->setText(QString::number(v.CruiseSpeed));
    LFlank->setText(QString::number(v.FlankSpeed));
    LEngineTonnage->setText(number(v.EngineTonnage));

    tcEntries_ = tcLocations(v);
    cmboTCLoc->clear();
    for (const LocationEntry& e : tcEntries_)
        cmboTCLoc->addItem(e.name);
    cmboTCLoc->setCurrentIndex(tcLocationIndex(tcEntries_, v.TCLocation));
    if (v.HasTC != 0) {
        cmboTCLoc->show();
        LTCLocationDesc->show();
    }

    cmboEngType->setCurrentIndex(zGetEngineIdx(zEngineTypeName(v.EngineType)));
    CBoxTC->setChecked(v.HasTC != kFalse);
    CBoxHasTurret->setChecked(v.HasTurret != kFalse);
    CBoxHasSecondTurret->setChecked(v.HasSecTurret != kFalse);
    CBoxHasSponsonTurret->setChecked(v.HasSponsonTurrets != kFalse);
    if (v.HasBridgeLayer == kTrue) {
        CBoxBridgelayer->setChecked(true);
        selectStored(cmboBridgelayer, v.BridgeLayerType);
        cmboBridgelayer->show();
    }
    if (v.HasBulldozer == kTrue)
        CBoxBulldozer->setChecked(true);
    if (v.HasMinesweeper == kTrue)
        CBoxMinesweeper->setChecked(true);
    if (v.HasMASHUnit == kTrue) {
        CBoxMASHUnit->setChecked(true);
        scrlMASHUnits->show();
        scrlMASHUnits->setMinimum(1);
        scrlMASHUnits->setValue(v.MASHTheatres);
        LMASHCount->show();
        LMASHCount->setText(QString::number(v.MASHTheatres));
    }
    if (v.HasCoolantSystem == kTrue)
        CBoxCoolantSystem->setChecked(true);
    if (v.HasMobileHQ == kTrue) {
        CBoxMobileHQ->setChecked(true);
        scrlMobileHQ->show();
        scrlMobileHQ->setMinimum(1);
        scrlMobileHQ->setValue(toInt32(v.MobileHQTonnage));
    }
    if (v.HasAmphibEquip == kTrue)
        CBoxAmphibEquip->setChecked(true);
    if (v.HasDuneBuggyEquip == kTrue)
        CBoxDuneBuggy->setChecked(true);
    if (v.HasSnowmobileEquip == kTrue)
        CBoxSnowmobileEquip->setChecked(true);
    scrlJJs->setMaximum(v.CruiseSpeed);
    if (v.HasJumpJet == kTrue) {
        CBoxJJs->setChecked(true);
        scrlJJs->show();
        scrlJJs->setMinimum(1);
        scrlJJs->setValue(v.NumJumpJets);
        LJJs->setText(QString::number(v.NumJumpJets));
        LJJs->show();
    }
    if (v.HasSupercharger == kTrue)
        (v.VhlType == 3 ? CBoxJetBoosters : CBoxSupercharger)->setChecked(true);
    if (v.HasMastMount == kTrue)
        CBoxMastMount->setChecked(true);
    selectStored(cmboRotorArrangement, v.RotorConfig);
    selectStored(cmboArmorType, v.ArmorType);

    static constexpr int16_t order[] = {0, 1, 2, 3, 4, 5, 9, 8, 11, 10};
    for (int16_t loc : order) {
        armorMax_[loc] = armorAt(v, loc);
        scrlArmorLoc[loc]->setMaximum(armorMax_[loc]);
    }
    scrlArmorTonnage->setValue(toInt32(v.ArmorTonnage * 2));
    for (int16_t loc : order)
        scrlArmorLoc[loc]->setValue(armorAt(v, loc));

    zChangePicture();
    zUpdateWeapons();
    zUpdateArmor();
    zUpdateTonnageLists();
}

} // namespace korvath
