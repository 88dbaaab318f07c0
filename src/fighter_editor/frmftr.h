#pragma once
// The fighter editor window: one per new or opened fighter, modeless. Three
// pages ("General", "Equipment Select", "Heat and Armor") and a footer with
// the free and total tonnage and the Cost/Stats, Print, Close and Save
// buttons. Every control calls one operation of the window's Fighter and then
// redraws from the fighter's public values; the rules live in the model
// (fighter/fighter.h, fighter/editorrules.h).
//
// Setting a control in code raises its change signal at once, as a user's
// change would; the handlers that must not pass such a change back to the
// fighter test wLoading, which is set while an opened fighter is filled in.
#include "fighter/fighter.h"
#include "fighter/fightereditorlink.h"

#include <QWidget>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTimer;
class QTreeWidget;

namespace korvath {

class frmCost;
class frmFEQ;
struct NumberBoxEntry;

namespace fighterui {
class UpDown;
} // namespace fighterui

class frmFtr : public QWidget, public FighterEditorLink {
    Q_OBJECT
    // Read by the main window's exit: an editor still open with wSaved 0
    // cancels the exit.
    Q_PROPERTY(int wSaved READ savedFlag)
public:
    explicit frmFtr(QWidget* parent = nullptr);
    ~frmFtr() override;

    // Takes the design this window edits and links it back to the window.
    void setFighter(std::unique_ptr<Fighter> ftr);

    // ---- members the opening and new-fighter roads use ----
    Fighter* FTR = nullptr;
    int16_t wSaved = 0;
    int16_t wLoading = 0;

    // Fills the lists and shows, hides and presets the controls for the
    // fighter's type, tech base and tech level.
    void zSetupBasics();
    // Redraws the tonnage labels, the free tonnage's colour and flashing, and
    // marks the design unsaved.
    void zUpdateTonnageLists();
    // Sets wSaved and writes the caption (name, configuration mark, " *").
    void zSetSaved(bool saved);
    // Refresh of the "Equipment Select" page.
    void zUpdateWeapons();
    // Refresh of the armor labels and the location spinners' limits.
    void zUpdateArmor();
    // Rebuilds the available-equipment tree from the catalogue.
    void zRefreshWeaponsAvail();
    void zExpandSelected();
    void zAddWeapon();
    void zRemoveWeapon();
    void zClearWeapons();
    // The save checks; false after showing the first refusal.
    bool zValidateSave();

    // The road of a new fighter (already set with setFighter): page 0, the
    // set-up with the presets passed to the fighter; the window stays unsaved.
    void zStartNewFighter();
    // Fills the window from an opened fighter (already set with setFighter)
    // and leaves it saved: the loading road of the Open Fighter command.
    void zFillFromFighter();

    // ---- handlers the tests and the main window reach by name ----
    void PButSave_Click();
    void PButPrint_Click();
    void PButCost_Click();
    void PButAllocatedEQ_Click();
    void CBoxBaseOmniLock_Click();
    void cmboOmniConfig_Click();

    // Printing comes with the record sheets: until a print routine is
    // installed, the Print button stays disabled. The routine shows the
    // printer dialog and prints; the window has checked the design first.
    using PrintRoutine = std::function<void(Fighter& ftr, QWidget* parent)>;
    static void setPrintRoutine(PrintRoutine routine);

    // Where the cost report is shown; tests replace it to read the filled
    // window without running it modally.
    using CostShower = std::function<void(frmCost& dlg)>;
    static void setCostShower(CostShower shower);

    // Where the allocation dialog runs (modally by default); tests replace it
    // to drive the dialog without a nested event loop. Returns once the
    // dialog has closed.
    using FEQRunner = std::function<void(frmFEQ& dlg)>;
    static void setFEQRunner(FEQRunner runner);

    // The colour the free tonnage is shown in.
    QColor freeTonnageColor() const;

    // ---- FighterEditorLink ----
    void setLoading(bool loading) override;
    void setFuelSpinner(int16_t tons) override;
    void setHeatSinkSpinner(int16_t count) override;
    void showTargetingComputer(int16_t checked, int16_t location) override;
    void disableOmniControls(bool baseHasTC) override;
    void showSelectedWeapons(const std::vector<SelectedLocationNode>& tree) override;

    // ---- controls, by the names the design gives them ----
    QTabWidget* SSTab1 = nullptr;
    // footer
    QLabel* Label1 = nullptr;
    QLabel* LTonnageFree = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* LTonnageTotal = nullptr;
    QFrame* Line1 = nullptr;
    QPushButton* PButCost = nullptr;
    QPushButton* PButPrint = nullptr;
    QPushButton* PButClose = nullptr;
    QPushButton* PButSave = nullptr;
    QTimer* Timer1 = nullptr;
    // General
    QLineEdit* TName = nullptr;
    QLineEdit* TTonnage = nullptr;
    fighterui::UpDown* scrlTonnage = nullptr;
    QLabel* LSIRating = nullptr;
    QLabel* LTechBase = nullptr;
    QLabel* LTechLevel = nullptr;
    QLabel* LFighterType = nullptr;
    QLabel* LOmniConfigDesc = nullptr;
    QComboBox* cmboOmniConfig = nullptr;
    QCheckBox* CBoxBaseOmniLock = nullptr;
    QLineEdit* TThrust = nullptr;
    fighterui::UpDown* scrlThrust = nullptr;
    QLabel* LOThrust = nullptr;
    QLabel* LEngineTonnage = nullptr;
    QComboBox* cmboEngType = nullptr;
    QLabel* LFuelTonnage = nullptr;
    fighterui::UpDown* scrlFuel = nullptr;
    QLabel* LCockpitDesc = nullptr;
    QLabel* LCockpitTonnage = nullptr;
    QLabel* LPowerAmpDesc = nullptr;
    QLabel* LPowerAmpTonnage = nullptr;
    QCheckBox* CBoxVTOLJets = nullptr;
    QLabel* LVTOLJetTonnage = nullptr;
    QComboBox* cmboTCLocation = nullptr;
    QCheckBox* CBoxTC = nullptr;
    QLabel* LTCTonnage = nullptr;
    // Equipment Select
    QTreeWidget* tvAvailEQ = nullptr;
    QTreeWidget* tvSelEQ = nullptr;
    QPushButton* PButAddEQ = nullptr;
    QPushButton* PButRemoveEQ = nullptr;
    QPushButton* PButClearEQ = nullptr;
    QPushButton* PButAllocatedEQ = nullptr;
    QPushButton* PButCollapseAvail = nullptr;
    QPushButton* PButExpandSel = nullptr;
    std::array<QCheckBox*, 5> CBoxShowEQ{};
    QLabel* LWeaponTonnage = nullptr;
    QLabel* LWeaponHeatDesc = nullptr;
    QLabel* LWeaponHeat = nullptr;
    // Heat and Armor
    QLabel* LHS = nullptr;
    fighterui::UpDown* scrlHS = nullptr;
    QLabel* LHSTonnage = nullptr;
    QCheckBox* CBoxDHS = nullptr;
    QLabel* LArmorTonnage = nullptr;
    fighterui::UpDown* scrlArmorTonnage = nullptr;
    QLabel* LArmorPoints = nullptr;
    QLabel* LArmorAllocated = nullptr;
    QLabel* LArmorRemaining = nullptr;
    QLabel* LArmorTypeDesc = nullptr;
    QComboBox* cmboArmorType = nullptr;
    QLabel* LActiveArmorLoc = nullptr;
    QLabel* picArmor = nullptr; // the fighter's outline under the location boxes
    std::array<QLineEdit*, 6> TArmorLoc{};
    std::array<fighterui::UpDown*, 6> scrlArmorLoc{};

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    int savedFlag() const { return wSaved; }
    bool loading() const { return wLoading != 0; }

    QWidget* buildGeneralPage();
    QWidget* buildEquipmentPage();
    QWidget* buildArmorPage();
    QWidget* buildFooter();
    void connectHandlers();

    // General page handlers
    void TName_Change();
    void scrlTonnage_Change();
    void scrlThrust_Change();
    void cmboEngType_Click();
    void scrlFuel_Change();
    void CBoxVTOLJets_Click();
    void CBoxTC_Click();
    void cmboTCLocation_Click();
    void TTonnage_LostFocus();
    void TThrust_LostFocus();
    void zCorrectEngineRating();
    void Timer1_Timer();
    // Heat and Armor page handlers
    void scrlHS_Change();
    void CBoxDHS_Click();
    void scrlArmorTonnage_Change();
    void cmboArmorType_Click();
    void scrlArmorLoc_Change(int code);
    void TArmorLoc_GotFocus(int code);
    void TArmorLoc_LostFocus(int code);
    void setActiveArmorLoc(int code);
    // Equipment page handlers
    void CBoxShowEQ_Click();
    void PButCollapseAvail_Click();
    void tvAvailEQ_DblClick();
    // Asks about unsaved changes; true when the window may close.
    bool Form_QueryUnload();

    void setEditColors(QLineEdit* box, bool active);
    // The boxes the user types numbers into, with the fighter's number for
    // each and the handler that takes a box's text.
    std::vector<NumberBoxEntry> numberBoxes();
    void setFreeTonnageColor(const QColor& c);

    std::unique_ptr<Fighter> owned_;
    bool wSyncingArmor = false;
    bool refreshingAvail_ = false;
};

} // namespace korvath
