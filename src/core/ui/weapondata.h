#pragma once
// The weapon data window: every value of one catalogue entry, shown modally
// when the user double-clicks an item in an editor's equipment tree.
#include "core/catalogue.h"

#include <QDialog>
#include <QLocale>
#include <QString>

class QLabel;
class QPushButton;

namespace korvath {

// The texts the window shows for one catalogue entry: -1 marks a value that
// does not apply and shows "-"; ranges show as brackets (1-3, 4-6, 7).
struct WeaponDataTexts {
    QString name, type, level, base, tonnage, heat, damage;
    QString minRange, shortRange, medRange, longRange, shots, cv, cost;
    bool operator==(const WeaponDataTexts&) const = default;
};
WeaponDataTexts zWeaponDataTexts(const WeaponRec& w, const QLocale& locale = QLocale());

class frmWData : public QDialog {
    Q_OBJECT
public:
    // The one window of the program, created on first use. It opens centred
    // over the editor that shows it (zExecOver), or on the screen when no
    // window owns it. Closing it with its close box destroys it; Done only
    // hides it.
    static frmWData& instance();
    // True while the window exists.
    static bool loaded();

    // Fills the labels from the catalogue entry weaponIdx; does not show.
    // An unknown weapon number leaves the labels as they are.
    void zGetWpnData(int16_t weaponIdx);

    QLabel* LWpnName = nullptr;
    QLabel* LType = nullptr;
    QLabel* LLevel = nullptr;
    QLabel* LBase = nullptr;
    QLabel* LTonnage = nullptr;
    QLabel* LHeat = nullptr;
    QLabel* LDamage = nullptr;
    QLabel* LMin = nullptr;
    QLabel* LShort = nullptr;
    QLabel* LMed = nullptr;
    QLabel* LLong = nullptr;
    QLabel* LShots = nullptr;
    QLabel* LCV = nullptr;
    QLabel* LCost = nullptr;
    QPushButton* PButDone = nullptr;

protected:
    void closeEvent(QCloseEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    explicit frmWData(QWidget* parent = nullptr);
};

} // namespace korvath
