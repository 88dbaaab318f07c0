#pragma once
// Print Format: standard or double sheet, for the print path that chooses the
// printer in the system print dialog. It has only its Print button and no
// close box; it is hidden after use and keeps its choice for the run.
#include <QDialog>

class QPushButton;
class QRadioButton;

namespace korvath::printing {

class frmPrintSel : public QDialog {
    Q_OBJECT
public:
    explicit frmPrintSel(QWidget* parent = nullptr);

    QRadioButton* RButPrintStd = nullptr;
    QRadioButton* RButPrintDouble = nullptr;
    QPushButton* PButPrint = nullptr;

    // Shown modally over owner, centred on it; the focus goes back to it.
    void showModal(QWidget* owner = nullptr);
    void PButPrint_Click();

protected:
    void reject() override {}
};

} // namespace korvath::printing
