#pragma once
// The statistics window ("Vehicle Stats"): where a vehicle's tonnage and item
// slots go, as read-only text built when the window loads.
#include <QDialog>

class QPlainTextEdit;
class QPushButton;

namespace korvath {

class Vehicle;

class frmVStat : public QDialog {
    Q_OBJECT
public:
    explicit frmVStat(QWidget* parent = nullptr);

    // The vehicle to report (not owned); set before the window loads.
    Vehicle* vhl = nullptr;

    QPlainTextEdit* TStats = nullptr;
    QPushButton* PButDone = nullptr;

    // Builds the text from vhl. A failure (an unknown weapon number) is
    // reported as "frmVStat.Form_Load" and answers false.
    bool Form_Load();
    // Appends text at the end of the report.
    void zAddText(const QString& text);

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    // Sets the tab distance so that the report fits the box's width.
    void fitTabs();
};

// The editor's "Show Statistics" command: the window for the editor's
// vehicle, modally, until the user closes it.
// The window opens over owner (the editor) and gives it the focus back.
void PButShowStats_Click(Vehicle& vhl, QWidget* owner = nullptr);

} // namespace korvath
