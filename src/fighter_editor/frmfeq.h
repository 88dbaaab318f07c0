#pragma once
// The critical-slot allocation dialog ("Equipment Allocation"): the fighter's
// unallocated items in one list, the slots of the nose, both wings and the
// rear in four lists over a top view of the fighter. An item is placed by
// dragging it onto a location and taken out again by double-clicking its
// row. The fighter changes only on Done; Cancel leaves it as it was. The
// placing rules are the model's (FighterCritAllocation).
#include "fighter/fightercrit.h"

#include <QDialog>
#include <QListWidget>
#include <array>
#include <memory>

class QLabel;
class QPushButton;

namespace korvath {

namespace fighterui {

// The list of unallocated items: pressing a row starts dragging it.
class AvailListBox : public QListWidget {
    Q_OBJECT
public:
    using QListWidget::QListWidget;
    // The drag's data format: the item's index in the fighter's list.
    static QString dragFormat();

protected:
    void mousePressEvent(QMouseEvent* event) override;
};

// One location's slot list: takes drops from the available list, turning
// green while an item is dragged over it.
class CritListBox : public QListWidget {
    Q_OBJECT
public:
    explicit CritListBox(QWidget* parent = nullptr);

signals:
    void dropped();

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void setBackground(const QColor& c);
};

} // namespace fighterui

class frmFEQ : public QDialog {
    Q_OBJECT
public:
    explicit frmFEQ(QWidget* parent = nullptr);
    ~frmFEQ() override;

    // The fighter whose items are allocated; set before zReloadData.
    Fighter* FTR = nullptr;
    // Fills the location lists and the available list from the fighter.
    void zReloadData();

    // A drop from the available list on location list L (0 Nose .. 3 Rear).
    void LBoxLoc_DragDrop(int L);
    // A double-click on location list L: its selected row's item goes back
    // to the available list.
    void LBoxLoc_DblClick(int L);
    void PButDone_Click();
    void PButCancel_Click();

    QLabel* Image1 = nullptr;
    std::array<QLabel*, 4> LocLabels{}; // Label1 .. Label4: "Nose", "Left Wing", "Right Wing", "Rear"
    QLabel* Label5 = nullptr;           // "Available Equipment"
    std::array<fighterui::CritListBox*, 4> LBoxLoc{};
    fighterui::AvailListBox* LBoxAvail = nullptr;
    QLabel* LHowTo = nullptr;
    QPushButton* PButCancel = nullptr;
    QPushButton* PButDone = nullptr;

    // The background of a location list at rest and while an item is over it.
    static QColor locationColor();
    static QColor dragOverColor();

private:
    void showRows();
    void showAvailable();

    std::unique_ptr<FighterCritAllocation> FtrCrit;
};

} // namespace korvath
