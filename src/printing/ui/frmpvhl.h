#pragma once
// Print Vehicle: the printer (with where it prints to), the print quality,
// the number of copies, the sheet style and the crew texts of a vehicle
// print. It prints nothing itself: the print command reads its controls
// after it was hidden.
//
// One instance serves every editor window. OK hides it and it keeps its
// entries for the next print; Cancel hides it and the command drops it, so
// the next print starts afresh. Enter and Escape do not close it.
#include "printing/destinations.h"

#include <QDialog>

#include <cstdint>
#include <vector>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace korvath {
class UpDown;
}

namespace korvath::printing {

class frmPVhl : public QDialog {
    Q_OBJECT
public:
    explicit frmPVhl(QWidget* parent = nullptr);

    // True (-1) when left with Cancel, False (0) with OK.
    int16_t wCancel = 0;

    // Shows the dialog modally over owner (centred on it, the focus back to
    // it afterwards) until OK or Cancel hides it.
    void showModal(QWidget* owner = nullptr);

    // The destinations listed (their order is cmboPrinters').
    const std::vector<PrintDestination>& destinations() const { return destinations_; }

    QGroupBox* Frame1 = nullptr;
    QComboBox* cmboPrinters = nullptr;
    QLabel* LPrinterWhere = nullptr;
    QComboBox* cmboPrintQuality = nullptr;
    QLineEdit* TCopies = nullptr;
    UpDown* scrlCopies = nullptr;
    QGroupBox* Frame3 = nullptr;
    QLineEdit* TPilotName = nullptr;
    QLineEdit* TPilotSkill = nullptr;
    QLineEdit* TGunSkill = nullptr;
    QGroupBox* Frame2 = nullptr;
    QRadioButton* RButPrintStd = nullptr;
    QRadioButton* RButPrintDouble = nullptr;
    QPushButton* PButOK = nullptr;
    QPushButton* PButCancel = nullptr;

    void cmboPrinters_Click();
    void TCopies_Change();
    void PButOK_Click();
    void PButCancel_Click();
    // Keeps a box's text a number from wMin to wMax (see the .cpp).
    void zCheckTextBox(QLineEdit* tObj, int wMin, int wMax, bool wKillLeadZero);

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void reject() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Form_Load();
    void setCopiesText(const QString& text);

    std::vector<PrintDestination> destinations_;
    bool checking_ = false;
};

} // namespace korvath::printing
