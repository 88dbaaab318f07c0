#pragma once
// The dropship editor window: one per dropship, modeless. Four pages
// ("General", "Heat and Armor", "Weapon Selection", "Additional
// Equipment") and a footer with the free and total tonnage. The general
// page sets tonnage, safe thrust and extra structural integrity; the weapon
// page mounts naval weapons; the bays page keeps the chosen bays with their
// counts. Controls that have no behaviour yet (Save, Close, Name, fuel, the
// heat and armor page, removal and allocation) are shown disabled. Nothing
// stores a dropship: it lives as long as this window.
#include "dropship/dropship.h"

#include <QWidget>
#include <array>
#include <cstdint>
#include <memory>

class QCheckBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTabWidget;
class QTimer;
class QToolButton;
class QTreeWidget;

namespace korvath {
namespace fighterui {
class UpDown;
} // namespace fighterui

namespace dropship {

class frmDS : public QWidget, public DropshipEditorLink {
    Q_OBJECT
public:
    explicit frmDS(QWidget* parent = nullptr);
    ~frmDS() override;

    // Takes the design this window shows and links it back to the window.
    void setDropship(std::unique_ptr<Dropship> ds);

    Dropship* DS = nullptr;
    int16_t wLoading = 0;
    int16_t wSaved = 0;

    // Classification labels, then the available-weapon tree (loading the
    // naval catalogues on first use in the run).
    void zSetupBasics();
    // Refresh of the value labels, the free tonnage's colour and the caption.
    void zUpdateTonnageLists();
    void zSetSaved(bool saved);
    // Rebuilds the available-weapon tree. Never runs inside itself: a class
    // box clicked during a refresh makes it start over once its pass ends.
    void zRefreshWeaponsAvail();
    void zAddWeapon();
    void zUpdateWeapons();
    // True while the available-weapon tree is being rebuilt.
    bool refreshing() const { return refreshing_; }

    // ---- handlers ----
    void scrlTonnage_Change();
    void TTonnage_LostFocus();
    void scrlThrust_Change();
    void TThrust_LostFocus();
    void scrlExtraSI_Change();
    void PButAddBay_Click();
    void PButExpandAvail_Click();
    void PButCollapseAvail_Click();
    void PButExpandSel_Click();
    void PButCollapseSel_Click();

    // The number of copies of the bay list's entry at row.
    int bayCount(int row) const;
    // The colour the free tonnage is drawn in.
    QColor freeTonnageColor() const;

    // DropshipEditorLink
    void showSelectedWeapons(const std::vector<DSLocationNode>& tree) override;

    // ---- controls ----
    QTabWidget* SSTab1 = nullptr;
    QTimer* Timer1 = nullptr;
    QLabel* lblFreeTonnage = nullptr;
    QLabel* lblTotalTonnage = nullptr;
    QPushButton* PButClose = nullptr;
    QPushButton* PButSave = nullptr;
    // General
    QLineEdit* TName = nullptr;
    QLineEdit* TTonnage = nullptr;
    fighterui::UpDown* scrlTonnage = nullptr;
    QLabel* lblBaseSI = nullptr;
    QLabel* lblTotalSI = nullptr;
    fighterui::UpDown* scrlExtraSI = nullptr;
    QLabel* lblISTonnage = nullptr;
    QLabel* LTechBase = nullptr;
    QLabel* LDSType = nullptr;
    QLabel* LDSUsage = nullptr;
    QLineEdit* TThrust = nullptr;
    fighterui::UpDown* scrlThrust = nullptr;
    QLabel* lblMaxThrust = nullptr;
    QLabel* lblEngineTonnage = nullptr;
    QLabel* lblFuelTonnage = nullptr;
    fighterui::UpDown* scrlFuel = nullptr;
    QLabel* lblFuelPumpTonnage = nullptr;
    QLabel* lblBridgeTonnage = nullptr;
    // Heat and Armor
    QWidget* heatArmorPage = nullptr;
    QLabel* lblFreeHS = nullptr;
    QLineEdit* THS = nullptr;
    fighterui::UpDown* scrlHS = nullptr;
    QLabel* lblHSTonnage = nullptr;
    QCheckBox* CBoxDHS = nullptr;
    // Weapon Selection
    std::array<QCheckBox*, 9> CBoxShowType{};
    QTreeWidget* tvAvailEQ = nullptr;
    QTreeWidget* tvSelEQ = nullptr;
    QPushButton* PButAddEQ = nullptr;
    QPushButton* PButRemoveEQ = nullptr;
    QPushButton* PButClearEQ = nullptr;
    QPushButton* PButAllocateWeapons = nullptr;
    QToolButton* PButExpandAvail = nullptr;
    QToolButton* PButCollapseAvail = nullptr;
    QToolButton* PButExpandSel = nullptr;
    QToolButton* PButCollapseSel = nullptr;
    // Additional Equipment
    QGroupBox* SSPanel1 = nullptr;
    QListWidget* LBoxBay = nullptr;
    QPushButton* PButDelBay = nullptr;
    QPushButton* Command1 = nullptr;
    QPushButton* PButAddBay = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* buildGeneralPage();
    QWidget* buildHeatArmorPage();
    QWidget* buildWeaponPage();
    QWidget* buildBaysPage();
    QWidget* buildFooter();
    void connectHandlers();
    // Keeps a text box a number within its limits (beeps on a correction).
    void zCheckTextBox(QLineEdit* box, int wMin, int wMax, bool wKillLeadZero);
    // After a thrust change: total structural integrity = base + extra.
    void applyExtraSI();
    void Timer1_Timer();

    std::unique_ptr<Dropship> owned_;
    bool refreshing_ = false;
    bool restartRefresh_ = false;
    bool closing_ = false;
    bool flashRed_ = false;
};

} // namespace dropship
} // namespace korvath
