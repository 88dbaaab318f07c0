#pragma once
// The cost and battle statistics window ("Battle Stats and Cost"), shared by
// the vehicle and the fighter cost reports. It computes nothing: a report
// fills its lists, labels and chart bars, then shows it modally. Each report
// uses a fresh window, so it starts from the design captions.
#include <QColor>
#include <QDialog>
#include <QFrame>
#include <QRect>
#include <vector>

class QLabel;
class QPushButton;
class QTabWidget;
class QTreeWidget;

namespace korvath {

// The chart panel "Maximum Damage by Range": axes, grid and axis labels, and
// the bar shapes (shpDamage) placed by a damage report. Positions are in
// twips on the panel: the base line is y = 2160, range cells start at
// x = 720, 120 twips wide; 20 damage points take 360 twips.
class DamageChartPanel : public QFrame {
    Q_OBJECT
public:
    // One element of shpDamage.
    struct Shape {
        QRect twips;       // left, top, width, height
        QColor fillColor;  // red at design
        QColor borderColor;
        QColor backColor;
        bool visible = true;
    };

    explicit DamageChartPanel(QWidget* parent = nullptr);

    int shapeCount() const { return static_cast<int>(shapes_.size()); }
    Shape& shape(int k) { return shapes_.at(static_cast<size_t>(k)); }
    const Shape& shape(int k) const { return shapes_.at(static_cast<size_t>(k)); }
    // Creates the next element with element 0's drawing properties, hidden;
    // answers its index.
    int loadShape();
    // Shows element k with its position and both colours.
    void placeShape(int k, const QRect& twips, const QColor& color);

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    std::vector<Shape> shapes_;
};

class frmCost : public QDialog {
    Q_OBJECT
public:
    explicit frmCost(QWidget* parent = nullptr);

    // Adds a row to one of the three lists: the name, then the cost text.
    static void addRow(QTreeWidget* list, const QString& text, const QString& cost);

    QTabWidget* SSTab1 = nullptr;
    QPushButton* PButDone = nullptr;

    // Page "Battle Statistics"
    DamageChartPanel* SSPanel1 = nullptr;
    QLabel* Label14 = nullptr; // "Damage per ton of weapons:"
    QLabel* lDamWeap = nullptr;
    QLabel* Label16 = nullptr; // "Combat Value:"
    QLabel* lCV = nullptr;
    QLabel* Label15 = nullptr; // "Damage per ton of vehicle:"
    QLabel* lDamVhl = nullptr;
    QLabel* Label21 = nullptr; // "Cost Multiplier"
    QLabel* lVhlMultiplier = nullptr;
    QLabel* Label26 = nullptr; // "Vehicle Cost:"
    QLabel* lTotalCost = nullptr;

    // Page "Structural Cost"
    QTreeWidget* lvParts = nullptr;
    QLabel* Label37 = nullptr;
    QLabel* lPartsSubtotal = nullptr;

    // Page "Weapon/Equipment Cost"
    QTreeWidget* lvWeapons = nullptr;
    QLabel* Label44 = nullptr;
    QLabel* lWeapSubtotal = nullptr;

    // Page "Ammunition Cost"
    QTreeWidget* lvAmmo = nullptr;
    QLabel* Label20 = nullptr;
    QLabel* lAmmoSubtotal = nullptr;

protected:
    // Centred on the screen when shown without an owner.
    void showEvent(QShowEvent* e) override;
    // The window has no cancel button: Escape does not close it.
    void keyPressEvent(QKeyEvent* e) override;
};

} // namespace korvath
