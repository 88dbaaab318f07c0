#pragma once
// The equipment allocation dialog: the vehicle's unallocated items in one
// list, each location in a list of its own. Items are dragged from the
// available list onto a location and double-clicked to send them back. The
// vehicle changes only when Done writes every item's location back.
#include <QDialog>
#include <QStringList>
#include <array>
#include <cstdint>

class QLabel;
class QListWidget;
class QPushButton;

namespace korvath {

class Vehicle;

class frmVEQ : public QDialog {
    Q_OBJECT
public:
    explicit frmVEQ(QWidget* parent = nullptr);

    // The vehicle whose items are placed (not owned).
    Vehicle* vhl = nullptr;

    // Fills every list from the vehicle and prepares the dialog.
    void zReloadData();
    // Totals and colours the two sponson turrets' tonnage.
    void zCheckSponsonTonnage();
    // Writes the location of every entry back to the vehicle.
    void zUpdateWeaponLocs();

    // A drop of the available list's selected entry on location i (what the
    // mouse does; tests call it directly).
    void LBoxLoc_DragDrop(int16_t loc, QObject* source);
    void LBoxLoc_DblClick(int16_t loc);
    void PButDone_Click();

    // The list of a location code (0-7, 99), or nullptr.
    QListWidget* LBoxLoc(int16_t loc) const;
    QLabel* LLocDesc(int16_t loc) const;

    QLabel* Label7 = nullptr;
    QListWidget* LBoxAvail = nullptr;
    QLabel* LSponsonLeftTonnage = nullptr;
    QLabel* LSponsonRightTonnage = nullptr;
    QLabel* Label1 = nullptr;
    QPushButton* PButDone = nullptr;

protected:
    void closeEvent(QCloseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    void zLoadMastMountItems();
    double listTonnage(const QListWidget* list) const;

    // Indexes 0-7 are the location codes, 8 stands for the body (99).
    std::array<QListWidget*, 9> lists_{};
    std::array<QLabel*, 9> captions_{};
    QStringList vMastMountItems;
    bool done_ = false;
};

} // namespace korvath
