#pragma once
// The vehicle editor window: one combat vehicle on four pages (general data,
// equipment selection, heat and armor, additional and special equipment),
// its tonnage totals and the Cost, Print, Close and Save buttons.
//
// The window is thin: each handler makes one change through the vehicle's
// setters or the editor rules (vehicle/editorrules.h), then refreshes the
// labels from the vehicle. Values the code itself writes into controls are
// written with the controls' signals blocked; whatever the change must cause
// is then applied explicitly, never by letting a signal run a handler again.
// While wLoading is set (the window being filled from a stored vehicle) the
// change handlers do nothing.
#include "vehicle/editorrules.h"
#include "vehicle/vehicle.h"
#include "vehicle/vehicleerror.h"

#include <QLocale>
#include <QWidget>
#include <array>
#include <functional>
#include <memory>
#include <vector>

class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTimer;
class QTreeWidget;
class QTreeWidgetItem;

namespace korvath {

class UpDown;
struct NumberBoxEntry;

class frmVhl : public QWidget, public VehicleEditorLink {
    Q_OBJECT
    Q_PROPERTY(bool wSaved READ isSaved)
public:
    // Takes the vehicle, points its editor link at this window and builds
    // the window (hidden). The window deletes itself when it closes.
    explicit frmVhl(std::unique_ptr<Vehicle> vehicle, QWidget* parent = nullptr);
    ~frmVhl() override;

    // The vehicle being edited, owned by the window.
    std::unique_ptr<Vehicle> vhl;
    int16_t wLoading = kFalse;
    int16_t wSaved = kFalse;
    bool isSaved() const { return wSaved == kTrue; }

    // ---- Procedures the main window and the vehicle call -----------------
    void zSetUpBaseData();
    int16_t zGetEngineIdx(const QString& engineName) const;
    void zSetSaved(int16_t saved);
    void zUpdateTonnageLists();
    bool zValidateSave();
    void zLoadValidWeapons();
    void zRefreshWeaponsAvail();
    void zUpdateWeapons() override;
    void zUpdateArmor();
    void zChangePicture();
    void zUpdateTCLocations();
    // Writes a stored vehicle's values into the controls (wLoading must be
    // set), then refreshes the picture, items, armor and tonnage.
    void zFillFromVehicle();
    // Runs the close question; true when the window may close.
    bool zQueryUnload();

    // ---- Editor link ---------------------------------------------------------
    void SetAdditionalCrewText(const QString& text) override;
    void UpdateSelectedWeapons() override;

    // How a design is stored: the main window's store, answering false when
    // nothing was stored (an overwrite declined, a failed write). Set once at
    // start-up.
    using StoreFunction = std::function<bool(Vehicle&)>;
    static void setStoreFunction(StoreFunction f);
    // The record sheet printer for a saved design; without one the Print
    // button is disabled.
    using PrintFunction = std::function<void(frmVhl&)>;
    static void setPrintFunction(PrintFunction f);

    // ---- Handlers that tests and the allocation dialog reach -----------------
    void PButSave_Click();
    void PButCost_Click();
    void PButShowStats_Click();
    void PButPrint_Click();
    void PButAllocate_Click();
    void zAddWeapon();
    void zRemoveWeapon();
    void zClearWeapons();
    void zExpandSelected();
    // The catalogue data of the item selected in either tree.
    void tvAvailEQ_DblClick();
    void tvSelEQ_DblClick();
    void TTonnage_LostFocus();
    void TCruise_LostFocus();
    void TAdditionalCrew_LostFocus();
    void TArmorLoc_LostFocus(int16_t index);

    // ---- Controls -----------------------------------------------------------
    QTabWidget* SSTab1 = nullptr;
    QLabel* LTonnageFree = nullptr;
    QLabel* LTonnageTotal = nullptr;
    QPushButton* PButCost = nullptr;
    QPushButton* PButPrint = nullptr;
    QPushButton* PButClose = nullptr;
    QPushButton* PButSave = nullptr;
    QTimer* Timer1 = nullptr;

    // General
    QLineEdit* TName = nullptr;
    QLineEdit* TTonnage = nullptr;
    UpDown* scrlTonnage = nullptr;
    QLabel* LISTonnage = nullptr;
    QLabel* LTechBase = nullptr;
    QLabel* LTechLevel = nullptr;
    QLabel* LVehicleType = nullptr;
    QLineEdit* TCruise = nullptr;
    UpDown* scrlSpeed = nullptr;
    QLabel* LFlank = nullptr;
    QComboBox* cmboEngType = nullptr;
    QLabel* LEngineTonnage = nullptr;
    QLabel* LEngineRating = nullptr;
    std::array<QLabel*, 3> LControlDesc{};
    std::array<QLabel*, 3> LControlTonnage{};

    // Equipment Selection
    QTreeWidget* tvAvailEQ = nullptr;
    QTreeWidget* tvSelEQ = nullptr;
    QPushButton* PButExpandAvail = nullptr;
    QPushButton* PButCollapseAvail = nullptr;
    QPushButton* PButExpandSel = nullptr;
    QPushButton* PButCollapseSel = nullptr;
    std::array<QPushButton*, 3> PButEquipment{};
    std::array<QCheckBox*, kCategories> CBoxShowType{};
    QPushButton* PButAllocate = nullptr;
    QPushButton* PButShowStats = nullptr;

    // Heat and Armor
    QLabel* LHeatSinks = nullptr;
    QLabel* LHeatSinkTonnage = nullptr;
    QLabel* LArmorTonnage = nullptr;
    UpDown* scrlArmorTonnage = nullptr;
    QLabel* LTotalPoints = nullptr;
    QLabel* LAllocatedPoints = nullptr;
    QLabel* LRemainingPoints = nullptr;
    QLabel* LArmorTypeDesc = nullptr;
    QComboBox* cmboArmorType = nullptr;
    QLabel* LActiveArmorLoc = nullptr;
    QLabel* picVhlArm = nullptr;
    // By armor location code; 6 and 7 (the sponsons) have no box.
    std::array<QLineEdit*, 12> TArmorLoc{};
    std::array<UpDown*, 12> scrlArmorLoc{};

    // Additional/Special Equipment
    QGroupBox* Frame1 = nullptr;
    QLabel* LAdditionalCrewDesc = nullptr;
    QLineEdit* TAdditionalCrew = nullptr;
    UpDown* scrlAdditionalCrew = nullptr;
    QLabel* LAdditionalCrewTonnage = nullptr;
    QCheckBox* CBoxTC = nullptr;
    QLabel* LTCTonnage = nullptr;
    QLabel* LTCLocationDesc = nullptr;
    QComboBox* cmboTCLoc = nullptr;

    QGroupBox* Frame3 = nullptr;
    QCheckBox* CBoxHasTurret = nullptr;
    QLabel* LTurretTonnage = nullptr;
    QCheckBox* CBoxHasSecondTurret = nullptr;
    QLabel* LSecondTurretTonnage = nullptr;
    QCheckBox* CBoxHasSponsonTurret = nullptr;
    QLabel* LSponsonTonnage = nullptr;

    QTabWidget* tabSpecials = nullptr;
    QCheckBox* CBoxBridgelayer = nullptr;
    QComboBox* cmboBridgelayer = nullptr;
    QLabel* LBridgelayerTonnage = nullptr;
    QCheckBox* CBoxBulldozer = nullptr;
    QLabel* LBulldozerTonnage = nullptr;
    QCheckBox* CBoxMinesweeper = nullptr;
    QLabel* LMinesweeperTonnage = nullptr;
    QCheckBox* CBoxCoolantSystem = nullptr;
    QLabel* LCoolantTonnage = nullptr;
    QCheckBox* CBoxMASHUnit = nullptr;
    QLabel* LMASHCount = nullptr;
    UpDown* scrlMASHUnits = nullptr;
    QLabel* LMASHTonnage = nullptr;
    QCheckBox* CBoxMobileHQ = nullptr;
    UpDown* scrlMobileHQ = nullptr;
    QLabel* LMobileHQTonnage = nullptr;
    QCheckBox* CBoxAmphibEquip = nullptr;
    QLabel* LAmphibTonnage = nullptr;
    QCheckBox* CBoxDuneBuggy = nullptr;
    QLabel* LDuneBuggyTonnage = nullptr;
    QCheckBox* CBoxSnowmobileEquip = nullptr;
    QLabel* LSnowmobileTonnage = nullptr;
    QCheckBox* CBoxSupercharger = nullptr;
    QLabel* LSuperchargerTonnage = nullptr;
    QCheckBox* CBoxJJs = nullptr;
    QLabel* LJJs = nullptr;
    UpDown* scrlJJs = nullptr;
    QLabel* LJJTonnage = nullptr;

    QGroupBox* frameVTOL = nullptr;
    QCheckBox* CBoxJetBoosters = nullptr;
    QLabel* LJetTonnage = nullptr;
    QCheckBox* CBoxMastMount = nullptr;
    QLabel* LMastMountTonnage = nullptr;
    QLabel* LRotorArrangement = nullptr;
    QComboBox* cmboRotorArrangement = nullptr;

    // The catalogue entries this vehicle may carry, by category.
    ValidWeaponLists vValidWeapons;

protected:
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;
    bool focusNextPrevChild(bool next) override;

private:
    // Building the pages (Form_Load).
    void buildWindow();
    void buildGeneralPage(QWidget* page);
    void buildEquipmentPage(QWidget* page);
    void buildArmorPage(QWidget* page);
    void buildSpecialPage(QWidget* page);
    void connectHandlers();

    // General page and tonnage display
    void scrlTonnage_Change();
    void scrlSpeed_Change();
    void cmboEngType_Click();
    void Timer1_Timer();
    void TName_Change();
    void zCheckTextBox(QLineEdit* box, int16_t minimum, int16_t maximum, bool stripZeros);
    // Shows the vehicle's speed, flank speed and jump jets after a rating
    // correction moved the speed.
    void showSpeed();
    void showJumpJets();
    // The colours of the settings for a box with (or without) the focus.
    void setFocusColours(QLineEdit* box, bool active);
    void setBackColour(QLineEdit* box, bool active);

    // Equipment
    void tvAvailEQ_Expand(QTreeWidgetItem* node);
    void CBoxShowType_Click(int index);
    void PButExpandAvail_Click();
    void PButCollapseAvail_Click();
    void PButCollapseSel_Click();

    // Armor
    void scrlArmorLoc_Change(int16_t index);
    void showActiveArmorLoc(int16_t index);
    void scrlArmorTonnage_Change();
    void cmboArmorType_Click();
    void zMoveArmorControls(int16_t vhlType);
    void setArmorSpinner(int16_t loc, int value);

    // Special equipment, turrets, crew and targeting computer
    void specialEquipment_Click(QCheckBox* box, int16_t code);
    void applySpecialEquipment(QCheckBox* box, int16_t code, int16_t value);
    void CBoxSupercharger_Click();
    void cmboBridgelayer_Click();
    void scrlMASHUnits_Change();
    void scrlMobileHQ_Change();
    void scrlJJs_Change();
    void CBoxHasTurret_Click();
    void CBoxHasSecondTurret_Click();
    void CBoxHasSponsonTurret_Click();
    void applyMainTurret(int16_t value);
    void applySecondTurret(int16_t value);
    void CBoxJetBoosters_Click();
    void CBoxMastMount_Click();
    void cmboRotorArrangement_Click();
    void CBoxTC_Click();
    void cmboTCLoc_Click();
    void scrlAdditionalCrew_Change();
    void showCrew();

    // Runs a handler, reporting a failure of the design's arithmetic under
    // the handler's name.
    template <class F>
    void guarded(const char* name, F&& f);

    QString number(double v) const;
    int spinValue(const QLineEdit* box) const;
    // The boxes the user types numbers into, with the unit's number for
    // each and the handler that takes a box's text.
    std::vector<NumberBoxEntry> numberBoxes();

    static StoreFunction& storeSlot();
    static PrintFunction& printSlot();

    QLocale locale_;
    std::vector<LocationEntry> tcEntries_;
    ArmorSpinValues armorMax_{};
    // Set once the tree of mounted items was first built: from then on the
    // allocation dialog opens even for a vehicle without items.
    bool equipmentListed_ = false;
};

template <class F>
void frmVhl::guarded(const char* name, F&& f)
{
    try {
        f();
    } catch (const std::exception& e) {
        zHandleError(QString::fromLatin1(name), errorInfoFor(e));
    }
}

} // namespace korvath
