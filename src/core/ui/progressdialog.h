#pragma once
// The progress dialog: one line of text, a bar and a Cancel button that asks
// the running operation to stop. The user cannot close it otherwise.
#include <QDialog>
#include <cstdint>

class QLabel;
class QProgressBar;
class QPushButton;

namespace korvath {

class frmProg : public QDialog {
    Q_OBJECT
public:
    explicit frmProg(QWidget* parent = nullptr);

    // True (-1) once Cancel was pressed; cleared when the dialog is opened.
    int16_t wCancel = 0;

    QLabel* LInfo() const { return LInfo_; }
    QProgressBar* PBarProg() const { return PBarProg_; }
    QPushButton* PButCancel() const { return PButCancel_; }

public slots:
    // Escape presses Cancel: it asks the operation to stop, and only the
    // operation closes the dialog.
    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void PButCancel_Click();

    QLabel* LInfo_ = nullptr;
    QProgressBar* PBarProg_ = nullptr;
    QPushButton* PButCancel_ = nullptr;
};

} // namespace korvath
