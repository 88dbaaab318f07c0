#pragma once
// The New Dropship dialog: tech base, type and use of a new design. Made
// afresh for each use, so every use starts from the first entry of each
// list. No close box: Cancel (or Escape) and Done leave it.
#include <QDialog>

#include <cstdint>

class QComboBox;
class QPushButton;

namespace korvath::dropship {

class frmNDS : public QDialog {
    Q_OBJECT
public:
    explicit frmNDS(QWidget* parent = nullptr);

    // True (-1) when left with Cancel, False (0) when left with Done.
    int16_t wCancel = -1;

    QComboBox* cmboBase = nullptr;
    QComboBox* cmboType = nullptr;
    QComboBox* cmboUsage = nullptr;
    QPushButton* PButCancel = nullptr;
    QPushButton* PButDone = nullptr;

    void PButCancel_Click();
    void PButDone_Click();

protected:
    void reject() override; // Escape: as Cancel
    void closeEvent(QCloseEvent* event) override;
};

} // namespace korvath::dropship
